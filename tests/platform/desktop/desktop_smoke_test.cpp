// The real desktop program in a virtual X display: it opens its window, runs the
// start scene into the main menu, draws, and quits cleanly. Machines without
// xvfb-run skip this; a missing display is never a failure.
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

bool have_xvfb_run() { return std::system("command -v xvfb-run >/dev/null 2>&1") == 0; }

TEST(DesktopSmoke, OpensAWindowDrawsTheMenuAndQuits) {
    if (!have_xvfb_run()) GTEST_SKIP() << "xvfb-run is not installed (scripts/setup installs it)";
    const fs::path dir = fs::temp_directory_path() / ("pursuit_desktop_smoke_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path store = dir / "store.db", shot = dir / "frame.png", log = dir / "out.log", state = dir / "state.json";

    // The start scene holds for three seconds before the main menu, whatever the
    // frame rate. No sound card here, so OpenAL's null device. In sanitizer
    // builds the GL driver, unloaded at exit, leaves a few untraceable blocks
    // behind; leak checks of our own code are the in-process tests' job.
    const char* asan = std::getenv("ASAN_OPTIONS");
    std::ostringstream cmd;
    cmd << "ASAN_OPTIONS='" << (asan ? std::string(asan) + ":" : std::string()) << "detect_leaks=0' "
        << "ALSOFT_DRIVERS=null LP_NUM_THREADS=2 xvfb-run -a -s '-screen 0 1280x720x24' '" << PURSUIT_DESKTOP_PROGRAM
        << "' --windowed --language en --store '" << store.string() << "' --seconds 4 --screenshot '"
        << shot.string() << "' --dump '" << state.string() << "' >'" << log.string() << "' 2>&1";
    const int status = std::system(cmd.str().c_str());
    std::ifstream in(log);
    const std::string output((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;

    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_EQ(line.find("ERROR:"), std::string::npos) << line;
        EXPECT_EQ(line.find("runtime error:"), std::string::npos) << line;  // undefined behaviour, in sanitizer builds
    }
    EXPECT_NE(output.find("Data Loaded LOCAL"), std::string::npos) << output;
    EXPECT_TRUE(fs::exists(store)) << "the settings store file was not made";

    int w = 0, h = 0, n = 0;
    stbi_uc* px = stbi_load(shot.string().c_str(), &w, &h, &n, 3);
    ASSERT_NE(px, nullptr) << "no screenshot: " << output;
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 720);
    // The main menu, not a cleared window or the start scene's bare sky (whose
    // rows are each one colour): many rows cross buttons and labels.
    int busy_rows = 0;
    for (int y = 0; y < h; ++y) {
        int lo = 255, hi = 0;
        for (int x = 0; x < w; ++x) {
            const stbi_uc* p = &px[(static_cast<size_t>(y) * w + x) * 3];
            const int v = (p[0] + p[1] + p[2]) / 3;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        if (hi - lo > 60) ++busy_rows;
    }
    stbi_image_free(px);
    EXPECT_GT(busy_rows, 100) << "nothing but background in " << shot.string();

    // The run's replay, kept beside the store at exit, plays back in the simulator
    // to the state the window's game ended in, to the byte.
    const fs::path replay = dir / "last-mission.replay", dump = dir / "dump.json";
    ASSERT_TRUE(fs::exists(replay)) << output;
    const std::string play = "'" + std::string(PURSUIT_SIM_PROGRAM) + "' --quiet --replay '" + replay.string() +
                             "' --dump '" + dump.string() + "' >>'" + log.string() + "' 2>&1";
    EXPECT_EQ(std::system(play.c_str()), 0) << play;
    std::ifstream played(dump);
    const std::string text((std::istreambuf_iterator<char>(played)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("\"scene\": \"MainMenu\""), std::string::npos) << text.substr(0, 300);
    std::ifstream ended(state);
    const std::string live((std::istreambuf_iterator<char>(ended)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, live);
    fs::remove_all(dir);
}

TEST(DesktopSmoke, NoDisplayIsAClearFailure) {
    // Without any display the program must say so and fail, not crash or hang.
    // In sanitizer builds its allocations are unwound the slow way: the leak
    // suppression for libX11's string table (tests/lsan-suppressions.txt) matches
    // on glfwInit, which the fast unwinder never reaches through libX11's frames.
    const char* lsan = std::getenv("LSAN_OPTIONS");
    std::ostringstream cmd;
    cmd << "LSAN_OPTIONS='" << (lsan ? std::string(lsan) + ":" : std::string()) << "fast_unwind_on_malloc=0' "
        << "env -u DISPLAY -u WAYLAND_DISPLAY '" << PURSUIT_DESKTOP_PROGRAM << "' --windowed --frames 1 2>&1";
    FILE* p = popen(cmd.str().c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string output;
    char buf[512];
    while (size_t got = fread(buf, 1, sizeof buf, p)) output.append(buf, got);
    const int status = pclose(p);
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 1) << output;
    EXPECT_NE(output.find("no display"), std::string::npos) << output;
}

}  // namespace
