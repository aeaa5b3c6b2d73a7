#pragma once
// A bare mission scene for the results tests, and the readers they share.
#include <gtest/gtest.h>

#include <string>

#include "game_fixture.hpp"
#include "platform/engine/engine.hpp"

namespace pursuit::testing::results {

class ResultsGame : public GameFixture {
public:
    explicit ResultsGame(const Json& scene = Json::parse(R"({"objects": []})"))
        : GameFixture({{"Results_Test", scene}}, one_step_per_frame()) {
        EXPECT_TRUE(start("Results_Test"));
    }
    // The scene switch was asked for: it happened, or the scene is not built yet
    // and the engine said so.
    bool went_to(const std::string& scene) {
        return engine().scene_name() == scene || logged("ERROR: scene '" + scene + "' does not exist");
    }
};

}  // namespace pursuit::testing::results
