// World poses through a parent chain, world-space writes under rotated and
// scaled parents, euler wrapping and spawning at a world pose.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/fixtures/engine_fixture.hpp"

namespace pursuit::test {
namespace {

constexpr float tol = 1e-3f;

::testing::AssertionResult near(Vec3 got, Vec3 want, float eps = tol) {
    if (std::fabs(got.x - want.x) <= eps && std::fabs(got.y - want.y) <= eps && std::fabs(got.z - want.z) <= eps)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << got.x << ", " << got.y << ", " << got.z << ") want (" << want.x
                                         << ", " << want.y << ", " << want.z << ")";
}

// Angles compared on the circle, so 359.9995 and 0 agree.
::testing::AssertionResult same_angles(Vec3 got, Vec3 want, float eps = 0.01f) {
    auto d = [](float a, float b) {
        float r = std::fmod(std::fabs(a - b), 360.0f);
        return std::min(r, 360.0f - r);
    };
    if (d(got.x, want.x) <= eps && d(got.y, want.y) <= eps && d(got.z, want.z) <= eps)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << got.x << ", " << got.y << ", " << got.z << ") want (" << want.x
                                         << ", " << want.y << ", " << want.z << ")";
}

class Transforms : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        w.scene("Main", objects({object("Road", {{"position", {10, 0, 0}},
                                                {"euler", {0, 90, 0}},
                                                {"scale", {2, 2, 2}},
                                                {"children", kids({object("Lane", {{"position", {1, 0, 0}},
                                                                                   {"euler", {0, 30, 0}},
                                                                                   {"scale", {1, 3, 1}},
                                                                                   {"children", kids({object("Car", {{"position", {0, 0, 1}}})})}})})}}),
                                 object("Free")}));
        w.tpl("Prop", object("Prop", {{"position", {5, 5, 5}}, {"euler", {10, 20, 30}}, {"children", kids({object("Light", {{"position", {0, 1, 0}}})})}}));
        ASSERT_TRUE(w.start());
    }
};

TEST_F(Transforms, WorldPoseFollowsTheParentChain) {
    Object& road = w.get("Road");
    Object& lane = w.get("Road/Lane");
    Object& car = w.get("Road/Lane/Car");
    // Yaw 90 turns +z to +x and +x to -z; the road's scale 2 doubles the lane's offset.
    EXPECT_TRUE(near(lane.position(), {10, 0, -2}));
    EXPECT_TRUE(same_angles(lane.euler(), {0, 120, 0}));
    EXPECT_TRUE(near(lane.lossy_scale(), {2, 6, 2}));
    // The car sits 1 forward of the lane, scaled by 2 and turned by 120 degrees.
    const float a = 120.0f * 3.14159265f / 180.0f;
    EXPECT_TRUE(near(car.position(), {10 + 2 * std::sin(a), 0, -2 + 2 * std::cos(a)}));
    EXPECT_TRUE(near(car.forward(), {std::sin(a), 0, std::cos(a)}));
    EXPECT_TRUE(near(road.forward(), {1, 0, 0}));
    EXPECT_TRUE(near(road.right(), {0, 0, -1}));
    EXPECT_TRUE(near(road.up(), {0, 1, 0}));
    EXPECT_EQ(car.path(), "Road/Lane/Car");
    EXPECT_EQ(car.root(), &road);
    EXPECT_EQ(road.find_child("Lane/Car"), &car);
    EXPECT_EQ(road.find_child("Lane/Nope"), nullptr);
}

TEST_F(Transforms, PointsRoundTripThroughAChain) {
    Object& car = w.get("Road/Lane/Car");
    for (Vec3 p : {Vec3{0, 0, 0}, Vec3{1, 2, 3}, Vec3{-4, 0.5f, 7}}) {
        EXPECT_TRUE(near(car.inverse_transform_point(car.transform_point(p)), p)) << p.x << "," << p.y << "," << p.z;
        EXPECT_TRUE(near(car.transform_point(car.inverse_transform_point(p)), p));
    }
}

struct PoseCase {
    Vec3 position;
    Vec3 euler;
};

class WorldWrites : public Transforms, public ::testing::WithParamInterface<PoseCase> {};

TEST_P(WorldWrites, RoundTripUnderARotatedScaledParent) {
    const PoseCase c = GetParam();
    Object& car = w.get("Road/Lane/Car");
    car.set_position(c.position);
    car.set_euler(c.euler);
    EXPECT_TRUE(near(car.position(), c.position));
    EXPECT_TRUE(same_angles(car.euler(), c.euler));
    // The same pose re-parented to the top keeps its world pose.
    car.set_parent(nullptr);
    EXPECT_TRUE(near(car.position(), c.position));
    EXPECT_TRUE(near(car.local_position, c.position));
    EXPECT_TRUE(same_angles(car.euler(), c.euler));
}

INSTANTIATE_TEST_SUITE_P(Poses, WorldWrites,
                         ::testing::Values(PoseCase{{0, 0, 0}, {0, 0, 0}}, PoseCase{{3, 1, -7}, {0, 45, 0}},
                                           PoseCase{{-20, 0, 100}, {0, 300, 0}}, PoseCase{{1, 2, 3}, {10, 20, 30}},
                                           PoseCase{{5, -1, 0.25f}, {350, 180, 5}}));

TEST_F(Transforms, SetParentKeepsTheWorldPoseUnlessAskedNot) {
    Object& free = w.get("Free");
    free.local_position = {1, 2, 3};
    free.local_euler = {0, 10, 0};
    Object& lane = w.get("Road/Lane");
    free.set_parent(&lane);
    EXPECT_EQ(free.parent(), &lane);
    EXPECT_TRUE(near(free.position(), {1, 2, 3}));
    EXPECT_TRUE(same_angles(free.euler(), {0, 10, 0}));
    EXPECT_TRUE(near(free.lossy_scale(), {1, 1, 1}));
    free.set_parent(nullptr, false);
    EXPECT_FALSE(near(free.position(), {1, 2, 3}));
    // A loop is refused.
    Object& road = w.get("Road");
    road.set_parent(&w.get("Road/Lane/Car"));
    EXPECT_EQ(road.parent(), nullptr);
}

// A turn written or read again is answered from what the last one worked out,
// so the answer must follow whatever it was worked out from: here the parent
// turns between two writes of the same angles, and the child's world turn,
// read back after each, must be the angles written.
TEST_F(Transforms, TheSameTurnWrittenAgainFollowsATurnedParent) {
    Object& road = w.get("Road");
    Object& lane = w.get("Road/Lane");
    for (const float road_yaw : {90.0f, 0.0f, 200.0f}) {
        road.local_euler = {0, road_yaw, 0};
        lane.set_euler({0, 45, 5});
        EXPECT_TRUE(same_angles(lane.euler(), {0, 45, 5})) << "road yaw " << road_yaw;
        lane.set_rotation(Quat::from_euler({10, 30, 0}));
        EXPECT_TRUE(same_angles(lane.euler(), {10, 30, 0})) << "road yaw " << road_yaw;
    }
    // Written twice on its own, a root's turn has the bits of a single write.
    Object& free = w.get("Free");
    const Vec3 e{0, -17.25f, 3};
    free.set_euler(e);
    const Vec3 once = free.local_euler;
    free.local_euler = {1, 2, 3};
    free.set_euler(e);
    EXPECT_EQ(free.local_euler, once);
    EXPECT_EQ(once, Quat::from_euler(e).to_euler());
}

struct WrapCase {
    Vec3 in;
    Vec3 out;
};

class EulerWrap : public Transforms, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(EulerWrap, ReadsBackInZeroTo360) {
    const WrapCase c = GetParam();
    Object& free = w.get("Free");
    free.local_euler = c.in;
    const Vec3 e = free.euler();
    for (float v : {e.x, e.y, e.z}) {
        EXPECT_GE(v, 0.0f);
        EXPECT_LT(v, 360.0f);
    }
    EXPECT_TRUE(near(e, c.out, 0.01f));
}

INSTANTIATE_TEST_SUITE_P(Angles, EulerWrap,
                         ::testing::Values(WrapCase{{0, -90, 0}, {0, 270, 0}}, WrapCase{{0, 450, 0}, {0, 90, 0}},
                                           WrapCase{{0, 720, 0}, {0, 0, 0}}, WrapCase{{0, -0.00001f, 0}, {0, 0, 0}},
                                           WrapCase{{0, 360, 0}, {0, 0, 0}}, WrapCase{{-10, 0, 0}, {350, 0, 0}},
                                           WrapCase{{0, 0, -45}, {0, 0, 315}}, WrapCase{{20, -30, 40}, {20, 330, 40}}));

TEST_F(Transforms, SpawnPlacesTheRootAtTheWorldPose) {
    Object& lane = w.get("Road/Lane");
    const Vec3 at{4, 0.5f, -9};
    const Vec3 turn{0, 200, 0};
    ObjectRef prop = w.engine().spawn(TemplateRef{"Prop"}, at, turn, &lane);
    ASSERT_TRUE(prop);
    EXPECT_EQ(prop->parent(), &lane);
    EXPECT_TRUE(near(prop->position(), at));
    EXPECT_TRUE(same_angles(prop->euler(), turn));
    // Children keep their offsets from the root, in the root's frame.
    Object* light = prop->find_child("Light");
    ASSERT_NE(light, nullptr);
    EXPECT_TRUE(near(light->position(), prop->transform_point({0, 1, 0})));

    // Without a pose the template's own local pose stands.
    ObjectRef plain = w.engine().spawn(TemplateRef{"Prop"});
    ASSERT_TRUE(plain);
    EXPECT_TRUE(near(plain->position(), {5, 5, 5}));
    EXPECT_TRUE(same_angles(plain->euler(), {10, 20, 30}));
    // With a pose and no parent, at the top.
    ObjectRef top = w.engine().spawn(TemplateRef{"Prop"}, {1, 2, 3}, {0, 90, 0});
    ASSERT_TRUE(top);
    EXPECT_EQ(top->parent(), nullptr);
    EXPECT_TRUE(near(top->local_position, {1, 2, 3}));
}

}  // namespace
}  // namespace pursuit::test
