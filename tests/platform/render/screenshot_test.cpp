#include <set>
// Frames of the real game drawn offscreen, with no display: they must show
// something, carry the head-up display, and be darker at night. The region checks
// survive art changes; a few scenes are also compared, reduced, with pictures of how
// they looked, so a change to how the renderer draws cannot alter what the player sees
// unnoticed.
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <cstdlib>

#include "platform/render/offscreen.hpp"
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

TEST_F(Screenshots, APhoneSizedShotIsThatSizeWithTheInterfaceInTheMiddleAndABadSizeIsRefused) {
    // 844x390 CSS pixels at a pixel ratio of 3: the interface keeps its shape, centred,
    // and the world fills the strips either side of it.
    const SimResult phone = run_sim({"--start", "Level_01", "--run", "1.1", "--screen", "2532x1170", "--screenshot",
                                     (dir / "phone.png").string(), "--at", "1"});
    ASSERT_EQ(phone.code, 0) << phone.err;
    const Png p = read_png(dir / "phone.png");
    ASSERT_EQ(p.w, 2532);
    ASSERT_EQ(p.h, 1170);
    EXPECT_GT(p.near_white(1066, 0, 1466, 180), 150) << "no clock text at the top centre";
    EXPECT_GT(p.brightness(0, 300, 200, 900), 40) << "the left strip is left black";

    for (const char* bad : {"2532", "2532x", "0x720", "12x3", "1280.5x720", "99999x720"}) {
        const SimResult r = run_sim({"--start", "Level_01", "--run", "0.1", "--screen", bad});
        EXPECT_NE(r.code, 0) << bad;
        EXPECT_NE(r.err.find("WIDTHxHEIGHT"), std::string::npos) << bad << ": " << r.err;
    }
}

// A frame averaged over blocks of `k` by `k` pixels: what a scene looks like, without the
// last bit of an edge the software renderer may round either way.
Png reduced(const Png& p, int k) {
    Png r;
    r.w = p.w / k;
    r.h = p.h / k;
    r.px.resize(static_cast<size_t>(r.w) * r.h * 3);
    for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x)
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int j = 0; j < k; ++j)
                    for (int i = 0; i < k; ++i) sum += p.at(x * k + i, y * k + j)[c];
                r.px[(static_cast<size_t>(y) * r.w + x) * 3 + static_cast<size_t>(c)] = static_cast<uint8_t>((sum + k * k / 2) / (k * k));
            }
    return r;
}

void write_rgb(const std::filesystem::path& file, const Png& p) {
    render::Image img;
    img.width = p.w;
    img.height = p.h;
    for (size_t i = 0; i < p.px.size(); i += 3) img.rgba.insert(img.rgba.end(), {p.px[i], p.px[i + 1], p.px[i + 2], 255});
    ASSERT_TRUE(render::write_png(file.string(), img)) << file;
}

// Scenes that between them draw every kind of thing: the world by day and by night in
// rain with its lights, shots, shadows and signs, the head-up display's panels, bars and
// shadowed text, the pause menu's card over the road. Each picture is the frame reduced 4 times
// each way. After a change meant to alter what is seen, look at the new frames and make
// the pictures again: PURSUIT_UPDATE_FRAMES=1 build/release/tests/platform/render/platform_render_tests
//   --gtest_filter='*ReferencePictures*'
TEST_F(Screenshots, ScenesLookAsTheirReferencePictures) {
    const std::filesystem::path refs = std::filesystem::path(PURSUIT_FIXTURES_DIR) / "frames";
    const bool update = std::getenv("PURSUIT_UPDATE_FRAMES") != nullptr;
    struct Scene {
        std::string name;
        std::vector<std::string> args;
        std::string script;
    };
    const std::string chase = "0 key down Up\n2.5 press Controls/Buttons/Buttons_01/Shoot\n";
    const Scene scenes[] = {
        {"day_chase", {"--start", "Level_01", "--run", "4.2", "--at", "4"}, chase},
        {"night_rain_chase", {"--start", "Level_030", "--run", "6.2", "--at", "6"}, "0 key down Up\n0 key down X\n"},
        {"paused_chase", {"--start", "Level_01", "--run", "6.9", "--at", "6.8"}, "0 key down Up\n6 click Pause_Button\n"},
    };
    for (const Scene& scene : scenes) {
        SCOPED_TRACE(scene.name);
        std::vector<std::string> args = scene.args;
        args.insert(args.end(), {"--screenshot", (dir / (scene.name + ".png")).string()});
        const SimResult r = run_sim(args, scene.script);
        ASSERT_EQ(r.code, 0) << r.err;
        const Png frame = reduced(read_png(dir / (scene.name + ".png")), 4);
        ASSERT_EQ(frame.w, 320);
        const std::filesystem::path ref_file = refs / (scene.name + ".png");
        if (update) {
            std::filesystem::create_directories(refs);
            write_rgb(ref_file, frame);
            continue;
        }
        const Png ref = read_png(ref_file);
        ASSERT_EQ(ref.w, frame.w) << "no reference picture " << ref_file << " (PURSUIT_UPDATE_FRAMES=1 makes it)";
        ASSERT_EQ(ref.h, frame.h);
        // Rounding may move a block by a step or two; a missing letter, shadow, panel or
        // model, or a wrong colour, moves whole blocks far and the mean with them.
        size_t far = 0;
        double total = 0;
        for (size_t i = 0; i < ref.px.size(); i += 3) {
            int worst = 0;
            for (size_t c = 0; c < 3; ++c) {
                const int d = std::abs(ref.px[i + c] - frame.px[i + c]);
                worst = std::max(worst, d);
                total += d;
            }
            far += worst > 24;
        }
        const double mean = total / static_cast<double>(ref.px.size());
        const size_t blocks = ref.px.size() / 3;
        if (far <= blocks / 500 && mean <= 0.75) continue;
        const std::filesystem::path seen = std::filesystem::temp_directory_path() / ("pursuit-" + scene.name + "-seen.png");
        write_rgb(seen, frame);
        ADD_FAILURE() << far << " blocks far from the reference picture " << ref_file << ", mean difference " << mean
                      << "; the frame drawn is " << seen;
    }
}

}  // namespace
}  // namespace pursuit::testing
