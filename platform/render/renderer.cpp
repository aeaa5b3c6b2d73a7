#include "platform/render/renderer.hpp"
#include "platform/core/files.hpp"
#include "platform/core/utf8.hpp"

#include <GLES3/gl3.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <map>
#include <optional>
#include <sstream>
#include <type_traits>
#include <unordered_map>

#include "platform/assets/assets.hpp"
#include "platform/engine/engine.hpp"
#include "platform/render/animation.hpp"
#include "platform/render/camera.hpp"
#include "platform/render/font_atlas.hpp"

namespace pursuit::render {
namespace {

struct Mat4 {
    std::array<float, 16> m{};  // column major, as GL reads it
    static Mat4 identity() {
        Mat4 r;
        r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1;
        return r;
    }
    Mat4 operator*(const Mat4& o) const {
        Mat4 r;
        for (int c = 0; c < 4; ++c)
            for (int row = 0; row < 4; ++row) {
                float s = 0;
                for (int k = 0; k < 4; ++k) s += m[k * 4 + row] * o.m[c * 4 + k];
                r.m[c * 4 + row] = s;
            }
        return r;
    }
};

// Object to world: scale, then rotation, then translation.
Mat4 model_matrix(Vec3 pos, Quat rot, Vec3 scale) {
    const Vec3 x = rot.rotate({scale.x, 0, 0}), y = rot.rotate({0, scale.y, 0}), z = rot.rotate({0, 0, scale.z});
    Mat4 r = Mat4::identity();
    r.m[0] = x.x; r.m[1] = x.y; r.m[2] = x.z;
    r.m[4] = y.x; r.m[5] = y.y; r.m[6] = y.z;
    r.m[8] = z.x; r.m[9] = z.y; r.m[10] = z.z;
    r.m[12] = pos.x; r.m[13] = pos.y; r.m[14] = pos.z;
    return r;
}

// Our world is left-handed (z ahead); the camera looks along its own +z, which
// this projection maps straight to GL's clip space without a mirror.
Mat4 view_projection(Vec3 eye, Quat rot, float fov_y_deg, float aspect, float near, float far) {
    const Vec3 r = rot.rotate({1, 0, 0}), u = rot.rotate({0, 1, 0}), f = rot.rotate({0, 0, 1});
    auto dot = [](Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
    Mat4 v = Mat4::identity();
    v.m[0] = r.x; v.m[4] = r.y; v.m[8] = r.z; v.m[12] = -dot(r, eye);
    v.m[1] = u.x; v.m[5] = u.y; v.m[9] = u.z; v.m[13] = -dot(u, eye);
    v.m[2] = f.x; v.m[6] = f.y; v.m[10] = f.z; v.m[14] = -dot(f, eye);
    const float t = 1 / std::tan(fov_y_deg * 3.14159265f / 360);
    Mat4 p;
    p.m[0] = t / aspect;
    p.m[5] = t;
    p.m[10] = (far + near) / (far - near);
    p.m[11] = 1;
    p.m[14] = -2 * far * near / (far - near);
    return p * v;
}

Mat4 ortho(float w, float h) {
    Mat4 r = Mat4::identity();
    r.m[0] = 2 / w;
    r.m[5] = 2 / h;
    r.m[12] = -1;
    r.m[13] = -1;
    return r;
}

// Lighting is worked out per vertex and only the finished colour is interpolated:
// on Mesa's software renderer the per-pixel light loop was most of the frame, and
// model faces are cut into cells of a few metres (mesh.hpp) so light pools and
// fog still follow the surface. Faces are flat-shaded already (one normal each),
// so sunlight looks the same as before.
//
// Each stretch is drawn with only the lights that reach it, by a version of this shader
// compiled for that many lights (LIGHTS, see light_counts): the per-vertex light loop was
// most of the main thread's time. A light fades smoothly to nothing at light_reach, so a
// stretch that leaves a light out looks the same as one that counts it.
const char* world_vs = R"(
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec3 a_color;
layout(location = 3) in float a_glow;
// What is the same for every model of a frame, shared by all the versions of this shader:
// given once a frame instead of to each version, uniform by uniform.
layout(std140) uniform Scene {
    mat4 u_view_proj;
    vec3 u_sun_dir;
    float u_fog_far;
    vec3 u_sun_color;
    vec3 u_ambient;
    vec3 u_fog_color;
    vec3 u_eye;
};
uniform mat4 u_model;
uniform vec3 u_tint;
#if LIGHTS > 0
uniform vec3 u_light_pos[LIGHTS];
uniform vec3 u_light_color[LIGHTS];
#endif
out vec3 v_color;
void main() {
    vec4 w = u_model * vec4(a_pos, 1.0);
    vec3 n = normalize(mat3(u_model) * a_normal);
    // Lit from both sides: primitives are drawn without culling, so a face seen from behind
    // still takes the sun it faces.
    float sun = abs(dot(n, u_sun_dir)) * 0.35 + max(dot(n, u_sun_dir), 0.0) * 0.65;
    vec3 light = u_ambient + u_sun_color * sun;
#if LIGHTS > 0
    for (int i = 0; i < LIGHTS; ++i) {
        vec3 d = u_light_pos[i] - w.xyz;
        float dist2 = dot(d, d);
        float facing = max(dot(n, d * inversesqrt(max(dist2, 1e-6))), 0.0) * 0.7 + 0.3;
        // The window is 1 near the light and falls to 0, flat, at the reach.
        float r = clamp(1.0 - dist2 * dist2 * INV_REACH4, 0.0, 1.0);
        light += u_light_color[i] * facing * (30.0 / (30.0 + dist2)) * (r * r);
    }
#endif
    vec3 c = mix(a_color * u_tint * light, a_color * u_tint * 1.3, a_glow);
    float fog = clamp(length(w.xyz - u_eye) / u_fog_far, 0.0, 1.0);
    fog = fog * fog * (1.0 - a_glow * 0.6);
    v_color = mix(c, u_fog_color, fog);
    gl_Position = u_view_proj * w;
}
)";

const char* world_fs = R"(#version 300 es
precision mediump float;
in vec3 v_color;
out vec4 frag;
void main() {
    frag = vec4(v_color, 1.0);
}
)";

// Everything but the models is drawn in batches of triangles, each vertex carrying its own
// colour: one draw for all the rain, all the shadows, the sky, or a run of the interface.
// One small program per kind, chosen when compiled rather than by a uniform: Mesa's
// software renderer runs every branch of a shader, texture reads included, for every
// pixel, so a shader holding every kind cost as much as all of them together.
//   KIND 0  shapes: the colour as it is (interface panels, the sky's gradient)
//   KIND 1  text: the letters' coverage from the font atlas's red, their drop shadow's from
//           its green (`a_round` is the shadow's opacity), both in one layer: the letters
//           over their shadow as if drawn after it, which took a second blended pass
//   KIND 2  effects: `a_round` 1 makes a soft round blob of a quad (smoke, sparks,
//           shadows), 0 a solid one (rain streaks)
const char* batch_vs = R"(#version 300 es
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in float a_round;
uniform mat4 u_mvp;
out vec2 v_uv;
out vec4 v_color;
out float v_round;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    v_round = a_round;
    gl_Position = u_mvp * vec4(a_pos, 1.0);
}
)";

const char* batch_fs = R"(
precision mediump float;
in vec2 v_uv;
in vec4 v_color;
in float v_round;
uniform sampler2D u_tex;
out vec4 frag;
void main() {
#if KIND == 1
    vec2 cover = texture(u_tex, v_uv).rg;
    float letter = v_color.a * cover.r;
    float layer = letter + v_round * cover.g * (1.0 - letter);
    frag = vec4(v_color.rgb * (letter / max(layer, 1e-4)), layer);
#elif KIND == 2
    vec2 d = v_uv * 2.0 - 1.0;
    float blob = clamp(1.0 - dot(d, d), 0.0, 1.0);
    frag = vec4(v_color.rgb, v_color.a * mix(1.0, blob, v_round));
#else
    frag = v_color;
#endif
}
)";

// The Scene block of world_vs, laid out as std140 places it.
struct SceneBlock {
    float view_proj[16];
    float sun_dir[3], fog_far;
    float sun_color[3], pad0;
    float ambient[3], pad1;
    float fog_color[3], pad2;
    float eye[3], pad3;
};
static_assert(sizeof(SceneBlock) == 144);
constexpr GLuint scene_binding = 0;

// One vertex of a batch, as batch_vs reads it.
struct BatchVertex {
    float x, y, z, u, v, r, g, b, a, round;
};

// The depth and blending a draw is made with. Mesa's software renderer compiles a program
// again for each of these it meets (and browsers' GL may too), which stalls the frame it
// first happens in; so every draw takes one of this short list, and the first frame draws
// each program once with each pass it is used with before anything else (warm_up).
enum class Pass {
    solid,        // the world's models: depth tested and written
    see_through,  // a shield: a constant share of its colour over what is behind
    backdrop,     // the sky: only where nothing is drawn yet, leaving the depth alone
    blended,      // shadows, effects, signs in the world: over what is drawn, depth tested
    added,        // glowing effects: light added to what is behind
    overlay,      // the interface and the hit flash: over everything, no depth
};

// The GL state of a pass, piece by piece, so that going from one pass to another sets only
// what differs.
struct PassState {
    bool depth_test, depth_write, blend;
    enum class Blend { over, added, constant } func;
    static PassState of(Pass pass) {
        return {pass != Pass::overlay, pass == Pass::solid, pass != Pass::solid && pass != Pass::backdrop,
                pass == Pass::see_through ? Blend::constant : pass == Pass::added ? Blend::added : Blend::over};
    }
};

// Sets `pass`, coming from `from` (everything, when it is not known).
void set_pass(Pass pass, std::optional<Pass> from) {
    const PassState to = PassState::of(pass);
    const std::optional<PassState> was = from ? std::optional<PassState>(PassState::of(*from)) : std::nullopt;
    if (!was || was->depth_test != to.depth_test) {
        if (to.depth_test) glEnable(GL_DEPTH_TEST);
        else glDisable(GL_DEPTH_TEST);
    }
    if (!was || was->depth_write != to.depth_write) glDepthMask(to.depth_write ? GL_TRUE : GL_FALSE);
    if (!was || was->blend != to.blend) {
        if (to.blend) glEnable(GL_BLEND);
        else glDisable(GL_BLEND);
    }
    // The blend function of a pass without blending is left as it is, for the next to use.
    if (!to.blend || (was && was->func == to.func && was->blend)) return;
    if (to.func == PassState::Blend::constant) {
        glBlendColor(0, 0, 0, 0.35f);
        glBlendFunc(GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA);
    } else glBlendFunc(GL_SRC_ALPHA, to.func == PassState::Blend::added ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
}

GLuint compile(GLenum type, const char* src, std::vector<std::string>& errors) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        errors.push_back(std::string("render: shader did not compile: ") + log);
    }
    return s;
}

GLuint link(const char* vs, const char* fs, std::vector<std::string>& errors) {
    GLuint p = glCreateProgram();
    GLuint v = compile(GL_VERTEX_SHADER, vs, errors), f = compile(GL_FRAGMENT_SHADER, fs, errors);
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024];
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        errors.push_back(std::string("render: shaders did not link: ") + log);
    }
    glDeleteShader(v);
    glDeleteShader(f);
    return p;
}

// A model on the GPU: each distinct corner once, and the triangle list as indices into them
// in the model's own order, so a chunk's run of vertices is the same run of indices. Corners
// shared by a face's cells are then shaded once instead of once for each triangle, and the
// vertex shading was most of the main thread's share of the world.
struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei count = 0;  // indices
    GLenum index_type = GL_UNSIGNED_SHORT;
    size_t index_size = 2;

    void draw(int first, int n) const {
        glDrawElements(GL_TRIANGLES, n, index_type, reinterpret_cast<void*>(static_cast<size_t>(first) * index_size));
    }
};

// The distinct vertices of a triangle list and the list as indices into them.
void index_vertices(const std::vector<Vertex>& list, std::vector<Vertex>& corners, std::vector<uint32_t>& indices) {
    struct Hash {
        size_t operator()(const Vertex& v) const {
            uint32_t words[sizeof(Vertex) / 4];
            std::memcpy(words, &v, sizeof words);
            uint64_t h = 1469598103934665603ull;
            for (uint32_t w : words) h = (h ^ w) * 1099511628211ull;
            return static_cast<size_t>(h ^ (h >> 32));
        }
    };
    struct Same {
        bool operator()(const Vertex& a, const Vertex& b) const { return std::memcmp(&a, &b, sizeof(Vertex)) == 0; }
    };
    std::unordered_map<Vertex, uint32_t, Hash, Same> seen;
    seen.reserve(list.size());
    indices.reserve(list.size());
    for (const Vertex& v : list) {
        const auto [it, added] = seen.try_emplace(v, static_cast<uint32_t>(corners.size()));
        if (added) corners.push_back(v);
        indices.push_back(it->second);
    }
}

constexpr float font_px = FontAtlas::font_px;
constexpr int atlas_size = FontAtlas::size;
constexpr float shadow_texels = FontAtlas::shadow_texels;

// The six planes of what a view-projection matrix shows, each as ax + by + cz + d >= 0 inside.
struct Frustum {
    std::array<std::array<float, 4>, 6> planes{};
    static Frustum of(const Mat4& vp) {
        Frustum f;
        auto row = [&](int i, int k) { return vp.m[static_cast<size_t>(k * 4 + i)]; };
        for (int p = 0; p < 6; ++p) {
            const int axis = p / 2;
            const float sign = p % 2 ? -1.f : 1.f;
            for (int k = 0; k < 4; ++k) f.planes[static_cast<size_t>(p)][static_cast<size_t>(k)] = row(3, k) + sign * row(axis, k);
        }
        return f;
    }
    // False only when the box lies wholly outside one plane.
    bool sees(Vec3 lo, Vec3 hi) const {
        for (const auto& p : planes) {
            const float x = p[0] >= 0 ? hi.x : lo.x, y = p[1] >= 0 ? hi.y : lo.y, z = p[2] >= 0 ? hi.z : lo.z;
            if (p[0] * x + p[1] * y + p[2] * z + p[3] < 0) return false;
        }
        return true;
    }
};

// Metres past which a light adds nothing (the shader's window reaches 0 there).
constexpr float light_reach = 40;
// The world shader's versions by how many lights they take; a stretch uses the
// smallest that holds its lights, the spare slots given a black light.
constexpr std::array<int, 5> light_counts{0, 1, 2, 4, 8};
constexpr size_t max_lights = 8;
// The horizon line in clip space, as its heights at the frame's left (x = -1) and right
// (x = 1) edges: where the ground, flat and endless, meets the sky. False when it cannot be
// placed (the camera looks straight up or down).
bool horizon(const Mat4& vp, float& left_y, float& right_y) {
    Vec3 f{vp.m[3], 0, vp.m[11]}, r{vp.m[0], 0, vp.m[8]};
    if (f.length() < 1e-3f || r.length() < 1e-3f) return false;
    f = f * (1 / f.length());
    r = r * (1 / r.length());
    // Two points on the horizon, a quarter turn apart, projected as directions.
    float x[2], y[2];
    for (int i = 0; i < 2; ++i) {
        const Vec3 d = f + r * (i ? 1.f : -1.f);
        const float cx = vp.m[0] * d.x + vp.m[8] * d.z, cy = vp.m[1] * d.x + vp.m[9] * d.z, cw = vp.m[3] * d.x + vp.m[11] * d.z;
        if (cw <= 1e-4f) return false;
        x[i] = cx / cw;
        y[i] = cy / cw;
    }
    if (std::abs(x[1] - x[0]) < 1e-4f) return false;
    const float slope = (y[1] - y[0]) / (x[1] - x[0]);
    left_y = y[0] + slope * (-1 - x[0]);
    right_y = y[0] + slope * (1 - x[0]);
    return true;
}

// The world box around a model-space box carried by `m`.
void world_bounds(const Mat4& m, Vec3 lo, Vec3 hi, Vec3& out_lo, Vec3& out_hi) {
    const Vec3 c = (lo + hi) * 0.5f, e = (hi - lo) * 0.5f;
    float wc[3], we[3];
    for (int i = 0; i < 3; ++i) {
        wc[i] = m.m[static_cast<size_t>(i)] * c.x + m.m[static_cast<size_t>(4 + i)] * c.y + m.m[static_cast<size_t>(8 + i)] * c.z + m.m[static_cast<size_t>(12 + i)];
        we[i] = std::abs(m.m[static_cast<size_t>(i)]) * e.x + std::abs(m.m[static_cast<size_t>(4 + i)]) * e.y + std::abs(m.m[static_cast<size_t>(8 + i)]) * e.z;
    }
    out_lo = {wc[0] - we[0], wc[1] - we[1], wc[2] - we[2]};
    out_hi = {wc[0] + we[0], wc[1] + we[1], wc[2] + we[2]};
}

// The bound vertex array's attributes 0, 1, ...: runs of floats of these sizes, one after
// another in each vertex of `stride` bytes.
void float_attributes(size_t stride, std::initializer_list<int> sizes) {
    GLuint index = 0;
    size_t offset = 0;
    for (int n : sizes) {
        glEnableVertexAttribArray(index);
        glVertexAttribPointer(index++, n, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride), reinterpret_cast<void*>(offset * sizeof(float)));
        offset += static_cast<size_t>(n);
    }
}

}  // namespace

std::string undrawable_characters(const std::string& text) {
    std::string missing;
    for (size_t i = 0; i < text.size();) {
        const size_t start = i;
        const uint32_t cp = next_code_point(text, i);
        const bool covered = std::any_of(std::begin(glyph_ranges), std::end(glyph_ranges), [&](const GlyphRange& r) {
            return cp >= static_cast<uint32_t>(r.first) && cp < static_cast<uint32_t>(r.first + r.count);
        });
        if (!covered) missing += text.substr(start, i - start);
    }
    return missing;
}

// What a frame puts on the screen, folded into one number as it goes: every vertex,
// matrix, colour and light a draw is given. Two frames with equal numbers look alike.
struct FrameSignature {
    uint64_t h = 0x9e3779b97f4a7c15u;
    void add(const void* data, size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (; n >= 8; p += 8, n -= 8) {
            uint64_t w;
            std::memcpy(&w, p, 8);
            mix(w);
        }
        uint64_t w = n;
        for (size_t i = 0; i < n; ++i) w = w << 8 | p[i];
        mix(w);
    }
    template <class T>
    void add(const T& v) {
        static_assert(std::is_trivially_copyable_v<T>);
        add(&v, sizeof v);
    }
    void mix(uint64_t w) {
        h = (h ^ w) * 0x100000001b3u;
        h ^= h >> 29;
    }
};

struct Renderer::Impl {
    ModelLibrary models;
    std::map<std::string, GpuMesh, std::less<>> gpu;
    struct World {
        GLuint program = 0;
        GLint model = -1, tint = -1, light_pos = -1, light_color = -1;
        Vec3 tint_given{1, 1, 1};  // what u_tint holds now
    };
    std::array<World, light_counts.size()> world;
    GLuint scene_ubo = 0;
    GLuint batch_vao = 0, batch_vbo = 0;
    struct Batch {
        GLuint program = 0;
        GLint mvp = -1;
        Mat4 mvp_given;  // what u_mvp holds now
    };
    std::array<Batch, 3> batches;  // by KIND of batch_fs
    Batch& shapes() { return batches[0]; }
    Batch& texts() { return batches[1]; }
    Batch& effects() { return batches[2]; }
    std::vector<BatchVertex> batch_verts;
    FontAtlas font;
    GLuint font_tex = 0;
    bool warmed = false;  // warm_up has run
    bool warm_up_in_first_frame = true;
    std::vector<std::string> missing_models;
    Animations animations;
    // A frame gone through only to learn what it would show (Renderer::signature): every
    // GL call that draws or sets state is left out, and what it would have been given
    // still goes into `frame`.
    bool probing = false;
    FrameSignature frame;
    uint64_t drawn = 0;  // the signature of the last frame drawn
    // The world's effects (rain, smoke, siren lights, a knock's shake) and the interface's
    // animations run on this clock: real time that stands still while the game is paused,
    // so a paused level holds still behind its panel instead of raining on under it.
    double shown_time = 0, shown_real = -1;

    GLint u(GLuint prog, const char* name) { return glGetUniformLocation(prog, name); }

    // The pass the GL state is set for; none when something else may have changed it.
    std::optional<Pass> pass_set;
    void use_pass(Pass pass) {
        frame.add(pass);
        if (probing || pass_set == pass) return;
        set_pass(pass, pass_set);
        pass_set = pass;
    }

    // What draw_world needs of a model, found once by its name instead of every frame.
    struct Known {
        ParticleKind particles = ParticleKind::none;
        const GpuMesh* gpu = nullptr;
        const MeshData* data = nullptr;
    };
    std::unordered_map<std::string, Known> known;
    const Known& model(const std::string& name, Log& log) {
        if (auto it = known.find(name); it != known.end()) return it->second;
        Known k;
        k.particles = particle_kind(name);
        if (k.particles == ParticleKind::none) {
            k.gpu = mesh(name);
            k.data = models.find(name);
            for (const std::string& e : models.take_errors()) log.error("render: " + e);
        }
        return known[name] = k;
    }

    // The world shader's Scene block for what follows.
    void scene(const Mat4& vp, Vec3 sun_dir, Vec3 sun_color, Vec3 ambient, Vec3 fog_color, float fog_far, Vec3 eye) {
        SceneBlock b{};
        std::copy(vp.m.begin(), vp.m.end(), b.view_proj);
        auto put = [](float* to, Vec3 v) { to[0] = v.x, to[1] = v.y, to[2] = v.z; };
        put(b.sun_dir, sun_dir);
        b.fog_far = fog_far;
        put(b.sun_color, sun_color);
        put(b.ambient, ambient);
        put(b.fog_color, fog_color);
        put(b.eye, eye);
        frame.add(b);
        if (probing) return;
        glBindBuffer(GL_UNIFORM_BUFFER, scene_ubo);
        glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof b, &b);
    }

    void set_tint(World& w, Vec3 tint) {
        if (probing || w.tint_given == tint) return;
        glUniform3f(w.tint, tint.x, tint.y, tint.z);
        w.tint_given = tint;
    }

    float text_width(const std::string& s, float size) const {
        float w = 0;
        for (size_t i = 0; i < s.size();)
            if (const auto* g = font.metrics(next_code_point(s, i))) w += g->xadvance;
        return w * size / font_px;
    }

    // The font's glyphs are placed now and rasterised when a text first shows them (or
    // ahead, by make_glyph_ahead); the texture starts empty and takes each glyph as it is made.
    void load_font(const std::filesystem::path& file, std::vector<std::string>& errors) {
        if (!font.open(file, errors)) return;
        glGenTextures(1, &font_tex);
        glBindTexture(GL_TEXTURE_2D, font_tex);
        const std::vector<unsigned char> empty(static_cast<size_t>(atlas_size) * atlas_size * 2, 0);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RG8, atlas_size, atlas_size, 0, GL_RG, GL_UNSIGNED_BYTE, empty.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }

    const GpuMesh* mesh(const std::string& name) {
        if (auto it = gpu.find(name); it != gpu.end()) return &it->second;
        const MeshData* data = models.find(name);
        if (!data) return nullptr;
        std::vector<Vertex> corners;
        std::vector<uint32_t> indices;
        index_vertices(data->vertices, corners, indices);
        GpuMesh g;
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(corners.size() * sizeof(Vertex)), corners.data(), GL_STATIC_DRAW);
        float_attributes(sizeof(Vertex), {3, 3, 3, 1});  // position, normal, colour, glow
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        if (corners.size() <= 0xFFFF) {
            const std::vector<uint16_t> shorts(indices.begin(), indices.end());
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(shorts.size() * 2), shorts.data(), GL_STATIC_DRAW);
        } else {
            g.index_type = GL_UNSIGNED_INT;
            g.index_size = 4;
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 4), indices.data(), GL_STATIC_DRAW);
        }
        g.count = static_cast<GLsizei>(indices.size());
        glBindVertexArray(0);
        return &(gpu[name] = g);
    }

    // `name` turned three-quarters to the viewer and framed to fill `px` (window pixels, y up),
    // in daylight, over whatever is drawn there already; leaves the interface's GL state as
    // it found it (blend on, depth and culling off, the whole window as the viewport).
    void portrait(std::string_view name, const Rect& px, int width, int height) {
        const MeshData* d = models.find(name);
        const GpuMesh* g = d ? mesh(std::string(name)) : nullptr;
        if (!g || px.w < 1 || px.h < 1) return;
        const Vec3 centre = (d->min + d->max) * 0.5f;
        const float radius = std::max(0.01f, (d->max - d->min).length() * 0.5f);
        // Front left, a little from above: the face of the car and its side both show.
        const Quat turn = Quat::from_euler({0, 215, 0});
        const Quat look = Quat::from_euler({18, 0, 0});
        constexpr float fov = 30;
        const float aspect = px.w / px.h;
        // Far enough that the bounding sphere fits the narrower side of the rectangle.
        const float half = std::tan(fov * 3.14159265f / 360) * std::min(1.f, aspect);
        const float dist = radius / half;
        const Vec3 eye = look.rotate({0, 0, -dist});
        const Mat4 vp = view_projection(eye, look, fov, aspect, dist * 0.2f, dist * 3);
        const Mat4 model = model_matrix(turn.rotate(centre * -1.f), turn, {1, 1, 1});
        const auto x = static_cast<GLint>(std::floor(px.x)), y = static_cast<GLint>(std::floor(px.y));
        const auto w = static_cast<GLsizei>(std::ceil(px.w)), h = static_cast<GLsizei>(std::ceil(px.h));
        frame.add(g);
        frame.add(std::array<GLint, 4>{x, y, w, h});
        if (probing) return;
        glViewport(x, y, w, h);
        glEnable(GL_SCISSOR_TEST);
        glScissor(x, y, w, h);
        glDepthMask(GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CW);
        World& p = world[0];
        glUseProgram(p.program);
        const Vec3 sun = Vec3{-0.35f, 0.85f, -0.4f} * (1 / Vec3{-0.35f, 0.85f, -0.4f}.length());
        scene(vp, sun, {0.75f, 0.72f, 0.65f}, {0.5f, 0.52f, 0.57f}, {0, 0, 0}, 1e6f, eye);
        glUniformMatrix4fv(p.model, 1, GL_FALSE, model.m.data());
        set_tint(p, {1, 1, 1});
        glBindVertexArray(g->vao);
        g->draw(0, g->count);
        glBindVertexArray(0);
        glDisable(GL_CULL_FACE);
        glFrontFace(GL_CCW);
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glDisable(GL_SCISSOR_TEST);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glViewport(0, 0, width, height);
        pass_set.reset();
    }

    // The sky's gradient from `low` along the line from (-1, left_y) to (1, right_y) in clip
    // space (the horizon, or the frame's bottom edge) up to `top` at the frame's top edge, at
    // the far depth; drawn after the world, so it shades only the pixels nothing else covered.
    void sky(Vec3 top, Vec3 low, float left_y = -1, float right_y = -1) {
        if (std::min(left_y, right_y) >= 1) return;  // the ground fills the frame
        const float up = 1 - std::min(left_y, right_y);  // the band's height, reaching the top edge everywhere
        const BatchVertex lo_l{-1, left_y, 1, 0, 0, low.x, low.y, low.z, 1, 0}, lo_r{1, right_y, 1, 0, 0, low.x, low.y, low.z, 1, 0};
        const BatchVertex hi_l{-1, left_y + up, 1, 0, 0, top.x, top.y, top.z, 1, 0}, hi_r{1, right_y + up, 1, 0, 0, top.x, top.y, top.z, 1, 0};
        batch_verts.insert(batch_verts.end(), {lo_l, lo_r, hi_l, hi_l, lo_r, hi_r});
        use_pass(Pass::backdrop);
        draw_batch(shapes(), Mat4::identity(), batch_verts);
    }

    // Draws a speck with each program in each pass it is drawn with, for the frame to clear
    // away: the programs' first uses, and their compiling, all happen here, before the first
    // frame, instead of in the middle of play when a shield, a flash or a lamp first shows.
    void warm_up() {
        if (warmed || probing) return;
        warmed = true;
        // Specks for the frame's clear to cover: no part of the picture.
        const FrameSignature before = frame;
        glDepthFunc(GL_LEQUAL);  // the depth test's function is part of what gets compiled
        const float lo = -1, hi = -0.99f;  // a speck in the corner of the frame
        std::vector<BatchVertex> speck;
        auto batch = [&](Batch& b, Pass pass) {
            use_pass(pass);
            speck = {{lo, lo, 0.5f, 0, 0, 0, 0, 0, 0, 0}, {hi, lo, 0.5f, 0, 0, 0, 0, 0, 0, 0}, {lo, hi, 0.5f, 0, 0, 0, 0, 0, 0, 0}};
            draw_batch(b, Mat4::identity(), speck);
        };
        batch(shapes(), Pass::backdrop);
        batch(shapes(), Pass::overlay);
        batch(effects(), Pass::blended);
        batch(effects(), Pass::added);
        batch(texts(), Pass::blended);
        batch(texts(), Pass::overlay);
        GLuint vao = 0, vbo = 0;
        glGenVertexArrays(1, &vao);
        glGenBuffers(1, &vbo);
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        const Vertex corner[3] = {{lo, lo, 0.5f, 0, 1, 0, 0, 0, 0, 0}, {hi, lo, 0.5f, 0, 1, 0, 0, 0, 0, 0}, {lo, hi, 0.5f, 0, 1, 0, 0, 0, 0, 0}};
        glBufferData(GL_ARRAY_BUFFER, sizeof corner, corner, GL_STATIC_DRAW);
        float_attributes(sizeof(Vertex), {3, 3, 3, 1});
        const Mat4 identity = Mat4::identity();
        scene(identity, {0, 1, 0}, {}, {}, {}, 1, {});
        for (Pass pass : {Pass::solid, Pass::see_through}) {
            use_pass(pass);
            for (const World& w : world) {
                glUseProgram(w.program);
                glUniformMatrix4fv(w.model, 1, GL_FALSE, identity.m.data());
                glDrawArrays(GL_TRIANGLES, 0, 3);
            }
        }
        glBindVertexArray(0);
        glDeleteBuffers(1, &vbo);
        glDeleteVertexArrays(1, &vao);
        frame = before;
    }

    // Adds the glyph quads of a text with its baseline starting at (x, y) (y up), `size`
    // pixels tall, to `out`, for draw_batch(texts(), ...) to draw; with a black drop shadow
    // `shadow` opaque (0: none), each quad grown to take it in.
    void text_quads(std::vector<BatchVertex>& out, const std::string& s, float x, float y, float size, Colour4 c, float shadow = 0) {
        if (!font.ok()) return;
        const float k = size / font_px;
        const float grow = shadow > 0 ? shadow_texels : 0;
        float pen = 0;
        for (size_t i = 0; i < s.size();) {
            const auto* g = font.glyph(next_code_point(s, i));
            if (!g) continue;
            const float x0 = x + (pen + g->xoff) * k, x1 = x + (pen + g->xoff2 + grow) * k;
            const float y0 = y - g->yoff * k, y1 = y - (g->yoff2 + grow) * k;  // the font's y runs down
            const float s0 = g->x0 / float(atlas_size), s1 = (g->x1 + grow) / float(atlas_size);
            const float t0 = g->y0 / float(atlas_size), t1 = (g->y1 + grow) / float(atlas_size);
            const float q[6][4] = {{x0, y0, s0, t0}, {x1, y0, s1, t0}, {x1, y1, s1, t1},
                                   {x0, y0, s0, t0}, {x1, y1, s1, t1}, {x0, y1, s0, t1}};
            for (const auto& v : q) out.push_back({v[0], v[1], 0, v[2], v[3], c.r, c.g, c.b, c.a, shadow});
            pen += g->xadvance;
        }
    }

    // Text with its baseline starting at (x, y) in the frame `proj` draws in (y up),
    // `size` pixels tall.
    void text(const Mat4& proj, const std::string& s, float x, float y, float size, Colour4 c) {
        text_quads(batch_verts, s, x, y, size, c);
        draw_batch(texts(), proj, batch_verts);
    }

    void make_batch_buffer() {
        glGenVertexArrays(1, &batch_vao);
        glGenBuffers(1, &batch_vbo);
        glBindVertexArray(batch_vao);
        glBindBuffer(GL_ARRAY_BUFFER, batch_vbo);
        float_attributes(sizeof(BatchVertex), {3, 2, 4, 1});  // position, picture place, colour, roundness
        glBindVertexArray(0);
    }

    // Draws the triangles gathered in `verts` and empties it.
    void draw_batch(Batch& b, const Mat4& mvp, std::vector<BatchVertex>& verts) {
        if (verts.empty()) return;
        frame.add(b.program);
        frame.add(mvp);
        frame.add(verts.data(), verts.size() * sizeof(BatchVertex));
        if (probing) {
            // The glyphs made meanwhile stay waiting for the next text that is drawn.
            verts.clear();
            return;
        }
        glUseProgram(b.program);
        if (b.mvp_given.m != mvp.m) {
            glUniformMatrix4fv(b.mvp, 1, GL_FALSE, mvp.m.data());
            b.mvp_given = mvp;
        }
        if (&b == &texts())
            // The glyphs rasterised since the last text went out, into the atlas (bound on unit 0).
            font.take_changes([](FontAtlas::Region r, const unsigned char* rg) {
                glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
                glTexSubImage2D(GL_TEXTURE_2D, 0, r.x, r.y, r.w, r.h, GL_RG, GL_UNSIGNED_BYTE, rg);
            });
        glBindVertexArray(batch_vao);
        glBindBuffer(GL_ARRAY_BUFFER, batch_vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(BatchVertex)), verts.data(), GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(verts.size()));
        verts.clear();
    }
};

namespace {

// A plain rectangle of the interface, as two triangles.
void add_rect(std::vector<BatchVertex>& out, Rect r, Colour4 c) {
    const BatchVertex a{r.x, r.y, 0, 0, 0, c.r, c.g, c.b, c.a, 0}, b{r.x + r.w, r.y, 0, 0, 0, c.r, c.g, c.b, c.a, 0};
    const BatchVertex d{r.x, r.y + r.h, 0, 0, 0, c.r, c.g, c.b, c.a, 0}, e{r.x + r.w, r.y + r.h, 0, 0, 0, c.r, c.g, c.b, c.a, 0};
    out.insert(out.end(), {a, b, d, d, b, e});
}

// Speed lines: thin streaks flying out of the point the road runs to, faint at their tail,
// along the sides of the view only (never over the car below that point or the clock
// above it), more and brighter the faster the chase.
void add_speed_lines(std::vector<BatchVertex>& out, const View& view, int width, int height, float t) {
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const float aspect = h > 0 ? w / h : 1;
    const Vec3 ahead = view.rotation.inverse().rotate({0, 0, 1});
    const float k = 1 / std::tan(view.fov_y * 3.14159265f / 360);
    const float vx = (ahead.x * k / aspect / ahead.z + 1) / 2 * w, vy = (ahead.y * k / ahead.z + 1) / 2 * h;
    const float reach = std::hypot(w, h) / 2;
    constexpr int count = 40;
    const int shown = static_cast<int>(count * (0.35f + 0.65f * view.rush));
    for (int i = 0; i < shown; ++i) {
        const float angle = static_cast<float>(i) * 2.39996f;  // the golden angle: evenly spread, never in rows
        const float dx = std::cos(angle), dy = std::sin(angle);
        if (std::abs(dx) < (dy < 0 ? 0.75f : 0.55f)) continue;  // up: the clock; down: the car
        const float phase = std::fmod(static_cast<float>(i) * 0.6180339f + t * (1.1f + 0.05f * static_cast<float>(i % 7)), 1.f);
        const float from = reach * (0.42f + 0.7f * phase), length = reach * (0.08f + 0.16f * phase);
        const float half = h * (0.0016f + 0.0026f * phase);
        const float alpha = 0.6f * view.rush * (1 - phase * 0.4f);
        const float x0 = vx + dx * from, y0 = vy + dy * from, x1 = vx + dx * (from + length), y1 = vy + dy * (from + length);
        if (std::max(y0, y1) > h * 0.78f) continue;  // the band of counters along the top
        const float nx = -dy * half, ny = dx * half;
        const BatchVertex a{x0 - nx * 0.3f, y0 - ny * 0.3f, 0, 0, 0, 1, 1, 1, 0, 0}, b{x0 + nx * 0.3f, y0 + ny * 0.3f, 0, 0, 0, 1, 1, 1, 0, 0};
        const BatchVertex c{x1 - nx, y1 - ny, 0, 0, 0, 1, 1, 1, alpha, 0}, d{x1 + nx, y1 + ny, 0, 0, 0, 1, 1, 1, alpha, 0};
        out.insert(out.end(), {a, b, c, c, b, d});
    }
}

// A rounded panel with a lighter rim (buttons, tiles): the fill as a fan and the rim as a
// ring around it, built as triangles so each pixel is shaded once with a plain colour.
// Working the corners out per pixel instead cost as much as the rest of the interface.
// A large card keeps the corners and rim of a button (`max_radius`) instead of growing them.
void add_panel(std::vector<BatchVertex>& out, Rect r, Colour4 fill, Colour4 rim, float max_radius = 1e9f) {
    constexpr int steps = 4;  // segments per quarter circle
    const float side = std::min(std::min(r.w, r.h), 10 * max_radius);
    const float radius = 0.1f * side, band = 0.05f * side;
    const float cx[4] = {r.x + r.w - radius, r.x + radius, r.x + radius, r.x + r.w - radius};
    const float cy[4] = {r.y + r.h - radius, r.y + r.h - radius, r.y + radius, r.y + radius};
    // The outline, corner by corner (top right first, anticlockwise), at the outer edge and
    // at the rim's inner edge.
    std::array<std::array<float, 2>, 4 * (steps + 1)> outer, inner;
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i <= steps; ++i) {
            const float a = (static_cast<float>(c) + static_cast<float>(i) / steps) * 1.5707964f;
            const float dx = std::cos(a), dy = std::sin(a);
            const size_t k = static_cast<size_t>(c * (steps + 1) + i);
            outer[k] = {cx[c] + dx * radius, cy[c] + dy * radius};
            inner[k] = {cx[c] + dx * (radius - band), cy[c] + dy * (radius - band)};
        }
    auto v = [](const std::array<float, 2>& p, Colour4 c) { return BatchVertex{p[0], p[1], 0, 0, 0, c.r, c.g, c.b, c.a, 0}; };
    const std::array<float, 2> centre{r.x + r.w / 2, r.y + r.h / 2};
    for (size_t k = 0; k < inner.size(); ++k) {
        const size_t n = (k + 1) % inner.size();
        out.insert(out.end(), {v(centre, fill), v(inner[k], fill), v(inner[n], fill)});
        out.insert(out.end(), {v(inner[k], rim), v(outer[k], rim), v(outer[n], rim), v(inner[k], rim), v(outer[n], rim), v(inner[n], rim)});
    }
}

}  // namespace

Renderer::Renderer(const RenderSettings& settings, std::vector<std::string>& errors) : impl_(std::make_unique<Impl>()) {
    // Each model is read when it is first drawn (draw_world logs its problems).
    impl_->models = ModelLibrary::open(settings.models_dir, errors);
    impl_->warm_up_in_first_frame = settings.warm_up_in_first_frame;
    for (size_t i = 0; i < light_counts.size(); ++i) {
        char defines[160];
        std::snprintf(defines, sizeof defines, "#version 300 es\n#define LIGHTS %d\n#define INV_REACH4 %.9g\n", light_counts[i],
                      1.0 / (static_cast<double>(light_reach) * light_reach * light_reach * light_reach));
        const std::string vs = defines + std::string(world_vs);
        Impl::World& w = impl_->world[i];
        w.program = link(vs.c_str(), world_fs, errors);
        w.model = impl_->u(w.program, "u_model");
        w.tint = impl_->u(w.program, "u_tint");
        w.light_pos = impl_->u(w.program, "u_light_pos");
        w.light_color = impl_->u(w.program, "u_light_color");
        glUniformBlockBinding(w.program, glGetUniformBlockIndex(w.program, "Scene"), scene_binding);
        glUseProgram(w.program);
        glUniform3f(w.tint, 1, 1, 1);
    }
    glGenBuffers(1, &impl_->scene_ubo);
    glBindBuffer(GL_UNIFORM_BUFFER, impl_->scene_ubo);
    glBufferData(GL_UNIFORM_BUFFER, sizeof(SceneBlock), nullptr, GL_DYNAMIC_DRAW);
    glBindBufferBase(GL_UNIFORM_BUFFER, scene_binding, impl_->scene_ubo);
    for (size_t kind = 0; kind < impl_->batches.size(); ++kind) {
        const std::string fs = "#version 300 es\n#define KIND " + std::to_string(kind) + "\n" + batch_fs;
        Impl::Batch& b = impl_->batches[kind];
        b.program = link(batch_vs, fs.c_str(), errors);
        b.mvp = impl_->u(b.program, "u_mvp");
        glUseProgram(b.program);
        glUniformMatrix4fv(b.mvp, 1, GL_FALSE, b.mvp_given.m.data());
        // The font atlas is the only texture, on unit 0 (draw binds it there each frame).
        if (&b == &impl_->texts()) glUniform1i(impl_->u(b.program, "u_tex"), 0);
    }
    impl_->make_batch_buffer();
    impl_->load_font(settings.font_file, errors);
    impl_->animations = Animations(ControllerLibrary::load(settings.models_dir.parent_path() / "animations", errors));
}

Renderer::~Renderer() {
    for (auto& [name, g] : impl_->gpu) {
        glDeleteBuffers(1, &g.vbo);
        glDeleteBuffers(1, &g.ibo);
        glDeleteVertexArrays(1, &g.vao);
    }
    glDeleteBuffers(1, &impl_->batch_vbo);
    glDeleteBuffers(1, &impl_->scene_ubo);
    glDeleteVertexArrays(1, &impl_->batch_vao);
    for (const Impl::Batch& b : impl_->batches) glDeleteProgram(b.program);
    if (impl_->font_tex) glDeleteTextures(1, &impl_->font_tex);
    for (const Impl::World& w : impl_->world) glDeleteProgram(w.program);
}

const ModelLibrary& Renderer::models() const { return impl_->models; }

void Renderer::warm_up() { impl_->warm_up(); }

bool Renderer::make_glyph_ahead() { return impl_->font.make_next(); }

namespace {

// A picture "model:NAME" is a portrait of that model (a car on its garage tile): the model
// itself, drawn by the world's shader into the element's rectangle. Empty for other pictures.
std::string_view portrait_model(const Object& o) {
    if (!o.picture) return {};
    const std::string_view img = o.picture->image;
    constexpr std::string_view prefix = "model:";
    return img.starts_with(prefix) ? img.substr(prefix.size()) : std::string_view{};
}

// The colours of a picture or button as its style draws it; true when it is drawn as a
// rounded panel with a rim.
bool picture_colours(const Object& o, const PictureStyle& style, bool pressed, Colour4& fill, Colour4& rim) {
    const Vec3 c = o.picture ? o.picture->color : Vec3{1, 1, 1};
    const bool held = pressed && style.look == PictureStyle::Look::panel;
    fill = held ? style.held_fill : style.fill;
    rim = held ? style.held_rim : style.rim;
    if (style.tinted) fill = {fill.r * c.x, fill.g * c.y, fill.b * c.z, fill.a};
    return style.look == PictureStyle::Look::panel;
}

// The card under an overlay's own elements: round everything the backdrop at `index`
// holds, with room to spare, kept inside the frame; empty when it holds nothing.
Rect overlay_card(const std::vector<UiItem>& items, size_t index) {
    const Object* backdrop = items[index].object;
    // The first screen of a scene is a backdrop over the world alone; only one drawn over
    // another screen is an overlay.
    if (index == 0) return {};
    float x0 = reference_width, y0 = reference_height, x1 = 0, y1 = 0;
    for (size_t j = index + 1; j < items.size(); ++j) {
        bool inside = false;
        for (const Object* p = items[j].object->parent(); p && !inside; p = p->parent()) inside = p == backdrop;
        if (!inside) continue;
        const Rect& r = items[j].rect;
        x0 = std::min(x0, r.x), y0 = std::min(y0, r.y), x1 = std::max(x1, r.x + r.w), y1 = std::max(y1, r.y + r.h);
    }
    if (x1 <= x0) return {};
    // An overlay's card stands in the middle of the screen, whatever it holds on one side
    // (a button that went away after its one press must not pull the card off-centre).
    const float half = std::max(reference_width / 2 - x0, x1 - reference_width / 2);
    x0 = reference_width / 2 - half, x1 = reference_width / 2 + half;
    constexpr float pad = 28;
    x0 = std::max(4.f, x0 - pad), y0 = std::max(4.f, y0 - pad);
    x1 = std::min(reference_width - 4, x1 + pad), y1 = std::min(reference_height - 4, y1 + pad);
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

uint64_t Renderer::signature(Engine& engine, int width, int height) {
    Impl& r = *impl_;
    r.probing = true;
    draw(engine, width, height);
    r.probing = false;
    return r.frame.h;
}

uint64_t Renderer::drawn_signature() const { return impl_->drawn; }

void Renderer::draw(Engine& engine, int width, int height) {
    Impl& r = *impl_;
    r.frame = {};
    r.frame.add(std::array<int, 2>{width, height});
    const bool night = engine.presentation().night;
    if (const double real = engine.real_time(); r.shown_real < 0) r.shown_time = real;
    else if (!engine.presentation().paused) r.shown_time += std::max(0.0, real - r.shown_real);
    r.shown_real = engine.real_time();
    const float t = static_cast<float>(r.shown_time);
    r.animations.update(engine, r.shown_time);
    if (!r.probing) {
        glViewport(0, 0, width, height);
        // The faces that look away from the camera are left out of the world: every model is
        // closed or two-sided. The world is left-handed, so a face turned to the camera winds
        // clockwise on the screen (anticlockwise for a mirrored model).
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(GL_CW);
        glDepthFunc(GL_LEQUAL);
        r.pass_set.reset();
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, r.font_tex);
        if (r.warm_up_in_first_frame) warm_up();
    }
    r.use_pass(Pass::solid);

    Vec3 sky_top = night ? Vec3{0.02f, 0.03f, 0.08f} : Vec3{0.32f, 0.55f, 0.88f};
    Vec3 sky_low = night ? Vec3{0.08f, 0.08f, 0.14f} : Vec3{0.78f, 0.86f, 0.95f};

    const View view = scene_view(engine, r.shown_time);
    const Vec3 eye = view.eye;
    const bool world = view.world;
    if (!world) {
        // Menus have no camera: a calm backdrop behind the interface instead of an empty world.
        sky_top = {0.05f, 0.09f, 0.2f};
        sky_low = {0.14f, 0.26f, 0.45f};
    }
    // The ground is the clear colour: flat, endless grass under everything, which costs
    // nothing to fill where a drawn ground plane would be shaded (or depth-tested) pixel by
    // pixel over half the frame on a software renderer.
    const Vec3 base = !world ? sky_low : night ? Vec3{0.05f, 0.09f, 0.05f} : Vec3{0.36f, 0.58f, 0.3f};
    r.frame.add(base);
    if (!r.probing) {
        glClearColor(base.x, base.y, base.z, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    const float aspect = height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1;
    const Mat4 vp = view_projection(eye, view.rotation, view.fov_y, aspect, 0.3f, 400);

    if (world) draw_world(engine, vp.m.data(), eye, night, sky_top, sky_low, t);
    else r.sky(sky_top, sky_low);
    if (world && view.rush > 0) {
        r.use_pass(Pass::overlay);
        std::vector<BatchVertex> streaks;
        add_speed_lines(streaks, view, width, height, static_cast<float>(engine.game_time()));
        r.draw_batch(r.shapes(), ortho(static_cast<float>(width), static_cast<float>(height)), streaks);
    }
    if (const float flash = engine.presentation().flash; flash > 0 && world) {
        // A hit: the whole view flushes red for a moment.
        r.use_pass(Pass::overlay);
        std::vector<BatchVertex> red;
        add_rect(red, {0, 0, static_cast<float>(width), static_cast<float>(height)}, {0.9f, 0.08f, 0.05f, 0.45f * flash});
        r.draw_batch(r.shapes(), ortho(static_cast<float>(width), static_cast<float>(height)), red);
    }
    draw_interface(engine, width, height);
    if (!r.probing) r.drawn = r.frame.h;
}

void Renderer::draw_world(Engine& engine, const float* vp_m, Vec3 eye, bool night, Vec3 sky_top, Vec3 sky_low, float t) {
    Impl& r = *impl_;
    Mat4 vp;
    std::copy(vp_m, vp_m + 16, vp.m.begin());
    // What the world holds this frame: models to draw and lights to light them with.
    struct Draw {
        const GpuMesh* gpu;
        const MeshData* data;
        Mat4 model;
        Vec3 position;
        Quat rotation;
        Vec3 scale;
        Vec3 tint;  // a model's picture is its material: a named colour over its own
        bool mirrored;  // an odd number of negative scales turns its faces inside out
        bool see_through;  // a shield: the car shows through it
    };
    std::vector<Draw> draws;
    struct Light {
        Vec3 pos, color;
        float dist;
    };
    std::vector<Light> lights;
    std::vector<const Object*> effects;
    const bool siren_phase = std::fmod(t * 2.5f, 1.f) < 0.5f;
    engine.for_each_object([&](Object& o) {
        if (!o.model || !o.model->visible || !o.active() || o.destroyed()) return;
        const Impl::Known& known = r.model(o.model->name, engine.log());
        if (known.particles != ParticleKind::none) return effects.push_back(&o);
        const GpuMesh* g = known.gpu;
        const MeshData* d = known.data;
        if (!g || !d) {
            if (std::find(r.missing_models.begin(), r.missing_models.end(), o.model->name) == r.missing_models.end()) {
                r.missing_models.push_back(o.model->name);
                engine.log().error("render: no model '" + o.model->name + "' in assets/models (used by '" + o.path() + "')");
            }
            return;
        }
        const Vec3 pos = o.position();
        const Quat rot = o.rotation();
        const Vec3 scale = o.lossy_scale();
        Vec3 tint{1, 1, 1};
        if (o.picture) {
            // A picture on a model is its paint where its style says so (a life bar over a roof).
            if (const PictureStyle& style = engine.assets().picture_style(o.picture->image); style.tints_model)
                tint = scale_each(Vec3{style.fill.r, style.fill.g, style.fill.b}, o.picture->color);
        }
        draws.push_back({g, d, model_matrix(pos, rot, scale), pos, rot, scale, tint, scale.x * scale.y * scale.z < 0, d->see_through});
        if (!night) return;
        for (const LightSpot& s : d->lights) {
            Vec3 p = pos + rot.rotate(scale_each(s.position, scale));
            Vec3 c = s.color;
            switch (s.kind) {
                case Glow::head:
                    // Head lamps light the road ahead of the car, not the lamp itself.
                    p = p + rot.rotate({0, -0.5f, 7});
                    c = Vec3{1, 0.95f, 0.8f} * 2.2f;
                    break;
                case Glow::rear: c = Vec3{0.9f, 0.1f, 0.05f} * 0.6f; break;
                case Glow::siren_blue: c = siren_phase ? Vec3{0.1f, 0.3f, 1.6f} : Vec3{}; break;
                case Glow::siren_red: c = siren_phase ? Vec3{} : Vec3{1.6f, 0.1f, 0.1f}; break;
                case Glow::street: c = Vec3{1, 0.8f, 0.5f} * 2.5f; break;
                case Glow::flash: c = Vec3{1, 0.7f, 0.3f} * 2; break;
                case Glow::none: break;
            }
            if (c == Vec3{}) continue;
            lights.push_back({p, c, distance(p, eye)});
        }
    });
    std::sort(lights.begin(), lights.end(), [](const Light& a, const Light& b) { return a.dist < b.dist; });
    if (lights.size() > max_lights) lights.resize(max_lights);

    const Vec3 sun = Vec3{-0.35f, 0.85f, -0.4f} * (1 / Vec3{-0.35f, 0.85f, -0.4f}.length());
    const Vec3 sun_c = night ? Vec3{0.08f, 0.09f, 0.16f} : Vec3{0.75f, 0.72f, 0.65f};
    const Vec3 amb = night ? Vec3{0.06f, 0.07f, 0.12f} : Vec3{0.45f, 0.47f, 0.52f};
    const Vec3 fog = night ? Vec3{0.04f, 0.04f, 0.09f} : sky_low;
    r.scene(vp, sun, sun_c, amb, fog, night ? 220.f : 330.f, eye);
    // The stretches of each model the camera can see, each with the lights that reach it.
    const Frustum frustum = Frustum::of(vp);
    struct Piece {
        const Draw* draw;
        const MeshChunk* chunk;
        uint32_t lights;  // bit i: lights[i] reaches the stretch
        size_t version;   // the world program that takes that many lights
    };
    std::vector<Piece> pieces;
    const float reach2 = light_reach * light_reach;
    for (const Draw& d : draws)
        for (const MeshChunk& c : d.data->chunks) {
            Vec3 lo, hi;
            world_bounds(d.model, c.min, c.max, lo, hi);
            if (!frustum.sees(lo, hi)) continue;
            auto box_dist2 = [&](Vec3 p) {
                const Vec3 to = Vec3{std::clamp(p.x, lo.x, hi.x), std::clamp(p.y, lo.y, hi.y), std::clamp(p.z, lo.z, hi.z)} - p;
                return to.x * to.x + to.y * to.y + to.z * to.z;
            };
            uint32_t reach = 0;
            for (size_t i = 0; i < lights.size(); ++i)
                if (box_dist2(lights[i].pos) < reach2) reach |= 1u << i;
            size_t v = 0;
            while (light_counts[v] < std::popcount(reach)) ++v;
            pieces.push_back({&d, &c, reach, v});
        }
    // Grouped by program, then model, then object, each object's stretches in their order,
    // so that a run of neighbouring stretches with the same lights is one draw and each
    // program, model and placing is given once. Every GL call is a crossing from wasm to
    // the page's script on the web, which was most of a slow phone's frame; drawing
    // nearest first instead saved llvmpipe 0.2 % of its filling (the shader is one colour).
    std::sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) {
        if (a.version != b.version) return a.version < b.version;
        if (a.draw->gpu != b.draw->gpu) return a.draw->gpu < b.draw->gpu;
        if (a.draw != b.draw) return a.draw < b.draw;
        return a.chunk < b.chunk;
    });
    // What each program was last given this frame, so unchanged uniforms are not sent again.
    struct Given {
        const Draw* placed = nullptr;
        uint32_t lights = ~0u;
    };
    std::array<Given, light_counts.size()> given{};
    const GLuint* bound_vao = nullptr;
    size_t current = light_counts.size();
    bool mirrored = false;
    // Draws `count` indices from the start of piece p on: a run of its object's stretches.
    auto draw_run = [&](const Piece& p, int count) {
        r.frame.add(p.draw->gpu);
        r.frame.add(p.draw->model);
        r.frame.add(p.draw->tint);
        r.frame.add(std::array<int, 3>{p.chunk->first, count, static_cast<int>(p.version) << 1 | p.draw->mirrored});
        for (size_t i = 0; i < lights.size(); ++i)
            if (p.lights & (1u << i)) r.frame.add(std::array<Vec3, 2>{lights[i].pos, lights[i].color});
        if (r.probing) return;
        if (p.draw->mirrored != mirrored) {
            mirrored = p.draw->mirrored;
            glFrontFace(mirrored ? GL_CCW : GL_CW);
        }
        const size_t v = p.version;
        Impl::World& w = r.world[v];
        if (v != current) {
            glUseProgram(w.program);
            current = v;
        }
        Given& g = given[v];
        if (g.placed != p.draw) {
            glUniformMatrix4fv(w.model, 1, GL_FALSE, p.draw->model.m.data());
            r.set_tint(w, p.draw->tint);
            g.placed = p.draw;
        }
        if (light_counts[v] > 0 && g.lights != p.lights) {
            std::array<float, 3 * max_lights> lp{}, lc{};  // spare slots stay black
            size_t k = 0;
            for (size_t i = 0; i < lights.size(); ++i) {
                if (!(p.lights & (1u << i))) continue;
                const Light& l = lights[i];
                lp[3 * k] = l.pos.x, lp[3 * k + 1] = l.pos.y, lp[3 * k + 2] = l.pos.z;
                lc[3 * k] = l.color.x, lc[3 * k + 1] = l.color.y, lc[3 * k + 2] = l.color.z;
                ++k;
            }
            glUniform3fv(w.light_pos, light_counts[v], lp.data());
            glUniform3fv(w.light_color, light_counts[v], lc.data());
            g.lights = p.lights;
        }
        if (bound_vao != &p.draw->gpu->vao) {
            glBindVertexArray(p.draw->gpu->vao);
            bound_vao = &p.draw->gpu->vao;
        }
        p.draw->gpu->draw(p.chunk->first, count);
    };
    auto draw_pieces = [&](bool see_through) {
        for (size_t i = 0; i < pieces.size();) {
            const Piece& p = pieces[i];
            int count = p.chunk->count;
            size_t j = i + 1;
            for (; j < pieces.size() && pieces[j].draw == p.draw && pieces[j].lights == p.lights &&
                   pieces[j].chunk->first == pieces[j - 1].chunk->first + pieces[j - 1].chunk->count;
                 ++j)
                count += pieces[j].chunk->count;
            if (p.draw->see_through == see_through) draw_run(p, count);
            i = j;
        }
    };
    draw_pieces(false);

    if (!r.probing) {
        glDisable(GL_CULL_FACE);  // the rest is flat shapes, wound either way
        glFrontFace(GL_CCW);
    }
    // The sky last of the solid things, above the horizon and only where nothing else is.
    // With no horizon in view the camera looks straight down (all ground) or up (all sky);
    // the projection's w row is the view direction.
    float left_y = -1, right_y = -1;
    if (!horizon(vp, left_y, right_y) && vp.m[7] < 0) left_y = right_y = 1;
    r.sky(sky_top, sky_low, left_y, right_y);
    // See-through models after everything solid, sky included: a constant share of their
    // colour over what lies behind them, leaving the depth to what is drawn after.
    if (std::any_of(pieces.begin(), pieces.end(), [](const Piece& p) { return p.draw->see_through; })) {
        if (!r.probing) {
            glEnable(GL_CULL_FACE);
            glFrontFace(GL_CW);
        }
        mirrored = false;
        current = light_counts.size();
        given = {};
        bound_vao = nullptr;
        r.use_pass(Pass::see_through);
        draw_pieces(true);
        if (!r.probing) {
            glDisable(GL_CULL_FACE);
            glFrontFace(GL_CCW);
        }
    }
    // Hands the solid world to the drawing threads now, so they fill it while this thread
    // gathers the shadows, effects and interface instead of waiting for the frame's end.
    if (!r.probing) glFlush();

    // Blob shadows and world-space text, blended over the world.
    r.use_pass(Pass::blended);
    // All the shadows in one draw: a soft blob under each model that casts one.
    const float shade = night ? 0.35f : 0.5f;
    for (const Draw& d : draws) {
        if (d.data->shadow_width <= 0) continue;
        const float w = d.data->shadow_width * d.scale.x, l = d.data->shadow_length * d.scale.z;
        Vec3 ax = d.rotation.rotate({w, 0, 0}), az = d.rotation.rotate({0, 0, l});
        ax.y = az.y = 0;  // flat on the road whatever the car's tilt
        Vec3 c0 = d.position - ax * 0.5f - az * 0.5f;
        c0.y = std::max(0.02f, d.position.y - 0.17f);
        const Vec3 corner[4] = {c0, c0 + ax, c0 + az, c0 + ax + az};
        const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        for (int i : {0, 1, 2, 2, 1, 3})
            r.batch_verts.push_back({corner[i].x, corner[i].y, corner[i].z, uv[i][0], uv[i][1], 0, 0, 0, shade, 1});
    }
    r.draw_batch(r.effects(), vp, r.batch_verts);
    engine.for_each_object([&](Object& o) {
        if (!o.text || !o.text->world_space || !o.active() || o.destroyed()) return;
        // Upright text facing the camera's way, one world unit per 64 font pixels.
        const Vec3 p = o.position();
        const Quat rot = o.rotation();
        const float k = o.local_scale.x * 0.02f;
        const Vec3 ax = rot.rotate({k, 0, 0}), ay = rot.rotate({0, k, 0});
        Mat4 m = Mat4::identity();
        m.m[0] = ax.x; m.m[1] = ax.y; m.m[2] = ax.z;
        m.m[4] = ay.x; m.m[5] = ay.y; m.m[6] = ay.z;
        m.m[12] = p.x; m.m[13] = p.y; m.m[14] = p.z;
        const float w = r.text_width(o.text->text, o.text->size);
        const Vec3 c = o.text->color;
        r.text(vp * m, o.text->text, -w / 2, -o.text->size * 0.35f, o.text->size, {c.x, c.y, c.z, 1});
    });
    // Effects as animated particles, soft blobs turned to the camera, hot ones adding light:
    // gathered into two batches, blended over and added on, each one draw.
    std::vector<BatchVertex> added;
    for (const Object* e : effects) {
        const Vec3 origin = e->position();
        const Quat rot = e->rotation();
        const float k = e->lossy_scale().x;
        const ParticleKind kind = r.model(e->model->name, engine.log()).particles;
        const auto seed = static_cast<uint32_t>(e->ref().index() * 7919u + e->ref().generation());
        for (const Particle& p : particles(kind, r.animations.age(*e, r.shown_time), seed)) {
            if (p.alpha <= 0) continue;
            const Vec3 at = origin + rot.rotate(p.offset * k);
            Vec3 to_eye = eye - at;
            const float d = std::max(0.001f, to_eye.length());
            to_eye = to_eye * (1 / d);
            Vec3 right{to_eye.z, 0, -to_eye.x};
            const float rl = std::max(0.001f, right.length());
            right = right * (1 / rl);
            // Rain is a thin streak, the rest round blobs.
            const bool streak = kind == ParticleKind::rain;
            const float w = p.size * k, h = streak ? 0.9f * k : p.size * k;
            const Vec3 x = right * w, c0 = at - x * 0.5f - Vec3{0, h / 2, 0};
            const Vec3 corner[4] = {c0, c0 + x, c0 + Vec3{0, h, 0}, c0 + x + Vec3{0, h, 0}};
            const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
            std::vector<BatchVertex>& out = p.glow > 0 ? added : r.batch_verts;
            for (int i : {0, 1, 2, 2, 1, 3})
                out.push_back({corner[i].x, corner[i].y, corner[i].z, uv[i][0], uv[i][1], p.color.x, p.color.y, p.color.z, p.alpha, streak ? 0.f : 1.f});
        }
    }
    r.draw_batch(r.effects(), vp, r.batch_verts);
    r.use_pass(Pass::added);
    r.draw_batch(r.effects(), vp, added);
}

void Renderer::draw_interface(Engine& engine, int width, int height) {
    Impl& r = *impl_;
    // The interface, in the reference frame fitted to the window.
    r.use_pass(Pass::overlay);
    if (!r.probing) glDisable(GL_CULL_FACE);
    const Viewport view = Viewport::fit(width, height, safe_area_);
    Mat4 ui = ortho(static_cast<float>(width), static_cast<float>(height));
    {
        Mat4 place = Mat4::identity();
        place.m[0] = place.m[5] = view.scale;
        place.m[12] = view.offset_x;
        place.m[13] = view.offset_y;
        ui = ui * place;
    }
    // Shapes and texts gather into one batch each, drawn shapes first. A shape that would
    // land on a text already gathered draws what is gathered first, so whatever comes later
    // in the interface still covers what came before: a whole head-up display is two draws.
    std::vector<BatchVertex> shapes, texts;
    std::vector<Rect> text_rects;
    auto flush = [&] {
        r.draw_batch(r.shapes(), ui, shapes);
        r.draw_batch(r.texts(), ui, texts);
        text_rects.clear();
    };
    auto overlaps = [](const Rect& a, const Rect& b) {
        return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
    };
    const std::vector<UiItem> items = layout_ui(engine);
    for (size_t index = 0; index < items.size(); ++index) {
        const UiItem& item = items[index];
        const Object& o = *item.object;
        const bool pressed = std::find(pressed_.begin(), pressed_.end(), &o) != pressed_.end();
        const PictureStyle& style = *item.style;
        if (o.picture && style.look == PictureStyle::Look::glyph) {
            // A symbol (a setting's icon) in its fill's colour; a dim one for a setting that is off.
            const float size = item.rect.h;
            const float x = item.rect.x + (item.rect.w - r.text_width(style.glyph, size)) / 2, baseline = item.rect.y + item.rect.h * 0.14f;
            r.text_quads(texts, style.glyph, x, baseline, size, style.fill);
            text_rects.push_back(item.rect);
        } else if (o.picture || o.button) {
            if (std::any_of(text_rects.begin(), text_rects.end(), [&](const Rect& t) { return overlaps(t, item.rect); })) flush();
            Colour4 fill{}, rim{};
            const bool panel = picture_colours(o, style, pressed, fill, rim);
            if (style.track) {
                // A bar over the dim track of its whole scale.
                const Rect whole = natural_size(o, style);
                add_rect(shapes, {item.rect.x, item.rect.y, whole.w, item.rect.h}, *style.track);
            }
            if (item.rect.w >= reference_width && item.rect.h >= reference_height) {
                // A backdrop: no rim, and dense enough that the screen under it stays out of the way.
                fill.a = std::max(fill.a, 0.9f);
                // It covers the whole window, the strips beside the reference frame on a
                // wide phone included, so no bright edge of the chase shows round a pause.
                const float s = view.scale > 0 ? view.scale : 1;
                add_rect(shapes, {-view.offset_x / s, -view.offset_y / s, static_cast<float>(width) / s, static_cast<float>(height) / s}, fill);
                // What the overlay holds stands on a solid card, so nothing of the screen
                // underneath reads through its words.
                if (const Rect card = overlay_card(items, index); card.w > 0)
                    add_panel(shapes, card, {fill.r + 0.05f, fill.g + 0.06f, fill.b + 0.09f, 1}, {0.9f, 0.92f, 1.0f, 0.5f}, 20);
            } else if (panel) add_panel(shapes, item.rect, fill, rim);
            else add_rect(shapes, item.rect, fill);
            if (const std::string_view model = portrait_model(o); !model.empty()) {
                // The model over its panel, inset from the rim, and under anything later.
                flush();
                const float inset = 0.08f * std::min(item.rect.w, item.rect.h);
                const Rect in{view.offset_x + (item.rect.x + inset) * view.scale, view.offset_y + (item.rect.y + inset) * view.scale,
                              (item.rect.w - 2 * inset) * view.scale, (item.rect.h - 2 * inset) * view.scale};
                r.portrait(model, in, width, height);
            }
        }
        if (o.text && !o.text->world_space && !o.text->text.empty()) {
            float size = o.text->size * std::max(0.f, o.local_scale.y);
            Vec3 c = o.text->color;
            const Pose pose = r.animations.pose(o);  // the animator's clips
            size *= pose.scale;
            c = scale_each(c, pose.color);
            float fx, fy;
            anchor_point(o.text->anchor, fx, fy);
            if (o.picture || o.button) fx = 0.5f;  // a caption sits in the middle of its button or tile
            const float w = r.text_width(o.text->text, size);
            const float x = item.rect.x + (item.rect.w - w) * fx + pose.offset_x;
            // A portrait's caption runs along the tile's bottom edge, clear of the model.
            const float baseline = !portrait_model(o).empty() ? item.rect.y + size * 0.3f + pose.offset_y
                                                              : item.rect.y + item.rect.h / 2 - size * 0.36f + pose.offset_y;
            r.text_quads(texts, o.text->text, x, baseline, size, {c.x, c.y, c.z, pose.alpha}, 0.6f * pose.alpha);
            text_rects.push_back({x - 0.1f * size, baseline - 0.4f * size, w + 0.3f * size, 1.5f * size});
        }
    }
    flush();
    if (!r.probing) glBindVertexArray(0);
}

}  // namespace pursuit::render
