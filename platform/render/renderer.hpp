#pragma once
// Draws the running scene with OpenGL ES 3.0 into whatever framebuffer is bound:
// the world through the scene's camera (models, road, roadside, lights, blob
// shadows, world-space text), then the interface in the 1280x720 reference frame.
// The caller owns the GL context (a window, or an offscreen EGL context) and
// makes it current before any call here.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/mesh.hpp"
#include "platform/render/ui_layout.hpp"

namespace pursuit {
class Engine;
}

namespace pursuit::render {

struct RenderSettings {
    std::filesystem::path models_dir;
    std::filesystem::path font_file = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    // Whether the first draw runs warm_up itself; a backend that wants its first frame out
    // sooner turns this off and calls warm_up before a later frame's draw.
    bool warm_up_in_first_frame = true;
};

class Renderer {
public:
    // Needs a current GL ES 3 context. Problems (a missing font, a bad model file)
    // are added to `errors`; the renderer still draws what it can.
    Renderer(const RenderSettings& settings, std::vector<std::string>& errors);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // One frame at width x height window pixels.
    void draw(Engine& engine, int width, int height);
    // What draw would put on the screen now, as a number: a frame with the same number as
    // the one drawn last (drawn_signature) would look just like it, so a backend can leave
    // the screen as it is. Goes through the frame as draw does, but issues no GL drawing
    // (the models and glyphs it meets for the first time are still made).
    uint64_t signature(Engine& engine, int width, int height);
    uint64_t drawn_signature() const;
    // Draws with every program in every way the frames will, so that none is compiled in
    // the middle of play. It leaves specks in a corner for the next draw's clear: call it
    // just before a draw, into the framebuffer that draw fills. Does nothing a second time.
    void warm_up();
    // A text's letters are rasterised when it is first drawn; this makes one more of the
    // font's glyphs ahead of that (a backend calls it in spare time between frames, so no
    // later frame waits for letters). False when every glyph is made.
    bool make_glyph_ahead();

    // Buttons held down by a pointer are drawn pressed.
    void set_pressed(std::vector<const Object*> pressed) { pressed_ = std::move(pressed); }
    const ModelLibrary& models() const;
    // The window pixels along each edge the interface keeps clear.
    void set_safe_area(Insets safe) { safe_area_ = safe; }
    const Insets& safe_area() const { return safe_area_; }

private:
    Insets safe_area_;
    void draw_world(Engine& engine, const float* view_projection, Vec3 eye, bool night, Vec3 sky_top, Vec3 sky_low, float t);
    void draw_interface(Engine& engine, int width, int height);
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::vector<const Object*> pressed_;
};

// The characters of a UTF-8 text the interface font has no glyph for (empty when it
// draws them all): those would be left out of the drawn text.
std::string undrawable_characters(const std::string& text);

}  // namespace pursuit::render
