#include "platform/physics/physics.hpp"

#include "platform/physics/box2d_math.h"  // before any Box2D header

#include <box2d/box2d.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <set>
#include <unordered_map>

#include "platform/core/float_math.hpp"

namespace pursuit {
namespace {

constexpr float deg_to_rad = std::numbers::pi_v<float> / 180.0f;
// A move longer than this in one step is a teleport (a respawn, a placement),
// not motion to sweep through traffic.
constexpr float teleport_distance = 20.0f;
constexpr float pose_epsilon = 1e-4f;
// Box2D clamps a body's motion to b2_maxTranslation (2 m) and b2_maxRotation (90
// degrees) per step; a faster mover is cut into sub-steps that stay inside both,
// so a behaviour's write is never silently shortened. The margin is small on
// purpose: the fastest car (95 per second) still needs only one step.
constexpr float max_substep_move = 0.98f * b2_maxTranslation;
constexpr float max_substep_turn = 60.0f;
constexpr int max_substeps = 64;
// Boxes thinner than this are widened to it, so a flat volume still has an inside.
constexpr float min_half_size = 0.005f;

uint64_t key_of(const ObjectRef& r) { return (static_cast<uint64_t>(r.index()) << 32) | r.generation(); }

// Our yaw turns +z toward +x; in Box2D's (x, y) = our (x, z) that is clockwise.
float b2_angle(float yaw_degrees) { return -yaw_degrees * deg_to_rad; }
float yaw_of(float b2_angle_rad) { return -b2_angle_rad / deg_to_rad; }

// The turn about y, read off the forward axis: the same as the euler y for any
// tilt short of 90 degrees, without a full euler decomposition.
float yaw_of_rotation(const Quat& q) {
    const Vec3 f = q.rotate({0, 0, 1});
    return fmath::atan2(f.x, f.z) / deg_to_rad;
}
float yaw(const Object& o) { return yaw_of_rotation(o.rotation()); }

// The shape of a solid collider as seen from the body it belongs to.
struct ShapeKey {
    float cx, cz, hx, hz, angle;
    bool operator==(const ShapeKey&) const = default;
};

bool near(const ShapeKey& a, const ShapeKey& b) {
    return std::fabs(a.cx - b.cx) < pose_epsilon && std::fabs(a.cz - b.cz) < pose_epsilon &&
           std::fabs(a.hx - b.hx) < pose_epsilon && std::fabs(a.hz - b.hz) < pose_epsilon &&
           std::fabs(a.angle - b.angle) < pose_epsilon;
}

// What a fixture carries back to us.
struct FixtureTag {
    ObjectRef collider;
    int layer = 0;
};

}  // namespace

struct PhysicsWorld::Impl : b2ContactListener, b2ContactFilter {
    struct BodyRec {
        ObjectRef owner;
        b2Body* body = nullptr;
        bool dynamic = false;
        float x = 0, z = 0, yaw = 0;  // the pose written after the last step
        bool seen = false;
        float min_extent = 0;  // the narrowest side of its colliders, for fast movers
        // The owner's yaw as read before the last step: most bodies hold their
        // heading from step to step, and the same rotation gives the same yaw
        // without the atan2.
        BitMemo<4, float> turn;
        float yaw_now(const Object& o) {
            const Quat q = o.rotation();
            return turn.get(components(q), [&] { return yaw_of_rotation(q); });
        }
    };
    struct FixtureRec {
        ObjectRef collider;
        uint64_t body_key = 0;
        b2Fixture* fixture = nullptr;
        ShapeKey shape{};
        int layer = 0;
        bool seen = false;
    };
    struct PairKey {
        uint64_t a, b;
        auto operator<=>(const PairKey&) const = default;
    };
    // A collider as the trigger test sees it: a box on the plane, where it is
    // after the step, and for a fast trigger body where it came from.
    struct Volume {
        Object* collider;
        Object* owner;  // the object with the body, or the collider itself
        bool on_body;   // a dynamic body carries it
        bool trigger;
        bool listens;   // a behaviour on its object or its body's may hear trigger stays
        bool swept;
        int layer;
        float cx, cz, ax, az, hx, hz;  // centre, unit x axis (ax, az), half sizes
        float from_x, from_z;          // the centre before the step, when swept
        float min_z, max_z, min_x, max_x;
        uint64_t key;  // the collider's
    };
    // A trigger pair that touches, in a list sorted by key, so its events come
    // out in the same order every run.
    struct Touch {
        PairKey key;
        ObjectRef a, b;
        const Volume* va = nullptr;  // this step's volumes of the two sides
        const Volume* vb = nullptr;
        bool kept = false;  // still touching after this step
    };

    b2World world{b2Vec2(0, 0)};
    std::map<uint64_t, BodyRec> bodies;
    std::map<uint64_t, FixtureRec> fixtures;
    std::vector<Touch> triggers, next_triggers;
    std::vector<Volume> volumes;
    std::unordered_map<uint64_t, std::pair<float, float>> last_centre, centres;  // of fast trigger bodies
    // Where each volume on a body was at the end of the last step and is now,
    // so a sweep can follow the other side's motion too. Looked up only for a
    // swept pair, which few steps have.
    struct Placed {
        uint64_t key;
        float cx, cz;
    };
    std::vector<Placed> placed, placed_before;
    // The trigger test's working lists, kept from step to step.
    struct Span {  // a volume's extent, packed for the sweep
        float min_z, max_z, min_x, max_x;
        const Volume* volume;
        bool trigger, on_body;
    };
    std::vector<Span> order;
    std::vector<std::pair<PairKey, std::pair<const Volume*, const Volume*>>> touching;
    // Crossed within the step, with the places of the two spans in `order`.
    std::vector<std::pair<std::pair<uint32_t, uint32_t>, std::pair<const Volume*, const Volume*>>> passed;
    std::array<std::vector<uint32_t>, 4> active;  // the sweep's open spans, by kind
    std::vector<std::pair<uint64_t, const Volume*>> by_key;
    std::vector<PairKey> left;  // pairs that left in this step
    std::vector<ObjectRef> owners;  // of the last step's colliders, for body_count  // objects taking part as bodies, static or dynamic, at the last step
    std::vector<ContactEvent> events;
    uint32_t ignore[32]{};  // bit b of ignore[a]: layers a and b do not meet
    bool filters_dirty = false;

    Impl() {
        world.SetContactListener(this);
        world.SetContactFilter(this);
    }

    static FixtureTag& tag_of(b2Fixture* f) { return *reinterpret_cast<FixtureTag*>(f->GetUserData().pointer); }
    static ObjectRef collider_of(b2Fixture* f) { return tag_of(f).collider; }

    // Layers are checked here rather than with Box2D's 16 category bits, so all
    // 32 layers can be paired off.
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override {
        return !(ignore[tag_of(a).layer] & (1u << tag_of(b).layer));
    }

    // The nearest object up the chain (itself included) that carries a Body.
    static Object* body_owner(Object& o) {
        for (Object* p = &o; p; p = p->parent())
            if (p->body) return p;
        return nullptr;
    }

    BodyRec& ensure_body(Object& owner, bool dynamic) {
        const uint64_t k = key_of(owner.ref());
        auto it = bodies.find(k);
        if (it != bodies.end() && it->second.dynamic != dynamic) {
            drop_body(k);
            it = bodies.end();
        }
        if (it == bodies.end()) {
            BodyRec rec;
            rec.owner = owner.ref();
            rec.dynamic = dynamic;
            const Vec3 p = owner.position();
            rec.x = p.x;
            rec.z = p.z;
            rec.yaw = yaw(owner);
            b2BodyDef def;
            def.type = dynamic ? b2_dynamicBody : b2_staticBody;
            def.position.Set(rec.x, rec.z);
            def.angle = b2_angle(rec.yaw);
            // Continuous collision is switched per step (see sync): checking every
            // pair of moving bodies would cost most of a step.
            def.bullet = dynamic && owner.body->fast;
            def.fixedRotation = false;
            rec.body = world.CreateBody(&def);
            it = bodies.emplace(k, rec).first;
        }
        it->second.seen = true;
        return it->second;
    }

    // Box2D ends the touching contacts of a fixture it destroys, and EndContact
    // reads the tag: tags are freed only after Box2D is done with the fixture.
    void drop_fixture(uint64_t k) {
        auto it = fixtures.find(k);
        if (it == fixtures.end()) return;
        auto b = bodies.find(it->second.body_key);
        if (b != bodies.end() && it->second.fixture) {
            FixtureTag* tag = &tag_of(it->second.fixture);
            b->second.body->DestroyFixture(it->second.fixture);
            delete tag;
        }
        fixtures.erase(it);
    }

    void drop_body(uint64_t k) {
        auto it = bodies.find(k);
        if (it == bodies.end()) return;
        std::vector<FixtureTag*> tags;
        for (auto f = fixtures.begin(); f != fixtures.end();) {
            if (f->second.body_key == k) {
                tags.push_back(&tag_of(f->second.fixture));
                f = fixtures.erase(f);
            } else {
                ++f;
            }
        }
        world.DestroyBody(it->second.body);  // its fixtures go with it
        for (FixtureTag* t : tags) delete t;
        bodies.erase(it);
    }

    // ---- keeping Box2D in line with the objects ----

    // Returns how many sub-steps the step needs for the motion it found.
    int sync(float dt, const std::vector<Object*>& colliders) {
        for (auto& [k, b] : bodies) {
            b.seen = false;
            b.min_extent = std::numeric_limits<float>::max();
        }
        for (auto& [k, f] : fixtures) f.seen = false;
        volumes.clear();
        owners.clear();
        // Suppress events while fixtures are rebuilt: only the step's contacts count.
        listening = false;
        for (Object* collider : colliders) {
            Object& o = *collider;
            if (o.destroyed() || !o.active()) continue;
            Object* owner = body_owner(o);
            Volume v{};
            v.collider = &o;
            v.owner = owner ? owner : &o;
            v.on_body = owner != nullptr;
            v.trigger = o.collider->trigger;
            v.listens = o.hears_trigger_stay() || (owner && owner != &o && owner->hears_trigger_stay());
            v.layer = o.layer;
            volumes.push_back(v);
            owners.push_back(v.owner->ref());
            // Trigger volumes are not Box2D's business: they push nothing, and
            // they are tested against everything after the step (see find_triggers).
            if (o.collider->trigger) continue;
            BodyRec& body = owner ? ensure_body(*owner, true) : ensure_body(o, false);
            Object& body_obj = owner ? *owner : o;
            // The collider's box in the body's frame; on the body's own object
            // that is just its scaled centre, with no turn.
            const Vec3 s = o.lossy_scale();
            Vec3 local;
            float angle = 0;
            if (&body_obj == &o) {
                local = scale_each(o.collider->center, s);
            } else if (o.parent() == &body_obj && o.local_euler.x == 0 && o.local_euler.z == 0) {
                // A direct child turned only about y: its place in the body's frame
                // comes from its local transform alone.
                const Vec3 in_body = o.local_position + o.local_rotation().rotate(scale_each(o.collider->center, o.local_scale));
                local = scale_each(in_body, body_obj.lossy_scale());
                angle = b2_angle(o.local_euler.y);
            } else {
                const Vec3 centre_world = o.transform_point(o.collider->center);
                local = scale_each(body_obj.inverse_transform_point(centre_world), body_obj.lossy_scale());
                angle = b2_angle(yaw(o) - yaw(body_obj));
            }
            ShapeKey shape{local.x, local.z, std::fabs(o.collider->size.x * s.x) * 0.5f,
                           std::fabs(o.collider->size.z * s.z) * 0.5f, angle};
            shape.hx = std::max(shape.hx, min_half_size);
            shape.hz = std::max(shape.hz, min_half_size);
            body.min_extent = std::min(body.min_extent, 2 * std::min(shape.hx, shape.hz));
            const uint64_t fk = key_of(o.ref());
            auto it = fixtures.find(fk);
            if (it != fixtures.end() &&
                (it->second.body_key != key_of(body.owner) || !near(it->second.shape, shape))) {
                drop_fixture(fk);
                it = fixtures.end();
            }
            if (it == fixtures.end()) {
                b2PolygonShape box;
                box.SetAsBox(shape.hx, shape.hz, b2Vec2(shape.cx, shape.cz), shape.angle);
                b2FixtureDef def;
                def.shape = &box;
                def.friction = 0.3f;
                def.restitution = 0.0f;
                def.density = 1.0f;
                def.userData.pointer = reinterpret_cast<uintptr_t>(new FixtureTag{o.ref(), o.layer});
                FixtureRec rec;
                rec.collider = o.ref();
                rec.body_key = key_of(body.owner);
                rec.fixture = body.body->CreateFixture(&def);
                rec.shape = shape;
                rec.layer = o.layer;
                it = fixtures.emplace(fk, rec).first;
                if (body.dynamic) set_mass(body);
            } else if (it->second.layer != o.layer) {
                it->second.layer = o.layer;
                tag_of(it->second.fixture).layer = o.layer;
                it->second.fixture->Refilter();
            }
            it->second.seen = true;
        }
        // Colliders that went away, were switched off, lost their component or
        // became trigger volumes.
        std::vector<uint64_t> stale;
        for (auto& [k, f] : fixtures)
            if (!f.seen) stale.push_back(k);
        for (uint64_t k : stale) {
            const uint64_t bk = fixtures[k].body_key;
            drop_fixture(k);
            auto b = bodies.find(bk);
            if (b != bodies.end() && b->second.dynamic) set_mass(b->second);
        }
        stale.clear();
        for (auto& [k, b] : bodies)
            if (!b.seen) stale.push_back(k);
        for (uint64_t k : stale) drop_body(k);
        if (filters_dirty) {
            for (auto& [k, f] : fixtures) f.fixture->Refilter();
            filters_dirty = false;
        }
        // Motion written by behaviours since the last step becomes velocity.
        int substeps = 1;
        for (auto& [k, b] : bodies) {
            Object* o = b.owner.get();
            if (!o) continue;
            const Vec3 p = o->position();
            const float y = b.yaw_now(*o);
            if (!b.dynamic) {
                if (std::fabs(p.x - b.x) > pose_epsilon || std::fabs(p.z - b.z) > pose_epsilon ||
                    std::fabs(y - b.yaw) > pose_epsilon) {
                    b.body->SetTransform(b2Vec2(p.x, p.z), b2_angle(y));
                    wake_around(*b.body);
                    b.x = p.x;
                    b.z = p.z;
                    b.yaw = y;
                }
                continue;
            }
            const float dx = p.x - b.x, dz = p.z - b.z;
            float dyaw = std::fmod(y - b.yaw, 360.0f);
            if (dyaw > 180) dyaw -= 360;
            if (dyaw < -180) dyaw += 360;
            if (fmath::hypot(dx, dz) > teleport_distance) {
                b.body->SetTransform(b2Vec2(p.x, p.z), b2_angle(y));
                b.body->SetLinearVelocity(b2Vec2(0, 0));
                b.body->SetAngularVelocity(0);
            } else {
                // Velocity from where the body really is, so it needs no reset of
                // its transform (which would rebuild its broad-phase entries).
                const b2Vec2 at = b.body->GetPosition();
                float turn = std::fmod(y - yaw_of(b.body->GetAngle()), 360.0f);
                if (turn > 180) turn -= 360;
                if (turn < -180) turn += 360;
                b.body->SetLinearVelocity(b2Vec2((p.x - at.x) / dt, (p.z - at.y) / dt));
                b.body->SetAngularVelocity(-turn * deg_to_rad / dt);
                // A fast solid body must not cover more than its own width per sub-step.
                float limit = max_substep_move;
                const float move = fmath::hypot(dx, dz);
                if (o->body && o->body->fast) limit = std::min(limit, std::max(b.min_extent, 0.01f));
                // A body that covers more than a quarter of its width this step
                // gets continuous collision, so a fast car stops at another's side
                // instead of sinking in; slow traffic is left to the cheaper solver.
                b.body->SetBullet((o->body && o->body->fast) || move > 0.25f * b.min_extent);
                const int need = static_cast<int>(
                    std::max(std::ceil(move / limit), std::ceil(std::fabs(dyaw) / max_substep_turn)));
                substeps = std::clamp(need, substeps, max_substeps);
            }
            // A body nobody moves may fall asleep (a parked wreck): Box2D then
            // skips it, and still wakes it when something runs into it.
            if (dx != 0 || dz != 0 || dyaw != 0) b.body->SetAwake(true);
            b.x = p.x;  // what the behaviour asked for; compared after the step
            b.z = p.z;
            b.yaw = y;
        }
        listening = true;
        return substeps;
    }

    // A moved collider without a body can only meet bodies that are awake: wake
    // the sleeping ones it now overlaps, so a parked body still notices it.
    void wake_around(b2Body& moved) {
        struct Waker : b2QueryCallback {
            bool ReportFixture(b2Fixture* f) override {
                if (f->GetBody()->GetType() == b2_dynamicBody) f->GetBody()->SetAwake(true);
                return true;
            }
        } waker;
        for (b2Fixture* f = moved.GetFixtureList(); f; f = f->GetNext())
            for (int32 c = 0; c < f->GetShape()->GetChildCount(); ++c) world.QueryAABB(&waker, f->GetAABB(c));
    }

    // ---- trigger volumes ----

    // Places every volume where the step left it. A trigger on a fast body (a
    // bullet) that moved further than its own width is swept along its path.
    void place_volumes() {
        centres.clear();
        std::swap(placed, placed_before);
        placed.clear();
        for (Volume& v : volumes) {
            Object& o = *v.collider;
            // Centre, turn and scale in one walk up the chain.
            Vec3 c = o.collider->center;
            Quat q = o.local_rotation();
            Vec3 s = o.local_scale;
            c = o.local_position + q.rotate(scale_each(c, o.local_scale));
            for (const Object* p = o.parent(); p; p = p->parent()) {
                const Quat& pq = p->local_rotation();
                c = p->local_position + pq.rotate(scale_each(c, p->local_scale));
                q = pq * q;
                s = scale_each(s, p->local_scale);
            }
            // The collider's x axis on the plane, from its forward axis (its z axis
            // on the plane is (-az, ax)).
            const Vec3 f = q.rotate({0, 0, 1});
            const float len = fmath::hypot(f.x, f.z);
            v.ax = len > 1e-6f ? f.z / len : 1.0f;
            v.az = len > 1e-6f ? -f.x / len : 0.0f;
            v.cx = c.x;
            v.cz = c.z;
            v.hx = std::max(std::fabs(o.collider->size.x * s.x) * 0.5f, min_half_size);
            v.hz = std::max(std::fabs(o.collider->size.z * s.z) * 0.5f, min_half_size);
            const float ex = std::fabs(v.ax) * v.hx + std::fabs(v.az) * v.hz;
            const float ez = std::fabs(v.az) * v.hx + std::fabs(v.ax) * v.hz;
            v.min_x = c.x - ex;
            v.max_x = c.x + ex;
            v.min_z = c.z - ez;
            v.max_z = c.z + ez;
            v.swept = false;
            v.key = key_of(o.ref());
            if (v.on_body) placed.push_back({v.key, c.x, c.z});
            if (v.trigger && v.on_body && v.owner->body && v.owner->body->fast) {
                centres[v.key] = {c.x, c.z};
                auto last = last_centre.find(v.key);
                if (last != last_centre.end()) {
                    const auto [fx, fz] = last->second;
                    const float move = fmath::hypot(c.x - fx, c.z - fz);
                    if (move > 2 * std::min(v.hx, v.hz) && move <= teleport_distance) {
                        v.swept = true;
                        v.from_x = fx;
                        v.from_z = fz;
                        v.min_x = std::min(v.min_x, fx - ex);
                        v.max_x = std::max(v.max_x, fx + ex);
                        v.min_z = std::min(v.min_z, fz - ez);
                        v.max_z = std::max(v.max_z, fz + ez);
                    }
                }
            }
        }
        std::swap(last_centre, centres);
    }

    // Two boxes on the plane overlap unless one of their four axes separates them.
    static bool boxes_overlap(const Volume& a, float acx, float acz, const Volume& b) {
        const float dx = b.cx - acx, dz = b.cz - acz;
        const float axes[4][2] = {{a.ax, a.az}, {-a.az, a.ax}, {b.ax, b.az}, {-b.az, b.ax}};
        for (const auto& ax : axes) {
            const float ra = a.hx * std::fabs(a.ax * ax[0] + a.az * ax[1]) + a.hz * std::fabs(-a.az * ax[0] + a.ax * ax[1]);
            const float rb = b.hx * std::fabs(b.ax * ax[0] + b.az * ax[1]) + b.hz * std::fabs(-b.az * ax[0] + b.ax * ax[1]);
            // Touching edges do not count as overlap, as with Box2D's sensors.
            if (std::fabs(dx * ax[0] + dz * ax[1]) >= ra + rb) return false;
        }
        return true;
    }

    // How far a volume moved in this step: a swept one along its path, another
    // on a body from where the last step left it; nothing for a static one, a
    // new one or a teleport.
    std::pair<float, float> moved(const Volume& v) const {
        if (v.swept) return {v.cx - v.from_x, v.cz - v.from_z};
        if (!v.on_body) return {0.0f, 0.0f};
        for (const Placed& p : placed_before) {
            if (p.key != v.key) continue;
            const float dx = v.cx - p.cx, dz = v.cz - p.cz;
            if (fmath::hypot(dx, dz) > teleport_distance) break;
            return {dx, dz};
        }
        return {0.0f, 0.0f};
    }

    // Whether a swept volume touched the other anywhere within the step. Both
    // may move, so the path is the swept one's motion as seen from the other,
    // tested against the other's place at the end of the step: a target that
    // drives into the place a bullet has just left is the same crossing, not a
    // second one. Moving along one of its own axes (a bullet flies straight
    // ahead) the path is itself a box, the volume stretched over the move;
    // otherwise it is sampled no further apart than the volume is wide.
    bool path_overlaps(const Volume& a, const Volume& b) const {
        const auto [bx, bz] = moved(b);
        const float dx = a.cx - a.from_x - bx, dz = a.cz - a.from_z - bz;
        const float move = fmath::hypot(dx, dz);
        // Moving with the other, it is where the last step left it: no crossing.
        if (move < 1e-6f) return false;
        const float along_x = (dx * a.ax + dz * a.az) / move;   // on the volume's x axis
        const float along_z = (-dx * a.az + dz * a.ax) / move;  // on its z axis
        if (std::fabs(along_x) > 0.9999f || std::fabs(along_z) > 0.9999f) {
            Volume path = a;
            if (std::fabs(along_z) > 0.9999f) path.hz += move * 0.5f;
            else path.hx += move * 0.5f;
            return boxes_overlap(path, a.cx - dx * 0.5f, a.cz - dz * 0.5f, b);
        }
        const float step = std::max(2 * std::min(a.hx, a.hz), 0.01f);
        const int n = std::min(max_substeps, static_cast<int>(std::ceil(move / step)));
        for (int i = 1; i < n; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(n);
            if (boxes_overlap(a, a.cx - dx + t * dx, a.cz - dz + t * dz, b)) return true;
        }
        return false;
    }

    // Pairs that may meet: a trigger on at least one side, at least one side on a
    // dynamic body (two bodiless colliders never meet), not the same body, and
    // layers that meet.
    bool may_meet(const Volume& a, const Volume& b) const {
        if (!a.trigger && !b.trigger) return false;
        if (!a.on_body && !b.on_body) return false;
        if (a.owner == b.owner) return false;
        return !(ignore[a.layer] & (1u << b.layer));
    }

    // Enters and leaves for the trigger pairs, from the volumes' places after the
    // step: a sweep along z (the road's length) finds the candidates.
    void find_triggers() {
        place_volumes();
        order.clear();
        touching.clear();
        passed.clear();
        for (const Volume& v : volumes)
            order.push_back({v.min_z, v.max_z, v.min_x, v.max_x, &v, v.trigger, v.on_body});
        std::sort(order.begin(), order.end(), [](const Span& a, const Span& b) { return a.min_z < b.min_z; });
        // Each span is tested against the earlier ones it starts short of the far
        // end of, kept in one list per kind: a trigger or a solid, on a body or
        // not. A kind only looks at the kinds it may meet (a trigger on at least
        // one side, a body on at least one), so the long static barriers, which
        // span most of the road, are looked at only by triggers on bodies.
        static constexpr std::array<std::array<int, 4>, 4> partners{{
            {0, 1, 2, 3},    // a trigger on a body meets every kind
            {0, 2, -1, -1},  // a static trigger: what is on a body
            {0, 1, -1, -1},  // a solid on a body: triggers
            {0, -1, -1, -1}  // a static solid: triggers on bodies
        }};
        for (auto& list : active) list.clear();
        for (size_t j = 0; j < order.size(); ++j) {
            const Span& sb = order[j];
            const int kind = (sb.trigger ? 0 : 2) + (sb.on_body ? 0 : 1);
            for (const int partner : partners[static_cast<size_t>(kind)]) {
                if (partner < 0) break;
                std::vector<uint32_t>& list = active[static_cast<size_t>(partner)];
                for (size_t k = 0; k < list.size();) {
                    const size_t i = list[k];
                    const Span& sa = order[i];
                    // Spans come in order of their near end: one this one starts
                    // beyond is behind every later one too.
                    if (!(sb.min_z < sa.max_z)) {
                        list[k] = list.back();
                        list.pop_back();
                        continue;
                    }
                    ++k;
                    if (sb.min_x >= sa.max_x || sa.min_x >= sb.max_x) continue;
                    const Volume& a = *sa.volume;
                    const Volume& b = *sb.volume;
                    if (!may_meet(a, b)) continue;
                    if (boxes_overlap(a, a.cx, a.cz, b)) {
                        const Volume* x = &a;
                        const Volume* y = &b;
                        if (y->key < x->key) std::swap(x, y);
                        touching.push_back({{x->key, y->key}, {x, y}});
                    } else if ((a.swept && path_overlaps(a, b)) || (b.swept && path_overlaps(b, a))) {
                        passed.push_back({{static_cast<uint32_t>(i), static_cast<uint32_t>(j)}, {&a, &b}});
                    }
                }
            }
            active[static_cast<size_t>(kind)].push_back(static_cast<uint32_t>(j));
        }
        // Crossings in the order of their spans, whatever order the lists gave.
        if (passed.size() > 1)
            std::sort(passed.begin(), passed.end(), [](const auto& l, const auto& r) { return l.first < r.first; });
        std::sort(touching.begin(), touching.end(), [](const auto& l, const auto& r) { return l.first < r.first; });
        // A pair one of whose sides is gone or switched off ends without a leave
        // (there is no one to tell); the others that no longer touch leave, then
        // the new ones enter, each in pair order.
        // Looked up only for a leave, which few steps have.
        by_key.clear();
        left.clear();
        auto volume_of = [&](uint64_t k) -> const Volume* {
            if (by_key.empty()) {
                for (const Volume& v : volumes) by_key.push_back({v.key, &v});
                std::sort(by_key.begin(), by_key.end());
            }
            auto at = std::lower_bound(by_key.begin(), by_key.end(), std::pair<uint64_t, const Volume*>{k, nullptr});
            return at != by_key.end() && at->first == k ? at->second : nullptr;
        };
        // Leaves first, in pair order, then enters in pair order: the pairs that
        // touched before and still do are merged with the new ones.
        size_t t = 0;
        for (Touch& pair : triggers) {
            while (t < touching.size() && touching[t].first < pair.key) ++t;
            pair.kept = t < touching.size() && touching[t].first == pair.key;
            if (pair.kept) {
                pair.va = touching[t].second.first;
                pair.vb = touching[t].second.second;
                continue;
            }
            const Volume* va = volume_of(pair.key.a);
            const Volume* vb = volume_of(pair.key.b);
            if (va && vb) push(ContactEvent::Kind::trigger_leave, *va, *vb);
            left.push_back(pair.key);
        }
        next_triggers.clear();
        size_t old = 0;
        for (const auto& [key, pair] : touching) {
            while (old < triggers.size() && triggers[old].key < key) {
                if (triggers[old].kept) next_triggers.push_back(triggers[old]);
                ++old;
            }
            if (old < triggers.size() && triggers[old].key == key) {
                next_triggers.push_back(triggers[old++]);
                continue;
            }
            next_triggers.push_back({key, pair.first->collider->ref(), pair.second->collider->ref(), pair.first, pair.second});
            push(ContactEvent::Kind::trigger_enter, *pair.first, *pair.second);
        }
        for (; old < triggers.size(); ++old)
            if (triggers[old].kept) next_triggers.push_back(triggers[old]);
        std::swap(triggers, next_triggers);
        // A crossing within the step is one enter and one leave, unless the pair
        // was already touching when the step began: a fast volume that ended the
        // last step inside and this one beyond has just left, and its path over
        // the other is the same crossing, not a second one.
        for (auto [at, sides] : passed) {
            auto [a, b] = sides;
            if (b->key < a->key) std::swap(a, b);
            const PairKey key{a->key, b->key};
            if (is_touching(key) || std::find(left.begin(), left.end(), key) != left.end()) continue;
            push(ContactEvent::Kind::trigger_enter, *a, *b);
            push(ContactEvent::Kind::trigger_leave, *a, *b);
        }
        // Every touching pair stays, its enter's step included; only a pair that
        // someone may hear is told.
        for (const Touch& pair : triggers)
            if (pair.va->listens || pair.vb->listens) push(ContactEvent::Kind::trigger_stay, *pair.va, *pair.vb);
    }

    bool is_touching(const PairKey& key) const {
        auto at = std::lower_bound(triggers.begin(), triggers.end(), key,
                                   [](const Touch& t, const PairKey& k) { return t.key < k; });
        return at != triggers.end() && at->key == key;
    }

    void set_mass(BodyRec& b) {
        Object* o = b.owner.get();
        if (!o || !o->body) return;
        b.body->ResetMassData();
        b2MassData md;
        b.body->GetMassData(&md);
        const float want = std::max(o->body->mass, 0.001f);
        if (md.mass > 0) {
            md.I *= want / md.mass;
            md.mass = want;
            b.body->SetMassData(&md);
        }
    }

    void write_back() {
        for (auto& [k, b] : bodies) {
            if (!b.dynamic) continue;
            Object* o = b.owner.get();
            if (!o) continue;
            const b2Vec2 p = b.body->GetPosition();
            const float y = yaw_of(b.body->GetAngle());
            float dyaw = std::fmod(y - b.yaw, 360.0f);
            if (dyaw > 180) dyaw -= 360;
            if (dyaw < -180) dyaw += 360;
            // Only a pose the contacts changed is written, so free motion keeps the
            // exact values the behaviour wrote.
            if (std::fabs(p.x - b.x) > pose_epsilon || std::fabs(p.y - b.z) > pose_epsilon) {
                const Vec3 cur = o->position();
                o->set_position({p.x, cur.y, p.y});
                b.x = p.x;
                b.z = p.y;
            }
            if (std::fabs(dyaw) > 0.01f) {
                Vec3 e = o->euler();
                e.y = y;
                o->set_euler(e);
                b.yaw = yaw(*o);
            }
            b.body->SetLinearVelocity(b2Vec2(0, 0));
            b.body->SetAngularVelocity(0);
        }
    }

    // ---- contact events ----

    bool listening = true;

    void BeginContact(b2Contact* c) override {
        if (!listening) return;
        b2WorldManifold m;
        c->GetWorldManifold(&m);
        const int n = c->GetManifold()->pointCount;
        Vec3 point{};
        if (n > 0) point = {m.points[0].x, 0, m.points[0].y};
        push(ContactEvent::Kind::collision_begin, collider_of(c->GetFixtureA()), collider_of(c->GetFixtureB()), point);
    }

    // A collider that was switched off or removed leaves its triggers without a
    // leave event, as an object that is gone cannot be told anything.
    void end_triggers_of(const ObjectRef& r) {
        const uint64_t k = key_of(r);
        std::erase_if(triggers, [k](const Touch& t) { return t.key.a == k || t.key.b == k; });
    }

    ObjectRef owner_of(const ObjectRef& collider) {
        auto f = fixtures.find(key_of(collider));
        if (f == fixtures.end()) return collider;
        auto b = bodies.find(f->second.body_key);
        return b == bodies.end() ? collider : b->second.owner;
    }

    void push(ContactEvent::Kind kind, const ObjectRef& a, const ObjectRef& b, Vec3 point) {
        push(kind, a, b, owner_of(a), owner_of(b), point);
    }
    void push(ContactEvent::Kind kind, const Volume& a, const Volume& b) {
        push(kind, a.collider->ref(), b.collider->ref(), a.owner->ref(), b.owner->ref(), {});
    }
    void push(ContactEvent::Kind kind, const ObjectRef& a, const ObjectRef& b, const ObjectRef& a_owner,
              const ObjectRef& b_owner, Vec3 point) {
        ContactEvent e{kind, a, b, a_owner, b_owner, point};
        if (kind == ContactEvent::Kind::collision_begin)
            if (Object* ao = a.get()) e.point.y = ao->position().y;
        events.push_back(e);
    }
};

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}

PhysicsWorld::~PhysicsWorld() {
    for (auto& [k, f] : impl_->fixtures) delete &Impl::tag_of(f.fixture);
    impl_->fixtures.clear();
}

const std::vector<ContactEvent>& PhysicsWorld::step(float dt, const std::vector<Object*>& colliders) {
    Impl& p = *impl_;
    p.events.clear();
    const int substeps = p.sync(dt, colliders);
    for (int i = 0; i < substeps; ++i) p.world.Step(dt / static_cast<float>(substeps), 8, 3);
    p.write_back();
    p.find_triggers();
    return p.events;
}

void PhysicsWorld::forget(const Object& object) {
    Impl& p = *impl_;
    const uint64_t k = key_of(object.ref());
    p.listening = false;
    p.end_triggers_of(object.ref());
    if (p.fixtures.count(k)) {
        const uint64_t bk = p.fixtures[k].body_key;
        p.drop_fixture(k);
        if (bk == k) {
            p.drop_body(bk);
        } else if (auto b = p.bodies.find(bk); b != p.bodies.end() && b->second.dynamic) {
            // Box2D re-derived the mass from the remaining area; the body's own mass stands.
            p.set_mass(b->second);
        }
    }
    if (p.bodies.count(k)) p.drop_body(k);
    p.listening = true;
}

void PhysicsWorld::ignore_layer_collision(int a, int b, bool ignore) {
    if (a < 0 || a > 31 || b < 0 || b > 31) return;
    Impl& p = *impl_;
    if (ignore) {
        p.ignore[a] |= 1u << b;
        p.ignore[b] |= 1u << a;
    } else {
        p.ignore[a] &= ~(1u << b);
        p.ignore[b] &= ~(1u << a);
    }
    p.filters_dirty = true;
}

bool PhysicsWorld::layers_collide(int a, int b) const {
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    return !(impl_->ignore[a] & (1u << b));
}

size_t PhysicsWorld::body_count() const {
    // Objects taking part as bodies, static or dynamic, that are still there.
    std::vector<uint64_t> keys;
    for (const ObjectRef& r : impl_->owners)
        if (r) keys.push_back(key_of(r));
    std::sort(keys.begin(), keys.end());
    return static_cast<size_t>(std::unique(keys.begin(), keys.end()) - keys.begin());
}

}  // namespace pursuit
