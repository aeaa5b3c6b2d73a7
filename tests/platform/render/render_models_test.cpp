// The model files: every one parses, and every model the scenes and templates
// name exists, so nothing in the game is drawn as a hole.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/render/mesh.hpp"
#include "platform/render/renderer.hpp"

namespace pursuit::render {
namespace {

void collect_models(const nlohmann::json& j, std::set<std::string>& out) {
    if (j.is_object()) {
        if (auto it = j.find("model"); it != j.end() && it->is_object() && it->contains("name"))
            out.insert((*it)["name"].get<std::string>());
        for (const auto& [k, v] : j.items()) collect_models(v, out);
    } else if (j.is_array()) {
        for (const auto& v : j) collect_models(v, out);
    }
}

TEST(RenderModels, EveryShippedModelLoadsAndEveryNamedModelExists) {
    std::vector<std::string> errors;
    const ModelLibrary lib = ModelLibrary::load(PURSUIT_MODELS_DIR, errors);
    EXPECT_TRUE(errors.empty()) << errors.front();
    for (const auto& [name, mesh] : lib.models())
        EXPECT_TRUE(!mesh.vertices.empty() || mesh.shadow_width > 0) << name << " draws nothing";

    std::set<std::string> named;
    for (const char* dir : {"scenes", "templates", "bases"}) {
        for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(PURSUIT_TEST_ASSETS_DIR) / dir)) {
            std::ifstream in(e.path());
            collect_models(nlohmann::json::parse(in, nullptr, false), named);
        }
    }
    ASSERT_FALSE(named.empty());
    for (const std::string& n : named) EXPECT_TRUE(lib.find(n)) << "no assets/models/" << n << ".json";
}

// Every text a scene or template shows, in either language.
void collect_texts(const nlohmann::json& j, std::vector<std::string>& out) {
    if (j.is_object()) {
        if (auto it = j.find("text"); it != j.end() && it->is_object() && it->contains("text"))
            out.push_back((*it)["text"].get<std::string>());
        for (const char* key : {"text_english", "text_portuguese"})
            if (auto it = j.find(key); it != j.end() && it->is_string()) out.push_back(it->get<std::string>());
        for (const auto& [k, v] : j.items()) collect_texts(v, out);
    } else if (j.is_array()) {
        for (const auto& v : j) collect_texts(v, out);
    }
}

TEST(RenderModels, TheFontDrawsEveryCharacterTheScenesShow) {
    for (const char* dir : {"scenes", "templates", "bases"}) {
        for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(PURSUIT_TEST_ASSETS_DIR) / dir)) {
            std::ifstream in(e.path());
            std::vector<std::string> texts;
            collect_texts(nlohmann::json::parse(in, nullptr, false), texts);
            for (const std::string& t : texts)
                EXPECT_EQ(undrawable_characters(t), "") << e.path().filename().string() << ": \"" << t << "\"";
        }
    }
    EXPECT_EQ(undrawable_characters("Ação ◀ ▶ ‖"), "");
    EXPECT_EQ(undrawable_characters("a→b"), "→");
}

TEST(RenderModels, PartFramesNestAndBoundsFollow) {
    ModelLibrary lib;
    std::string error;
    // A group lifted by 2 and turned 90 degrees about y holds a 4-long box along z:
    // it ends up 4 long along x, centred 2 up.
    ASSERT_TRUE(lib.add("t", R"({"parts": [{"name": "G", "shape": "group", "at": [0, 2, 0], "euler": [0, 90, 0],
        "parts": [{"name": "B", "size": [1, 1, 4], "color": [1, 0, 0]}]}]})", "t.json", error)) << error;
    const MeshData& m = *lib.find("t");
    EXPECT_EQ(m.vertices.size(), 36u);
    EXPECT_NEAR(m.max.x - m.min.x, 4, 1e-4);
    EXPECT_NEAR(m.max.z - m.min.z, 1, 1e-4);
    EXPECT_NEAR(m.min.y, 1.5, 1e-4);
    EXPECT_FLOAT_EQ(m.vertices[0].r, 1);
}

// Long faces are cut into cells (lighting is worked out at their corners) and long
// models into stretches the renderer culls; neither may lose or bend a triangle.
TEST(RenderModels, LongFacesAreCutIntoCellsAndLongModelsIntoStretches) {
    ModelLibrary lib;
    std::string error;
    ASSERT_TRUE(lib.add("road", R"({"parts": [{"name": "Asphalt", "shape": "quad", "size": [20, 1, 370.4]}]})", "road.json", error))
        << error;
    ASSERT_TRUE(lib.add("car", R"({"parts": [{"name": "Body", "size": [2, 1, 4.5]}]})", "car.json", error)) << error;
    ASSERT_TRUE(lib.add("rail", R"({"parts": [{"name": "Rail", "size": [0.15, 0.3, 370.4], "cell": 12}]})", "rail.json", error))
        << error;
    const struct {
        const char* name;
        size_t cells;  // quads across all faces
        size_t chunks;
    } cases[] = {
        {"road", 5 * 93, 12},  // 20 m over 4 m cells, 370.4 m over 93; 32 m stretches
        {"car", 2 * 1 + 2 * 2 + 2 * 2, 1},  // the 4.5 m sides in two cells; one stretch
        {"rail", 2 * 1 + 4 * 31, 12},       // coarser cells asked for: 370.4 m over 31
    };
    for (const auto& c : cases) {
        const MeshData& m = *lib.find(c.name);
        EXPECT_EQ(m.vertices.size(), c.cells * 6) << c.name;
        ASSERT_EQ(m.chunks.size(), c.chunks) << c.name;
        // The stretches cover the triangle list in order, each box holding its own vertices.
        int next = 0;
        for (const MeshChunk& k : m.chunks) {
            EXPECT_EQ(k.first, next) << c.name;
            EXPECT_EQ(k.count % 3, 0) << c.name;
            next = k.first + k.count;
            for (int i = k.first; i < next; ++i) {
                const Vertex& v = m.vertices[static_cast<size_t>(i)];
                EXPECT_TRUE(v.px >= k.min.x && v.px <= k.max.x && v.pz >= k.min.z && v.pz <= k.max.z) << c.name << " vertex " << i;
            }
        }
        EXPECT_EQ(static_cast<size_t>(next), m.vertices.size()) << c.name;
    }
    // Cutting keeps the surface: the road's cells add up to its area and keep its normal.
    const MeshData& road = *lib.find("road");
    double area = 0;
    for (size_t i = 0; i + 2 < road.vertices.size(); i += 3) {
        const Vertex &a = road.vertices[i], &b = road.vertices[i + 1], &c = road.vertices[i + 2];
        const Vec3 u{b.px - a.px, b.py - a.py, b.pz - a.pz}, w{c.px - a.px, c.py - a.py, c.pz - a.pz};
        area += 0.5 * Vec3{u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x}.length();
        EXPECT_FLOAT_EQ(a.ny, 1) << "triangle " << i / 3;
    }
    EXPECT_NEAR(area, 20 * 370.4, 0.5);
}

TEST(RenderModels, MalformedModelsSayWhatAndWhere) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"{", "bad.json: not valid JSON"},
        {"[]", "bad.json: expected an object with a \"parts\" array"},
        {R"({"parts": [{"name": "Body", "shape": "sphere"}]})", "bad.json: bad/Body: unknown shape 'sphere'"},
        {R"({"parts": [{"name": "Body", "size": [1, 2]}]})", "bad.json: bad/Body: 'size' must be an array of 3 numbers"},
        {R"({"parts": [{"name": "G", "shape": "group", "parts": [{"name": "L", "glow": "green"}]}]})",
         "bad.json: bad/G/L: 'glow' must be one of"},
        {R"({"parts": [], "shadow": [1]})", "bad.json: 'shadow' must be [width, length]"},
        {R"({"parts": [{"name": "Rail", "cell": 1}]})", "bad.json: bad/Rail: 'cell' must be a number of metres from 4 to 100"},
        {R"({"parts": [{"name": "Rail", "cell": "big"}]})", "bad.json: bad/Rail: 'cell' must be a number"},
        {R"({"parts": [], "see_through": 1})", "bad.json: 'see_through' must be true or false"},
    };
    for (const auto& c : cases) {
        ModelLibrary lib;
        std::string error;
        EXPECT_FALSE(lib.add("bad", c.text, "bad.json", error)) << c.text;
        EXPECT_EQ(error.rfind(c.expected, 0), 0u) << "got: " << error;
        EXPECT_FALSE(lib.find("bad"));
    }
}

// Whether a model is drawn see-through is what its file says, whatever it is called.
TEST(RenderModels, AModelFileSaysWhetherItIsSeeThrough) {
    ModelLibrary lib;
    std::string error;
    ASSERT_TRUE(lib.add("dome", R"({"parts": [], "see_through": true})", "dome.json", error)) << error;
    ASSERT_TRUE(lib.add("shield", R"({"parts": []})", "shield.json", error)) << error;
    EXPECT_TRUE(lib.find("dome")->see_through);
    EXPECT_FALSE(lib.find("shield")->see_through);
}

// An opened library reads a model when it is first asked for: a broken file
// is said then, once, and the others are unaffected.
TEST(RenderModels, AnOpenedLibraryReadsEachModelWhenFirstAsked) {
    const auto dir = std::filesystem::temp_directory_path() / ("pursuit_models_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "box.json") << R"({"parts": [{"name": "Body", "size": [1, 1, 1]}]})";
    std::ofstream(dir / "broken.json") << R"({"parts": [)";
    std::vector<std::string> errors;
    const ModelLibrary lib = ModelLibrary::open(dir, errors);
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(lib.models().empty()) << "nothing is read before it is asked for";
    ASSERT_TRUE(lib.find("box"));
    EXPECT_TRUE(lib.take_errors().empty());
    EXPECT_FALSE(lib.find("broken"));
    const std::vector<std::string> late = lib.take_errors();
    ASSERT_EQ(late.size(), 1u);
    EXPECT_EQ(late[0].rfind("models/broken.json: not valid JSON", 0), 0u) << late[0];
    EXPECT_FALSE(lib.find("broken"));
    EXPECT_TRUE(lib.take_errors().empty()) << "said once";
    EXPECT_FALSE(lib.find("nowhere"));
    std::vector<std::string> load_errors;
    EXPECT_EQ(ModelLibrary::load(dir, load_errors).models().size(), 1u);
    EXPECT_EQ(load_errors.size(), 1u) << "a full load says it at once";
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace pursuit::render
