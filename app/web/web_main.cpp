// The game in a browser page: the assets and the font come from the preloaded
// data file; the page's script (web/pursuit-page.js) brings the browser's events.
#include <emscripten.h>

#include <string>
#include <vector>

#include "game/register.hpp"
#include "platform/assets/assets.hpp"
#include "platform/backends/web/web.hpp"

// The page may name a scene to open first (index.html?scene=Level_030), for
// trying out or measuring a level; an unknown name opens the start scene.
int main(int argc, char** argv) {
    pursuit::WebOptions options;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--start") options.start_scene = argv[i + 1];
    std::vector<std::string> errors;
    // Kept for the page's lifetime: the engine reads scenes and templates from it.
    // Only what the first scene needs is read before its first frame; the page
    // reads the rest while the start screen waits.
    auto late = [](const std::string& e) { emscripten_log(EM_LOG_ERROR, "ERROR: assets: %s", e.c_str()); };
    static const pursuit::AssetSet assets = pursuit::AssetSet::open(options.assets_dir, errors, late);
    for (const auto& e : errors) late(e);
    return pursuit::run_web(pursuit::game::registry(), assets, options);
}
