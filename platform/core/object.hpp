#pragma once
// Scene objects and the handles that refer to them.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/components.hpp"
#include "platform/core/math.hpp"
#include "platform/core/object_ref.hpp"

namespace pursuit {

class Engine;
class Object;
class Behaviour;

class Object {
public:
    Object(Engine& engine, ObjectRef self, std::string name);
    ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    Engine& engine() const { return *engine_; }
    ObjectRef ref() const { return self_; }

    std::string name;
    std::string tag;
    int layer = 0;

    // Active flag of this object alone; the object takes part only when it and
    // every ancestor are active.
    bool active_self() const { return active_; }
    bool active() const;
    void set_active(bool on);

    // Marked for destruction: receives no hooks or messages any more; removed at
    // the end of the current physics step or frame.
    bool destroyed() const { return destroyed_; }

    // Local transform.
    Vec3 local_position{};
    Vec3 local_euler{};
    Vec3 local_scale{1, 1, 1};

    // World transform, following the parent chain.
    Vec3 position() const;
    void set_position(Vec3 world);
    Quat rotation() const;
    void set_rotation(Quat world);
    Vec3 euler() const { return parent_ptr_ ? euler_of(rotation(), read_turn_) : local_euler_wrapped(); }
    // The rotation of local_euler, cached until local_euler changes.
    const Quat& local_rotation() const;
    void set_euler(Vec3 world_degrees);
    Vec3 lossy_scale() const;
    Vec3 forward() const { return rotation().rotate({0, 0, 1}); }
    Vec3 right() const { return rotation().rotate({1, 0, 0}); }
    Vec3 up() const { return rotation().rotate({0, 1, 0}); }
    Vec3 transform_point(Vec3 local) const;
    Vec3 inverse_transform_point(Vec3 world) const;

    // Hierarchy.
    // A parent outlives its children (they are removed first), so the plain
    // pointer is safe and spares a handle lookup on every transform read.
    Object* parent() const { return parent_ptr_; }
    ObjectRef parent_ref() const { return parent_; }
    // Keeps the world pose when `keep_world` (the usual re-parenting).
    void set_parent(Object* parent, bool keep_world = true);
    const std::vector<ObjectRef>& children() const { return children_; }
    Object* root();
    // A direct or deeper child by path "A/B/C", relative to this object.
    Object* find_child(std::string_view path) const;
    // "Root/Child/Grandchild" as the dump shows it.
    std::string path() const;

    // Behaviours, in the order they were added.
    const std::vector<std::unique_ptr<Behaviour>>& behaviours() const { return behaviours_; }
    template <class T>
    T* get() const {
        for (auto& b : behaviours_)
            if (auto* t = dynamic_cast<T*>(b.get())) return t;
        return nullptr;
    }
    template <class T>
    T* get_in_parents() const {
        for (const Object* o = this; o; o = o->parent())
            if (auto* t = o->get<T>()) return t;
        return nullptr;
    }
    Behaviour* behaviour(std::string_view class_name) const;
    Behaviour& add_behaviour(std::unique_ptr<Behaviour> b);
    // Whether a trigger stay told to this object could reach one of its
    // behaviours (false once each has shown it leaves stays alone).
    bool hears_trigger_stay() const;

    // Engine components.
    std::optional<Collider> collider;
    std::optional<Body> body;
    std::optional<TextLabel> text;
    std::optional<Button> button;
    std::optional<Picture> picture;
    std::optional<Model> model;
    std::optional<SoundSource> sound;
    std::optional<Animator> animator;
    std::optional<Camera> camera;

    bool kept() const { return kept_; }

private:
    friend class Engine;
    friend class Instantiator;
    Engine* engine_;
    ObjectRef self_;
    ObjectRef parent_;
    Object* parent_ptr_ = nullptr;
    mutable Vec3 cached_euler_{};
    mutable Quat cached_rotation_{};
    Vec3 local_euler_wrapped() const;
    // Angles read back from a rotation (normalised, then asin and two atan2) are
    // the dearest part of turning an object, and the same turn is often written
    // or read again step after step: a car holding its line, a model leaning by
    // an unchanged offset. The last answer of each of the three ways is kept.
    mutable BitMemo<4, Vec3> read_turn_;  // euler(): the world rotation
    BitMemo<4, Vec3> set_turn_;           // set_rotation(): the local rotation
    BitMemo<7, Vec3> euler_turn_;         // set_euler(): the angles and the parent's rotation
    static Vec3 euler_of(const Quat& q, BitMemo<4, Vec3>& memo);
    std::vector<ObjectRef> children_;
    std::vector<std::unique_ptr<Behaviour>> behaviours_;
    bool active_ = true;
    // active() is asked for every object in every hook pass; the answer is kept
    // until the object or one of its ancestors is switched or moved.
    void forget_activity() const;
    mutable bool active_known_ = false;
    mutable bool active_cached_ = false;
    bool destroyed_ = false;
    bool kept_ = false;
    uint64_t seq_ = 0;  // place in creation order, rising
    // Instantiated but not yet part of the world: a scene being loaded is hidden
    // until the whole file instantiated cleanly.
    bool staged_ = false;
};

}  // namespace pursuit
