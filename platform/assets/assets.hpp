#pragma once
// Scenes and templates as JSON data.
//
//   assets/build.json            {"scenes": ["Start", "MainMenu", ...]}  (build order = scene numbers)
//   assets/scenes/NAME.json      {"objects": [OBJECT, ...]}
//   assets/templates/NAME.json   OBJECT  (the template's name is the file's)
//   assets/bases/NAME.json       a scene file that scenes build on (compose.cpp)
//   assets/pictures.json         {"pictures": {NAME: STYLE, ...}}: how each picture is shown
//                                (a PictureStyle; see read_picture_style in assets.cpp)
//
// OBJECT: {"name", "tag", "layer", "active", "position", "euler", "scale",
//          "collider", "body", "text", "button", "picture", "model", "sound",
//          "animator", "behaviours": [{"class": "Name", field: value, ...}],
//          "children": [OBJECT, ...]}
// A field holding an object takes a path within the same file ("Canvas/Label");
// a field holding a template takes the template's name.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/object.hpp"

namespace pursuit {

using Json = nlohmann::json;

// Bounds on what one file may ask for, so a hostile or mistaken file gives an
// error naming it instead of exhausting time, memory or the stack:
// JSON nested deeper than max_json_depth is refused as read; objects nested
// deeper than max_object_depth (children of children ..., templates included) and
// a scene or template whose template copies expand past max_file_objects objects
// are refused as composed.
constexpr int max_json_depth = 256;
constexpr int max_object_depth = 64;
constexpr size_t max_file_objects = 50000;

struct AssetFile {
    std::string file;  // as shown in error messages
    Json data;
};

// Parses the text of one asset file under the bounds above; false with an error
// naming `shown_name` (and the line and column of a syntax error) otherwise.
bool parse_asset_json(const std::string& text, const std::string& shown_name, Json& out,
                      std::vector<std::string>& errors);

// A value as an error shows it: its JSON, cut short past 60 characters.
std::string shown_json(const Json& j);

// Reports a problem found in an asset file after the set was opened.
using AssetErrorSink = std::function<void(const std::string&)>;

class AssetSet {
public:
    // Reads a whole assets folder. Problems reading or parsing files are added to
    // `errors` (file, line and what was expected); what could be read is kept.
    static AssetSet load(const std::filesystem::path& dir, std::vector<std::string>& errors);
    // Reads only build.json and the names of the files: each scene and template is
    // read and composed the first time it is asked for, so a game shows its first
    // scene without reading the rest. Problems with build.json and the folder go to
    // `errors`; those found in a file later go to `late_errors`, and such a file
    // counts as missing, as load() leaves it out.
    static AssetSet open(const std::filesystem::path& dir, std::vector<std::string>& errors,
                         AssetErrorSink late_errors);

    void add_scene(std::string name, Json data, std::string file = {});
    void add_template(std::string name, Json data, std::string file = {});
    void add_base(std::string name, Json data, std::string file = {});
    // Expands scene bases and template copies (see compose.cpp); load() does it.
    void compose(std::vector<std::string>& errors);
    void set_build_order(std::vector<std::string> scenes) {
        build_order_ = std::move(scenes);
        changed();
    }

    // Reads a picture table ({"pictures": {NAME: STYLE}}) into the set; a style
    // already there under a name is replaced. Problems name `file`, the picture
    // and the key; a picture with a problem keeps the style it had.
    void add_picture_styles(const Json& table, const std::string& file, std::vector<std::string>& errors);
    // How a picture of this name is shown: the table's style, or the plain one.
    const PictureStyle& picture_style(std::string_view image) const;

    const std::vector<std::string>& build_order() const { return build_order_; }
    int scene_number(std::string_view name) const;
    const AssetFile* scene(std::string_view name) const;
    const AssetFile* template_file(std::string_view name) const;
    // Every scene and template (the ones not read yet are read first).
    const std::map<std::string, AssetFile, std::less<>>& scenes() const;
    const std::map<std::string, AssetFile, std::less<>>& templates() const;
    // Reads and composes one file not asked for yet; false when none is left. A
    // game calls it while it waits, so later scenes open without reading. What
    // a name gives never changes by it: the revision stays.
    bool prepare_one() const;
    // Changes whenever the set's contents change; two sets with the same
    // revision hold the same contents (a copy keeps its original's).
    uint64_t revision() const { return revision_; }

private:
    void changed();
    uint64_t revision_ = 0;
    using Files = std::map<std::string, AssetFile, std::less<>>;
    // A file listed but not read yet: its shown name and where it is.
    using Unread = std::map<std::string, std::pair<std::string, std::filesystem::path>, std::less<>>;
    const AssetFile* read(Unread& unread, Files& into, std::string_view name) const;
    const AssetFile* raw_template(std::string_view name) const;
    const AssetFile* base(std::string_view name) const;
    void read_everything() const;
    // The data of a scene or template file with bases and copies expanded (compose.cpp).
    Json composed_scene(const AssetFile& raw) const;
    Json composed_template(const AssetFile& raw) const;
    void report(const std::string& e) const;

    std::vector<std::string> build_order_;
    std::map<std::string, PictureStyle, std::less<>> picture_styles_;
    // What scene() and template_file() give: composed, or as added.
    mutable Files scenes_;
    mutable Files templates_;
    // Scenes read and not composed yet, templates as written (copies expand
    // from these) and the bases.
    mutable Files raw_scenes_;
    mutable Files raw_templates_;
    mutable Files bases_;
    mutable Unread unread_scenes_, unread_templates_, unread_bases_;
    mutable std::vector<std::string>* errors_ = nullptr;  // while load() or compose() runs
    AssetErrorSink late_errors_;
};

}  // namespace pursuit
