#pragma once
// Models as coloured low-poly primitives read from assets/models/*.json, turned
// into triangle lists once at load. Nothing here touches GL, so the model files
// can be checked without a display.
//
//   {"parts": [PART, ...], "shadow": [width, length], "see_through": bool}
//   PART: {"name", "shape": "box"|"wedge"|"cylinder"|"quad", "at": [x,y,z],
//          "size": [x,y,z], "euler": [x,y,z], "color": [r,g,b],
//          "glow": "" | "head" | "rear" | "siren_blue" | "siren_red" | "street" | "flash",
//          "cell": metres, "parts": [PART, ...]}
// A part's children sit in its frame (`at` and `euler`, not `size`). Boxes, wedges
// and cylinders are closed; a quad (x by z) has one side, its top (+y of its frame):
// the faces turned away from the camera are not drawn. Glowing
// parts are drawn unlit, and at night they also light what is near them.
// Faces are cut into cells no larger than `max_cell` each way, because lighting is
// worked out at the corners: a road piece lit only at its four far corners would
// show no head-light pool. A part may take coarser cells (`cell`, at least `max_cell`)
// where light can vary more slowly across it: a thin rail needs fewer corners than the road.
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.hpp"

namespace pursuit::render {

struct Vertex {
    float px, py, pz;
    float nx, ny, nz;
    float r, g, b;
    float glow;  // 1 for parts drawn unlit
};

constexpr float max_cell = 4.0f;  // metres
constexpr float chunk_length = 32.0f;  // metres

enum class Glow { none, head, rear, siren_blue, siren_red, street, flash };

struct LightSpot {
    Vec3 position;  // in the model's frame
    Vec3 color;
    Glow kind = Glow::none;
};

// A run of the triangle list lying within one stretch of a long model (a road
// piece, a barrier): the renderer culls and sorts these instead of the whole model.
struct MeshChunk {
    int first = 0, count = 0;  // vertices
    Vec3 min{}, max{};
};

struct MeshData {
    std::string name;
    std::vector<Vertex> vertices;  // triangle list
    std::vector<MeshChunk> chunks;  // cover `vertices` in order; one for a small model
    std::vector<LightSpot> lights;
    float shadow_width = 0, shadow_length = 0;  // 0: no blob shadow
    bool see_through = false;  // drawn as a constant share of its colour over what is behind (a shield)
    Vec3 min{}, max{};
};

class ModelLibrary {
public:
    // Reads every *.json in `dir`; problems go to `errors` as "file: what".
    static ModelLibrary load(const std::filesystem::path& dir, std::vector<std::string>& errors);
    // Lists the *.json in `dir` and reads each the first time find() asks for it,
    // so a screen that shows no model opens without reading any.
    static ModelLibrary open(const std::filesystem::path& dir, std::vector<std::string>& errors);
    // Builds one model from its JSON text; false with `error` set when it is malformed.
    bool add(const std::string& name, const std::string& json_text, const std::string& file, std::string& error);
    const MeshData* find(std::string_view name) const;
    const std::map<std::string, MeshData, std::less<>>& models() const { return models_; }
    // The problems of the files find() read since the last call.
    std::vector<std::string> take_errors() const {
        std::vector<std::string> out;
        out.swap(late_errors_);
        return out;
    }

private:
    bool build(const std::string& name, const std::string& json_text, const std::string& file, std::string& error) const;
    mutable std::map<std::string, MeshData, std::less<>> models_;
    mutable std::map<std::string, std::filesystem::path, std::less<>> unread_;
    mutable std::vector<std::string> late_errors_;
};

}  // namespace pursuit::render
