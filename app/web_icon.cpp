// pursuit-icon: the web app's icons, drawn by the game's own renderer: the car
// on show in the garage, without the interface, cut to a square and scaled.
//   pursuit-icon OUT_DIR     writes OUT_DIR/icon-192.png and OUT_DIR/icon-512.png
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "game/register.hpp"
#include "platform/assets/assets.hpp"
#include "platform/backends/headless/headless.hpp"
#include "platform/render/offscreen.hpp"
#include "platform/render/screenshot.hpp"

#ifndef PURSUIT_ASSETS_DIR
#define PURSUIT_ASSETS_DIR "assets"
#endif

namespace {

// The square of `side` pixels centred on (cx, cy), scaled to `size` by averaging
// every source pixel that falls in each target pixel.
pursuit::render::Image square(const pursuit::render::Image& in, int cx, int cy, int side, int size) {
    pursuit::render::Image out;
    out.width = out.height = size;
    out.rgba.assign(static_cast<size_t>(size) * size * 4, 255);
    const int x0 = std::clamp(cx - side / 2, 0, in.width - side), y0 = std::clamp(cy - side / 2, 0, in.height - side);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const int sx0 = x0 + x * side / size, sx1 = std::max(sx0 + 1, x0 + (x + 1) * side / size);
            const int sy0 = y0 + y * side / size, sy1 = std::max(sy0 + 1, y0 + (y + 1) * side / size);
            double sum[3] = {0, 0, 0};
            for (int sy = sy0; sy < sy1; ++sy)
                for (int sx = sx0; sx < sx1; ++sx)
                    for (int c = 0; c < 3; ++c) sum[c] += in.pixel(sx, sy)[c];
            const double n = static_cast<double>((sx1 - sx0) * (sy1 - sy0));
            for (int c = 0; c < 3; ++c)
                out.rgba[(static_cast<size_t>(y) * size + x) * 4 + c] = static_cast<uint8_t>(std::lround(sum[c] / n));
        }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: pursuit-icon OUT_DIR\n";
        return 2;
    }
    const std::filesystem::path out = argv[1];
    std::vector<std::string> errors;
    const pursuit::AssetSet assets = pursuit::AssetSet::load(PURSUIT_ASSETS_DIR, errors);
    for (const auto& e : errors) std::cerr << "pursuit-icon: assets: " << e << "\n";
    pursuit::HeadlessPlatform platform(pursuit::game::registry(), assets, {});
    if (!platform.engine().start("Shop_Mode_01")) {
        std::cerr << "pursuit-icon: no garage scene to draw\n";
        return 1;
    }
    for (int i = 0; i < 90; ++i) platform.frame();
    // The car alone: the interface stays out of the picture.
    for (const char* name : {"Canvas", "Advert_Banner"})
        if (pursuit::ObjectRef o = platform.engine().find(name)) o->set_active(false);
    platform.frame();
    pursuit::render::Screenshooter shooter(1280, 720);
    pursuit::render::Image frame;
    std::string why;
    if (!shooter.render(platform.engine(), frame, why)) {
        std::cerr << "pursuit-icon: " << why << "\n";
        return 1;
    }
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    for (int size : {192, 512}) {
        const std::string file = (out / ("icon-" + std::to_string(size) + ".png")).string();
        // The car stands a little below the middle of the garage's view.
        if (!pursuit::render::write_png(file, square(frame, 640, 490, 400, size))) {
            std::cerr << "pursuit-icon: cannot write " << file << "\n";
            return 1;
        }
    }
    return 0;
}
