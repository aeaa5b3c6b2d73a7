// Scene composition, so scenes state only what differs:
//
//   {"base": "level",                          assets/bases/level.json, itself a scene file
//    "set": {"Path/To/Object": {"active": false, "position": [0, 0, 5],
//                               "Class_Name": {"field": value}}},
//    "remove": ["Path/To/Object"],
//    "objects": [ ... ]}                       added after the base's objects
//
// and an object written {"template": "name", ...} is a copy of that template's
// tree, with the other keys ("name", "position", "active", "set", …) laid over it
// and "add_children" put after the template's own children.
#include <functional>
#include <string_view>

#include "platform/assets/assets.hpp"

namespace pursuit {
namespace {

// Shared bound for template copies inside copies and for scenes based on scenes. Both checks read
// depth > max_depth, so depths 0 to 16 are expanded and depth 17 is refused with an error. That is
// what ends a cycle such as a template that copies itself.
constexpr int max_depth = 16;

// Takes one name off the path per call: "Car/Wheel/Rim" finds "Car" here, then looks for
// "Wheel/Rim" in its children. The first object with a matching name decides, with no return to a
// later namesake if the rest of the path fails. The pointer leads into the tree itself, so use it
// before its array gains or loses elements.
Json* find_object(Json& objects, const std::string& path) {
    const size_t slash = path.find('/');
    // Without a slash the count is npos, and substr then yields the whole path as the name.
    const std::string head = path.substr(0, slash);
    if (!objects.is_array()) return nullptr;
    for (Json& o : objects) {
        if (!o.is_object() || !o.contains("name") || o["name"] != head) continue;
        if (slash == std::string::npos) return &o;
        if (!o.contains("children")) return nullptr;
        return find_object(o["children"], path.substr(slash + 1));
    }
    return nullptr;
}

bool is_class_key(const std::string& k) { return !k.empty() && k[0] >= 'A' && k[0] <= 'Z'; }

// Lays `changes` over one object: plain keys replace, class keys merge fields
// into that behaviour.
void set_on(Json& object, const Json& changes, const std::string& where, std::vector<std::string>& errors) {
    if (!changes.is_object()) {
        errors.push_back(where + ": expected an object of changes, got " + changes.dump());
        return;
    }
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        // A plain key replaces the whole value: "position" needs its full array, since nothing is
        // merged element by element.
        if (!is_class_key(it.key())) {
            object[it.key()] = it.value();
            continue;
        }
        // The search does not stop at a match, so of two behaviours with the same class the last
        // one receives the fields.
        Json* behaviour = nullptr;
        if (object.contains("behaviours") && object["behaviours"].is_array())
            for (Json& b : object["behaviours"])
                if (b.is_object() && b.value("class", "") == it.key()) behaviour = &b;
        if (!behaviour) {
            errors.push_back(where + ": the object has no behaviour " + it.key() + " to set");
            continue;
        }
        // Checked before the merge, so a wrong value leaves the behaviour as it was. Fields not
        // named in the change keep their values.
        if (!it.value().is_object()) {
            errors.push_back(where + " " + it.key() + ": expected an object of fields, got " + it.value().dump());
            continue;
        }
        for (auto f = it.value().begin(); f != it.value().end(); ++f) (*behaviour)[f.key()] = f.value();
    }
}

// Every entry is looked up just before it is applied, so a change to a "name" affects how later
// entries find that object. A failed entry is reported and the rest still go on.
void apply_set(Json& objects, const Json& set, const std::string& where, std::vector<std::string>& errors) {
    if (!set.is_object()) {
        errors.push_back(where + " 'set': expected {\"object path\": {changes}}, got " + set.dump());
        return;
    }
    for (auto it = set.begin(); it != set.end(); ++it) {
        Json* o = find_object(objects, it.key());
        if (!o) {
            errors.push_back(where + " 'set': there is no object '" + it.key() + "' to change");
            continue;
        }
        set_on(*o, it.value(), where + " 'set' '" + it.key() + "'", errors);
    }
}

// Composes one file at a time: scene() follows the chain of bases, object() expands template
// copies, and expand_list() links the two by walking arrays of objects. Call begin_file() first,
// because the object count and the two stop flags run through the whole file, including what its
// bases and templates bring in.
class Composer {
public:
    using Lookup = std::function<const AssetFile*(std::string_view)>;
    // The error list is kept by reference and must outlive the composer.
    Composer(Lookup templates, Lookup bases, std::vector<std::string>& errors)
        : templates_(std::move(templates)), bases_(std::move(bases)), errors_(errors) {}

    // Starts the bounds afresh for the next scene or template file.
    void begin_file(const std::string& file) {
        // Used in the messages about bounds. Other messages use the `file` argument, which may be
        // a base or a template reached from this file.
        file_ = file;
        objects_ = 0;
        over_budget_ = false;
        too_deep_ = false;
        chain_.clear();
    }

    // Expands template copies inside one object tree. `depth` counts template
    // copies inside copies, `level` objects inside objects.
    Json object(const Json& o, const std::string& file, int depth, int level = 1) {
        if (!o.is_object()) return o;
        // Past a bound a stub with just the name takes the object's place, and its children are
        // not visited, which is how the recursion winds down.
        if (!within_bounds(o, level)) return Json::object({{"name", o.value("name", std::string("cut_off"))}});
        Json out;
        if (o.contains("template")) {
            const Json& name = o["template"];
            const AssetFile* tpl = name.is_string() ? templates_(name.get<std::string>()) : nullptr;
            // The stub keeps the copy's own name where it has one, so paths that lead to this
            // object itself still resolve.
            if (!tpl) {
                errors_.push_back(file + ": object copies template " + name.dump() + ", and there is no such template");
                return Json::object({{"name", o.value("name", std::string("missing_template"))}});
            }
            // A template whose root copies itself gains neither a level nor a net object on each
            // round, so the other two bounds would not catch it; this depth check does.
            if (depth > max_depth) {
                errors_.push_back(file + ": template " + name.dump() + " copies itself (or nests deeper than " +
                                  std::to_string(max_depth) + ")");
                return Json::object({{"name", o.value("name", std::string("nested_template"))}});
            }
            chain_.push_back(name.get<std::string>());
            --objects_;  // the copy and the template's root are one object
            // The template is expanded first and laid under the copy. Its level stays the same
            // because its root takes the copy's place, and its messages name the template's own
            // file.
            out = object(tpl->data, tpl->file, depth + 1, level);
            // Popped before the copy's own children are expanded, since those are written in the
            // copying file and not in the template.
            chain_.pop_back();
            for (auto it = o.begin(); it != o.end(); ++it) {
                if (it.key() == "template" || it.key() == "set" || it.key() == "add_children") continue;
                // A "children" key here replaces the template's list outright. Its entries may be
                // copies themselves, so they are expanded, at this file's depth and not the
                // template's.
                out[it.key()] = it.key() == "children" ? expand_list(it.value(), file, depth, level) : it.value();
            }
            // "add_children" keeps the template's children and puts more after them.
            if (o.contains("add_children")) {
                if (!o["add_children"].is_array()) {
                    errors_.push_back(file + ": 'add_children' expected an array of objects");
                } else {
                    // Added before "set" is applied below, so a copy's "set" can also reach the
                    // children it adds.
                    if (!out.contains("children")) out["children"] = Json::array();
                    for (Json& c : expand_list(o["add_children"], file, depth, level)) out["children"].push_back(std::move(c));
                }
            }
            // Paths in a copy's "set" start below the copy itself ("" is the copy).
            if (o.contains("set")) apply_set_below(out, o["set"], file, errors_);
            return out;
        }
        // Every key but the children, which are expanded in place: copying the
        // whole subtree at every level would cost the square of the nesting.
        out = Json::object();
        for (auto it = o.begin(); it != o.end(); ++it)
            if (it.key() != "children") out[it.key()] = it.value();
        if (o.contains("children")) out["children"] = expand_list(o["children"], file, depth, level);
        return out;
    }

    // `level` is that of the list's owner, and the entries lie one deeper: scene() passes 0, so
    // root objects are at level 1. Order and length are kept, and a value that is no array passes
    // through unchanged.
    Json expand_list(const Json& list, const std::string& file, int depth, int level = 0) {
        if (!list.is_array()) return list;
        Json out = Json::array();
        for (const Json& o : list) out.push_back(object(o, file, depth, level + 1));
        return out;
    }

    // Recurses down to the file without a base, expands that one, then lays each file's changes
    // over the result on the way back. If C is based on B and B on A, A's objects come first, then
    // B's remove, set and objects, then C's.
    Json scene(const Json& d, const std::string& file, int depth) {
        if (!d.is_object() || !d.contains("base")) {
            Json out = d;
            if (d.is_object() && d.contains("objects")) out["objects"] = expand_list(d["objects"], file, depth, 0);
            return out;
        }
        const Json& base_name = d["base"];
        const AssetFile* base = base_name.is_string() ? bases_(base_name.get<std::string>()) : nullptr;
        if (!base) {
            errors_.push_back(file + ": 'base' names " + base_name.dump() + ", and there is no bases/" +
                              (base_name.is_string() ? base_name.get<std::string>() : std::string("?")) + ".json");
            // An empty scene still has an "objects" array, so a file based on this one can go on
            // composing. This file's own changes are dropped, as they have nothing to apply to.
            return Json::object({{"objects", Json::array()}});
        }
        if (depth > max_depth) {
            errors_.push_back(file + ": base " + base_name.dump() + " includes itself");
            return Json::object({{"objects", Json::array()}});
        }
        Json composed = scene(base->data, base->file, depth + 1);
        // If the base has no "objects", this inserts null. The path lookups find nothing in null,
        // and push_back turns it into an array.
        Json& objects = composed["objects"];
        for (auto it = d.begin(); it != d.end(); ++it) {
            const std::string& k = it.key();
            // Other scene keys can come just from the file at the bottom of the chain. Here they
            // are reported and left out, and composing continues.
            if (k == "base" || k == "set" || k == "remove" || k == "objects") continue;
            errors_.push_back(file + ": unknown key '" + k + "' (expected one of: base, objects, remove, set)");
        }
        // The order is remove, set, objects. A "set" on a removed object is therefore an error,
        // and a new object can take a removed one's name without being touched by this file's
        // "set".
        if (d.contains("remove")) {
            const Json& remove = d["remove"];
            if (!remove.is_array()) errors_.push_back(file + " 'remove': expected an array of object paths");
            // A value that is no array has been reported above, so an empty array stands in and
            // the loop adds no second error.
            for (const Json& path : remove.is_array() ? remove : Json::array()) {
                if (!path.is_string() || !erase(objects, path.get<std::string>()))
                    errors_.push_back(file + " 'remove': there is no object " + path.dump() + " to remove");
            }
        }
        if (d.contains("set")) apply_set(objects, d["set"], file, errors_);
        if (d.contains("objects")) {
            if (!d["objects"].is_array()) {
                errors_.push_back(file + " 'objects': expected an array of objects");
            } else {
                for (const Json& o : d["objects"]) objects.push_back(object(o, file, depth));
            }
        }
        return composed;
    }

private:
    static void apply_set_below(Json& root, const Json& set, const std::string& where, std::vector<std::string>& errors) {
        if (!set.is_object()) {
            errors.push_back(where + " 'set': expected {\"object path\": {changes}}, got " + set.dump());
            return;
        }
        for (auto it = set.begin(); it != set.end(); ++it) {
            // The empty key picks the copy itself; "Trunk/Bark" starts among its children. A copy
            // without children gives null, reported below.
            Json* o = it.key().empty() ? &root
                      : root.contains("children") ? find_object(root["children"], it.key())
                                                  : nullptr;
            if (!o) {
                errors.push_back(where + " 'set': the copy has no object '" + it.key() + "' to change");
                continue;
            }
            set_on(*o, it.value(), where + " 'set' '" + it.key() + "'", errors);
        }
    }

    // Splits at the last slash: for "A/B/C" the parent is "A/B" and the leaf is "C". The first
    // child with that name goes, along with its subtree, and later namesakes stay.
    static bool erase(Json& objects, const std::string& path) {
        const size_t slash = path.rfind('/');
        Json* list = &objects;
        std::string leaf = path;
        if (slash != std::string::npos) {
            Json* parent = find_object(objects, path.substr(0, slash));
            if (!parent || !parent->contains("children")) return false;
            list = &(*parent)["children"];
            leaf = path.substr(slash + 1);
        }
        for (size_t i = 0; i < list->size(); ++i) {
            if ((*list)[i].is_object() && (*list)[i].value("name", "") == leaf) {
                list->erase(i);
                return true;
            }
        }
        return false;
    }

    // Counts one more object; false (with one error per file) once the file is
    // past a bound, and then nothing more is expanded.
    bool within_bounds(const Json& o, int level) {
        // Once a flag is set every further object is refused without a message, so one runaway
        // file cannot flood the log.
        if (over_budget_ || too_deep_) return false;
        if (level > max_object_depth) {
            too_deep_ = true;
            errors_.push_back(file_ + ": objects nest deeper than " + std::to_string(max_object_depth) + " levels" +
                              chain_text() + " at '" + o.value("name", std::string("?")).substr(0, 64) + "'");
            return false;
        }
        // Incremented before the comparison, so exactly max_file_objects objects are allowed.
        // object() relies on this having run when it takes one off for a copy.
        if (++objects_ > max_file_objects) {
            over_budget_ = true;
            errors_.push_back(file_ + ": expands to more than " + std::to_string(max_file_objects) + " objects" +
                              chain_text());
            return false;
        }
        return true;
    }

    // The template copies being expanded, outermost first.
    std::string chain_text() const {
        // With "car" and "wheel" in the chain the text is " (copying template car > wheel)";
        // outside a template it is empty.
        if (chain_.empty()) return {};
        std::string s = " (copying template ";
        for (size_t i = 0; i < chain_.size(); ++i) s += (i ? " > " : "") + chain_[i];
        return s + ")";
    }

    Lookup templates_;
    Lookup bases_;
    std::vector<std::string>& errors_;
    std::string file_;  // the scene or template being composed
    size_t objects_ = 0;
    bool over_budget_ = false, too_deep_ = false;
    std::vector<std::string> chain_;
};

}  // namespace

Json AssetSet::composed_scene(const AssetFile& raw) const {
    std::vector<std::string> errors;
    // Templates are looked up as written, so nested copies are expanded by this composer and count
    // towards this file's bounds.
    Composer c([this](std::string_view n) { return raw_template(n); }, [this](std::string_view n) { return base(n); },
               errors);
    c.begin_file(raw.file);
    Json out = c.scene(raw.data, raw.file, 0);
    for (const std::string& e : errors) report(e);
    return out;
}

Json AssetSet::composed_template(const AssetFile& raw) const {
    std::vector<std::string> errors;
    Composer c([this](std::string_view n) { return raw_template(n); }, [this](std::string_view n) { return base(n); },
               errors);
    c.begin_file(raw.file);
    // Treated as a root object at level 1, with depth 0 as for a scene's own objects.
    Json out = c.object(raw.data, raw.file, 0);
    for (const std::string& e : errors) report(e);
    return out;
}

void AssetSet::compose(std::vector<std::string>& errors) {
    changed();
    // Points at the caller's list for the length of this call and is reset at the end, so no
    // pointer to it is kept.
    errors_ = &errors;
    read_everything();
    // Expanded from the data as written, so a template copied in two places is the same in both.
    for (const auto& [name, raw] : raw_templates_) templates_[name] = AssetFile{raw.file, composed_template(raw)};
    for (const auto& [name, raw] : raw_scenes_) scenes_[name] = AssetFile{raw.file, composed_scene(raw)};
    raw_scenes_.clear();
    errors_ = nullptr;
}

}  // namespace pursuit
