// The game in a browser page: the assets and the font come from the preloaded
// data file; the page's script (web/pursuit.js) brings the browser's events.
#include <emscripten.h>

#include "game/register.hpp"
#include "platform/assets/assets.hpp"
#include "platform/backends/web/web.hpp"

int main() {
    pursuit::WebOptions options;
    std::vector<std::string> errors;
    // Kept for the page's lifetime: the engine reads scenes and templates from it.
    static const pursuit::AssetSet assets = pursuit::AssetSet::load(options.assets_dir, errors);
    for (const auto& e : errors) emscripten_log(EM_LOG_ERROR, "ERROR: assets: %s", e.c_str());
    return pursuit::run_web(pursuit::game::registry(), assets, options);
}
