/*
 * Opens a windowless OpenGL ES 3 context through EGL and gives it a framebuffer of its own, made
 * of a colour and a depth renderbuffer. Creation runs in strict order: display, initialisation,
 * configuration, context, making it current, then the GL objects, since GL calls need a current
 * context. A step that fails sets the error text and returns null, and the destructor undoes what
 * had been made so far. After drawing, the pixels can be copied back as a top-down RGBA image and
 * written out as PNG.
 */
#include "platform/render/offscreen.hpp"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>
#include <stb/stb_image_write.h>

#include <cstring>

namespace pursuit::render {

struct OffscreenContext::Egl {
    // Both handles start at EGL's "none" values, which is how the destructor tells how far
    // creation got.
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
};

namespace {

// Tries the surfaceless platform first and falls back to the default display; `error` is set only
// when both fail.
EGLDisplay open_display(std::string& error) {
    // Mesa's surfaceless platform needs neither X nor a DRM device: llvmpipe draws in memory.
    auto get_platform_display =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    // Asked without a display, EGL lists its client extensions, or returns null where it has no
    // such list, hence the null check before the search.
    const char* client_ext = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (get_platform_display && client_ext && std::strstr(client_ext, "EGL_MESA_platform_surfaceless")) {
        EGLDisplay d = get_platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (d != EGL_NO_DISPLAY) return d;
    }
    EGLDisplay d = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (d == EGL_NO_DISPLAY) error = "no EGL display (neither Mesa's surfaceless platform nor a default display)";
    return d;
}

}  // namespace

std::unique_ptr<OffscreenContext> OffscreenContext::create(int width, int height, std::string& error) {
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192) {
        error = "offscreen size must be 1..8192 pixels each way, got " + std::to_string(width) + "x" + std::to_string(height);
        return nullptr;
    }
    // From here on each early return destroys `c`, so the destructor has to cope with every
    // half-built state.
    std::unique_ptr<OffscreenContext> c(new OffscreenContext());
    c->egl_ = std::make_unique<Egl>();
    Egl& e = *c->egl_;
    e.display = open_display(error);
    if (e.display == EGL_NO_DISPLAY) return nullptr;
    EGLint major = 0, minor = 0;
    if (!eglInitialize(e.display, &major, &minor)) {
        error = "EGL could not be initialised (error 0x" + std::to_string(eglGetError()) + ")";
        // Clearing the handle makes the destructor return at once, as there is nothing to release
        // on an uninitialised display.
        e.display = EGL_NO_DISPLAY;
        return nullptr;
    }
    // eglCreateContext makes a context for the API bound at that moment, so this has to come
    // before it.
    eglBindAPI(EGL_OPENGL_ES_API);
    // We draw into our own framebuffer, so any surface type will do (the default asks for windows).
    const EGLint config_attribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_SURFACE_TYPE, EGL_DONT_CARE, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // The call can succeed and still match nothing, so the count is checked as well.
    if (!eglChooseConfig(e.display, config_attribs, &config, 1, &count) || count < 1) {
        error = "EGL offers no OpenGL ES 3 configuration";
        return nullptr;
    }
    const EGLint ctx_attribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
    e.context = eglCreateContext(e.display, config, EGL_NO_CONTEXT, ctx_attribs);
    if (e.context == EGL_NO_CONTEXT) {
        error = "EGL could not create an OpenGL ES 3 context";
        return nullptr;
    }
    if (!eglMakeCurrent(e.display, EGL_NO_SURFACE, EGL_NO_SURFACE, e.context)) {
        error = "EGL cannot make a context current without a surface (EGL_KHR_surfaceless_context missing)";
        return nullptr;
    }
    c->width_ = width;
    c->height_ = height;
    glGenFramebuffers(1, &c->fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, c->fbo_);
    glGenRenderbuffers(1, &c->color_);
    glBindRenderbuffer(GL_RENDERBUFFER, c->color_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, c->color_);
    glGenRenderbuffers(1, &c->depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, c->depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, c->depth_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        error = "the offscreen framebuffer is incomplete";
        return nullptr;
    }
    return c;
}

OffscreenContext::~OffscreenContext() {
    if (!egl_ || egl_->display == EGL_NO_DISPLAY) return;
    if (egl_->context != EGL_NO_CONTEXT) {
        // `fbo_` is still 0 when the context was created but could not be made current; no GL
        // object exists then.
        if (fbo_) {
            glDeleteFramebuffers(1, &fbo_);
            glDeleteRenderbuffers(1, &color_);
            glDeleteRenderbuffers(1, &depth_);
        }
        // A context that is still current is not really destroyed until it is released, so it is
        // released first.
        eglMakeCurrent(egl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(egl_->display, egl_->context);
    }
    // The display stays initialised for the process: terminating it unloads Mesa's driver,
    // which leaves its own allocations behind, and the next context would load it again.
}

void OffscreenContext::bind() {
    eglMakeCurrent(egl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, egl_->context);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
}

void OffscreenContext::finish() { glFinish(); }

// Reads through the current context, so this one must be current; the framebuffer stays bound
// afterwards.
Image OffscreenContext::read() const {
    Image img;
    img.width = width_;
    img.height = height_;
    img.rgba.resize(static_cast<size_t>(width_) * height_ * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<uint8_t> up(img.rgba.size());
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, up.data());
    // GL's rows run bottom to top; images run top to bottom.
    const size_t row = static_cast<size_t>(width_) * 4;
    // With a height of 4, image row 0 comes from GL row 3 and image row 3 from GL row 0.
    for (int y = 0; y < height_; ++y)
        std::memcpy(&img.rgba[static_cast<size_t>(y) * row], &up[static_cast<size_t>(height_ - 1 - y) * row], row);
    return img;
}

// `rgba` must hold width * height * 4 bytes, with rows packed without gaps; an empty image is
// refused before any file is touched.
bool write_png(const std::string& path, const Image& image) {
    if (image.width <= 0 || image.height <= 0) return false;
    return stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4) != 0;
}

}  // namespace pursuit::render
