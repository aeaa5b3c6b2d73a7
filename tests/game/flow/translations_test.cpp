// Every word a player can read is there in both languages: a label shown in
// English only is a screen half translated.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

namespace {

// Words: two letters in a row. Numbers, symbols and "X" on a close button read the same
// in any language.
bool has_words(const std::string& s) {
    for (size_t i = 0; i + 1 < s.size(); ++i)
        if (std::isalpha(static_cast<unsigned char>(s[i])) && std::isalpha(static_cast<unsigned char>(s[i + 1]))) return true;
    return false;
}

// Texts the behaviours write themselves: a count with its word in the player's language,
// and the level and mission names, which stay as they are in both.
const std::set<std::string> writes_its_own_text = {"Suspects_Label", "Level", "Message_Mission"};
// One template per language, spawned by the player's language.
const std::set<std::string> one_language_templates = {"Countdown_GO.json", "Countdown_VAI.json"};

void check(const nlohmann::json& o, const std::string& file, const std::string& path) {
    if (!o.is_object()) return;
    const std::string here = path + "/" + o.value("name", o.value("template", std::string("?")));
    if (auto t = o.find("text"); t != o.end() && t->is_object() && has_words(t->value("text", std::string()))) {
        bool english = false, portuguese = false, own = false;
        for (const auto& b : o.value("behaviours", nlohmann::json::array())) {
            const std::string cls = b.value("class", std::string());
            if (writes_its_own_text.count(cls)) own = true;
            if (cls != "All_Texts") continue;
            english = !b.value("text_english", std::string()).empty();
            portuguese = !b.value("text_portuguese", std::string()).empty();
            EXPECT_EQ(b.value("text_english", std::string()), (*t)["text"].get<std::string>())
                << file << " " << here << ": the English form differs from the text shown before the first frame";
        }
        if (!own) {
            EXPECT_TRUE(english && portuguese) << file << " " << here << ": \"" << (*t)["text"].get<std::string>() << "\" has no Portuguese form";
        }
    }
    for (const char* key : {"children", "objects"})
        if (auto c = o.find(key); c != o.end() && c->is_array())
            for (const auto& child : *c) check(child, file, here);
}

TEST(Translations, EveryVisibleTextOfEverySceneAndTemplateHasAPortugueseForm) {
    int files = 0;
    for (const char* dir : {"scenes", "templates", "bases"}) {
        for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(PURSUIT_GAME_ASSETS_DIR) / dir)) {
            const std::string file = e.path().filename().string();
            if (one_language_templates.count(file)) continue;
            std::ifstream in(e.path());
            const nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
            ASSERT_FALSE(j.is_discarded()) << file;
            check(j, file, "");
            ++files;
        }
    }
    EXPECT_GT(files, 100);
}

}  // namespace
