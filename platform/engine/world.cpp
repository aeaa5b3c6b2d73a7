// Objects: transforms, hierarchy, activation, behaviours.
#include <algorithm>
#include <cmath>

#include "platform/engine/engine.hpp"

namespace pursuit {

// Keeps each object's transform, its place in the tree and its behaviours. Only local position,
// euler angles and scale are stored; world values are worked out by walking up the parents, and
// world setters convert back into the parent's frame, so moving a parent carries its children
// along. Effective activity is cached per object and forgotten down the subtree when a flag or
// parent changes. Behaviours are owned by their object and report to the engine when added.
Object::Object(Engine& engine, ObjectRef self, std::string n) : name(std::move(n)), engine_(&engine), self_(self) {}

Object::~Object() = default;

bool Object::active() const {
    if (active_known_) return active_cached_;
    // An object whose own flag is off caches false without asking its parent. That answer holds
    // whatever the parent does, so it may outlive the parent's cache until set_active clears it.
    active_cached_ = active_ && (!parent_ptr_ || parent_ptr_->active());
    active_known_ = true;
    return active_cached_;
}

void Object::forget_activity() const {
    if (!active_known_) return;  // nor can any child's be known: it asked through this one
    active_known_ = false;
    for (const ObjectRef& c : children_)
        if (Object* o = c.get()) o->forget_activity();
}

void Object::set_active(bool on) {
    if (active_ == on) return;
    // Taken before the flag changes, so the engine hears only a real switch from inactive to
    // active: turning on a child under an inactive parent reports nothing.
    const bool was = active();
    active_ = on;
    forget_activity();
    if (!was && active()) engine_->on_activated(*this);
}

const Quat& Object::local_rotation() const {
    // Compares the angles themselves, so a direct write to local_euler is picked up at the next
    // read.
    if (!(cached_euler_ == local_euler)) {
        cached_euler_ = local_euler;
        cached_rotation_ = Quat::from_euler(local_euler);
    }
    return cached_rotation_;
}

Vec3 Object::local_euler_wrapped() const {
    // Each angle brought into [0, 360) on its own gives the same rotation as the
    // quaternion round trip while the pitch stays clear of +-90 degrees, for a
    // fraction of the cost (cars steer with negative yaws every step).
    auto wrap = [](float a) {
        if (a >= 0.0f && a < 360.0f) return a + 0.0f;
        float r = std::fmod(a, 360.0f);
        if (r < 0) r += 360.0f;
        // Adding 360 to a tiny negative angle can round to exactly 360, which must become 0 to
        // stay in range; adding 0.0f turns -0 into +0. For example, -30 gives 330.
        return r >= 360.0f ? 0.0f : r + 0.0f;
    };
    const Vec3 e{wrap(local_euler.x), wrap(local_euler.y), wrap(local_euler.z)};
    if (e.x < 89.0f || e.x > 271.0f) return e;
    return local_rotation().to_euler();
}

Quat Object::rotation() const {
    Quat q = local_rotation();
    for (const Object* p = parent(); p; p = p->parent()) q = p->local_rotation() * q;
    return q;
}

Vec3 Object::lossy_scale() const {
    Vec3 s = local_scale;
    for (const Object* p = parent(); p; p = p->parent()) s = scale_each(s, p->local_scale);
    return s;
}

Vec3 Object::transform_point(Vec3 local) const {
    Vec3 p = local;
    for (const Object* o = this; o; o = o->parent())
        p = o->local_position + o->local_rotation().rotate(scale_each(p, o->local_scale));
    return p;
}

// Recurses to the root first, then undoes each level in the reverse order of transform_point:
// position, rotation, scale. An axis with zero scale yields 0, so such a point does not survive
// the round trip.
Vec3 Object::inverse_transform_point(Vec3 world) const {
    const Vec3 base = parent() ? parent()->inverse_transform_point(world) : world;
    const Vec3 p = local_rotation().inverse().rotate(base - local_position);
    auto div = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
    return {div(p.x, local_scale.x), div(p.y, local_scale.y), div(p.z, local_scale.z)};
}

Vec3 Object::position() const { return parent() ? parent()->transform_point(local_position) : local_position; }

void Object::set_position(Vec3 world) {
    local_position = parent() ? parent()->inverse_transform_point(world) : world;
}

Vec3 Object::euler_of(const Quat& q, BitMemo<4, Vec3>& memo) {
    return memo.get(components(q), [&] { return q.to_euler(); });
}

void Object::set_rotation(Quat world) {
    const Quat local = parent() ? parent()->rotation().inverse() * world : world;
    local_euler = euler_of(local, set_turn_);
}

// The memo's key includes the parent's rotation because the same world angles need different local
// ones under another parent.
void Object::set_euler(Vec3 e) {
    const Quat parent_rotation = parent() ? parent()->rotation() : Quat{};
    local_euler = euler_turn_.get(
        {e.x, e.y, e.z, parent_rotation.w, parent_rotation.x, parent_rotation.y, parent_rotation.z}, [&] {
            const Quat world = Quat::from_euler(e);
            const Quat local = parent() ? parent_rotation.inverse() * world : world;
            return local.to_euler();
        });
}

void Object::set_parent(Object* new_parent, bool keep_world) {
    if (new_parent == parent()) return;
    for (Object* p = new_parent; p; p = p->parent())
        if (p == this) return;  // would make a loop
    // The world pose must be read before the links change, as afterwards it would be computed
    // through the new parent.
    const Vec3 pos = position();
    const Quat rot = rotation();
    const Vec3 scale = lossy_scale();
    if (Object* old = parent()) std::erase(old->children_, self_);
    parent_ = new_parent ? new_parent->ref() : ObjectRef{};
    parent_ptr_ = new_parent;
    forget_activity();
    if (new_parent) new_parent->children_.push_back(self_);
    if (keep_world) {
        set_position(pos);
        set_rotation(rot);
        const Vec3 ps = new_parent ? new_parent->lossy_scale() : Vec3{1, 1, 1};
        auto div = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
        // World scale 6 under a parent of scale 2 becomes a local 3.
        local_scale = {div(scale.x, ps.x), div(scale.y, ps.y), div(scale.z, ps.z)};
    }
}

Object* Object::root() {
    Object* o = this;
    while (o->parent()) o = o->parent();
    return o;
}

// Takes one name per pass: "a/b" finds child a, then b below it. The first live match is followed
// with no backtracking to a later sibling of the same name; an empty path returns this object.
Object* Object::find_child(std::string_view path) const {
    const Object* at = this;
    while (!path.empty() && at) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const Object* next = nullptr;
        for (const ObjectRef& c : at->children_) {
            const Object* child = c.get();
            if (child && !child->destroyed_ && child->name == part) {
                next = child;
                break;
            }
        }
        at = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Object*>(at);
}

std::string Object::path() const {
    std::string p = name;
    for (const Object* o = parent(); o; o = o->parent()) p = o->name + "/" + p;
    return p;
}

Behaviour* Object::behaviour(std::string_view class_name) const {
    for (auto& b : behaviours_)
        if (b->class_info() && b->class_info()->name == class_name) return b.get();
    return nullptr;
}

Behaviour& Object::add_behaviour(std::unique_ptr<Behaviour> b) {
    b->object_ = this;
    b->engine_ = engine_;
    if (!b->info_) {
        // Through a reference, typeid gives the behaviour's dynamic class rather than the base.
        const Behaviour& behaviour = *b;
        b->info_ = engine_->registry().find(typeid(behaviour));
    }
    behaviours_.push_back(std::move(b));
    ++engine_->hooks_epoch_;
    ++engine_->hooks_layout_;
    // Refers to the behaviour itself, not the vector slot, so it stays valid if on_create adds
    // more behaviours and the vector reallocates.
    Behaviour& added = *behaviours_.back();
    // Added to an object already in play: created at once, as the object was.
    if (!staged_ && !destroyed_ && active()) {
        added.created_ = true;
        // Noted before on_create runs, since a behaviour added there would make the last index
        // point at the wrong one.
        engine_->note_unstarted(*this, static_cast<uint32_t>(behaviours_.size() - 1));
        added.on_create();
    }
    return added;
}

const std::string& Behaviour::class_name() const {
    static const std::string unnamed = "(unregistered)";
    return info_ ? info_->name : unnamed;
}

// One behaviour without the idle bit is enough; with no behaviours the answer is false. Physics
// uses this to skip stay events nobody would hear.
bool Object::hears_trigger_stay() const {
    for (const auto& b : behaviours_)
        if (!(b->idle_ & Behaviour::idle_trigger_stay)) return true;
    return false;
}

void Behaviour::start_routine(Routine routine) { engine_->start_routine(*this, std::move(routine)); }

}  // namespace pursuit

