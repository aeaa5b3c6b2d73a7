#include <set>
// Frames of the real game drawn offscreen, with no display: they must show
// something, carry the head-up display, and be darker at night. No pixel goldens:
// the checks read regions, so art changes do not break them.
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include "tests/game/sim_support.hpp"

namespace pursuit::testing {
namespace {

struct Png {
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    const uint8_t* at(int x, int y) const { return &px[(static_cast<size_t>(y) * w + x) * 3]; }
    // Mean brightness 0..255 over a window rectangle (y down).
    double brightness(int x0, int y0, int x1, int y1) const {
        double s = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) s += (at(x, y)[0] + at(x, y)[1] + at(x, y)[2]) / 3.0;
        return s / ((x1 - x0) * (y1 - y0));
    }
    int near_white(int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += at(x, y)[0] > 215 && at(x, y)[1] > 215 && at(x, y)[2] > 215;
        return n;
    }
    size_t colours() const {
        std::set<uint32_t> seen;
        for (size_t i = 0; i + 2 < px.size(); i += 3 * 7) seen.insert(px[i] << 16 | px[i + 1] << 8 | px[i + 2]);
        return seen.size();
    }
};

Png read_png(const std::filesystem::path& file) {
    Png p;
    int n = 0;
    unsigned char* data = stbi_load(file.string().c_str(), &p.w, &p.h, &n, 3);
    if (data) {
        p.px.assign(data, data + static_cast<size_t>(p.w) * p.h * 3);
        stbi_image_free(data);
    }
    return p;
}

class Screenshots : public ::testing::Test {
protected:
    // Drives Level_01 for a few seconds (fire held so shots and flashes are in the frame).
    SimResult chase(const std::string& file, const std::string& extra_script = {}) {
        return run_sim({"--start", "Level_01", "--run", "4.2", "--screenshot", (dir / file).string(), "--at", "4"},
                       "0 key down Up\n2.5 press Controls/Buttons/Buttons_01/Shoot\n" + extra_script);
    }
    TempDir dir;
};

TEST_F(Screenshots, ADayAndANightChaseAreDrawnWithTheirHeadUpDisplay) {
    const SimResult day = chase("day.png");
    ASSERT_EQ(day.code, 0) << day.err;
    const SimResult night = chase("night.png", "0.05 set GamePlay_Controller.night true\n");
    ASSERT_EQ(night.code, 0) << night.err;
    for (const SimResult* r : {&day, &night})
        for (const auto& line : r->dump.at("log"))
            EXPECT_EQ(line.get<std::string>().find("render:"), std::string::npos) << line;

    const Png d = read_png(dir / "day.png"), n = read_png(dir / "night.png");
    ASSERT_EQ(d.w, 1280);
    ASSERT_EQ(d.h, 720);
    ASSERT_EQ(n.w, 1280);
    EXPECT_GT(d.colours(), 200u) << "the day frame is nearly flat";
    EXPECT_GT(n.colours(), 100u) << "the night frame is nearly flat";
    // The clock at the top centre and the driving buttons at the bottom left show as light marks.
    EXPECT_GT(d.near_white(540, 0, 740, 110), 150) << "no clock text at the top";
    EXPECT_GT(d.near_white(110, 720 - 420, 420, 720 - 110), 150) << "no driving buttons at the bottom left";
    EXPECT_GT(n.near_white(540, 0, 740, 110), 150) << "the night frame lost its head-up display";
    // The world (everything between the HUD rows) is much darker at night.
    EXPECT_LT(n.brightness(0, 120, 1280, 560), 0.6 * d.brightness(0, 120, 1280, 560));
}

TEST_F(Screenshots, MismatchedOrUnwritableScreenshotsStopTheRunWithAReason) {
    const SimResult missing_time = run_sim({"--start", "Level_01", "--run", "1", "--screenshot", (dir / "a.png").string()});
    EXPECT_EQ(missing_time.code, 2);
    EXPECT_NE(missing_time.err.find("one --at T for each --screenshot"), std::string::npos) << missing_time.err;

    const SimResult too_late = run_sim({"--start", "Level_01", "--run", "1", "--screenshot", (dir / "late.png").string(), "--at", "5"});
    EXPECT_EQ(too_late.code, 2);
    EXPECT_NE(too_late.err.find("past the end of the run"), std::string::npos) << too_late.err;

    const SimResult unwritable = run_sim(
        {"--start", "Level_01", "--run", "1", "--screenshot", (dir / "no/such/dir/a.png").string(), "--at", "0.5"});
    EXPECT_EQ(unwritable.code, 2);
    EXPECT_NE(unwritable.err.find("cannot write the screenshot"), std::string::npos) << unwritable.err;
}

}  // namespace
}  // namespace pursuit::testing
