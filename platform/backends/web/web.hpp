#pragma once
// The web backend: the game in a page's canvas. A WebGL2 context, the frame loop
// on the browser's animation frame, Web Audio sound through OpenAL, saves in
// localStorage, downloads through fetch. The page's own script (web/pursuit-page.js)
// turns the browser's events (touches, keys, motion, the page hidden or turned)
// into the calls this backend exports, so every device reaches the game through
// one narrow, named surface.
#include <filesystem>
#include <string>

namespace pursuit {

class Registry;
class AssetSet;

struct WebOptions {
    std::filesystem::path assets_dir = "/assets";
    std::filesystem::path font_file = "/font.ttf";
    std::string canvas = "#canvas";
    std::string start_scene;  // empty: scene 0 of the build
};

// Starts the game and returns at once; the browser then runs its frames.
int run_web(const Registry& registry, const AssetSet& assets, const WebOptions& options);

}  // namespace pursuit
