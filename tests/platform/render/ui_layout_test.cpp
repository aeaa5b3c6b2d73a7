// Interface layout in the reference frame, window fitting, and buttons under
// mouse and fingers.
#include <gtest/gtest.h>

#include "platform/render/ui_input.hpp"
#include "platform/render/ui_layout.hpp"
#include "tests/fixtures/engine_fixture.hpp"

namespace pursuit::test {
namespace {

using render::Rect;

Json label(const std::string& name, const std::string& anchor, Json pos = Json::array({0, 0, 0})) {
    return object(name, {{"position", pos}, {"text", {{"text", "AB"}, {"size", 50}, {"anchor", anchor}}}});
}

Json button(const std::string& name, Json pos, const std::string& anchor = "bottom_left") {
    Json b = probed(name, {{"position", pos}, {"picture", {{"image", "button_left"}}},
                           {"text", {{"text", "<"}, {"size", 72}, {"anchor", anchor}}},
                           {"button", {{"press", {{{"call", "Probe.Press"}}}}, {"release", {{{"call", "Probe.Press"}}}},
                                       {"click", {{{"call", "Probe.Press"}}}}}}});
    b["behaviours"][0]["hooks"] = false;
    return b;
}

class UiLayout : public EngineTest {
protected:
    Rect rect_of(const std::string& name) {
        for (const auto& item : render::layout_ui(w.engine()))
            if (item.object->name == name) return item.rect;
        ADD_FAILURE() << "no interface item " << name;
        return {};
    }
    void expect_rect(const std::string& name, const Rect& expected) {
        const Rect r = rect_of(name);
        EXPECT_NEAR(r.x, expected.x, 0.01) << name;
        EXPECT_NEAR(r.y, expected.y, 0.01) << name;
        EXPECT_NEAR(r.w, expected.w, 0.01) << name;
        EXPECT_NEAR(r.h, expected.h, 0.01) << name;
    }
};

TEST_F(UiLayout, AnchorsPlaceElementsInsideTheReferenceFrame) {
    w.scene("Main", objects({object("Canvas", {{"children", Json::array({label("TL", "top_left"), label("BR", "bottom_right"),
                                                                           label("C", "center", {100, -50, 0}),
                                                                           label("T", "top")})}})}));
    ASSERT_TRUE(w.start());
    // "AB" at 50 px: 60 wide, 60 tall; edges keep a 24 px margin.
    const struct {
        const char* name;
        Rect expected;
    } cases[] = {
        {"TL", {24, 720 - 24 - 60, 60, 60}},
        {"BR", {1280 - 24 - 60, 24, 60, 60}},
        {"C", {640 + 100 - 30, 360 - 50 - 30, 60, 60}},
        {"T", {640 - 30, 720 - 24 - 60, 60, 60}},
    };
    for (const auto& c : cases) expect_rect(c.name, c.expected);
}

TEST_F(UiLayout, ABarContainerScalesItsFillFromTheLeftAndHiddenItemsDrop) {
    Json fill = object("Fill", {{"picture", {{"image", "lifebar_green"}}}});
    Json bar = object("Bar", {{"scale", {0.25, 1, 1}}, {"children", Json::array({fill})}});
    Json frame = object("Frame", {{"picture", {{"image", "lifebar_frame"}}}, {"children", Json::array({bar})}});
    // A suspect's bar over its roof: a model whose picture is its colour, not a second HUD bar.
    Json roof_bar = object("Roof_Bar", {{"model", {{"name", "lifebar"}}}, {"picture", {{"image", "lifebar_green"}}}});
    w.scene("Main", objects({object("LifeBar", {{"children", Json::array({frame})}}),
                             label("Gone", "center", {0, 0, 0}),
                             object("Suspect", {{"children", Json::array({roof_bar})}})}));
    ASSERT_TRUE(w.start());
    w.get("Gone").set_active(false);
    const Rect f = rect_of("Frame"), fill_rect = rect_of("Fill");
    EXPECT_NEAR(fill_rect.x, f.x, 0.01);
    EXPECT_NEAR(fill_rect.w, f.w * 0.25f, 0.01);
    EXPECT_NEAR(fill_rect.h, f.h, 0.01);
    for (const auto& item : render::layout_ui(w.engine())) {
        EXPECT_NE(item.object->name, "Gone");
        EXPECT_NE(item.object->name, "Roof_Bar");
    }
}

TEST_F(UiLayout, AStatisticBarGrowsFromItsLeftEdge) {
    w.pictures({{"meter", {{"look", "flat"}, {"size", {240, 24}}, {"bar", true}}}});
    Json group = object("Statistics", {{"children", Json::array({object("Bar", {{"position", {150, 0, 0}},
                                                                               {"picture", {{"image", "meter"}}}})})}});
    w.scene("Main", objects({object("Canvas", {{"children", Json::array({group})}})}));
    ASSERT_TRUE(w.start());
    const Rect full = rect_of("Bar");
    for (float scale : {0.25f, 0.8f, 0.f}) {
        w.get("Canvas/Statistics/Bar").local_scale = {scale, 1, 1};
        const Rect r = rect_of("Bar");
        EXPECT_NEAR(r.x, full.x, 0.01) << scale;
        EXPECT_NEAR(r.w, full.w * scale, 0.01) << scale;
    }
}

TEST_F(UiLayout, AnElementIsSizedAndPlacedAsItsPicturesStyleSays) {
    // Whatever a picture is called, the picture table alone says its size, anchor and
    // the place it takes when it has none; a marker rings the sibling it stands on.
    w.pictures({{"gauge", {{"size", {420, 34}}, {"anchor", "top"}, {"offset", {0, -96}}}},
                {"ring", {{"marker", true}}}});
    Json tile = object("Tile", {{"position", {200, 0, 0}}, {"picture", {{"image", "tile"}}}});
    Json ring = object("Ring", {{"position", {200, 0, 0}}, {"picture", {{"image", "ring"}}}});
    w.scene("Main", objects({object("Canvas", {{"children", Json::array({object("Gauge", {{"picture", {{"image", "gauge"}}}}),
                                                                           object("Plain", {{"picture", {{"image", "gauge_2"}}}}),
                                                                           object("Row", {{"children", Json::array({tile, ring})}})})}})}));
    ASSERT_TRUE(w.start());
    const struct {
        const char* name;
        Rect expected;
    } cases[] = {
        {"Gauge", {640 - 210, 720 - 24 - 96 - 34, 420, 34}},  // under the top edge, 96 lower
        {"Plain", {640 - 70, 360 - 70, 140, 140}},            // not in the table: a centred tile
        {"Tile", {640 + 200 - 70, 360 - 70, 140, 140}},
        {"Ring", {640 + 200 - 74, 360 - 74, 148, 148}},  // round the tile, 4 px out
    };
    for (const auto& c : cases) expect_rect(c.name, c.expected);
    // A marker takes no touch: a tap on it reaches the button under it (here none).
    for (const auto& item : render::layout_ui(w.engine()))
        if (item.object->name == "Ring") {
            EXPECT_FALSE(render::covers_below(item));
        }
}

TEST(UiViewport, TheReferenceFrameFitsAnyWindowAndPointersMapBack) {
    const struct {
        int w, h;
        float scale, ox, oy;
    } cases[] = {
        {1280, 720, 1, 0, 0},
        {640, 360, 0.5f, 0, 0},
        {1920, 1200, 1.5f, 0, 60},   // taller: bars above and below
        {2560, 1080, 1.5f, 320, 0},  // wider: bars at the sides
    };
    for (const auto& c : cases) {
        const auto v = render::Viewport::fit(c.w, c.h);
        EXPECT_NEAR(v.scale, c.scale, 1e-4) << c.w << "x" << c.h;
        EXPECT_NEAR(v.offset_x, c.ox, 1e-3) << c.w << "x" << c.h;
        EXPECT_NEAR(v.offset_y, c.oy, 1e-3) << c.w << "x" << c.h;
        float rx, ry;
        // The window's top-left pixel of the fitted frame is the reference frame's top-left.
        v.to_reference(c.ox, c.oy, c.h, rx, ry);
        EXPECT_NEAR(rx, 0, 1e-3);
        EXPECT_NEAR(ry, 720, 1e-3);
    }
    EXPECT_EQ(render::Viewport::fit(0, 0).scale, 1);  // a minimised window divides by nothing
}

class Buttons : public UiLayout {
protected:
    void SetUp() override {
        UiLayout::SetUp();
        w.scene("Main", objects({object("Canvas", {{"children", Json::array({button("Left", {110, 110, 0}),
                                                                               button("Right", {270, 110, 0})})}})}));
        ASSERT_TRUE(w.start());
        w.frame();
        journal.clear();
    }
    render::ButtonInput input;
};

TEST_F(Buttons, PressReleaseAndClickFollowEachPointer) {
    Engine& e = w.engine();
    // Two fingers hold both buttons; one slides off before lifting (no click), the other lifts on its button.
    input.pointer_down(e, 1, 180, 180);
    input.pointer_down(e, 2, 340, 180);
    EXPECT_EQ(input.held().size(), 2u);
    input.pointer_up(e, 2, 900, 500);
    input.pointer_up(e, 1, 180, 180);
    EXPECT_EQ(journal, (std::vector<std::string>{"Left.Press", "Right.Press", "Right.Press", "Left.Press", "Left.Press"}));
    EXPECT_TRUE(input.held().empty());
}

TEST_F(UiLayout, AnAdvertBannerIsATopStripThatTakesNoTouch) {
    // The banner rides under a long-lived object that is no interface element
    // itself, with a caption and no position: it must neither fill the screen
    // as a backdrop would nor swallow the taps meant for the screen below it.
    w.pictures({{"advert", {{"size", {728, 90}}, {"anchor", "top"}, {"strip", true}}}});
    w.scene("Main", objects({object("Ads", {{"children", Json::array({object("Advert_Banner",
                                 {{"picture", {{"image", "advert"}}},
                                  {"children", Json::array({label("Text", "top")})}})})}}),
                             object("Canvas", {{"children", Json::array({button("Left", {110, 110, 0})})}})}));
    ASSERT_TRUE(w.start());
    w.frame();
    const Rect banner = rect_of("Advert_Banner");
    EXPECT_LT(banner.w, 1280) << "a strip, not the whole frame";
    EXPECT_GT(banner.y + banner.h, 600) << "at the top";
    EXPECT_NEAR(banner.x + banner.w / 2, 640, 1) << "centred";
    journal.clear();
    render::ButtonInput input;
    input.pointer_down(w.engine(), 1, 180, 180);
    input.pointer_up(w.engine(), 1, 180, 180);
    EXPECT_EQ(journal, (std::vector<std::string>{"Left.Press", "Left.Press", "Left.Press"}));
}

TEST_F(UiLayout, AScreenSpawnedOverAnotherKeepsTheTapsMeantForIt) {
    // A pause panel or score table comes as a root backdrop over the level's driving
    // buttons: a tap on its empty part must not reach the button under it.
    Json panel = object("Panel", {{"picture", {{"image", "ui_panel"}}},
                                  {"children", Json::array({button("Resume", {0, 0, 0}, "center")})}});
    w.scene("Main", objects({object("Canvas", {{"children", Json::array({button("Left", {110, 110, 0})})}}), panel}));
    ASSERT_TRUE(w.start());
    w.frame();
    journal.clear();
    render::ButtonInput input;
    Engine& e = w.engine();
    input.pointer_down(e, 0, 180, 180);  // where Left lies, under the panel
    input.pointer_up(e, 0, 180, 180);
    EXPECT_TRUE(journal.empty());
    input.pointer_down(e, 0, 640, 360);
    input.pointer_up(e, 0, 640, 360);
    EXPECT_EQ(journal, (std::vector<std::string>{"Resume.Press", "Resume.Press", "Resume.Press"}));

    journal.clear();
    w.get("Panel").set_active(false);  // closed: the level's buttons answer again
    input.pointer_down(e, 0, 180, 180);
    input.pointer_up(e, 0, 180, 180);
    EXPECT_EQ(journal, (std::vector<std::string>{"Left.Press", "Left.Press", "Left.Press"}));
}

TEST_F(Buttons, AFingerThatSlidesOffOrIsCancelledLetsGoWithoutAClick) {
    Engine& e = w.engine();
    // Every binding of the fixture's buttons calls Press: one line for a press,
    // one for a release, one for a click.
    input.pointer_down(e, 1, 180, 180);
    input.pointer_move(e, 1, 190, 175);  // a wobble on the button: still held
    EXPECT_EQ(input.held().size(), 1u);
    input.pointer_move(e, 1, 340, 180);  // onto the other button: the first lets go, the second is not taken
    EXPECT_TRUE(input.held().empty());
    input.pointer_up(e, 1, 340, 180);
    EXPECT_EQ(journal, (std::vector<std::string>{"Left.Press", "Left.Press"}));

    journal.clear();
    input.pointer_down(e, 2, 340, 180);
    input.pointer_down(e, 3, 180, 180);
    input.pointer_cancel(e, 2);  // the system took that touch: released, no click; the other holds on
    EXPECT_EQ(journal, (std::vector<std::string>{"Right.Press", "Left.Press", "Right.Press"}));
    EXPECT_EQ(input.held().size(), 1u);
}

TEST(UiViewport, SafeAreaInsetsKeepTheInterfaceClearOfANotch) {
    const struct {
        const char* what;
        int w, h;
        render::Insets safe;
        float scale, ox, oy;
    } cases[] = {
        {"none", 2532, 1170, {}, 1.625f, 226, 0},
        // A notch on the left narrower than the side bar changes nothing but the centring.
        {"notch in the bar", 2532, 1170, {141, 0, 0, 0}, 1.625f, 296.5f, 0},
        {"home bar at the bottom", 1280, 720, {0, 0, 0, 72}, 0.9f, 64, 72},
        // A report that would swallow the screen is held to a quarter of it.
        {"absurd", 1280, 720, {5000, 0, 0, 0}, 0.75f, 320, 90},
    };
    for (const auto& c : cases) {
        const auto v = render::Viewport::fit(c.w, c.h, c.safe);
        EXPECT_NEAR(v.scale, c.scale, 1e-3) << c.what;
        EXPECT_NEAR(v.offset_x, c.ox, 1e-2) << c.what;
        EXPECT_NEAR(v.offset_y, c.oy, 1e-2) << c.what;
        EXPECT_GE(v.offset_x, c.safe.left < c.w / 4 ? c.safe.left : c.w / 4) << c.what;
    }
}

TEST_F(Buttons, MissesLostFocusAndVanishedButtonsAreSafe) {
    Engine& e = w.engine();
    input.pointer_down(e, 0, 640, 360);  // nothing there
    input.pointer_up(e, 0, 640, 360);
    input.pointer_up(e, 7, 180, 180);  // never went down
    EXPECT_TRUE(journal.empty());

    input.pointer_down(e, 0, 180, 180);
    input.cancel_all(e);  // focus lost: released, not clicked
    EXPECT_EQ(journal, (std::vector<std::string>{"Left.Press", "Left.Press"}));

    journal.clear();
    input.pointer_down(e, 0, 340, 180);
    e.destroy(e.find("Right"));
    w.frame();
    input.pointer_up(e, 0, 340, 180);  // its button is gone: nothing to call
    EXPECT_EQ(journal, (std::vector<std::string>{"Right.Press", "-- frame 2"}));

    journal.clear();
    w.get("Canvas/Left").button->interactable = false;
    input.pointer_down(e, 0, 180, 180);
    EXPECT_TRUE(journal.empty());
}

}  // namespace
}  // namespace pursuit::test
