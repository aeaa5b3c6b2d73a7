/*
 * Holds the parts of the class registry that are not templates: name ids, JSON for references and
 * floats, and lookups of classes, fields, handlers and statics. A reader that refuses a value
 * fills expected and leaves its target untouched. A lookup with an unknown key gives null;
 * otherwise the pointer leads into records the registry owns.
 */
#include "platform/reflect/reflect.hpp"

#include "platform/core/format.hpp"

#include <cmath>
#include <cstdlib>

namespace pursuit {

// JSON has no NaN or infinity, so both are written as null, which Codec<float> does not read back.
Json float_json(float v) {
    // Through the float's shortest text, so 0.1f dumps as 0.1 and not 0.100000001490116.
    if (std::isnan(v) || std::isinf(v)) return nullptr;
    const double d = std::strtod(shortest_text(v).c_str(), nullptr);
    if (std::isnan(d) || std::isinf(d)) return nullptr;
    return d;
}

NameId intern(std::string_view name) {
    static std::unordered_map<std::string, NameId> ids;
    auto it = ids.find(std::string(name));
    if (it != ids.end()) return it->second;
    // Ids count up from 1 in order of first use, so 0 is never given out and an id means nothing
    // in another run.
    const NameId id = static_cast<NameId>(ids.size() + 1);
    ids.emplace(std::string(name), id);
    return id;
}

bool Codec<ObjectRef>::read(const Json& j, ObjectRef& out, const FieldContext& ctx, std::string& expected) {
    if (j.is_null()) return out = {}, true;
    if (!j.is_string()) return expected = "an object path (a string) or null", false;
    const std::string path = j.get<std::string>();
    // Without a resolver every path is refused, while a missing template_exists below lets any
    // name through.
    std::optional<ObjectRef> found = ctx.resolve_object ? ctx.resolve_object(path) : std::nullopt;
    if (!found) return expected = "the path of an object in the same file, and '" + path + "' is none", false;
    out = *found;
    return true;
}

Json Codec<ObjectRef>::write(const ObjectRef& v) {
    const Object* o = v.get();
    return o ? Json(o->path()) : Json(nullptr);
}

bool Codec<TemplateRef>::read(const Json& j, TemplateRef& out, const FieldContext& ctx, std::string& expected) {
    if (j.is_null()) return out = {}, true;
    if (!j.is_string()) return expected = "a template name (a string) or null", false;
    const std::string name = j.get<std::string>();
    if (ctx.template_exists && !ctx.template_exists(name))
        return expected = "the name of a template, and there is no template '" + name + "'", false;
    out.name = name;
    return true;
}

const FieldInfo* ClassInfo::field(std::string_view n) const {
    for (const auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

const MessageHandler* ClassInfo::handler(NameId id) const {
    auto it = handlers.find(id);
    return it == handlers.end() ? nullptr : &it->second;
}

const ClassInfo* Registry::find(std::string_view name) const {
    auto it = classes_.find(name);
    return it == classes_.end() ? nullptr : it->second.get();
}

const ClassInfo* Registry::find(std::type_index type) const {
    auto it = by_type_.find(type);
    return it == by_type_.end() ? nullptr : it->second;
}

std::vector<const StaticInfo*> Registry::statics() const {
    // Each class keeps its statics in the order they were described, so the joined names are
    // sorted here.
    std::map<std::string, const StaticInfo*> sorted;
    for (const auto& [name, info] : classes_)
        for (const auto& s : info->statics) sorted[s.class_name + "." + s.name] = &s;
    std::vector<const StaticInfo*> out;
    for (const auto& [name, s] : sorted) out.push_back(s);
    return out;
}

const StaticInfo* Registry::find_static(std::string_view qualified) const {
    // Splits at the first dot: "Shop.count" looks for count in Shop.
    const size_t dot = qualified.find('.');
    if (dot == std::string_view::npos) return nullptr;
    const ClassInfo* c = find(qualified.substr(0, dot));
    if (!c) return nullptr;
    for (const auto& s : c->statics)
        if (s.name == qualified.substr(dot + 1)) return &s;
    return nullptr;
}

// Restores the values copied by Describe::shared, so classes must be registered before anything
// changes their statics.
void Registry::reset_statics() const {
    for (const auto& [name, info] : classes_)
        for (const auto& s : info->statics) s.reset();
}

}  // namespace pursuit
