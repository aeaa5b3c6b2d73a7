/*
 * Turns the JSON of a scene or template into staged engine objects, or into a list of errors and
 * no objects. The work has two passes: make() walks the data depth first, creating objects,
 * components and bare behaviours, then finish() reads the behaviours' fields and checks button
 * calls, once there are objects for paths to find. A clean template run is also condensed into a
 * plan, from which later copies are built without make(), though both routes end in finish(). The
 * pending list ties the passes together with plain pointers into the file's data or the plan, so
 * neither may change before finish() returns. check_assets runs the same code over a whole asset
 * set in a scratch engine.
 */
#include "platform/engine/instantiate.hpp"

#include <deque>
#include <set>
#include <unordered_map>

#include "platform/engine/engine.hpp"
#include "platform/input/input.hpp"
#include "platform/services/services.hpp"

namespace pursuit {
namespace {

// Reads the keys of one JSON object into a struct, naming every misfit.
class Fields {
public:
    // A value that is not an object is reported once, here. The readers below then return early,
    // so it does not also raise an error per key.
    Fields(const Json& j, std::string where, std::vector<std::string>& errors)
        : j_(j), where_(std::move(where)), errors_(errors) {
        if (!j.is_object()) fail("", "an object {...}", j);
    }

    // An absent key leaves `out` at the default it came with and is no error. The key is marked as
    // seen even then, so done() can offer it as a known name. A misfit is recorded and the chain
    // goes on to the next key.
    template <class T>
    Fields& get(const char* key, T& out) {
        seen_.insert(key);
        if (!j_.is_object() || !j_.contains(key)) return *this;
        std::string expected;
        if (!Codec<T>::read(j_[key], out, FieldContext{}, expected)) fail(key, expected, j_[key]);
        return *this;
    }
    // Each entry gets its own nested reader on the same error list, labelled by position: the
    // first "press" entry is reported as "... button press[0]". An entry without "object" keeps an
    // empty path, which check_binding() takes to mean the button's own object.
    Fields& bindings(const char* key, std::vector<ButtonBinding>& out) {
        seen_.insert(key);
        if (!j_.is_object() || !j_.contains(key)) return *this;
        const Json& list = j_[key];
        if (!list.is_array()) return fail(key, "an array of {\"object\": path, \"call\": \"Class.Operation\"}", list);
        for (size_t i = 0; i < list.size(); ++i) {
            ButtonBinding b;
            Fields(list[i], where_ + " " + key + "[" + std::to_string(i) + "]", errors_)
                .get("object", b.object)
                .get("call", b.call)
                .done();
            out.push_back(std::move(b));
        }
        return *this;
    }
    // The parameter names are free, so done() cannot check them; the values are checked instead. A
    // value that is not a boolean is reported and left out, and the loop goes on to the rest.
    Fields& parameters(const char* key, std::map<std::string, bool>& out) {
        seen_.insert(key);
        if (!j_.is_object() || !j_.contains(key)) return *this;
        const Json& m = j_[key];
        if (!m.is_object()) return fail(key, "an object of parameter names to booleans", m);
        for (auto it = m.begin(); it != m.end(); ++it) {
            if (!it.value().is_boolean()) {
                fail(key, "a boolean for parameter '" + it.key() + "'", it.value());
                continue;
            }
            out[it.key()] = it.value().get<bool>();
        }
        return *this;
    }
    // Marks a key that other code reads, so that done() does not report it as unknown.
    Fields& skip(const char* key) {
        seen_.insert(key);
        return *this;
    }
    // Flags every key nobody asked for: a typo must not pass as silence.
    void done() {
        if (!j_.is_object()) return;
        for (auto it = j_.begin(); it != j_.end(); ++it) {
            if (seen_.count(it.key())) continue;
            std::string known;
            // The set keeps its names sorted, so the suggestions come out in alphabetical order,
            // whatever order the keys were asked for in.
            for (const auto& k : seen_) known += (known.empty() ? "" : ", ") + k;
            errors_.push_back(where_ + ": unknown key '" + it.key() + "' (expected one of: " + known + ")");
        }
    }

private:
    // An empty key blames the whole object rather than one of its fields. Returning *this lets a
    // reader end with `return fail(...)` and the caller's chain carry on.
    Fields& fail(const std::string& key, const std::string& expected, const Json& got) {
        errors_.push_back(where_ + (key.empty() ? "" : " '" + key + "'") + ": expected " + expected + ", got " +
                          shown_json(got));
        return *this;
    }
    // Borrowed, like the error list: a reader must not outlive the JSON or the list it was given.
    const Json& j_;
    std::string where_;
    std::vector<std::string>& errors_;
    std::set<std::string> seen_;
};

// A behaviour that exists but whose fields are still unread. Reading waits until the whole file
// has been made, because a field may name an object that comes later in it. The pointers own
// nothing: the data belongs to the asset file or to a plan.
struct PendingBehaviour {
    Behaviour* behaviour;
    const Json* data;
    const std::string* where;  // in the instantiator's or its plan's keeping
};

}  // namespace

// One template as made: each object's own values and its behaviours' data, in
// creation order, owned here so the plan stays sound whatever becomes of the file.
struct TemplatePlans::Plan {
    // The data is kept as JSON and read anew for every copy, so that a field naming an object
    // resolves to the new copy's object and not to the one the plan was learnt from.
    struct Behaviour {
        const ClassInfo* info;
        Json data;
        std::string where;
    };
    // Mirrors what make() sets on an object, except the button, which rules a plan out. A new
    // component has to be added here, in learn() and in from_plan() as well, or copies made from a
    // plan would lack it.
    struct Node {
        int parent = -1;  // a node before this one, or -1 for the spawn's parent
        std::string name, tag;
        int layer = 0;
        bool active = true;
        Vec3 position, euler, scale;
        std::optional<Collider> collider;
        std::optional<Body> body;
        std::optional<TextLabel> text;
        std::optional<Picture> picture;
        std::optional<Model> model;
        std::optional<SoundSource> sound;
        std::optional<Animator> animator;
        std::optional<Camera> camera;
        std::vector<Behaviour> behaviours;
    };
    // Parents come before their children, so by the time a node is made its parent index already
    // points at a finished entry.
    std::vector<Node> nodes;
};

// Both are defined here because Plan is complete only in this file, and destroying the map's
// unique_ptr<Plan> needs the complete type.
TemplatePlans::TemplatePlans() = default;
TemplatePlans::~TemplatePlans() = default;

// Builds objects from data. A friend of the engine: it makes staged objects that
// nothing else sees until the whole file has been read without error.
class Instantiator {
public:
    // Good for one run: the results and pending entries pile up in members, and finish() moves the
    // results out.
    Instantiator(Engine& engine, const AssetFile& file) : engine_(engine), file_(file) {}

    // A scene lists its top objects under "objects", while a template file is itself one object. A
    // scene with the wrong shape makes nothing but still passes through finish(), which hands back
    // the error.
    Instantiated run(bool is_scene, Object* parent) {
        if (is_scene) {
            const Json& d = file_.data;
            if (!d.is_object() || !d.contains("objects") || !d["objects"].is_array()) {
                out_.errors.push_back(file_.file + ": expected {\"objects\": [...]} at the top");
            } else {
                Fields(d, file_.file, out_.errors).get("level", out_.level).skip("objects").done();
                for (const Json& o : d["objects"]) make(o, parent);
            }
        } else {
            make(file_.data, parent);
        }
        return finish();
    }

    // Plans are keyed by the address of the asset file, which means something only while the asset
    // set stays the same. The revision is therefore compared, and old plans dropped, before any
    // lookup.
    Instantiated run_template(Object* parent, TemplatePlans& plans) {
        const uint64_t revision = engine_.assets_.revision();
        if (plans.revision_ != revision) {
            plans.plans_.clear();
            plans.revision_ = revision;
        }
        // Under a parent still being made, paths and messages would name the
        // parent's file as well: such copies are made the long way.
        const bool plain = !parent || !parent->staged_;
        if (plain) {
            if (auto it = plans.plans_.find(&file_); it != plans.plans_.end()) return from_plan(*it->second, parent);
        }
        Instantiated made = run(false, parent);
        // A run with errors leaves no plan, so the next spawn reads the data again and reports
        // them again. learn() may also decline by returning null, and such a template is made from
        // its data every time.
        if (plain && made.errors.empty()) {
            if (auto plan = learn(made)) plans.plans_[&file_] = std::move(plan);
        }
        return made;
    }

private:
    Instantiated finish() {
        // Fields are read even after other errors, so one check lists them all.
        apply_fields();
        if (!out_.errors.empty()) {
            // Only the tops of what was made are handed to remove_now: objects with no parent, or
            // whose parent is not staged. The reference is checked for null first, since an object
            // may already be gone.
            for (const ObjectRef& r : out_.objects)
                if (Object* o = r.get(); o && (!o->parent() || !o->parent()->staged_)) engine_.remove_now(o);
            out_.objects.clear();
        }
        // A member is not moved implicitly on return, so without std::move the vectors would be
        // copied.
        return std::move(out_);
    }

    // The plan of what `made` (this file's objects, made cleanly) holds; none
    // when a button is among them, as its calls are wired to objects by path.
    std::unique_ptr<TemplatePlans::Plan> learn(const Instantiated& made) const {
        auto plan = std::make_unique<TemplatePlans::Plan>();
        std::unordered_map<const Object*, int> index;
        std::unordered_map<const Behaviour*, const PendingBehaviour*> pending;
        // Finds a behaviour's source data by its address; the behaviour itself does not hold the
        // JSON it was made from.
        for (const PendingBehaviour& p : pending_) pending[p.behaviour] = &p;
        for (const ObjectRef& r : made.objects) {
            const Object* o = r.get();
            if (!o || o->button) return nullptr;
            TemplatePlans::Plan::Node n;
            // A parent missing from the index lies outside this template, so the node keeps -1 and
            // will hang under whatever parent a later spawn gives. This relies on made.objects
            // listing parents before children.
            if (auto it = index.find(o->parent()); it != index.end()) n.parent = it->second;
            n.name = o->name;
            n.tag = o->tag;
            n.layer = o->layer;
            n.active = o->active_;
            n.position = o->local_position;
            n.euler = o->local_euler;
            n.scale = o->local_scale;
            n.collider = o->collider;
            n.body = o->body;
            n.text = o->text;
            n.picture = o->picture;
            n.model = o->model;
            n.sound = o->sound;
            n.animator = o->animator;
            n.camera = o->camera;
            for (const auto& b : o->behaviours_) {
                auto it = pending.find(b.get());
                if (it == pending.end()) return nullptr;
                // Copies the JSON and the label, because the pending entries point into the file's
                // data and into this instantiator, which is gone after the call.
                n.behaviours.push_back({b->info_, *it->second->data, *it->second->where});
            }
            index[o] = static_cast<int>(plan->nodes.size());
            plan->nodes.push_back(std::move(n));
        }
        return plan;
    }

    // Makes the objects as make() would from the file, in the same order.
    Instantiated from_plan(const TemplatePlans::Plan& plan, Object* parent) {
        std::vector<Object*> made;
        made.reserve(plan.nodes.size());
        out_.objects.reserve(plan.nodes.size());
        for (const TemplatePlans::Plan::Node& n : plan.nodes) {
            // With nodes Car (-1) and Wheel (0), Car goes under the spawn's parent and Wheel under
            // made[0], which is Car.
            Object* o = engine_.make_object(n.name, n.parent < 0 ? parent : made[static_cast<size_t>(n.parent)]);
            o->staged_ = true;
            out_.objects.push_back(o->ref());
            o->tag = n.tag;
            o->layer = n.layer;
            o->local_position = n.position;
            o->local_euler = n.euler;
            o->local_scale = n.scale;
            o->active_ = n.active;
            // active_ is written directly here and in make(), and both call forget_activity()
            // straight after; keep the two together.
            o->forget_activity();
            o->collider = n.collider;
            o->body = n.body;
            o->text = n.text;
            o->picture = n.picture;
            o->model = n.model;
            o->sound = n.sound;
            o->animator = n.animator;
            o->camera = n.camera;
            for (const TemplatePlans::Plan::Behaviour& b : n.behaviours) {
                std::unique_ptr<Behaviour> m = b.info->make();
                m->info_ = b.info;
                m->object_ = o;
                m->engine_ = &engine_;
                o->behaviours_.push_back(std::move(m));
                // Points into the plan, not at a copy, so the plan must stay put until finish()
                // has read the fields.
                pending_.push_back({o->behaviours_.back().get(), &b.data, &b.where});
            }
            made.push_back(o);
        }
        // The plan skips reading objects and components, not behaviour fields: those are read and
        // resolved among the new objects here, and can still fail.
        return finish();
    }

    // The object's path within this file: what fields and buttons name it by.
    std::string local_path(const Object& o) const {
        // The climb stops at the first ancestor that is not staged. A Wheel under a staged Car,
        // spawned under a live World, is "Car/Wheel", so paths do not depend on where the file is
        // placed.
        std::string p = o.name;
        for (const Object* a = o.parent(); a && a->staged_; a = a->parent()) p = a->name + "/" + p;
        return p;
    }

    // Makes one object and then its children, so out_.objects lists parents before children, in
    // file order. A bad entry is reported and dropped with everything below it, while its siblings
    // are still read.
    void make(const Json& j, Object* parent, int depth = 1) {
        // Top objects have depth 1 and each nesting adds one, so this bounds the recursion before
        // a deeper object is made.
        if (depth > max_object_depth) {
            out_.errors.push_back(file_.file + ": objects nest deeper than " + std::to_string(max_object_depth) +
                                  " levels (under '" + local_path(*parent) + "')");
            return;
        }
        if (!j.is_object()) {
            out_.errors.push_back(file_.file + ": expected an object {...}, got " + shown_json(j));
            return;
        }
        std::string name;
        // The tests run in this order so that is_string() is asked of a key that exists and get()
        // of a real string. A nameless object cannot appear in a path, so it is refused outright.
        if (!j.contains("name") || !j["name"].is_string() || j["name"].get<std::string>().empty()) {
            out_.errors.push_back(file_.file + ": an object has no \"name\" (a non-empty string)" +
                                  (parent ? " under '" + local_path(*parent) + "'" : std::string()));
            return;
        }
        name = j["name"].get<std::string>();
        Object* o = engine_.make_object(name, parent);
        o->staged_ = true;
        out_.objects.push_back(o->ref());
        // Built after the object hangs under its parent, so the label carries the full path, as in
        // "file: object 'Car/Wheel'".
        const std::string where = file_.file + ": object '" + local_path(*o) + "'";

        bool active = true;
        Fields f(j, where, out_.errors);
        f.skip("name").get("tag", o->tag).get("layer", o->layer).get("active", active);
        f.get("position", o->local_position).get("euler", o->local_euler).get("scale", o->local_scale);
        o->active_ = active;
        o->forget_activity();
        // The reader accepts any integer that fits, so the range is checked separately; 0 and 31
        // both pass, while -1 and 32 are reported.
        if (o->layer < 0 || o->layer > 31) out_.errors.push_back(where + " 'layer': expected 0 to 31, got " + std::to_string(o->layer));
        component(j, "collider", where, o->collider, [&](Fields& c, Collider& v) {
            c.get("center", v.center).get("size", v.size).get("trigger", v.trigger);
        });
        component(j, "body", where, o->body, [&](Fields& c, Body& v) { c.get("mass", v.mass).get("fast", v.fast); });
        component(j, "text", where, o->text, [&](Fields& c, TextLabel& v) {
            c.get("text", v.text).get("size", v.size).get("color", v.color).get("anchor", v.anchor).get("world_space", v.world_space);
        });
        component(j, "button", where, o->button, [&](Fields& c, Button& v) {
            c.bindings("press", v.press).bindings("release", v.release).bindings("click", v.click).get("interactable", v.interactable).get("pauses", v.pauses);
        });
        component(j, "picture", where, o->picture, [&](Fields& c, Picture& v) { c.get("image", v.image).get("color", v.color); });
        component(j, "camera", where, o->camera, [&](Fields& c, Camera& v) { c.get("fov", v.fov); });
        component(j, "model", where, o->model, [&](Fields& c, Model& v) { c.get("name", v.name).get("visible", v.visible); });
        component(j, "sound", where, o->sound, [&](Fields& c, SoundSource& v) {
            c.get("clip", v.clip).get("volume", v.volume).get("pitch", v.pitch).get("loop", v.loop).get("play_on_start", v.play_on_start).get("music", v.music);
        });
        component(j, "animator", where, o->animator, [&](Fields& c, Animator& v) {
            c.get("controller", v.controller).parameters("parameters", v.parameters);
        });
        // component() reads these through readers of its own, so `f` has not seen the keys. A new
        // component's key must be listed here too, or done() would call it unknown.
        f.skip("collider").skip("body").skip("text").skip("button").skip("picture").skip("model").skip("sound").skip("animator").skip("camera");

        f.skip("behaviours");
        if (j.contains("behaviours")) {
            const Json& list = j["behaviours"];
            if (!list.is_array()) {
                out_.errors.push_back(where + " 'behaviours': expected an array of {\"class\": Name, ...}, got " + shown_json(list));
            } else {
                for (const Json& b : list) add_behaviour(*o, b, where);
            }
        }
        f.skip("children");
        // Must follow every get() and skip() above, since a key not yet marked would be reported.
        // Running it before the children keeps this object's errors ahead of theirs.
        f.done();
        if (j.contains("children")) {
            if (!j["children"].is_array()) {
                out_.errors.push_back(where + " 'children': expected an array of objects, got " + shown_json(j["children"]));
            } else {
                for (const Json& c : j["children"]) make(c, o, depth + 1);
            }
        }
    }

    // An absent key leaves the slot empty, so the object simply has no such component. When the
    // key is there, `read` fills a default value, and done() flags stray keys inside it.
    template <class T, class Read>
    void component(const Json& j, const char* key, const std::string& where, std::optional<T>& slot, Read read) {
        if (!j.contains(key)) return;
        T value;
        Fields c(j[key], where + " " + key, out_.errors);
        read(c, value);
        c.done();
        slot = std::move(value);
    }

    // Attaches the behaviour with its class, object and engine set, but leaves its fields at their
    // defaults; they are queued for apply_fields().
    void add_behaviour(Object& o, const Json& b, const std::string& where) {
        if (!b.is_object() || !b.contains("class") || !b["class"].is_string()) {
            out_.errors.push_back(where + ": a behaviour needs \"class\": a class name, got " + shown_json(b));
            return;
        }
        const std::string cls = b["class"].get<std::string>();
        const ClassInfo* info = engine_.registry().find(cls);
        if (!info) {
            out_.errors.push_back(where + ": unknown behaviour class '" + cls + "'");
            return;
        }
        std::unique_ptr<Behaviour> made = info->make();
        made->info_ = info;
        made->object_ = &o;
        made->engine_ = &engine_;
        o.behaviours_.push_back(std::move(made));
        // The next line takes this string's address. A deque keeps its elements in place when more
        // are pushed at the end, where a vector could move them and leave earlier entries
        // dangling.
        wheres_.push_back(where + ", behaviour " + cls);
        pending_.push_back({o.behaviours_.back().get(), &b, &wheres_.back()});
    }

    // The top object of this file that holds `o`.
    const Object* top_of(const Object& o) const {
        const Object* t = &o;
        while (t->parent() && t->parent()->staged_) t = t->parent();
        return t;
    }

    // A path names an object of this file. When several share it (two copies of
    // one template side by side), the one in the asker's own copy wins, so each
    // copy wires to its own parts; otherwise the first.
    std::optional<ObjectRef> resolve(const std::string& path) const {
        std::optional<ObjectRef> first;
        for (const ObjectRef& r : out_.objects) {
            const Object* o = r.get();
            if (!o || local_path(*o) != path) continue;
            if (!asker_ || top_of(*o) == top_of(*asker_)) return r;
            if (!first) first = r;
        }
        return first;
    }

    void apply_fields() {
        FieldContext ctx;
        ctx.resolve_object = [this](const std::string& path) { return resolve(path); };
        ctx.template_exists = [this](const std::string& name) { return engine_.has_template(name); };
        for (const PendingBehaviour& p : pending_) {
            // Set before any field is read, because the resolve callback in `ctx` uses it to
            // choose between equal paths.
            asker_ = p.behaviour->object_;
            const ClassInfo& info = *p.behaviour->info_;
            for (auto it = p.data->begin(); it != p.data->end(); ++it) {
                // add_behaviour() already used this key to find the class; it is not a field.
                if (it.key() == "class") continue;
                const FieldInfo* field = info.field(it.key());
                if (!field) {
                    std::string known;
                    for (const auto& fi : info.fields) known += (known.empty() ? "" : ", ") + fi.name;
                    out_.errors.push_back(*p.where + ": unknown field '" + it.key() + "'" +
                                          (known.empty() ? " (the class has no fields)" : " (fields: " + known + ")"));
                    continue;
                }
                std::string expected;
                if (!field->read(*p.behaviour, it.value(), ctx, expected))
                    out_.errors.push_back(*p.where + ", field '" + it.key() + "': expected " + expected + ", got " +
                                          shown_json(it.value()));
            }
        }
        // Buttons come after all the behaviour fields, and each button's object becomes the asker,
        // so a path in a binding prefers the button's own copy.
        for (const ObjectRef& r : out_.objects) {
            Object* o = r.get();
            if (!o->button) continue;
            asker_ = o;
            for (auto* list : {&o->button->press, &o->button->release, &o->button->click}) {
                for (ButtonBinding& b : *list) check_binding(*o, b);
            }
        }
    }

    // Finds the binding's target and checks that its call can work. An empty path means the
    // button's own object.
    void check_binding(Object& o, ButtonBinding& b) {
        const std::string where = file_.file + ": object '" + local_path(o) + "' button call '" + b.call + "'";
        Object* target = &o;
        if (!b.object.empty()) {
            auto found = resolve(b.object);
            if (!found) {
                out_.errors.push_back(where + ": expected the path of an object in the same file, and '" + b.object + "' is none");
                return;
            }
            target = found->get();
        }
        b.target = target->ref();
        // The first dot splits the call: "Door.Open" has it at 4, giving class "Door" and
        // operation "Open". Later dots would stay in the operation's name.
        const size_t dot = b.call.find('.');
        if (dot == std::string::npos) {
            out_.errors.push_back(where + ": expected \"Class.Operation\"");
            return;
        }
        const std::string cls = b.call.substr(0, dot);
        const ClassInfo* info = engine_.registry().find(cls);
        if (!info) {
            out_.errors.push_back(where + ": unknown behaviour class '" + cls + "'");
            return;
        }
        // The two checks are independent, so a call can be reported both for an operation the
        // class lacks and for a target that does not carry the class.
        if (!info->handler(intern(b.call.substr(dot + 1))))
            out_.errors.push_back(where + ": class " + cls + " has no operation '" + b.call.substr(dot + 1) + "'");
        if (!target->behaviour(cls))
            out_.errors.push_back(where + ": object '" + local_path(*target) + "' has no behaviour " + cls);
    }

    Engine& engine_;
    const AssetFile& file_;
    Instantiated out_;
    std::vector<PendingBehaviour> pending_;
    std::deque<std::string> wheres_;
    const Object* asker_ = nullptr;  // whose reference is being resolved
};

Instantiated instantiate(Engine& engine, const AssetFile& file, bool is_scene, Object* parent) {
    return Instantiator(engine, file).run(is_scene, parent);
}

Instantiated instantiate_template(Engine& engine, const AssetFile& file, Object* parent, TemplatePlans& plans) {
    return Instantiator(engine, file).run_template(parent, plans);
}

std::vector<std::string> check_assets(const AssetSet& assets, const Registry& registry) {
    std::vector<std::string> errors;
    // Declared before the engine that receives them, so they are destroyed after it.
    Services none;
    Input input;
    Engine scratch(registry, assets, none, input);
    auto check = [&](const AssetFile& file, bool is_scene) {
        Instantiated made = instantiate(scratch, file, is_scene, nullptr);
        errors.insert(errors.end(), made.errors.begin(), made.errors.end());
        // A file with errors comes back with an empty object list, so this clears up after clean
        // ones. Destroying starts from the objects without a parent.
        for (const ObjectRef& r : made.objects)
            if (Object* o = r.get(); o && !o->parent()) scratch.destroy(o);
    };
    for (const auto& [name, file] : assets.scenes()) check(file, true);
    for (const auto& [name, file] : assets.templates()) check(file, false);
    return errors;
}

}  // namespace pursuit
