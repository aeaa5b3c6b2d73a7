#pragma once
// A bare mission scene for the results tests, and the readers they share.
#include <gtest/gtest.h>

#include <string>

#include "game_fixture.hpp"
#include "platform/core/engine.hpp"

namespace pursuit::testing::results {

class ResultsGame : public GameFixture {
public:
    explicit ResultsGame(const Json& scene = Json::parse(R"({"objects": []})"))
        : GameFixture({{"Results_Test", scene}}, one_step_per_frame()) {
        EXPECT_TRUE(start("Results_Test"));
    }
    Object& must(const std::string& path) {
        Object* o = engine().find_path(path).get();
        if (!o) throw std::runtime_error("no object " + path);
        return *o;
    }
    std::string label(const std::string& path) {
        Object& o = must(path);
        return o.text ? o.text->text : "<no label>";
    }
    // Presses an on-screen button as a finger does: its click bindings, in order.
    void click(const std::string& path) {
        Object& o = must(path);
        ASSERT_TRUE(o.button) << path;
        for (const ButtonBinding& b : o.button->click) EXPECT_TRUE(engine().call(b.target.get(), b.call)) << b.call;
    }
    // The scene switch was asked for: it happened, or the scene is not built yet
    // and the engine said so.
    bool went_to(const std::string& scene) {
        return engine().scene_name() == scene || logged("ERROR: scene '" + scene + "' does not exist");
    }
};

}  // namespace pursuit::testing::results
