// A frame's signature: the page leaves its canvas as it is while the frames come out
// the same, so the signature must change with anything that would change the picture,
// stay put while nothing does, and going through a frame for it must draw nothing.
#include <gtest/gtest.h>

#include <GLES3/gl3.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/offscreen.hpp"
#include "platform/render/renderer.hpp"
#ifndef PURSUIT_GAME_ASSETS_DIR
#define PURSUIT_GAME_ASSETS_DIR PURSUIT_TEST_ASSETS_DIR
#endif
#include "tests/game/game_fixture.hpp"

namespace pursuit::testing {
namespace {

constexpr int width = 320, height = 180;

class FrameSignature : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        context_ = render::OffscreenContext::create(width, height, error);
        if (!context_) GTEST_SKIP() << "no offscreen GL: " << error;
        context_->bind();
        render::RenderSettings settings;
        settings.models_dir = std::filesystem::path(PURSUIT_GAME_ASSETS_DIR) / "models";
        std::vector<std::string> problems;
        renderer_ = std::make_unique<render::Renderer>(settings, problems);
        ASSERT_TRUE(problems.empty()) << problems.front();
    }
    void TearDown() override { renderer_.reset(); }

    // A frame as the page runs it: the game's step, then drawn.
    uint64_t drawn_after_frame() {
        game_.frames(1);
        renderer_->draw(game_.engine(), width, height);
        return renderer_->drawn_signature();
    }

    GameFixture game_;
    std::unique_ptr<render::OffscreenContext> context_;
    std::unique_ptr<render::Renderer> renderer_;
};

TEST_F(FrameSignature, GoingThroughAFrameDrawsNothingAndNumbersItAsDrawingItWould) {
    ASSERT_TRUE(game_.start("MainMenu"));
    game_.run(1);
    const uint64_t drawn = drawn_after_frame();
    // Over the drawn menu a colour of the test's own: a probe that drew would cover it.
    glClearColor(1, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(renderer_->signature(game_.engine(), width, height), drawn);
    const render::Image after = context_->read();
    size_t touched = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = after.pixel(x, y);
            touched += !(p[0] == 255 && p[1] == 0 && p[2] == 255);
        }
    EXPECT_EQ(touched, 0u) << "pixels drawn while only going through the frame";
    // A still menu comes out the same frame after frame, drawn or gone through.
    game_.frames(1);
    EXPECT_EQ(renderer_->signature(game_.engine(), width, height), drawn);
    EXPECT_EQ(drawn_after_frame(), drawn);
}

TEST_F(FrameSignature, WhatChangesThePictureChangesTheNumber) {
    ASSERT_TRUE(game_.start("MainMenu"));
    game_.run(1);
    const uint64_t base = drawn_after_frame();
    ASSERT_EQ(drawn_after_frame(), base);
    // The first button and the first label of the menu, whichever they are.
    Object* button = nullptr;
    Object* label = nullptr;
    for (const render::UiItem& item : render::layout_ui(game_.engine())) {
        if (!button && item.object->button) button = item.object;
        if (!label && item.object->text && !item.object->text->text.empty()) label = item.object;
    }
    ASSERT_TRUE(button && label);
    const std::string words = label->text->text;
    const Vec3 colour = label->text->color;
    struct Change {
        const char* what;
        std::function<void()> make, undo;
        int w = width, h = height;
    };
    const std::vector<Change> changes = {
        {"a button held down", [&] { renderer_->set_pressed({button}); }, [&] { renderer_->set_pressed({}); }},
        {"a label's words", [&] { label->text->text = words + "!"; }, [&] { label->text->text = words; }},
        {"a label's colour", [&] { label->text->color = {0.1f, 0.9f, 0.2f}; }, [&] { label->text->color = colour; }},
        {"a label switched off", [&] { label->set_active(false); }, [&] { label->set_active(true); }},
        {"a safe area", [&] { renderer_->set_safe_area({40, 0, 0, 0}); }, [&] { renderer_->set_safe_area({}); }},
        {"another canvas size", [] {}, [] {}, width, height - 20},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        c.make();
        EXPECT_NE(renderer_->signature(game_.engine(), c.w, c.h), base);
        c.undo();
        EXPECT_EQ(renderer_->signature(game_.engine(), width, height), base);
    }
}

TEST_F(FrameSignature, APausedRainyNightHoldsStillAndRunsOnOnceResumed) {
    // Rain, siren lights and traffic: nothing of it stands still while the chase runs.
    ASSERT_TRUE(game_.start("Level_030"));
    game_.platform().input().press(Key::Up);
    game_.run(6);
    const uint64_t running = drawn_after_frame();
    EXPECT_NE(drawn_after_frame(), running);
    game_.click("Pause_Button");
    game_.run(0.5);
    const uint64_t paused = drawn_after_frame();
    for (int i = 0; i < 30; ++i) ASSERT_EQ(drawn_after_frame(), paused) << "frame " << i << " of the pause";
    Object* play = nullptr;
    for (const render::UiItem& item : render::layout_ui(game_.engine()))
        if (item.object->button && item.object->name == "Button_Play") play = item.object;
    ASSERT_TRUE(play) << "no Play button on the pause panel";
    game_.click(play->path());
    game_.run(0.5);
    const uint64_t resumed = drawn_after_frame();
    EXPECT_NE(drawn_after_frame(), resumed);
}

}  // namespace
}  // namespace pursuit::testing
