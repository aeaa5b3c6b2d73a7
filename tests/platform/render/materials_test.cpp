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

TEST_F(WorldFrames, AModelTakesItsPicturesColourAndChangesWithIt) {
    // A life bar filling the middle of the view from a level camera.
    w.scene("Main", objects({object("Main Camera", {{"position", {0, 0, -4}}}),
                             object("Bar", {{"position", {-1, 0, 0}},
                                            {"scale", {2, 4, 1}},
                                            {"model", {{"name", "lifebar"}}},
                                            {"picture", {{"image", "lifebar_green"}}}})}));
    ASSERT_TRUE(w.start());
    const render::Image green = frame();
    ASSERT_EQ(green.width, 320);
    const uint8_t* g = green.pixel(160, 90);
    EXPECT_GT(g[1], g[0] + 40) << "the bar is not green";

    w.get("Bar").picture->image = "lifebar_red";
    const render::Image red = frame();
    const uint8_t* r = red.pixel(160, 90);
    EXPECT_GT(r[0], r[1] + 40) << "the bar did not turn red with its picture";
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
        w.scene("Main", objects({object("Main Camera", {{"position", {0, 4.5, 0}}, {"euler", {c.pitch, 0, 0}}})}));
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
