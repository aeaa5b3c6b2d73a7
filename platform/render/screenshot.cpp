/*
 * Draws an engine's current frame without a window and hands it back as an image or writes it out
 * as a PNG. The first render makes the context and the renderer, and later ones reuse them.
 */
#include "platform/render/screenshot.hpp"

#include "platform/engine/engine.hpp"

namespace pursuit::render {

Screenshooter::~Screenshooter() {
    // The renderer's GL objects go while their context is still current.
    if (context_) context_->bind();
    renderer_.reset();
    context_.reset();
}

bool Screenshooter::render(Engine& engine, Image& out, std::string& error) {
    // A failed create leaves the context null, so the next call tries again.
    if (!context_) {
        context_ = OffscreenContext::create(width_, height_, error);
        if (!context_) return false;
        std::vector<std::string> problems;
        RenderSettings settings;
        settings.models_dir = PURSUIT_MODELS_DIR;
        renderer_ = std::make_unique<Renderer>(settings, problems);
        // Renderer problems go to the engine's log and do not fail the picture.
        for (const std::string& p : problems) engine.log().error(p);
    }
    context_->bind();
    renderer_->draw(engine, width_, height_);
    out = context_->read();
    return true;
}

bool Screenshooter::save(Engine& engine, const std::string& path, std::string& error) {
    Image img;
    if (!render(engine, img, error)) return false;
    if (!write_png(path, img)) {
        error = "cannot write the screenshot '" + path + "'";
        return false;
    }
    return true;
}

}  // namespace pursuit::render
