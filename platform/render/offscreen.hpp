#pragma once
// An OpenGL ES 3 context with no window and no display server: EGL on Mesa's
// surfaceless platform, drawing into a framebuffer object. Screenshots, render
// tests and the render benchmark use it; it runs on CI machines with no GPU.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pursuit::render {

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // rows top to bottom
    const uint8_t* pixel(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

class OffscreenContext {
public:
    // Empty (with `error` set) when no EGL display or GL ES 3 context can be had.
    static std::unique_ptr<OffscreenContext> create(int width, int height, std::string& error);
    ~OffscreenContext();
    OffscreenContext(const OffscreenContext&) = delete;
    OffscreenContext& operator=(const OffscreenContext&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    // Binds the framebuffer drawn into.
    void bind();
    // Waits until everything drawn so far is in the framebuffer, as a window's
    // buffer swap would; the benchmark ends its frames here rather than reading pixels.
    void finish();
    // What the framebuffer holds now.
    Image read() const;

private:
    OffscreenContext() = default;
    struct Egl;
    std::unique_ptr<Egl> egl_;
    int width_ = 0, height_ = 0;
    unsigned fbo_ = 0, color_ = 0, depth_ = 0;
};

// Writes the image as PNG; false when the file cannot be written.
bool write_png(const std::string& path, const Image& image);

}  // namespace pursuit::render
