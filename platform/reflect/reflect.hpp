#pragma once
// The class registry. Each behaviour class describes itself once:
//
//   void Shop::describe(Describe<Shop>& d) {
//       d.field("number_of_players", &Shop::number_of_players)
//        .operation("Buy", &Shop::Buy);
//   }
//
// and from that the engine loads its fields from scene data, dispatches named
// messages and button operations, dumps its static fields and restores them for
// test isolation.
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/behaviour.hpp"
#include "platform/core/math.hpp"
#include "platform/core/object.hpp"
#include "platform/core/routine.hpp"

namespace pursuit {

using Json = nlohmann::json;

// A template named in data; spawned by name, so a later asset set can supply it.
struct TemplateRef {
    std::string name;
    bool empty() const { return name.empty(); }
    bool operator==(const TemplateRef&) const = default;
};

// What a field reader may ask of the file being loaded.
struct FieldContext {
    // An object of the scene or template being loaded, by path; nullopt when
    // there is none.
    std::function<std::optional<ObjectRef>(const std::string& path)> resolve_object;
    std::function<bool(const std::string& name)> template_exists;
};

// Reads and writes one field type from and to JSON. `expected` is filled with a
// description of what was wanted when the value does not fit.
template <class T, class = void>
struct Codec;

template <>
struct Codec<bool> {
    static bool read(const Json& j, bool& out, const FieldContext&, std::string& expected) {
        if (!j.is_boolean()) return expected = "a boolean (true or false)", false;
        out = j.get<bool>();
        return true;
    }
    static Json write(bool v) { return v; }
};

template <>
struct Codec<int32_t> {
    static bool read(const Json& j, int32_t& out, const FieldContext&, std::string& expected) {
        // Unsigned first: is_number_integer() holds for unsigned values too, and
        // reading 18446744073709551615 as int64 would wrap it to -1.
        if (j.is_number_unsigned()) {
            if (j.get<uint64_t>() <= INT32_MAX) return out = static_cast<int32_t>(j.get<uint64_t>()), true;
        } else if (j.is_number_integer()) {
            const auto v = j.get<int64_t>();
            if (v >= INT32_MIN && v <= INT32_MAX) return out = static_cast<int32_t>(v), true;
        }
        return expected = "a whole number from -2147483648 to 2147483647", false;
    }
    static Json write(int32_t v) { return v; }
};

Json float_json(float v);

// Game fields are 32-bit: a value past the float's range would load as infinity
// (and converting it is undefined), so it is an error like any other misfit.
inline bool fits_float(const Json& j) {
    return j.is_number() && std::fabs(j.get<double>()) <= static_cast<double>(std::numeric_limits<float>::max());
}

template <>
struct Codec<float> {
    static bool read(const Json& j, float& out, const FieldContext&, std::string& expected) {
        if (!j.is_number()) return expected = "a number", false;
        if (!fits_float(j)) return expected = "a number from -3.4e38 to 3.4e38 (a float)", false;
        out = static_cast<float>(j.get<double>());
        return true;
    }
    static Json write(float v) { return float_json(v); }
};

template <>
struct Codec<std::string> {
    static bool read(const Json& j, std::string& out, const FieldContext&, std::string& expected) {
        if (!j.is_string()) return expected = "a string", false;
        out = j.get<std::string>();
        return true;
    }
    static Json write(const std::string& v) { return v; }
};

template <>
struct Codec<Vec3> {
    static bool read(const Json& j, Vec3& out, const FieldContext&, std::string& expected) {
        if (!j.is_array() || j.size() != 3 || !fits_float(j[0]) || !fits_float(j[1]) || !fits_float(j[2]))
            return expected = "an array of three numbers [x, y, z]", false;
        out = {static_cast<float>(j[0].get<double>()), static_cast<float>(j[1].get<double>()),
               static_cast<float>(j[2].get<double>())};
        return true;
    }
    static Json write(Vec3 v) { return Json::array({float_json(v.x), float_json(v.y), float_json(v.z)}); }
};

template <>
struct Codec<ObjectRef> {
    static bool read(const Json& j, ObjectRef& out, const FieldContext& ctx, std::string& expected);
    static Json write(const ObjectRef& v);
};

template <>
struct Codec<TemplateRef> {
    static bool read(const Json& j, TemplateRef& out, const FieldContext& ctx, std::string& expected);
    static Json write(const TemplateRef& v) { return v.empty() ? Json(nullptr) : Json(v.name); }
};

template <class T>
struct Codec<std::vector<T>> {
    static bool read(const Json& j, std::vector<T>& out, const FieldContext& ctx, std::string& expected) {
        if (!j.is_array()) return expected = "an array", false;
        std::vector<T> items(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            if (!Codec<T>::read(j[i], items[i], ctx, expected)) {
                expected = "an array whose item " + std::to_string(i) + " is " + expected;
                return false;
            }
        }
        out = std::move(items);
        return true;
    }
    static Json write(const std::vector<T>& v) {
        Json a = Json::array();
        for (const auto& x : v) a.push_back(Codec<T>::write(x));
        return a;
    }
};

using MessageHandler = std::function<void(Behaviour&)>;

struct FieldInfo {
    std::string name;
    // Reads the JSON into the behaviour's field; false with `expected` filled when it does not fit.
    std::function<bool(Behaviour&, const Json&, const FieldContext&, std::string& expected)> read;
    std::function<Json(const Behaviour&)> write;
};

struct StaticInfo {
    std::string class_name;
    std::string name;
    std::function<bool(const Json&, std::string& expected)> read;
    std::function<Json()> write;
    std::function<void()> reset;  // back to the value the process started with
};

using NameId = uint32_t;
// Turns a message or operation name into its id; the same name always gives the same id.
NameId intern(std::string_view name);

struct ClassInfo {
    std::string name;
    std::function<std::unique_ptr<Behaviour>()> make;
    std::vector<FieldInfo> fields;
    std::vector<StaticInfo> statics;
    std::unordered_map<NameId, MessageHandler> handlers;  // messages and button operations

    const FieldInfo* field(std::string_view n) const;
    const MessageHandler* handler(NameId id) const;
};

template <class T>
class Describe {
public:
    explicit Describe(ClassInfo& info) : info_(info) {}

    template <class F>
    Describe& field(const char* name, F T::*member) {
        info_.fields.push_back(FieldInfo{
            name,
            [member](Behaviour& b, const Json& j, const FieldContext& ctx, std::string& expected) {
                return Codec<F>::read(j, static_cast<T&>(b).*member, ctx, expected);
            },
            [member](const Behaviour& b) { return Codec<F>::write(static_cast<const T&>(b).*member); }});
        return *this;
    }

    // A static field shared by all instances: dumped, settable with --set, reset between tests.
    template <class F>
    Describe& shared(const char* name, F* ptr) {
        const F initial = *ptr;
        info_.statics.push_back(StaticInfo{
            info_.name, name,
            [ptr](const Json& j, std::string& expected) {
                return Codec<F>::read(j, *ptr, FieldContext{}, expected);
            },
            [ptr]() { return Codec<F>::write(*ptr); }, [ptr, initial]() { *ptr = initial; }});
        return *this;
    }

    Describe& message(const char* name, void (T::*fn)()) {
        info_.handlers[intern(name)] = [fn](Behaviour& b) { (static_cast<T&>(b).*fn)(); };
        return *this;
    }
    // A handler that is a timed routine: started on the receiving behaviour's object.
    Describe& message(const char* name, Routine (T::*fn)()) {
        info_.handlers[intern(name)] = [fn](Behaviour& b) { b.start_routine((static_cast<T&>(b).*fn)()); };
        return *this;
    }
    // Button operations share the message table: a button calls them by name.
    template <class Fn>
    Describe& operation(const char* name, Fn fn) {
        return message(name, fn);
    }

private:
    ClassInfo& info_;
};

class Registry {
public:
    template <class T>
    void add(const char* name) {
        auto info = std::make_unique<ClassInfo>();
        info->name = name;
        info->make = [] { return std::make_unique<T>(); };
        Describe<T> d(*info);
        T::describe(d);
        by_type_[std::type_index(typeid(T))] = info.get();
        classes_[name] = std::move(info);
    }
    const ClassInfo* find(std::string_view name) const;
    const ClassInfo* find(std::type_index type) const;
    const std::map<std::string, std::unique_ptr<ClassInfo>, std::less<>>& classes() const { return classes_; }
    // Every static field, "Class.field", sorted by that name.
    std::vector<const StaticInfo*> statics() const;
    const StaticInfo* find_static(std::string_view qualified) const;
    void reset_statics() const;

private:
    std::map<std::string, std::unique_ptr<ClassInfo>, std::less<>> classes_;
    std::unordered_map<std::type_index, const ClassInfo*> by_type_;
};

}  // namespace pursuit
