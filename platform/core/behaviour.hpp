#pragma once
// The base of every game class. The engine calls the hooks below; a behaviour
// overrides the ones it needs.
#include <cstdint>
#include <string>

#include "platform/core/object.hpp"
#include "platform/core/routine.hpp"

namespace pursuit {

struct ClassInfo;

struct Collision {
    ObjectRef other;       // the object of the collider that was hit
    ObjectRef other_body;  // the object of the body that collider belongs to (may be the same)
    Vec3 point{};          // the first contact point, world space (y of the receiving object)
};

class Behaviour {
public:
    virtual ~Behaviour() = default;

    virtual void on_create() {}
    virtual void on_start() {}
    // The hooks called over and over note, the first time, that the class left
    // them alone, and the engine stops calling them for that behaviour: most
    // classes need one or two of them.
    virtual void on_physics_step() { idle_ |= idle_physics_step; }
    virtual void on_frame() { idle_ |= idle_frame; }
    virtual void on_late_frame() { idle_ |= idle_late_frame; }
    virtual void on_trigger_enter(Object& /*other*/) {}
    virtual void on_trigger_stay(Object& /*other*/) { idle_ |= idle_trigger_stay; }
    virtual void on_trigger_leave(Object& /*other*/) {}
    virtual void on_collision_begin(const Collision& /*collision*/) {}

    Object& object() const { return *object_; }
    Engine& engine() const { return *engine_; }
    const ClassInfo* class_info() const { return info_; }
    const std::string& class_name() const;

    // Runs the routine's first part now (already done by the call that made it)
    // and keeps the rest owned by this behaviour's object.
    void start_routine(Routine routine);

private:
    enum : uint8_t { idle_physics_step = 1, idle_frame = 2, idle_late_frame = 4, idle_trigger_stay = 8 };
    friend class Engine;
    friend class Object;
    friend class Instantiator;
    Object* object_ = nullptr;
    Engine* engine_ = nullptr;
    const ClassInfo* info_ = nullptr;
    bool created_ = false;
    bool started_ = false;
    uint8_t idle_ = 0;  // the idle_* hooks this class does not override
};

}  // namespace pursuit
