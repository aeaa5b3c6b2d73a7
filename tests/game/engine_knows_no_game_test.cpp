// The engine layer knows nothing of the game: no text in platform/'s code names
// a class, field or shared field the game registers, a scene of the game's
// build, a template (an object the game makes by name), a picture or a model.
// What the engine must know of the game it is told through its own types
// (Presentation, the scene's "level", a camera or pausing button in the data,
// the picture table's styles, a model file's "see_through"), so renaming
// anything in the game's code or data can never silently break the engine.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/register.hpp"
#include "platform/assets/assets.hpp"
#include "platform/reflect/reflect.hpp"

namespace pursuit::testing {
namespace {

namespace fs = std::filesystem;

// The string literals of a C++ source, comments left out.
std::vector<std::string> literals(const std::string& s) {
    std::vector<std::string> out;
    size_t i = 0;
    const size_t n = s.size();
    auto quoted = [&](char q) {
        size_t j = i + 1;
        while (j < n && s[j] != q) j += s[j] == '\\' ? 2 : 1;
        if (q == '"') out.push_back(s.substr(i + 1, j - i - 1));
        i = j + 1;
    };
    while (i < n) {
        if (s.compare(i, 2, "//") == 0) {
            i = s.find('\n', i);
            if (i == std::string::npos) break;
        } else if (s.compare(i, 2, "/*") == 0) {
            i = s.find("*/", i);
            if (i == std::string::npos) break;
            i += 2;
        } else if (s.compare(i, 3, "R\"(") == 0) {
            const size_t j = s.find(")\"", i);
            if (j == std::string::npos) break;
            out.push_back(s.substr(i + 3, j - i - 3));
            i = j + 2;
        } else if (s[i] == '"' || (s[i] == '\'' && !(i > 0 && std::isxdigit(static_cast<unsigned char>(s[i - 1]))))) {
            quoted(s[i]);
        } else {
            ++i;
        }
    }
    return out;
}

struct GameNames {
    std::set<std::string> whole;        // a literal that is one of these names the game
    std::vector<std::string> scenes;    // a literal "Level_" that begins a scene's name too
    std::vector<std::string> pictures;  // so does "icon_" or "lifebar", the first word of "lifebar_red"
};

// Words of the engine's own that name or begin a picture's name too: a button is
// a component of the engine's data ("button": {...}) before it is the game's
// picture "button" or "button_play".
const std::set<std::string> engine_words = {"button"};

// Every picture the game's objects show as they are made, wherever it stands.
void pictures_of(const Json& j, std::set<std::string>& out) {
    if (j.is_object()) {
        if (auto p = j.find("picture"); p != j.end() && p->is_object() && p->contains("image") && (*p)["image"].is_string())
            out.insert((*p)["image"].get<std::string>());
        for (const auto& [key, v] : j.items()) pictures_of(v, out);
    } else if (j.is_array()) {
        for (const Json& v : j) pictures_of(v, out);
    }
}

GameNames game_names() {
    GameNames g;
    for (const auto& [name, info] : game::registry().classes()) {
        g.whole.insert(name);
        for (const FieldInfo& f : info->fields) g.whole.insert(name + "." + f.name);
        for (const StaticInfo& s : info->statics) g.whole.insert(name + "." + s.name);
    }
    std::vector<std::string> errors;
    const AssetSet assets = AssetSet::load(PURSUIT_GAME_ASSETS_DIR, errors);
    for (const std::string& e : errors) ADD_FAILURE() << e;
    for (const std::string& scene : assets.build_order()) {
        g.whole.insert(scene);
        g.scenes.push_back(scene);
    }
    for (const auto& [name, file] : assets.templates()) g.whole.insert(name);
    // Pictures: the ones the game's data shows, and every one the picture table
    // styles (the game switches to some of those only as it plays: a red life bar).
    std::set<std::string> pictures;
    for (const auto& [name, file] : assets.scenes()) pictures_of(file.data, pictures);
    for (const auto& [name, file] : assets.templates()) pictures_of(file.data, pictures);
    std::ifstream in(fs::path(PURSUIT_GAME_ASSETS_DIR) / "pictures.json");
    const Json table = Json::parse(in, nullptr, false);
    EXPECT_TRUE(table.is_object() && table.contains("pictures")) << "the picture table was not read";
    if (table.is_object() && table.contains("pictures"))
        for (const auto& [name, style] : table["pictures"].items()) pictures.insert(name);
    EXPECT_GT(pictures.size(), 20u) << "the game's pictures were not all read";
    // Models: how a model is drawn (see-through, as a shield is) is in its own
    // file, never in its name.
    size_t models = 0;
    for (const auto& e : fs::directory_iterator(fs::path(PURSUIT_GAME_ASSETS_DIR) / "models"))
        if (e.path().extension() == ".json") g.whole.insert(e.path().stem().string()), ++models;
    EXPECT_GT(models, 50u) << "the game's models were not all read";
    for (const std::string& p : pictures) {
        if (!engine_words.count(p)) g.whole.insert(p);
        g.pictures.push_back(p);
    }
    return g;
}

// What in `text` names the game: each offending literal.
std::vector<std::string> game_names_in(const std::string& text, const GameNames& g) {
    std::vector<std::string> found;
    for (const std::string& l : literals(text)) {
        bool names = g.whole.count(l) > 0;
        for (const std::string& scene : g.scenes)
            names = names || (l.size() >= 3 && l.back() == '_' && scene.starts_with(l));
        for (const std::string& p : g.pictures) {
            names = names || (l.size() >= 3 && l.back() == '_' && p.starts_with(l));
            names = names || (l.size() >= 4 && p.starts_with(l + "_") && !engine_words.count(l));
        }
        for (const std::string& n : g.whole)
            names = names || (n.find('.') != std::string::npos && l.find(n) != std::string::npos);
        if (names) found.push_back(l);
    }
    return found;
}

TEST(EngineKnowsNoGame, NoSourceOfTheEngineNamesTheGame) {
    const GameNames g = game_names();
    ASSERT_GT(g.whole.size(), 100u) << "the game's names were not all read";
    const fs::path platform = fs::path(PURSUIT_FIXTURES_DIR).parent_path().parent_path() / "platform";
    int files = 0;
    for (const auto& e : fs::recursive_directory_iterator(platform)) {
        const std::string ext = e.path().extension().string();
        if (!e.is_regular_file() || (ext != ".cpp" && ext != ".hpp" && ext != ".h")) continue;
        ++files;
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        for (const std::string& name : game_names_in(text.str(), g))
            ADD_FAILURE() << fs::relative(e.path(), platform.parent_path()).string() << " names the game: \"" << name << "\"";
    }
    EXPECT_GT(files, 50);
}

// The check itself: each way a name of the game could come back is caught, and
// the engine's own words are not.
TEST(EngineKnowsNoGame, CatchesEachKindOfName) {
    const GameNames g = game_names();
    const struct {
        const char* source;
        bool names_the_game;
    } cases[] = {
        {R"(engine.find("Main Camera");)", true},              // a template's object
        {R"(registry.find_static("GamePlay_Controller.night"))", true},  // a shared field
        {R"(shared_number(engine, "Impact_Effects.shake"))", true},
        {R"(s.rfind("Level_", 0) == 0)", true},                  // a scene's name, begun
        {R"(img == "selector")", true},                          // a picture
        {R"(img.find("lifebar") != npos)", true},                // a picture's first word
        {R"(img.starts_with("icon_"))", true},                   // a picture's name, begun
        {R"(img == "hit_flash")", true},                         // styled, shown only in play
        {R"(o.model->name == "shield")", true},                  // a model
        {R"(component(j, "button", where, o->button))", false},  // the engine's own word
        {R"(load_scene("MainMenu");)", true},                    // a scene
        {R"(call("Controller.Post_Data"))", false},              // a message is not a field
        {R"(// finds "Main Camera" in a comment)", false},
        {R"(log.error("scene '" + name + "' does not exist");)", false},
        {R"(key_from_name("Escape"))", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(!game_names_in(c.source, g).empty(), c.names_the_game) << c.source;
}

}  // namespace
}  // namespace pursuit::testing
