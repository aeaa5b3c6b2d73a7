// pursuit: the desktop game.
#include <CLI/CLI.hpp>
#include <cstdlib>
#include <iostream>

#include "game/register.hpp"
#include "platform/assets/assets.hpp"
#include "platform/backends/desktop/desktop.hpp"

#ifndef PURSUIT_ASSETS_DIR
// Used when the build does not define its own folder. It is the starting value of --assets, so the
// command line still wins.
#define PURSUIT_ASSETS_DIR "assets"
#endif

// Collects the options, loads the assets and hands both to run_desktop, whose result becomes the
// exit code. Bad options end the program inside CLI11_PARSE, before assets are read.
int main(int argc, char** argv) {
    CLI::App cli{"pursuit: the police-pursuit driving game"};
    std::string store, language;
    std::string assets_dir = PURSUIT_ASSETS_DIR;
    bool windowed = false;
    cli.add_option("--store", store, "settings store file (SQLite); default: the user's data folder");
    cli.add_option("--language", language, "language tag to play in (default: the system's)");
    cli.add_flag("--windowed", windowed, "start in a 1280x720 window instead of fullscreen (F11 switches)");
    cli.add_option("--assets", assets_dir, "assets folder")->capture_default_str();
    std::string start_scene;
    cli.add_option("--start", start_scene, "scene to open first, for trying out a level (default: the start scene)");
    int frames = 0;
    double seconds = 0;
    std::string screenshot;
    cli.add_option("--frames", frames, "quit after this many frames (smoke tests)")->check(CLI::PositiveNumber);
    cli.add_option("--seconds", seconds, "quit once this many seconds of play have run")->check(CLI::PositiveNumber);
    cli.add_option("--screenshot", screenshot, "with --frames or --seconds: write the last frame as PNG to this file");
    std::string dump;
    cli.add_option("--dump", dump, "at exit, write the game's state as JSON (as pursuit-sim --dump does) to this file");
    CLI11_PARSE(cli, argc, argv);
    // Zero stands for "not given" in both limits. PositiveNumber refuses a typed 0, so the two
    // cases cannot be confused here.
    if (!screenshot.empty() && frames == 0 && seconds == 0) {
        std::cerr << "pursuit: --screenshot needs --frames or --seconds, to know which frame is the last\n";
        return 2;
    }

    // Load errors are printed but do not stop the program: run_desktop still gets the set that
    // load returned.
    std::vector<std::string> errors;
    const pursuit::AssetSet assets = pursuit::AssetSet::load(assets_dir, errors);
    for (const auto& e : errors) std::cerr << "ERROR: assets: " << e << "\n";

    // Only store_path is copied conditionally, so that without --store the default in
    // DesktopOptions stays in place. The other fields take their local value even when it is empty
    // or 0.
    pursuit::DesktopOptions options;
    if (!store.empty()) options.store_path = store;
    options.language = language;
    options.windowed = windowed;
    options.assets_dir = assets_dir;
    options.start_scene = start_scene;
    options.frames = frames;
    options.seconds = seconds;
    options.screenshot = screenshot;
    options.dump = dump;
    return pursuit::run_desktop(pursuit::game::registry(), assets, options);
}
