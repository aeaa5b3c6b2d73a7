#include "platform/physics/physics.hpp"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <set>
#include <unordered_map>

#include "platform/core/engine.hpp"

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

uint64_t key_of(const ObjectRef& r) { return (static_cast<uint64_t>(r.index()) << 32) | r.generation(); }

// Our yaw turns +z toward +x; in Box2D's (x, y) = our (x, z) that is clockwise.
float b2_angle(float yaw_degrees) { return -yaw_degrees * deg_to_rad; }
float yaw_of(float b2_angle_rad) { return -b2_angle_rad / deg_to_rad; }

float yaw(const Object& o) { return o.euler().y; }

// The shape of a collider as seen from the body it belongs to.
struct ShapeKey {
    float cx, cz, hx, hz, angle;
    bool trigger;
    bool operator==(const ShapeKey&) const = default;
};

bool near(const ShapeKey& a, const ShapeKey& b) {
    return a.trigger == b.trigger && std::fabs(a.cx - b.cx) < pose_epsilon && std::fabs(a.cz - b.cz) < pose_epsilon &&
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
    struct Touch {
        ObjectRef a, b;
        int count = 0;  // fixtures pairs touching (a collider may have one fixture, bodies several)
    };

    Engine& engine;
    b2World world{b2Vec2(0, 0)};
    std::unordered_map<uint64_t, BodyRec> bodies;
    std::unordered_map<uint64_t, FixtureRec> fixtures;
    std::map<PairKey, Touch> triggers;  // ordered, so stays come out the same every run
    std::vector<ContactEvent> events;
    uint32_t ignore[32]{};  // bit b of ignore[a]: layers a and b do not meet
    bool filters_dirty = false;

    explicit Impl(Engine& e) : engine(e) {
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
    int sync(float dt) {
        for (auto& [k, b] : bodies) {
            b.seen = false;
            b.min_extent = std::numeric_limits<float>::max();
        }
        for (auto& [k, f] : fixtures) f.seen = false;
        // Suppress events while fixtures are rebuilt: only the step's contacts count.
        listening = false;
        engine.for_each_object([&](Object& o) {
            if (!o.collider || o.destroyed() || !o.active()) return;
            Object* owner = body_owner(o);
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
                // A direct child turned only about y (side volumes, shields): its
                // place in the body's frame comes from its local transform alone.
                const Vec3 in_body = o.local_position + o.local_rotation().rotate(scale_each(o.collider->center, o.local_scale));
                local = scale_each(in_body, body_obj.lossy_scale());
                angle = b2_angle(o.local_euler.y);
            } else {
                const Vec3 centre_world = o.transform_point(o.collider->center);
                local = scale_each(body_obj.inverse_transform_point(centre_world), body_obj.lossy_scale());
                angle = b2_angle(yaw(o) - yaw(body_obj));
            }
            ShapeKey shape{local.x, local.z, std::fabs(o.collider->size.x * s.x) * 0.5f,
                           std::fabs(o.collider->size.z * s.z) * 0.5f, angle, o.collider->trigger};
            shape.hx = std::max(shape.hx, 0.005f);
            shape.hz = std::max(shape.hz, 0.005f);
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
                def.isSensor = shape.trigger;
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
        });
        // Colliders that went away, were switched off or lost their component.
        std::vector<uint64_t> stale;
        for (auto& [k, f] : fixtures)
            if (!f.seen) stale.push_back(k);
        for (uint64_t k : stale) {
            const uint64_t bk = fixtures[k].body_key;
            end_triggers_of(fixtures[k].collider);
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
            const float y = yaw(*o);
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
            if (std::hypot(dx, dz) > teleport_distance) {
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
                // Sensors get no continuous collision. A fast trigger body (a bullet)
                // is swept after the step instead (see sweep_fast_triggers); a fast
                // solid one must not cover more than its own width per sub-step.
                float limit = max_substep_move;
                const float move = std::hypot(dx, dz);
                if (o->body && o->body->fast) {
                    if (only_sensors(*b.body)) {
                        if (move > b.min_extent) sweeps.push_back({b.body, at, b2Vec2(p.x, p.z), b.min_extent});
                    } else {
                        limit = std::min(limit, std::max(b.min_extent, 0.01f));
                    }
                }
                // A body that covers more than a quarter of its width this step
                // gets continuous collision, so a fast car stops at another's side
                // instead of sinking in; slow traffic is left to the cheaper solver.
                b.body->SetBullet((o->body && o->body->fast) || move > 0.25f * b.min_extent);
                const int need = static_cast<int>(
                    std::max(std::ceil(move / limit), std::ceil(std::fabs(dyaw) / max_substep_turn)));
                substeps = std::clamp(need, substeps, max_substeps);
            }
            // A body nobody moves may fall asleep (a parked wreck, a lane marker):
            // Box2D then skips it, and still wakes it when something runs into it.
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

    static bool only_sensors(const b2Body& body) {
        for (const b2Fixture* f = body.GetFixtureList(); f; f = f->GetNext())
            if (!f->IsSensor()) return false;
        return true;
    }

    // A fast trigger body's path through one step, tested between its ends.
    struct Sweep {
        b2Body* body;
        b2Vec2 from, to;
        float extent;
    };
    std::vector<Sweep> sweeps;

    // Volumes a fast trigger body passed right through within the step (touching
    // neither end) would go unseen by Box2D; they get an enter and a leave here,
    // from samples along the path no further apart than the body is wide.
    void sweep_fast_triggers() {
        for (const Sweep& sw : sweeps) {
            const b2Vec2 d = sw.to - sw.from;
            const int n = std::min(max_substeps, static_cast<int>(std::ceil(d.Length() / std::max(sw.extent, 0.01f))));
            std::set<std::pair<b2Fixture*, b2Fixture*>> met;
            for (b2Fixture* mine = sw.body->GetFixtureList(); mine; mine = mine->GetNext()) {
                for (int i = 1; i < n; ++i) {
                    b2Transform xf;
                    xf.Set(sw.from + (static_cast<float>(i) / static_cast<float>(n)) * d, sw.body->GetAngle());
                    b2AABB box;
                    mine->GetShape()->ComputeAABB(&box, xf, 0);
                    struct Finder : b2QueryCallback {
                        Impl* impl;
                        b2Fixture* mine;
                        const b2Transform* xf;
                        std::set<std::pair<b2Fixture*, b2Fixture*>>* met;
                        bool ReportFixture(b2Fixture* other) override {
                            if (other->GetBody() == mine->GetBody() || !impl->ShouldCollide(mine, other)) return true;
                            if (b2TestOverlap(mine->GetShape(), 0, other->GetShape(), 0, *xf, other->GetBody()->GetTransform()))
                                met->insert({mine, other});
                            return true;
                        }
                    } finder;
                    finder.impl = this;
                    finder.mine = mine;
                    finder.xf = &xf;
                    finder.met = &met;
                    world.QueryAABB(&finder, box);
                }
            }
            for (const auto& [mine, other] : met) {
                ObjectRef a = collider_of(mine), b = collider_of(other);
                if (key_of(b) < key_of(a)) std::swap(a, b);
                if (triggers.count({key_of(a), key_of(b)})) continue;  // Box2D reports it at the end
                push(ContactEvent::Kind::trigger_enter, a, b, {});
                push(ContactEvent::Kind::trigger_leave, a, b, {});
            }
        }
        sweeps.clear();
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
        b2Fixture* fa = c->GetFixtureA();
        b2Fixture* fb = c->GetFixtureB();
        ObjectRef a = collider_of(fa), b = collider_of(fb);
        if (fa->IsSensor() || fb->IsSensor()) {
            if (key_of(b) < key_of(a)) std::swap(a, b);
            auto [it, fresh] = triggers.try_emplace({key_of(a), key_of(b)});
            Touch& t = it->second;
            ++t.count;
            // A pair kept through a fixture rebuild is the same visit, not a new enter.
            if (fresh) {
                t.a = a;
                t.b = b;
                push(ContactEvent::Kind::trigger_enter, a, b, {});
            }
            return;
        }
        b2WorldManifold m;
        c->GetWorldManifold(&m);
        const int n = c->GetManifold()->pointCount;
        Vec3 point{};
        if (n > 0) point = {m.points[0].x, 0, m.points[0].y};
        push(ContactEvent::Kind::collision_begin, a, b, point);
    }

    void EndContact(b2Contact* c) override {
        b2Fixture* fa = c->GetFixtureA();
        b2Fixture* fb = c->GetFixtureB();
        if (!(fa->IsSensor() || fb->IsSensor())) return;
        ObjectRef a = collider_of(fa), b = collider_of(fb);
        if (key_of(b) < key_of(a)) std::swap(a, b);
        auto it = triggers.find({key_of(a), key_of(b)});
        if (it == triggers.end()) return;
        if (--it->second.count <= 0) {
            it->second.count = 0;
            // Outside a step a fixture is being rebuilt (a new size, centre or body):
            // the pair waits for the step to tell whether the new shape still touches.
            if (!listening) return;
            push(ContactEvent::Kind::trigger_leave, a, b, {});
            triggers.erase(it);
        }
    }

    // Pairs whose fixtures were rebuilt and no longer touch after the step.
    void leave_untouched() {
        for (auto it = triggers.begin(); it != triggers.end();) {
            if (it->second.count > 0) {
                ++it;
                continue;
            }
            if (it->second.a && it->second.b) push(ContactEvent::Kind::trigger_leave, it->second.a, it->second.b, {});
            it = triggers.erase(it);
        }
    }

    // A collider that was switched off or removed leaves its triggers without a
    // leave event, as an object that is gone cannot be told anything.
    void end_triggers_of(const ObjectRef& r) {
        const uint64_t k = key_of(r);
        for (auto it = triggers.begin(); it != triggers.end();) {
            if (it->first.a == k || it->first.b == k) {
                it = triggers.erase(it);
            } else {
                ++it;
            }
        }
    }

    ObjectRef owner_of(const ObjectRef& collider) {
        auto f = fixtures.find(key_of(collider));
        if (f == fixtures.end()) return collider;
        auto b = bodies.find(f->second.body_key);
        return b == bodies.end() ? collider : b->second.owner;
    }

    void push(ContactEvent::Kind kind, const ObjectRef& a, const ObjectRef& b, Vec3 point) {
        ContactEvent e{kind, a, b, owner_of(a), owner_of(b), point};
        if (Object* ao = a.get()) point.y = ao->position().y;
        e.point = point;
        events.push_back(e);
    }
};

PhysicsWorld::PhysicsWorld(Engine& engine) : impl_(std::make_unique<Impl>(engine)) {}

PhysicsWorld::~PhysicsWorld() {
    for (auto& [k, f] : impl_->fixtures) delete &Impl::tag_of(f.fixture);
    impl_->fixtures.clear();
}

std::vector<ContactEvent> PhysicsWorld::step(float dt) {
    Impl& p = *impl_;
    p.events.clear();
    const int substeps = p.sync(dt);
    for (int i = 0; i < substeps; ++i) p.world.Step(dt / static_cast<float>(substeps), 8, 3);
    p.sweep_fast_triggers();
    p.write_back();
    p.leave_untouched();
    // Every touching trigger pair gets a stay event in every step, enter included.
    for (auto& [key, t] : p.triggers) {
        if (t.a && t.b) p.push(ContactEvent::Kind::trigger_stay, t.a, t.b, {});
    }
    return std::move(p.events);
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

size_t PhysicsWorld::body_count() const { return impl_->bodies.size(); }

}  // namespace pursuit
