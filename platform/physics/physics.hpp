#pragma once
// Physics on Box2D. The road is a plane: Box2D's (x, y) is our (x, z) and every
// collider is a box whose height is ignored. Objects with a Body are dynamic;
// colliders without a body of their own or of an ancestor are static. Behaviours
// move objects by writing transforms; each step turns that motion into body
// velocity, lets Box2D resolve the solid contacts, and writes the resolved pose
// back. Trigger volumes never push anything, so they stay out of Box2D: after the
// step every volume is placed where its object is and tested against the others
// along the road, which on a long straight road costs far less than keeping
// Box2D's broad phase up to date for volumes that all move every step.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/math.hpp"
#include "platform/core/object.hpp"

namespace pursuit {

struct ContactEvent {
    enum class Kind { trigger_enter, trigger_stay, trigger_leave, collision_begin };
    Kind kind;
    ObjectRef a;  // collider objects of the two sides
    ObjectRef b;
    ObjectRef a_body;  // the objects whose bodies the colliders belong to
    ObjectRef b_body;
    Vec3 point{};  // first contact point of a collision
};

class PhysicsWorld {
public:
    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // Brings bodies and fixtures in line with `colliders` (the live objects that
    // have a collider, in creation order), steps, writes poses back and returns this step's events (stays for every touching trigger pair
    // that a behaviour may hear). The list is kept, and filled anew, from step to
    // step: it is valid until the next step.
    const std::vector<ContactEvent>& step(float dt, const std::vector<Object*>& colliders);
    // Drops the bodies of an object that is being removed (no events follow).
    void forget(const Object& object);
    void ignore_layer_collision(int a, int b, bool ignore);
    bool layers_collide(int a, int b) const;
    size_t body_count() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace pursuit
