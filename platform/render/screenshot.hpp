#pragma once
// Pictures of a running engine without a window: an offscreen context and a
// renderer made on first use, at the 1280x720 reference size unless told.
#include <memory>
#include <string>

#include "platform/render/offscreen.hpp"
#include "platform/render/renderer.hpp"

namespace pursuit::render {

class Screenshooter {
public:
    explicit Screenshooter(int width = 1280, int height = 720) : width_(width), height_(height) {}
    ~Screenshooter();
    // Draws the engine's current frame; false with `error` set when there is no GL or no pixels.
    bool render(Engine& engine, Image& out, std::string& error);
    bool save(Engine& engine, const std::string& path, std::string& error);

private:
    int width_, height_;
    std::unique_ptr<OffscreenContext> context_;
    std::unique_ptr<Renderer> renderer_;
};

}  // namespace pursuit::render
