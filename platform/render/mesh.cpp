/*
 * Turns JSON model descriptions into coloured triangle lists and keeps the results by name. find()
 * is the usual way in: it returns a model already built, or reads the file that open() listed and
 * passes its text to build(). There build_part() walks the tree of parts, giving each child its
 * parent's frame, while Builder appends triangles, colours and bounds to one MeshData;
 * make_chunks() then reorders those triangles, so it has to run after the last part. A model is
 * stored only once its whole description has passed, and problems travel back as text that gains
 * its context on the way up.
 */
#include "platform/render/mesh.hpp"
#include "platform/core/files.hpp"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/core/format.hpp"

namespace pursuit::render {
namespace {

using Json = nlohmann::json;
constexpr float pi = 3.14159265f;

// A rotation followed by a move, taking a part's own coordinates to the model's.
struct Frame {
    Quat rot;
    Vec3 at;
    Vec3 apply(Vec3 p) const { return rot.rotate(p) + at; }
    Vec3 turn(Vec3 n) const { return rot.rotate(n); }
};

// Appends one part's triangles to the shared mesh. build_part() fills it by position, so the order
// of the fields matters. The mesh's bounds must already hold their inverted starting values,
// because tri() only ever widens them.
struct Builder {
    MeshData& out;
    Vec3 color;
    float glow;
    Frame frame;
    float cell = max_cell;

    // Corners come in the part's frame and are stored in the model's. The normal is (b - a) x (c -
    // a), so the order of the corners decides which way it points. Every triangle has three
    // vertices of its own carrying that one normal, which gives flat shading.
    void tri(Vec3 a, Vec3 b, Vec3 c) {
        const Vec3 wa = frame.apply(a), wb = frame.apply(b), wc = frame.apply(c);
        const Vec3 u = wb - wa, v = wc - wa;
        Vec3 n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
        const float len = n.length();
        // A triangle without area has no normal, and dividing by its length would put NaN in the
        // vertices. A wedge's side faces produce such triangles, as two of their four corners
        // coincide; they get an upward normal instead.
        n = len > 0 ? n * (1 / len) : Vec3{0, 1, 0};
        for (Vec3 p : {wa, wb, wc}) {
            out.vertices.push_back({p.x, p.y, p.z, n.x, n.y, n.z, color.x, color.y, color.z, glow});
            out.min = {std::min(out.min.x, p.x), std::min(out.min.y, p.y), std::min(out.min.z, p.z)};
            out.max = {std::max(out.max.x, p.x), std::max(out.max.y, p.y), std::max(out.max.z, p.z)};
        }
    }
    // Corners in order around the face; long faces are cut into a grid of cells.
    void quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
        // The small allowance keeps rounding from adding a cell: an edge of 8.00001 m with 4 m
        // cells gives 2, not 3. The lower limit of 1 still yields a cell for an edge of no length.
        auto cells = [&](float len) { return std::max(1, static_cast<int>(std::ceil(len / cell - 1e-3f))); };
        // The longer of two opposite edges sets the count, so cells on a tapering face stay within
        // the limit too. A face of 10 by 3 m with 4 m cells gets n = 3 and m = 1: three cells, six
        // triangles.
        const int n = cells(std::max((b - a).length(), (c - d).length()));
        const int m = cells(std::max((d - a).length(), (c - b).length()));
        // Blends along the two opposite edges a-b and d-c, then between them, so the grid's outer
        // corners fall on the face's own.
        auto at = [&](int i, int j) {
            const float u = static_cast<float>(i) / n, v = static_cast<float>(j) / m;
            const Vec3 lo = a + (b - a) * u, hi = d + (c - d) * u;
            return lo + (hi - lo) * v;
        };
        for (int j = 0; j < m; ++j)
            for (int i = 0; i < n; ++i) {
                const Vec3 p00 = at(i, j), p10 = at(i + 1, j), p11 = at(i + 1, j + 1), p01 = at(i, j + 1);
                // Both triangles keep the turning direction of a, b, c, d, so their normals agree
                // on a flat face.
                tri(p00, p10, p11);
                tri(p00, p11, p01);
            }
    }
    // Corners of a box (or a wedge, whose top slopes down toward -z) of size s centred on 0.
    void box(Vec3 s, bool wedge) {
        const float x = s.x / 2, y = s.y / 2, z = s.z / 2;
        // For a wedge this drops the back's top corners onto its bottom ones, which leaves the
        // back face without height, so it is not emitted below. Each face lists its corners so
        // that, with positive sizes, its normal points out of the box.
        const float yb = wedge ? -y : y;  // top height at the back (-z)
        const Vec3 p000{-x, -y, -z}, p100{x, -y, -z}, p010{-x, yb, -z}, p110{x, yb, -z};
        const Vec3 p001{-x, -y, z}, p101{x, -y, z}, p011{-x, y, z}, p111{x, y, z};
        quad(p001, p101, p111, p011);  // front (+z)
        if (!wedge) quad(p100, p000, p010, p110);  // back
        quad(p000, p001, p011, p010);  // left
        quad(p101, p100, p110, p111);  // right
        quad(p010, p011, p111, p110);  // top (the slope for a wedge)
        quad(p000, p100, p101, p001);  // bottom
    }
    // A cylinder along x (wheels, light bars), 12 sides: low-poly but round at phone size.
    void cylinder(Vec3 s) {
        // Each side spans 30 degrees and adds one long face and a triangle at either end. The long
        // faces go through quad() and are cut into cells; the end triangles go straight to tri()
        // and are not. Different y and z sizes give an oval section.
        constexpr int sides = 12;
        const float hx = s.x / 2, ry = s.y / 2, rz = s.z / 2;
        for (int i = 0; i < sides; ++i) {
            const float a0 = 2 * pi * i / sides, a1 = 2 * pi * (i + 1) / sides;
            const Vec3 l0{-hx, ry * std::cos(a0), rz * std::sin(a0)}, l1{-hx, ry * std::cos(a1), rz * std::sin(a1)};
            const Vec3 r0{hx, l0.y, l0.z}, r1{hx, l1.y, l1.z};
            quad(l0, r0, r1, l1);
            tri({hx, 0, 0}, r1, r0);
            tri({-hx, 0, 0}, l0, l1);
        }
    }
    // Only the x and z sizes count. The first edge runs along +z and the next along +x, and z
    // cross x is +y, so the face looks up; reversing the corners would turn it down.
    void flat(Vec3 s) {
        const float x = s.x / 2, z = s.z / 2;
        quad({-x, 0, -z}, {-x, 0, z}, {x, 0, z}, {x, 0, -z});
    }
};

// A missing key counts as success and leaves `out` as it was, which is how the caller's defaults
// survive. On failure `error` names only the key; the caller adds which part it belongs to.
bool read_vec(const Json& j, const char* key, Vec3& out, std::string& error) {
    if (!j.contains(key)) return true;
    const Json& v = j[key];
    if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number()) {
        error = std::string("'") + key + "' must be an array of 3 numbers";
        return false;
    }
    out = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
    return true;
}

// An unknown name returns false and leaves `g` alone; the empty string is a valid name for no
// glow.
bool glow_of(const std::string& s, Glow& g) {
    static const std::pair<const char*, Glow> table[] = {
        {"", Glow::none},          {"head", Glow::head},           {"rear", Glow::rear},
        {"siren_blue", Glow::siren_blue}, {"siren_red", Glow::siren_red}, {"street", Glow::street},
        {"flash", Glow::flash}};
    for (const auto& [n, v] : table)
        if (s == n) {
            g = v;
            return true;
        }
    return false;
}

// Adds one part and, through recursion, its children. A failure can leave `mesh` half filled, so
// the caller must discard it, as build() does.
bool build_part(MeshData& mesh, const Json& part, const Frame& parent, const std::string& where, std::string& error) {
    if (!part.is_object()) {
        error = where + ": a part must be an object";
        return false;
    }
    const std::string name = part.value("name", std::string{});
    // The path grows with each level, so a message can read "models/car.json: car/body/door: ...",
    // with "?" standing for a part without a name.
    const std::string here = where + "/" + (name.empty() ? "?" : name);
    Vec3 at{}, size{1, 1, 1}, euler{}, color{0.7f, 0.7f, 0.7f};
    std::string why;
    if (!read_vec(part, "at", at, why) || !read_vec(part, "size", size, why) || !read_vec(part, "euler", euler, why) ||
        !read_vec(part, "color", color, why)) {
        error = here + ": " + why;
        return false;
    }
    Glow glow = Glow::none;
    // Fetched as JSON rather than as a string, so a value of another type reaches the check below
    // and gets a proper message instead of throwing.
    const Json glow_json = part.value("glow", Json(""));
    if (!glow_json.is_string() || !glow_of(glow_json.get<std::string>(), glow)) {
        error = here + ": 'glow' must be one of \"\", head, rear, siren_blue, siren_red, street, flash";
        return false;
    }
    // Starts afresh for every part: children do not inherit a coarser cell, nor a colour or glow.
    float cell = max_cell;
    if (part.contains("cell")) {
        const Json& c = part["cell"];
        if (!c.is_number() || c.get<float>() < max_cell || c.get<float>() > 100) {
            error = here + ": 'cell' must be a number of metres from " + format_plain(max_cell) + " to 100";
            return false;
        }
        cell = c.get<float>();
    }
    // The offset is turned by the parent's rotation before being added, so a child keeps its place
    // on a parent that is tilted.
    const Frame frame{parent.rot * Quat::from_euler(euler), parent.apply(at)};
    Builder b{mesh, color, glow == Glow::none ? 0.f : 1.f, frame, cell};
    const std::string shape = part.value("shape", std::string("box"));
    if (shape == "box") b.box(size, false);
    else if (shape == "wedge") b.box(size, true);
    else if (shape == "cylinder") b.cylinder(size);
    else if (shape == "quad") b.flat(size);
    else if (shape != "group") {
        // A group draws nothing itself but gets past this check, so its frame, glow and children
        // still count.
        error = here + ": unknown shape '" + shape + "' (expected box, wedge, cylinder, quad or group)";
        return false;
    }
    if (glow != Glow::none) mesh.lights.push_back({frame.at, color, glow});
    if (part.contains("parts")) {
        if (!part["parts"].is_array()) {
            error = here + ": 'parts' must be an array";
            return false;
        }
        for (const Json& child : part["parts"])
            if (!build_part(mesh, child, frame, here, error)) return false;
    }
    return true;
}

// Sorts the triangles of a long model into stretches of chunk_length along its
// longer ground axis, so the parts behind the camera or past the fog are skipped.
void make_chunks(MeshData& mesh) {
    // Relies on finished bounds and on every three consecutive vertices forming a triangle.
    const Vec3 size = mesh.max - mesh.min;
    const int tris = static_cast<int>(mesh.vertices.size() / 3);
    const bool along_z = size.z >= size.x;
    const float length = along_z ? size.z : size.x;
    const float start = along_z ? mesh.min.z : mesh.min.x;
    // An 80 m model gives ceil(80 / 32) = 3 buckets; a model with no length on the ground still
    // gets one.
    const int buckets = std::max(1, static_cast<int>(std::ceil(length / chunk_length)));
    std::vector<int> bucket(static_cast<size_t>(tris), 0);
    if (buckets > 1)
        for (int t = 0; t < tris; ++t) {
            float c = 0;
            for (int k = 0; k < 3; ++k) {
                const Vertex& v = mesh.vertices[static_cast<size_t>(t * 3 + k)];
                c += (along_z ? v.pz : v.px) / 3;
            }
            // A triangle goes whole to the bucket holding its centre: 70 m from the start, 70 / 32
            // gives bucket 2. The clamp catches a centre at the very end, such as 64 m into a 64 m
            // model, which would otherwise land in bucket 2 of 0..1.
            bucket[static_cast<size_t>(t)] = std::clamp(static_cast<int>((c - start) / chunk_length), 0, buckets - 1);
        }
    std::vector<Vertex> sorted;
    sorted.reserve(mesh.vertices.size());
    mesh.chunks.clear();
    for (int b = 0; b < buckets; ++b) {
        MeshChunk chunk;
        chunk.first = static_cast<int>(sorted.size());
        // Bounds are taken from the vertices and not from the bucket's limits, since a triangle
        // placed by its centre may reach into the next stretch.
        chunk.min = {1e9f, 1e9f, 1e9f};
        chunk.max = {-1e9f, -1e9f, -1e9f};
        for (int t = 0; t < tris; ++t) {
            if (bucket[static_cast<size_t>(t)] != b) continue;
            for (int k = 0; k < 3; ++k) {
                const Vertex& v = mesh.vertices[static_cast<size_t>(t * 3 + k)];
                sorted.push_back(v);
                chunk.min = {std::min(chunk.min.x, v.px), std::min(chunk.min.y, v.py), std::min(chunk.min.z, v.pz)};
                chunk.max = {std::max(chunk.max.x, v.px), std::max(chunk.max.y, v.py), std::max(chunk.max.z, v.pz)};
            }
        }
        chunk.count = static_cast<int>(sorted.size()) - chunk.first;
        // A stretch without triangles leaves no chunk, so there may be fewer chunks than buckets.
        if (chunk.count > 0) mesh.chunks.push_back(chunk);
    }
    mesh.vertices = std::move(sorted);
}

}  // namespace

// Replaces a model of the same name. find() looks among built models first, so one added here also
// takes precedence over a listed file not yet read.
bool ModelLibrary::add(const std::string& name, const std::string& text, const std::string& file, std::string& error) {
    return build(name, text, file, error);
}

// Const so that find() can call it; the model map it writes to is mutable. All work goes into a
// local mesh, so a reported error leaves an earlier model of that name intact.
bool ModelLibrary::build(const std::string& name, const std::string& text, const std::string& file,
                         std::string& error) const {
    Json j;
    try {
        j = Json::parse(text);
    } catch (const Json::exception& e) {  // malformed, or a number past double range
        error = file + ": not valid JSON (" + e.what() + ")";
        return false;
    }
    if (!j.is_object() || !j.contains("parts") || !j["parts"].is_array()) {
        error = file + ": expected an object with a \"parts\" array";
        return false;
    }
    MeshData mesh;
    mesh.name = name;
    mesh.min = {1e9f, 1e9f, 1e9f};
    mesh.max = {-1e9f, -1e9f, -1e9f};
    for (const Json& part : j["parts"]) {
        std::string why;
        if (!build_part(mesh, part, Frame{}, name, why)) {
            error = file + ": " + why;
            return false;
        }
    }
    // With no triangles, as when all parts are groups, the bounds would keep their inverted
    // starting values; they become zero and the model has no chunks.
    if (mesh.vertices.empty()) mesh.min = mesh.max = {};
    else make_chunks(mesh);
    if (j.contains("shadow")) {
        const Json& s = j["shadow"];
        if (!s.is_array() || s.size() != 2 || !s[0].is_number() || !s[1].is_number()) {
            error = file + ": 'shadow' must be [width, length]";
            return false;
        }
        mesh.shadow_width = s[0].get<float>();
        mesh.shadow_length = s[1].get<float>();
    }
    if (j.contains("see_through")) {
        if (!j["see_through"].is_boolean()) {
            error = file + ": 'see_through' must be true or false";
            return false;
        }
        mesh.see_through = j["see_through"].get<bool>();
    }
    models_[name] = std::move(mesh);
    return true;
}

// Only file names are gathered here, keyed by stem: "car.json" is later found as "car". A missing
// folder is reported and gives an empty library.
ModelLibrary ModelLibrary::open(const std::filesystem::path& dir, std::vector<std::string>& errors) {
    ModelLibrary lib;
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) {
        errors.push_back(dir.string() + ": no models folder");
        return lib;
    }
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        if (e.path().extension() == ".json") lib.unread_[e.path().stem().string()] = e.path();
    return lib;
}

ModelLibrary ModelLibrary::load(const std::filesystem::path& dir, std::vector<std::string>& errors) {
    ModelLibrary lib = open(dir, errors);
    std::vector<std::filesystem::path> files;
    // find() erases entries from unread_, so the paths are copied out before the loop that calls
    // it. Sorting them puts the errors in path order.
    for (const auto& [name, path] : lib.unread_) files.push_back(path);
    std::sort(files.begin(), files.end());
    for (const auto& f : files) lib.find(f.stem().string());
    for (std::string& e : lib.take_errors()) errors.push_back(std::move(e));
    return lib;
}

// Const to its callers, yet it may build a model and change the unread and error lists, so calls
// from several threads need a lock around them. The returned pointer survives later additions,
// because map entries do not move.
const MeshData* ModelLibrary::find(std::string_view name) const {
    if (auto it = models_.find(name); it != models_.end()) return &it->second;
    auto unread = unread_.find(name);
    if (unread == unread_.end()) return nullptr;
    const std::filesystem::path path = unread->second;
    // Removed before the read, so a bad file is tried and reported once; later calls just return
    // nullptr. The path above is a copy because this erase destroys the original.
    unread_.erase(unread);
    std::string text, error;
    const std::string shown = "models/" + path.filename().string();
    if (!read_file(path, text)) late_errors_.push_back(shown + ": cannot be read");
    else if (!build(std::string(name), text, shown, error)) late_errors_.push_back(error);
    auto it = models_.find(name);
    return it == models_.end() ? nullptr : &it->second;
}

}  // namespace pursuit::render
