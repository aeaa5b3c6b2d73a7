// pursuit: the desktop game.
#include <CLI/CLI.hpp>
#include <cstdlib>
#include <iostream>

#include "game/register.hpp"
#include "platform/assets/assets.hpp"
#include "platform/backends/desktop/desktop.hpp"

#ifndef PURSUIT_ASSETS_DIR
#define PURSUIT_ASSETS_DIR "assets"
#endif

int main(int argc, char** argv) {
    CLI::App cli{"pursuit: the police-pursuit driving game"};
    std::string store, language;
    std::string assets_dir = PURSUIT_ASSETS_DIR;
    bool windowed = false;
    cli.add_option("--store", store, "settings store file (SQLite); default: the user's data folder");
    cli.add_option("--language", language, "language tag to play in (default: the system's)");
    cli.add_flag("--windowed", windowed, "start in a 1280x720 window instead of fullscreen (F11 switches)");
    cli.add_option("--assets", assets_dir, "assets folder")->capture_default_str();
    CLI11_PARSE(cli, argc, argv);

    std::vector<std::string> errors;
    const pursuit::AssetSet assets = pursuit::AssetSet::load(assets_dir, errors);
    for (const auto& e : errors) std::cerr << "error: " << e << "\n";

    pursuit::DesktopOptions options;
    if (!store.empty()) options.store_path = store;
    options.language = language;
    options.windowed = windowed;
    options.assets_dir = assets_dir;
    return pursuit::run_desktop(pursuit::game::registry(), assets, options);
}
