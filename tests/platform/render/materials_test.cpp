// What the renderer makes of objects in the world, drawn offscreen in-process: a
// model's picture is its material, and the frame keeps sky above the horizon and
// ground below it.
#include <gtest/gtest.h>

#include "platform/render/screenshot.hpp"
#include "tests/fixtures/engine_fixture.hpp"

namespace pursuit::test {
namespace {

class WorldFrames : public EngineTest {
protected:
    render::Image frame() {
        render::Image img;
        std::string error;
        EXPECT_TRUE(shooter.render(w.engine(), img, error)) << error;
        return img;
    }
    render::Screenshooter shooter{320, 180};
};

// Paints a model wears, as the picture table says.
Json paints() {
    return {{"green", {{"look", "flat"}, {"fill", {0.2, 0.85, 0.25, 1}}, {"tints_model", true}}},
            {"red", {{"look", "flat"}, {"fill", {0.9, 0.15, 0.1, 1}}, {"tints_model", true}}}};
}

TEST_F(WorldFrames, AModelTakesItsPicturesColourAndChangesWithIt) {
    // A life bar filling the middle of the view from a level camera.
    w.pictures(paints());
    w.scene("Main", objects({object("Main Camera", {{"position", {0, 0, -4}}, {"camera", Json::object()}}),
                             object("Bar", {{"position", {-1, 0, 0}},
                                            {"scale", {2, 4, 1}},
                                            {"model", {{"name", "lifebar"}}},
                                            {"picture", {{"image", "green"}}}})}));
    ASSERT_TRUE(w.start());
    const render::Image green = frame();
    ASSERT_EQ(green.width, 320);
    const uint8_t* g = green.pixel(160, 90);
    EXPECT_GT(g[1], g[0] + 40) << "the bar is not green";

    w.get("Bar").picture->image = "red";
    const render::Image red = frame();
    const uint8_t* r = red.pixel(160, 90);
    EXPECT_GT(r[0], r[1] + 40) << "the bar did not turn red with its picture";
}

TEST_F(WorldFrames, ModelsShowTheirNearSideFromAnyViewMirroredOrNot) {
    // Faces turned away from the camera are left out: a closed model must still show from in
    // front and from behind, and a one-sided road piece seen from above must show mirrored
    // too (its faces then wind the other way).
    const struct {
        const char* view;
        const char* model;
        Json camera, scale;
        bool grey;  // the road's asphalt, else the bar's red
    } cases[] = {
        {"a bar from in front", "lifebar", {{"position", {0, 0, -4}}}, {2, 4, 1}, false},
        {"a bar from behind", "lifebar", {{"position", {0, 0, 4}}, {"euler", {0, 180, 0}}}, {2, 4, 1}, false},
        {"the road from above", "road_surface", {{"position", {0, 6, 0}}, {"euler", {90, 0, 0}}}, {1, 1, 1}, true},
        {"the road mirrored", "road_surface", {{"position", {0, 6, 0}}, {"euler", {90, 0, 0}}}, {-1, 1, 1}, true},
    };
    w.pictures(paints());
    for (const auto& c : cases) {
        const float x = c.grey ? 0.f : c.scale[0].get<float>() < 0 ? 1.f : -1.f;
        Json camera = c.camera;
        camera["camera"] = Json::object();
        w.scene("Main", objects({object("Main Camera", camera),
                                 object("Thing", {{"position", {x, 0, 0}},
                                                  {"scale", c.scale},
                                                  {"model", {{"name", c.model}}},
                                                  {"picture", {{"image", c.grey ? "none" : "red"}}}})}));
        ASSERT_TRUE(w.start());
        const render::Image img = frame();
        const uint8_t* p = img.pixel(160, 90);
        if (c.grey) EXPECT_TRUE(std::abs(p[0] - p[1]) < 20 && p[1] < 120) << c.view << ": not drawn";
        else EXPECT_GT(p[0], p[1] + 40) << c.view << ": not drawn";
    }
}

TEST_F(WorldFrames, SkyAboveTheHorizonAndGroundBelowItWhateverTheCameraLooksAt) {
    const struct {
        const char* view;
        double pitch;  // degrees down
        bool sky_top, ground_bottom;
    } cases[] = {
        {"level", 0, true, true},
        {"the chase view", 12, true, true},
        {"straight down", 90, false, true},
        {"straight up", -90, true, false},
    };
    for (const auto& c : cases) {
        w.scene("Main", objects({object("Main Camera", {{"position", {0, 4.5, 0}}, {"euler", {c.pitch, 0, 0}}, {"camera", Json::object()}})}));
        ASSERT_TRUE(w.start());
        const render::Image img = frame();
        // Sky is bluer than it is green; grass is greener than it is blue.
        auto sky = [&](int y) { const uint8_t* p = img.pixel(160, y); return p[2] > p[1]; };
        EXPECT_EQ(sky(2), c.sky_top) << c.view << ": the top row";
        EXPECT_EQ(!sky(177), c.ground_bottom) << c.view << ": the bottom row";
    }
}

}  // namespace
}  // namespace pursuit::test
