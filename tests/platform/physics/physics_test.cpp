// Contacts and motion on the road plane: trigger enter/stay/leave, collisions,
// shoves between bodies moved by transform writes, static blockers and layers.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/physics/physics.hpp"
#include "tests/fixtures/engine_fixture.hpp"

namespace pursuit::test {
namespace {

using Lines = std::vector<std::string>;

Json vec(Vec3 v) { return Json::array({v.x, v.y, v.z}); }

// A box collider object with a quiet Probe on it.
Json box(const std::string& name, Vec3 pos, Vec3 size, bool trigger = false, Json extra = Json::object()) {
    Json o = quiet(name, std::move(extra));
    o["position"] = vec(pos);
    o["collider"] = Json{{"size", vec(size)}, {"trigger", trigger}};
    return o;
}
Json body(Json o, float mass = 1, bool fast = false) {
    o["body"] = Json{{"mass", mass}, {"fast", fast}};
    return o;
}
Json moving(Json o, Vec3 velocity) {
    o["behaviours"].push_back(Json{{"class", "Mover"}, {"velocity", vec(velocity)}});
    return o;
}

// Runs a road scene and marks every physics step in the journal, so each step's
// events follow its mark.
class Road {
public:
    explicit Road(World& w) : w_(w) {}
    ~Road() { Probe::actions.erase("Clock.step"); }
    Road(const Road&) = delete;
    Road& operator=(const Road&) = delete;

    void start(std::vector<Json> list) {
        list.push_back(quiet("Clock"));
        w_.scene("Road", objects(std::move(list)));
        Probe::actions["Clock.step"] = [this](Probe&) { note("-- step " + std::to_string(++steps_)); };
        ASSERT_TRUE(w_.start());
    }
    // Runs until `n` more physics steps have happened.
    void steps(int n) {
        const int until = steps_ + n;
        while (steps_ < until) w_.run(1);
    }
    // Each step's events for one object, by step number.
    std::map<int, Lines> by_step(const std::string& who) const {
        std::map<int, Lines> out;
        int step = 0;
        for (const auto& l : journal) {
            if (l.rfind("-- step ", 0) == 0) {
                step = std::stoi(l.substr(8));
            } else if (l.rfind(who + ".", 0) == 0) {
                out[step].push_back(l.substr(who.size() + 1));
            }
        }
        return out;
    }
    Vec3 pos(const char* name) { return w_.get(name).position(); }
    int step_count() const { return steps_; }

private:
    World& w_;
    int steps_ = 0;
};

class Physics : public EngineTest {
protected:
    void start(std::vector<Json> list) { road_.start(std::move(list)); }
    void steps(int n) { road_.steps(n); }
    std::map<int, Lines> by_step(const std::string& who) const { return road_.by_step(who); }
    Vec3 pos(const char* name) { return road_.pos(name); }
    int step_count() const { return road_.step_count(); }

    // Where the target of a ram ends up after `steps` steps, in a world of its own.
    static float shoved_to(std::vector<Json> scene, int n, const std::function<void(World&)>& midway = {}) {
        World world;
        Road road(world);
        road.start(std::move(scene));
        road.steps(2);
        if (midway) midway(world);
        road.steps(n);
        return road.pos("Target").x;
    }

    Road road_{w};
};

// Checks one side's view of a pass through a trigger: one enter, a stay in every
// step from the enter up to (not including) the leave, one leave, nothing else.
// A fast volume may enter and leave within one step (then it has no stay).
void expect_one_pass(const std::map<int, Lines>& events, const std::string& other, int* entered = nullptr,
                     int* left = nullptr, bool within_one_step = false) {
    int enter = 0, leave = 0;
    for (const auto& [step, lines] : events) {
        for (const auto& l : lines) {
            if (l == "enter " + other) {
                EXPECT_EQ(enter, 0) << "entered twice, again at step " << step;
                enter = step;
            }
            if (l == "leave " + other) {
                EXPECT_EQ(leave, 0) << "left twice, again at step " << step;
                leave = step;
            }
        }
    }
    ASSERT_GT(enter, 0) << "never entered " << other;
    ASSERT_GT(leave, 0) << "never left " << other;
    if (within_one_step) ASSERT_GE(leave, enter) << "left before entering " << other;
    else ASSERT_GT(leave, enter) << "left in the step it entered " << other;
    for (const auto& [step, lines] : events) {
        const bool inside = step >= enter && step < leave;
        const auto stays = std::count(lines.begin(), lines.end(), "stay " + other);
        EXPECT_EQ(stays, inside ? 1 : 0) << "step " << step;
    }
    if (entered) *entered = enter;
    if (left) *left = leave;
}

TEST_F(Physics, TriggerEnterStayLeaveReachBothObjects) {
    // 5 m/s is 0.1 m a step; the boxes overlap while |x| < 1.5.
    start({box("Zone", {0, 0, 0}, {2, 1, 2}, true), moving(body(box("Car", {-5, 0, 0}, {1, 1, 1})), {5, 0, 0})});
    steps(120);
    int enter = 0, leave = 0;
    expect_one_pass(by_step("Car"), "Zone", &enter, &leave);
    expect_one_pass(by_step("Zone"), "Car");
    EXPECT_NEAR(enter, 35, 2);
    EXPECT_NEAR(leave, 66, 2);
}

TEST_F(Physics, TwoTriggersMeetWhenOneIsOnABody) {
    start({box("Life_Bar", {0, 0, 0}, {2, 1, 2}, true),
           moving(body(box("Bullet", {-5, 0, 0}, {0.2f, 1, 0.2f}, true)), {5, 0, 0}),
           // Two static volumes never meet: no body moves either.
           box("Static_A", {0, 0, 10}, {2, 1, 2}, true), box("Static_B", {0.5f, 0, 10}, {2, 1, 2}, true)});
    steps(120);
    expect_one_pass(by_step("Bullet"), "Life_Bar");
    expect_one_pass(by_step("Life_Bar"), "Bullet");
    EXPECT_TRUE(by_step("Static_A").empty());
}

TEST_F(Physics, AChildsColliderTellsItsBodysObjectToo) {
    Json truck = moving(body(quiet("Truck", {{"position", vec({-5, 0, 0})}})), {5, 0, 0});
    truck["children"] = kids({box("Bumper", {0, 0, 0}, {1, 1, 1})});
    start({box("Zone", {0, 0, 0}, {2, 1, 2}, true), truck, box("Wall", {4, 0, 0}, {1, 1, 4})});
    steps(120);
    expect_one_pass(by_step("Bumper"), "Zone");
    expect_one_pass(by_step("Truck"), "Zone");
    expect_one_pass(by_step("Zone"), "Bumper");
    // And the collision with the wall beyond, told to the collider, its body and the wall.
    EXPECT_EQ(journal_count("Bumper.hit Wall"), 1u);
    EXPECT_EQ(journal_count("Truck.hit Wall"), 1u);
    EXPECT_EQ(journal_count("Wall.hit Bumper"), 1u);
    EXPECT_LE(pos("Truck").x, 3.0f + 0.02f) << "the wall stops the truck through its child's collider";
}

TEST_F(Physics, CollisionBeginCarriesTheContactPoint) {
    Json car = moving(body(box("Car", {0, 0.7f, 0.5f}, {1, 1, 1})), {5, 0, 0});
    start({car, box("Wall", {3, 0, 0}, {1, 1, 4})});
    steps(100);
    EXPECT_EQ(journal_count("Car.hit Wall"), 1u) << "begin only, not every step";
    EXPECT_EQ(journal_count("Wall.hit Car"), 1u);
    const Vec3 p = w.get<Probe>("Car").last_point;
    EXPECT_NEAR(p.x, 2.5f, 0.05f) << "on the wall's face";
    EXPECT_GE(p.z, -0.05f);
    EXPECT_LE(p.z, 1.05f);
    EXPECT_FLOAT_EQ(p.y, 0.7f) << "at the receiver's height";
    const Vec3 q = w.get<Probe>("Wall").last_point;
    EXPECT_NEAR(q.x, p.x, 1e-4f);
    EXPECT_NEAR(q.z, p.z, 1e-4f);
    EXPECT_FLOAT_EQ(q.y, 0.0f);
}

// How deep two boxes of the given full sizes sink into each other on the road
// plane: the smallest overlap of their projections over the four side axes, or 0
// when some axis separates them.
float sunk(const Object& a, Vec3 size_a, const Object& b, Vec3 size_b) {
    struct Box {
        float x, z, hx, hz, yaw;
    };
    const float rad = 3.14159265f / 180.0f;
    const Box ba{a.position().x, a.position().z, size_a.x / 2, size_a.z / 2, a.euler().y * rad};
    const Box bb{b.position().x, b.position().z, size_b.x / 2, size_b.z / 2, b.euler().y * rad};
    auto corners = [](const Box& k) {
        // Yaw turns +z toward +x.
        const float c = std::cos(k.yaw), s = std::sin(k.yaw);
        std::vector<std::pair<float, float>> out;
        for (float sx : {-1.0f, 1.0f})
            for (float sz : {-1.0f, 1.0f}) {
                const float lx = sx * k.hx, lz = sz * k.hz;
                out.push_back({k.x + c * lx + s * lz, k.z - s * lx + c * lz});
            }
        return out;
    };
    const auto ca = corners(ba), cb = corners(bb);
    float depth = 1e9f;
    for (const Box* k : {&ba, &bb}) {
        const float c = std::cos(k->yaw), s = std::sin(k->yaw);
        for (const auto& axis : {std::pair{c, -s}, std::pair{s, c}}) {
            const float ax = axis.first, az = axis.second;  // named: lambdas may not capture bindings in C++20
            auto range = [&](const std::vector<std::pair<float, float>>& pts) {
                float lo = 1e9f, hi = -1e9f;
                for (auto [px, pz] : pts) {
                    const float d = px * ax + pz * az;
                    lo = std::min(lo, d);
                    hi = std::max(hi, d);
                }
                return std::pair{lo, hi};
            };
            const auto [alo, ahi] = range(ca);
            const auto [blo, bhi] = range(cb);
            depth = std::min(depth, std::min(ahi, bhi) - std::max(alo, blo));
        }
    }
    return std::max(depth, 0.0f);
}

struct RamCase {
    float speed;
    float ram_mass, target_mass;
};
// Read in test listings as "speed 15, masses 1/1", not as raw bytes.
void PrintTo(const RamCase& c, std::ostream* os) {
    *os << "speed " << c.speed << ", masses " << c.ram_mass << "/" << c.target_mass;
}

class Ramming : public Physics, public ::testing::WithParamInterface<RamCase> {};

TEST_P(Ramming, ShovesWithoutPassingThrough) {
    const RamCase c = GetParam();
    start({moving(body(box("Ram", {-3, 0, 0}, {1, 1, 1}), c.ram_mass), {c.speed, 0, 0}),
           body(box("Target", {0, 0, 0}, {1, 1, 1}), c.target_mass)});
    float worst = 0;
    const Vec3 unit{1, 1, 1};
    for (int i = 0; i < 150; ++i) {
        steps(1);
        const float depth = sunk(w.get("Ram"), unit, w.get("Target"), unit);
        worst = std::max(worst, depth);
        ASSERT_LT(depth, 0.05f) << "sunk in at step " << step_count();
        // Pushed off the line it may slide past; straight through it must not go.
        if (std::fabs(pos("Ram").z - pos("Target").z) < 0.5f) {
            ASSERT_LT(pos("Ram").x, pos("Target").x) << "passed through at step " << step_count();
        }
    }
    EXPECT_GT(pos("Target").x, 1.0f) << "the rammed car was not shoved";
    // Pushed long enough it may turn and slip off and be hit again; the first
    // meeting is told to both.
    EXPECT_GE(journal_count("Target.hit Ram"), 1u);
    EXPECT_GE(journal_count("Ram.hit Target"), 1u);
}

INSTANTIATE_TEST_SUITE_P(Speeds, Ramming,
                         ::testing::Values(RamCase{5, 1, 1}, RamCase{15, 1, 1}, RamCase{40, 1, 1}, RamCase{10, 5, 1},
                                           RamCase{10, 1, 5}));

TEST_F(Physics, AHeavierTargetMovesLess) {
    auto shove = [](float target_mass) {
        return shoved_to({moving(body(box("Ram", {-3, 0, 0}, {1, 1, 1}), 1), {10, 0, 0}),
                          body(box("Target", {0, 0, 0}, {1, 1, 1}), target_mass)},
                         100);
    };
    const float light = shove(0.5f), even = shove(1), heavy = shove(20);
    EXPECT_GT(light, even);
    EXPECT_GT(even, heavy);
    EXPECT_GT(heavy, 0.0f) << "still shoved a little";
}

TEST_F(Physics, MassStaysAfterAChildColliderGoes) {
    // The mass is the body's, not the area of whatever colliders it has left.
    auto target = [](bool with_spare) {
        Json t = body(quiet("Target"), 20);
        std::vector<Json> parts = {box("Hull", {0, 0, 0}, {1, 1, 1})};
        if (with_spare) parts.push_back(box("Spare", {0, 0, 3}, {1, 1, 1}));
        t["children"] = kids(parts);
        return t;
    };
    const Json ram = moving(body(box("Ram", {-3, 0, 0}, {1, 1, 1}), 1), {10, 0, 0});
    const float kept_whole = shoved_to({ram, target(false)}, 100);
    // Destroyed in on_frame, so it is removed at the frame's end, before any step sees it gone.
    const float lost_spare = shoved_to({ram, target(true)}, 100, [](World&) {
        Probe::actions["Clock.frame"] = [](Probe& p) {
            Probe::actions.erase("Clock.frame");
            p.engine().destroy(p.engine().find("Spare"));
        };
    });
    EXPECT_NEAR(lost_spare, kept_whole, 0.02f);
}

TEST_F(Physics, AStaticColliderBlocks) {
    start({moving(body(box("Car", {0, 0, 0}, {1, 1, 1})), {8, 0, 0}), box("Wall", {3, 0, 0}, {1, 1, 6})});
    for (int i = 0; i < 200; ++i) {
        steps(1);
        ASSERT_LE(pos("Car").x, 2.0f + 0.02f) << "into the wall at step " << step_count();
    }
    EXPECT_GT(pos("Car").x, 1.9f) << "pressed up against it";
    EXPECT_NEAR(pos("Wall").x, 3.0f, 1e-6f);
}

TEST_F(Physics, FreeMotionKeepsWhatTheBehaviourWrote) {
    // Anything a behaviour writes short of a teleport is motion, however fast.
    start({moving(body(box("Slow", {0, 0, 0}, {1, 1, 1})), {3, 0, 0}),
           moving(body(box("Fast", {0, 0, 10}, {1, 1, 1})), {150, 0, 0}),
           moving(body(box("Bullet", {0, 0, 20}, {0.1f, 1, 0.1f}, true), 1, true), {400, 0, 0})});
    steps(5);
    EXPECT_NEAR(pos("Slow").x, 5 * 0.02f * 3, 1e-4f);
    EXPECT_NEAR(pos("Fast").x, 5 * 0.02f * 150, 1e-3f);
    EXPECT_NEAR(pos("Bullet").x, 5 * 0.02f * 400, 1e-3f);
}

TEST_F(Physics, AFastBulletDoesNotTunnel) {
    start({moving(body(box("Bullet", {0, 0, 0}, {0.1f, 1, 0.1f}), 0.05f, true), {400, 0, 0}),
           body(box("Board", {30, 0, 0}, {0.2f, 1, 3}), 1)});
    steps(20);
    EXPECT_EQ(journal_count("Board.hit Bullet"), 1u);
    EXPECT_LT(pos("Bullet").x, pos("Board").x);
}

TEST_F(Physics, AFastTriggerBulletCrossingAThinVolumeIsSeen) {
    // 8 units a step against a volume 0.2 wide: it is between two ends of a step.
    start({moving(body(box("Bullet", {0, 0, 0}, {0.1f, 1, 0.1f}, true), 0.05f, true), {400, 0, 0}),
           box("Gate", {13, 0, 0}, {0.2f, 1, 3}, true), body(box("Board", {29, 0, 0}, {0.2f, 1, 3}), 1)});
    steps(12);
    EXPECT_GT(pos("Bullet").x, 40.0f) << "a trigger bullet flies on";
    EXPECT_EQ(journal_count("Gate.enter Bullet"), 1u);
    EXPECT_EQ(journal_count("Gate.leave Bullet"), 1u);
    EXPECT_EQ(journal_count("Board.enter Bullet"), 1u) << "a solid volume is entered too";
    EXPECT_EQ(journal_count("Bullet.enter Gate"), 1u) << "both sides hear it";
}

TEST_F(Physics, AFastTriggerBulletCrossesATargetOnce) {
    // 8 units a step from x = 0: the bullet's ends of step are 8, 16, 24, ...
    // Whether a step ends inside the target or the crossing falls within one
    // step, or both in turn, it is one enter, stays while inside, one leave.
    struct Case {
        const char* what;
        float centre, width;
    };
    const Case cases[] = {
        {"inside at one end of step, crossed out in the next", 16, 4},
        {"crossed within one step", 12, 4},
        {"inside at two ends of step", 20, 10},
        {"entered within a step, inside at its end", 15.5f, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World world;
        Road road(world);
        journal.clear();
        road.start({moving(body(box("Bullet", {0, 0, 0}, {0.1f, 1, 0.1f}, true), 0.05f, true), {400, 0, 0}),
                    body(box("Target", {c.centre, 0, 0}, {c.width, 1, 3}, true))});
        road.steps(8);
        expect_one_pass(road.by_step("Target"), "Bullet", nullptr, nullptr, true);
        expect_one_pass(road.by_step("Bullet"), "Target", nullptr, nullptr, true);
    }
}

TEST_F(Physics, AFastTriggerBulletCrossesAMovingTargetOnceAtEveryTiming) {
    // The target drives on while the bullet (8 units a step along x) goes
    // through it: chasing it, coming the other way, or crossing the bullet's
    // line. Fired at every phase of the step, the pass is one enter and one
    // leave: the target moving into the place the bullet has just left is the
    // same crossing, not a second one.
    struct Case {
        const char* what;
        Vec3 velocity;  // the target's, per second (50 steps)
        float start_z;  // where it starts across the bullet's line
        float depth;    // its size across the line
    };
    const Case cases[] = {
        {"chased at 3 a step", {150, 0, 0}, 0, 2},
        {"chased at 6 a step", {300, 0, 0}, 0, 2},
        {"coming the other way", {-150, 0, 0}, 0, 2},
        // On the bullet's line from its second step to its fifth: across it as
        // the bullet goes through, whatever the phase.
        {"crossing the line", {0, 0, 100}, -6, 6},
        {"standing", {0, 0, 0}, 0, 2},
    };
    for (const Case& c : cases) {
        for (float phase = 0; phase < 8; phase += 0.5f) {
            SCOPED_TRACE(std::string(c.what) + ", fired " + std::to_string(phase) + " back");
            World world;
            Road road(world);
            journal.clear();
            road.start({moving(body(box("Bullet", {-phase, 0, 0}, {0.1f, 1, 0.1f}, true), 0.05f, true), {400, 0, 0}),
                        moving(body(box("Target", {24, 0, c.start_z}, {4.6f, 1, c.depth}, true)), c.velocity)});
            road.steps(24);
            expect_one_pass(road.by_step("Target"), "Bullet", nullptr, nullptr, true);
            expect_one_pass(road.by_step("Bullet"), "Target", nullptr, nullptr, true);
        }
    }
}

TEST_F(Physics, IgnoredLayersPassThroughAndMeetAgainWhenRestored) {
    start({moving(body(box("Car", {0, 0, 0}, {1, 1, 1}, false, {{"layer", 8}})), {5, 0, 0}),
           box("Wall", {3, 0, 0}, {0.5f, 1, 6}, false, {{"layer", 9}}),
           box("Gate", {1.5f, 0, 0}, {0.2f, 1, 6}, true, {{"layer", 9}})});
    w.engine().ignore_layer_collision(8, 9);
    EXPECT_FALSE(w.engine().physics().layers_collide(8, 9));
    EXPECT_FALSE(w.engine().physics().layers_collide(9, 8));
    EXPECT_TRUE(w.engine().physics().layers_collide(8, 8));
    steps(120);  // 12 m: through the gate and the wall
    EXPECT_GT(pos("Car").x, 10.0f);
    EXPECT_TRUE(journal_with("hit").empty());
    EXPECT_TRUE(journal_with("enter").empty());

    w.engine().ignore_layer_collision(8, 9, false);
    EXPECT_TRUE(w.engine().physics().layers_collide(8, 9));
    w.get<Mover>("Car").velocity = {-5, 0, 0};
    steps(200);
    EXPECT_EQ(journal_count("Car.hit Wall"), 1u);
    EXPECT_GE(pos("Car").x, 3.25f + 0.5f - 0.02f) << "blocked from the other side";
    EXPECT_TRUE(journal_with("Gate").empty()) << "the wall is in front of the gate this way round";
}

TEST_F(Physics, IgnoringAPairWhileInsideATriggerLeavesIt) {
    start({box("Zone", {0, 0, 0}, {4, 1, 4}, true, {{"layer", 3}}),
           body(box("Car", {0, 0, 0}, {1, 1, 1}, false, {{"layer", 4}}))});
    steps(3);
    EXPECT_EQ(journal_count("Car.enter Zone"), 1u);
    w.engine().ignore_layer_collision(3, 4);
    steps(3);
    EXPECT_EQ(journal_count("Car.leave Zone"), 1u);
    const size_t stays = journal_count("Car.stay Zone");
    steps(3);
    EXPECT_EQ(journal_count("Car.stay Zone"), stays);
    w.engine().ignore_layer_collision(3, 4, false);
    steps(3);
    EXPECT_EQ(journal_count("Car.enter Zone"), 2u);
}

TEST_F(Physics, ChangingAnObjectsLayerRefilters) {
    start({moving(body(box("Car", {0, 0, 0}, {1, 1, 1}, false, {{"layer", 1}})), {5, 0, 0}),
           box("Wall", {3, 0, 0}, {0.5f, 1, 6}, false, {{"layer", 2}})});
    w.engine().ignore_layer_collision(2, 5);
    // Its fixture exists by now, on layer 1; the move to layer 5 must reach Box2D.
    steps(5);
    w.get("Car").layer = 5;
    steps(120);
    EXPECT_GT(pos("Car").x, 10.0f);
    EXPECT_TRUE(journal_with("hit").empty());
}

// ---------------------------------------------------------------- destroys and contacts

TEST_F(Physics, EveryHandlerOfAStepStillSeesWhatWasHit) {
    // The blast volume overlaps both targets in the same step; the first one hit
    // destroys it, and the second must still be told, with the volume readable.
    start({box("Target_1", {0, 0, -2}, {1, 1, 1}), box("Target_2", {0, 0, 2}, {1, 1, 1}),
           moving(body(box("Blast", {-3, 0, 0}, {1, 1, 6}, true)), {5, 0, 0})});
    ObjectRef blast = w.engine().find("Blast");
    Probe::actions["Target_1.enter"] = [&](Probe& p) {
        p.engine().destroy(blast);
        note("Target_1 destroyed the blast");
    };
    Probe::actions["Target_2.enter"] = [&](Probe&) {
        note(std::string("Target_2 sees ") + (blast ? blast->name : "nothing") +
             (blast && blast->destroyed() ? " marked" : ""));
    };
    Probe::actions["Clock.frame"] = [&](Probe&) {
        if (journal_count("Target_1 destroyed the blast")) note(blast ? "blast still there at frame" : "blast gone by frame");
    };
    steps(60);
    int destroyed_in = 0;
    for (const auto& [step, lines] : by_step("Target_1"))
        if (std::count(lines.begin(), lines.end(), "enter Blast")) destroyed_in = step;
    ASSERT_GT(destroyed_in, 0);
    EXPECT_EQ(journal_count("Target_1.enter Blast"), 1u);
    EXPECT_EQ(journal_count("Target_2.enter Blast"), 1u);
    EXPECT_EQ(journal_count("Target_2 sees Blast marked"), 1u);
    EXPECT_EQ(journal_count("blast still there at frame"), 0u) << "removed at the end of the step";
    EXPECT_FALSE(blast);
    EXPECT_TRUE(journal_with("Blast.").empty()) << "a marked object hears nothing more";
    // Its step's stays still come (that step saw it); after that, nothing, not even a leave.
    for (const char* target : {"Target_1", "Target_2"})
        for (const auto& [step, lines] : by_step(target))
            if (step > destroyed_in) {
                EXPECT_TRUE(lines.empty()) << target << " step " << step << ": " << lines[0];
            }
    EXPECT_TRUE(journal_with("leave Blast").empty());
}

TEST_F(Physics, ACollisionHandlerDestroyingTheOther) {
    start({moving(body(box("Car", {0, 0, 0}, {1, 1, 1})), {5, 0, 0}), box("Wall", {3, 0, 0}, {1, 1, 6})});
    Probe::actions["Wall.hit"] = [](Probe& p) { p.engine().destroy(p.engine().find("Car")); };
    steps(60);
    EXPECT_EQ(journal_count("Wall.hit Car"), 1u);
    EXPECT_FALSE(w.engine().find_path("Car"));
    EXPECT_EQ(w.engine().physics().body_count(), 1u) << "only the wall's static body is left";
}

TEST_F(Physics, LeavingTheWorldInsideATrigger) {
    // An object destroyed or switched off inside a volume is simply gone from it:
    // no leave (there is no one to tell), no more stays, and the volume still works.
    start({box("Zone", {0, 0, 0}, {4, 1, 4}, true), body(box("Parked", {0, 0, 0}, {1, 1, 1})),
           body(box("Switched", {0.5f, 0, 0.5f}, {1, 1, 1})), moving(body(box("Late", {-8, 0, -1.5f}, {1, 1, 1})), {5, 0, 0})});
    steps(3);
    EXPECT_EQ(journal_count("Zone.enter Parked"), 1u);
    EXPECT_EQ(journal_count("Zone.enter Switched"), 1u);
    w.engine().destroy(w.engine().find("Parked"));
    w.get("Switched").set_active(false);
    w.run(1);
    journal.clear();
    steps(10);
    EXPECT_TRUE(journal_with("Parked").empty());
    EXPECT_TRUE(journal_with("Switched").empty());
    w.get("Switched").set_active(true);
    steps(100);
    EXPECT_EQ(journal_count("Zone.enter Switched"), 1u) << "back on: in again";
    EXPECT_EQ(journal_count("Zone.enter Late"), 1u);
    EXPECT_EQ(journal_count("Zone.leave Late"), 1u);
}

TEST_F(Physics, ResizingATriggerDoesNotReenter) {
    start({box("Zone", {0, 0, 0}, {2, 1, 2}, true), body(box("Car", {0, 0, 0}, {1, 1, 1}))});
    steps(3);
    ASSERT_EQ(journal_count("Car.enter Zone"), 1u);
    w.get("Zone").collider->size = {3, 1, 3};
    steps(3);
    w.get("Zone").local_scale = {2, 1, 2};
    steps(3);
    EXPECT_EQ(journal_count("Car.enter Zone"), 1u) << "still the same visit";
    EXPECT_EQ(journal_count("Car.leave Zone"), 0u);
    EXPECT_EQ(journal_count("Car.stay Zone"), 9u);
    // Shrunk away from the car: that is a leave.
    w.get("Zone").collider->center = {5, 0, 0};
    steps(3);
    EXPECT_EQ(journal_count("Car.leave Zone"), 1u);
    EXPECT_EQ(journal_count("Zone.leave Car"), 1u);
}

TEST_F(Physics, SpawnedInsideATriggerEntersIt) {
    // Whichever hook spawns it, the first thing the new object hears of the volume
    // it appeared in is an enter, after its own on_start.
    for (const char* hook : {"frame", "step", "enter"}) {
        SCOPED_TRACE(hook);
        journal.clear();
        Probe::actions.clear();
        World world;
        Road road(world);
        Json shell_tpl = body(box("Shell", {0, 0, 0}, {0.5f, 1, 0.5f}, true));
        shell_tpl["behaviours"][0]["hooks"] = true;
        world.tpl("Shell", shell_tpl);
        road.start({box("Zone", {0, 0, 0}, {4, 1, 4}, true), box("Gun", {0, 0, 10}, {1, 1, 1}, true),
                    moving(body(box("Trip", {-4, 0, 10}, {1, 1, 1})), {20, 0, 0})});
        road.steps(2);
        // "enter": the gun fires when the trip wire crosses it, inside a contact handler.
        const std::string key = std::string(hook) == "enter" ? "Gun.enter" : std::string("Gun.") + hook;
        Probe::actions[key] = [key](Probe& p) {
            Probe::actions.erase(key);
            p.engine().spawn(TemplateRef{"Shell"});
        };
        world.get<Probe>("Gun").hooks = true;
        road.steps(30);
        Lines seen;  // the shell's start and what it and the zone heard of each other
        for (const auto& l : journal)
            if (l == "Shell.create" || l == "Shell.start" || (l.find("Shell.") == 0 && l.find(" Zone") != std::string::npos) ||
                (l.find("Zone.") == 0 && l.find(" Shell") != std::string::npos))
                seen.push_back(l);
        ASSERT_GE(seen.size(), 4u);
        EXPECT_EQ(Lines(seen.begin(), seen.begin() + 4),
                  (Lines{"Shell.create", "Shell.start", "Zone.enter Shell", "Shell.enter Zone"}));
        EXPECT_EQ(journal_count("Zone.enter Shell"), 1u);
    }
}

TEST_F(Physics, GivingAStaticColliderABodyKeepsItsVisit) {
    // Its fixture moves from a static body to a new dynamic one: the same visit.
    start({body(box("Zone", {0, 0, 0}, {4, 1, 4}, true)), box("Crate", {0, 0, 0}, {1, 1, 1})});
    steps(3);
    ASSERT_EQ(journal_count("Crate.enter Zone"), 1u);
    w.get("Crate").body = Body{};
    steps(3);
    EXPECT_EQ(journal_count("Crate.enter Zone"), 1u);
    EXPECT_EQ(journal_count("Crate.leave Zone"), 0u);
    EXPECT_EQ(journal_count("Crate.stay Zone"), 6u);
    EXPECT_EQ(w.engine().physics().body_count(), 2u);
}

TEST_F(Physics, ATriggerAddedInPlayIsEntered) {
    start({body(box("Car", {0, 0, 0}, {1, 1, 1}))});
    ObjectRef zone = w.engine().create_object("Zone");
    zone->collider = Collider{{0, 0, 0}, {3, 1, 3}, true};
    zone->add_behaviour(std::make_unique<Probe>());
    steps(2);
    EXPECT_EQ(journal_count("Car.enter Zone"), 1u);
    EXPECT_EQ(journal_count("Zone.enter Car"), 1u);
    EXPECT_EQ(journal_count("Car.stay Zone"), 2u);
    // Its collider taken away: out of the world, without a leave.
    zone->collider.reset();
    steps(2);
    EXPECT_EQ(journal_count("Car.stay Zone"), 2u);
    EXPECT_EQ(journal_count("Car.leave Zone"), 0u);
}

}  // namespace
}  // namespace pursuit::test
