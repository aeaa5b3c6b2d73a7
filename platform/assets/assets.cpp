/*
 * Loads a folder of JSON scenes, templates and bases and hands them out by name in composed form.
 * Listing the folder records names and paths; read() later moves an entry from the unread map to
 * the raw one, and scene() or template_file() composes it and keeps the result. These lookups are
 * const but fill the maps as they go, so a first request may read files and report errors. load()
 * composes before it returns, while open() leaves reading to later requests or to prepare_one(),
 * with late problems going through report(). Picture styles come from a separate table that is
 * read at once in both cases.
 */
#include "platform/assets/assets.hpp"
#include "platform/core/files.hpp"

#include <algorithm>
#include <atomic>
#include <set>
#include <unordered_map>

namespace pursuit {
namespace fs = std::filesystem;

// Keeps error messages short: text over 60 bytes is cut to 57 plus three dots, which makes 60
// again.
std::string shown_json(const Json& j) {
    std::string s = j.dump();
    if (s.size() > 60) s = s.substr(0, 57) + "...";
    return s;
}

namespace {

// Line and column of a byte offset, for parse errors a person can find.
std::string line_col(const std::string& text, size_t offset) {
    size_t line = 1, col = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            col = 1;
        } else {
            ++col;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(col);
}

// How deep arrays and objects nest, counted without recursion (a hostile file
// may nest far deeper than the stack would allow).
int json_depth(const Json& root) {
    // A lone number or string has depth 0, {} has 1 and {"a": [1]} has 2. The explicit list of
    // nodes takes the place of the call stack, each node carrying its own depth.
    int deepest = 0;
    std::vector<std::pair<const Json*, int>> todo{{&root, 1}};
    while (!todo.empty()) {
        const auto [j, d] = todo.back();
        todo.pop_back();
        if (!j->is_structured()) continue;
        deepest = std::max(deepest, d);
        for (const Json& child : *j) todo.emplace_back(&child, d + 1);
    }
    return deepest;
}

// shown_name is the short name used in messages, such as "scenes/x.json", while path is where the
// file really lies.
bool read_json_file(const fs::path& path, const std::string& shown_name, Json& out, std::vector<std::string>& errors) {
    std::string text;
    if (!read_file(path, text)) {
        errors.push_back(shown_name + ": cannot be read");
        return false;
    }
    return parse_asset_json(text, shown_name, out, errors);
}

}  // namespace

// Returns true only with a usable value in out. Text that fails to parse leaves out as it was,
// because the exception comes before the assignment, while a value that nests too deeply is
// cleared again. Each failure adds one message.
bool parse_asset_json(const std::string& text, const std::string& shown_name, Json& out,
                      std::vector<std::string>& errors) {
    try {
        out = Json::parse(text);
        if (json_depth(out) > max_json_depth) {
            errors.push_back(shown_name + ": nests deeper than " + std::to_string(max_json_depth) +
                             " levels of arrays and objects");
            out = Json();
            return false;
        }
        return true;
    } catch (const Json::parse_error& e) {
        // The parser counts bytes from 1 and uses 0 for an unknown position, so 1 is taken off for
        // an offset, except from 0, where it would wrap round.
        errors.push_back(shown_name + ": not valid JSON at " + line_col(text, e.byte > 0 ? e.byte - 1 : 0) +
                         " (" + e.what() + ")");
        return false;
    } catch (const Json::exception& e) {
        // Well-formed but not representable, such as a number past double range (1e309).
        errors.push_back(shown_name + ": not usable JSON (" + e.what() + ")");
        return false;
    }
}

// ---------------------------------------------------------------- the set

namespace {

// build.json's scene list and the names of the files in each folder, unread.
bool list_assets(const fs::path& dir, std::vector<std::string>& build_order,
                 std::map<std::string, std::pair<std::string, fs::path>, std::less<>>* folders[3],
                 std::vector<std::string>& errors) {
    // A missing folder is the one problem that ends the listing with false. Faults in build.json
    // are added to errors and the listing goes on, so the caller still gets the files.
    if (!fs::is_directory(dir)) {
        errors.push_back(dir.string() + ": not an assets folder");
        return false;
    }
    Json build;
    if (read_json_file(dir / "build.json", "build.json", build, errors)) {
        if (!build.is_object() || !build.contains("scenes") || !build["scenes"].is_array()) {
            errors.push_back("build.json: expected {\"scenes\": [scene names in build order]}");
        } else {
            for (const Json& s : build["scenes"]) {
                if (s.is_string()) {
                    build_order.push_back(s.get<std::string>());
                } else {
                    errors.push_back("build.json: expected a scene name (a string), got " + shown_json(s));
                }
            }
        }
    }
    // The order has to match the three maps in the callers' folders arrays, since both are indexed
    // by i.
    const char* subs[3] = {"scenes", "templates", "bases"};
    for (int i = 0; i < 3; ++i) {
        const fs::path folder = dir / subs[i];
        // Any of the three folders may be absent; its map then stays empty and no error is made.
        if (!fs::is_directory(folder)) continue;
        // The key is the file name without its extension, so scenes/x.json is asked for as "x".
        // Subfolders and files with other extensions are passed over.
        for (const auto& e : fs::directory_iterator(folder))
            if (e.is_regular_file() && e.path().extension() == ".json")
                (*folders[i])[e.path().stem().string()] = {std::string(subs[i]) + "/" + e.path().filename().string(), e.path()};
    }
    return true;
}

// The picture table beside build.json, when there is one.
void read_pictures(const fs::path& dir, AssetSet& set, std::vector<std::string>& errors) {
    const fs::path path = dir / "pictures.json";
    // The table is optional: without it picture_style() answers with the plain style for each name
    // not added some other way.
    if (!fs::exists(path)) return;
    Json table;
    if (read_json_file(path, "pictures.json", table, errors)) set.add_picture_styles(table, "pictures.json", errors);
}

// One picture's style from its table entry:
//   {"look": "panel" | "flat" | "glyph", "glyph": "SYMBOL",
//    "fill": [r, g, b, a], "rim": [r, g, b, a], "held": {"fill": [...], "rim": [...]},
//    "tinted": bool, "tints_model": bool,
//    "size": [width, height], "anchor": "top_left" ..., "offset": [x, y],
//    "bar": bool, "track": [r, g, b, a], "marker": bool, "strip": bool}
// Every key may be left out: it keeps the plain style's value (PictureStyle).
// The first problem found is the error; false then.
bool read_picture_style(const Json& j, PictureStyle& style, std::string& error) {
    // On failure style may already hold the keys read before the bad one, so the caller has to
    // throw it away.
    if (!j.is_object()) {
        error = "expected an object of style keys, got " + shown_json(j);
        return false;
    }
    // Checks the length and every element before writing, so out is either filled completely or
    // not touched.
    auto numbers = [&](const Json& v, const char* key, size_t n, float* out, const char* expected) {
        bool ok = v.is_array() && v.size() == n;
        for (size_t i = 0; ok && i < n; ++i) ok = v[i].is_number();
        if (!ok) {
            error = std::string("'") + key + "': expected " + expected + ", got " + shown_json(v);
            return false;
        }
        for (size_t i = 0; i < n; ++i) out[i] = v[i].get<float>();
        return true;
    };
    auto colour = [&](const Json& v, const char* key, Colour4& c) {
        float f[4];
        if (!numbers(v, key, 4, f, "[red, green, blue, alpha] numbers")) return false;
        c = {f[0], f[1], f[2], f[3]};
        return true;
    };
    auto flag = [&](const Json& v, const char* key, bool& b) {
        if (!v.is_boolean()) {
            error = std::string("'") + key + "': expected true or false, got " + shown_json(v);
            return false;
        }
        b = v.get<bool>();
        return true;
    };
    auto text = [&](const Json& v, const char* key, std::string& t) {
        if (!v.is_string()) {
            error = std::string("'") + key + "': expected a string, got " + shown_json(v);
            return false;
        }
        t = v.get<std::string>();
        return true;
    };
    // Each branch sets ok and, on failure, error; the check at the foot of the loop then stops at
    // the first bad key. Unknown keys are errors too, so a misspelt key is not passed over in
    // silence.
    for (const auto& [key, v] : j.items()) {
        bool ok = true;
        if (key == "look") {
            std::string look;
            ok = text(v, "look", look);
            // Each test repeats ok so that a look that isn't a string falls through the whole
            // chain and keeps the message text() wrote.
            if (ok && look == "panel") style.look = PictureStyle::Look::panel;
            else if (ok && look == "flat") style.look = PictureStyle::Look::flat;
            else if (ok && look == "glyph") style.look = PictureStyle::Look::glyph;
            else if (ok) {
                error = "'look': expected \"panel\", \"flat\" or \"glyph\", got " + shown_json(v);
                ok = false;
            }
        } else if (key == "glyph") ok = text(v, "glyph", style.glyph);
        else if (key == "fill") ok = colour(v, "fill", style.fill);
        else if (key == "rim") ok = colour(v, "rim", style.rim);
        else if (key == "held") {
            // Both keys inside "held" are optional, and an empty object changes nothing. The break
            // leaves only this inner loop; the outer check does the returning.
            ok = v.is_object();
            if (!ok) error = "'held': expected {\"fill\": colour, \"rim\": colour}, got " + shown_json(v);
            if (ok) {
                for (const auto& [held_key, c] : v.items()) {
                    if (held_key == "fill") ok = colour(c, "held.fill", style.held_fill);
                    else if (held_key == "rim") ok = colour(c, "held.rim", style.held_rim);
                    else {
                        error = "'held': unknown key '" + held_key + "' (expected fill or rim)";
                        ok = false;
                    }
                    if (!ok) break;
                }
            }
        } else if (key == "tinted") ok = flag(v, "tinted", style.tinted);
        else if (key == "tints_model") ok = flag(v, "tints_model", style.tints_model);
        else if (key == "size") {
            float f[2];
            // Two different failures end up here. When numbers() refuses the value it has already
            // written the error; a negative size passes it and leaves error empty, which is how
            // the branch below knows to write its own message.
            ok = numbers(v, "size", 2, f, "[width, height] numbers") && f[0] >= 0 && f[1] >= 0;
            if (ok) style.width = f[0], style.height = f[1], style.own_size = true;
            else if (error.empty()) error = "'size': expected a width and height of 0 or more, got " + shown_json(v);
        } else if (key == "anchor") ok = text(v, "anchor", style.anchor);
        else if (key == "offset") {
            float f[2];
            ok = numbers(v, "offset", 2, f, "[x, y] numbers");
            if (ok) style.offset = {f[0], f[1], 0};
        } else if (key == "bar") ok = flag(v, "bar", style.bar);
        else if (key == "track") {
            Colour4 c{};
            // Read into a local first, so style.track is assigned only from a complete colour.
            ok = colour(v, "track", c);
            if (ok) style.track = c;
        } else if (key == "marker") ok = flag(v, "marker", style.marker);
        else if (key == "strip") ok = flag(v, "strip", style.strip);
        else {
            error = "unknown key '" + key +
                    "' (expected look, glyph, fill, rim, held, tinted, tints_model, size, anchor, offset, bar, track, "
                    "marker or strip)";
            ok = false;
        }
        if (!ok) return false;
    }
    // Checked after the loop because the keys can come in any order, and the symbol may follow the
    // look that needs it.
    if (style.look == PictureStyle::Look::glyph && style.glyph.empty()) {
        error = "a glyph look needs its 'glyph', the symbol to draw";
        return false;
    }
    return true;
}

}  // namespace

// A bad entry is reported and skipped while the others are still taken. An accepted entry replaces
// an earlier style of the same name; a refused one leaves the earlier style in place.
void AssetSet::add_picture_styles(const Json& table, const std::string& file, std::vector<std::string>& errors) {
    if (!table.is_object() || !table.contains("pictures") || !table["pictures"].is_object()) {
        errors.push_back(file + ": expected {\"pictures\": {picture name: style, ...}}");
        return;
    }
    for (const auto& [name, entry] : table["pictures"].items()) {
        PictureStyle style;
        std::string error;
        if (read_picture_style(entry, style, error)) picture_styles_[name] = std::move(style);
        else errors.push_back(file + ": picture '" + name + "': " + error);
    }
    // One new revision covers the whole table. A table of the wrong shape returns earlier and
    // leaves the revision alone.
    changed();
}

// The fallback is static because the function returns a reference, which must outlive the call.
const PictureStyle& AssetSet::picture_style(std::string_view image) const {
    static const PictureStyle plain;
    const auto it = picture_styles_.find(image);
    return it != picture_styles_.end() ? it->second : plain;
}

// Problems are collected in errors and a set is returned in any case, empty when dir is not a
// folder, so the caller has to look at errors to learn whether the load went well.
AssetSet AssetSet::load(const fs::path& dir, std::vector<std::string>& errors) {
    AssetSet set;
    Unread* folders[3] = {&set.unread_scenes_, &set.unread_templates_, &set.unread_bases_};
    if (!list_assets(dir, set.build_order_, folders, errors)) return set;
    read_pictures(dir, set, errors);
    set.compose(errors);
    std::set<std::string> seen;
    for (const auto& name : set.build_order_) {
        // insert() reports false for a name already present, so a scene listed three times gives
        // two messages.
        if (!seen.insert(name).second) errors.push_back("build.json: scene '" + name + "' is listed twice");
        if (!set.scene(name)) errors.push_back("build.json: scene '" + name + "' has no file scenes/" + name + ".json");
    }
    return set;
}

void AssetSet::changed() {
    // From one counter for every set, so a set assigned over another never
    // shows the revision the other had.
    static std::atomic<uint64_t> next{1};
    // fetch_add returns the value before the addition, so the first revision given out is 1. The
    // counter is atomic so that sets changed on different threads don't draw the same number.
    revision_ = next.fetch_add(1);
}

// Only names are checked here, as no scene, template or base has been read yet. A file that exists
// but holds bad JSON therefore passes and is reported through late_errors when it is first asked
// for.
AssetSet AssetSet::open(const fs::path& dir, std::vector<std::string>& errors, AssetErrorSink late_errors) {
    AssetSet set;
    set.changed();
    set.late_errors_ = std::move(late_errors);
    Unread* folders[3] = {&set.unread_scenes_, &set.unread_templates_, &set.unread_bases_};
    if (!list_assets(dir, set.build_order_, folders, errors)) return set;
    read_pictures(dir, set, errors);
    std::set<std::string> seen;
    for (const auto& name : set.build_order_) {
        if (!seen.insert(name).second) errors.push_back("build.json: scene '" + name + "' is listed twice");
        // A look in the unread map is enough at this point and, unlike a call to scene(), doesn't
        // read the file.
        if (!set.unread_scenes_.count(name))
            errors.push_back("build.json: scene '" + name + "' has no file scenes/" + name + ".json");
    }
    return set;
}

// The error list goes first when one is set, and the sink is used otherwise. With neither, the
// message is dropped.
void AssetSet::report(const std::string& e) const {
    if (errors_) errors_->push_back(e);
    else if (late_errors_) late_errors_(e);
}

// Returns null both for a name that isn't waiting and for a file that can't be used; only the
// second is reported.
const AssetFile* AssetSet::read(Unread& unread, Files& into, std::string_view name) const {
    auto it = unread.find(name);
    if (it == unread.end()) return nullptr;
    // Copied, not referenced, because the entry is erased on the next line.
    const auto [shown_name, path] = it->second;
    // The entry goes before the file is read, so a broken file is tried and reported once; later
    // requests simply don't find it.
    unread.erase(it);
    Json data;
    std::vector<std::string> errors;
    const bool ok = read_json_file(path, shown_name, data, errors);
    for (const std::string& e : errors) report(e);
    if (!ok) return nullptr;
    auto& file = into[std::string(name)];
    file = AssetFile{shown_name, std::move(data)};
    return &file;
}

// Every file not read yet, in the order load() has always read them (scenes,
// templates, bases, each by file name), so a full load lists its problems as before.
void AssetSet::read_everything() const {
    std::pair<Unread*, Files*> kinds[3] = {{&unread_scenes_, &raw_scenes_}, {&unread_templates_, &raw_templates_},
                                           {&unread_bases_, &bases_}};
    for (auto [unread, into] : kinds) {
        // The names are copied out first because read() erases from the map being listed. Sorting
        // by path differs from the map's order by name: "a" comes before "a-b", but "a-b.json"
        // sorts before "a.json", since '-' is lower than '.'.
        std::vector<std::pair<fs::path, std::string>> files;
        for (const auto& [name, where] : *unread) files.emplace_back(where.second, name);
        std::sort(files.begin(), files.end());
        for (const auto& [path, name] : files) read(*unread, *into, name);
    }
}

// Gives the template as it stands in its file, reading it on the first request. The raw entry
// stays after template_file() has composed it, unlike a scene's, which scene() drops.
const AssetFile* AssetSet::raw_template(std::string_view name) const {
    auto it = raw_templates_.find(name);
    return it != raw_templates_.end() ? &it->second : read(unread_templates_, raw_templates_, name);
}

// Bases are kept in one form only, so there is no second map for a composed version.
const AssetFile* AssetSet::base(std::string_view name) const {
    auto it = bases_.find(name);
    return it != bases_.end() ? &it->second : read(unread_bases_, bases_, name);
}

// The scene is entered in both maps, so scene() finds it in scenes_ at once without looking for a
// file. An empty file argument is replaced by the path the scene would have on disk, which gives
// messages something to show.
void AssetSet::add_scene(std::string name, Json data, std::string file) {
    if (file.empty()) file = "scenes/" + name + ".json";
    // This line copies file and data, and the next one moves them, so the two can't change places.
    raw_scenes_[name] = AssetFile{file, data};
    scenes_[name] = AssetFile{std::move(file), std::move(data)};
    changed();
}

void AssetSet::add_template(std::string name, Json data, std::string file) {
    if (file.empty()) file = "templates/" + name + ".json";
    raw_templates_[name] = AssetFile{file, data};
    templates_[name] = AssetFile{std::move(file), std::move(data)};
    changed();
}

void AssetSet::add_base(std::string name, Json data, std::string file) {
    if (file.empty()) file = "bases/" + name + ".json";
    bases_[name] = AssetFile{std::move(file), std::move(data)};
    changed();
}

// The number is the position in build.json counted from 0, and -1 means not listed. A name listed
// twice gets its first position.
int AssetSet::scene_number(std::string_view name) const {
    for (size_t i = 0; i < build_order_.size(); ++i)
        if (build_order_[i] == name) return static_cast<int>(i);
    return -1;
}

// Looks in the composed scenes first, then the raw ones, then the unread files, so the work is
// done once per scene. Null means there is no such scene or its file could not be used.
const AssetFile* AssetSet::scene(std::string_view name) const {
    if (auto it = scenes_.find(name); it != scenes_.end()) return &it->second;
    auto raw = raw_scenes_.find(name);
    if (raw == raw_scenes_.end()) {
        if (!read(unread_scenes_, raw_scenes_, name)) return nullptr;
        // read() returns a pointer, but the erase further down needs the iterator, hence the
        // second search.
        raw = raw_scenes_.find(name);
    }
    // Composing is finished before the entry in scenes_ is made, so an empty scene can't be found
    // under this name in the meantime. The raw form is dropped only afterwards, because composing
    // reads from it.
    AssetFile composed{raw->second.file, composed_scene(raw->second)};
    raw_scenes_.erase(raw);
    auto& file = scenes_[std::string(name)];
    file = std::move(composed);
    return &file;
}

// Works like scene(), except that the raw template is left in its map, where raw_template() can
// still hand it out.
const AssetFile* AssetSet::template_file(std::string_view name) const {
    if (auto it = templates_.find(name); it != templates_.end()) return &it->second;
    const AssetFile* raw = raw_template(name);
    if (!raw) return nullptr;
    AssetFile composed{raw->file, composed_template(*raw)};
    auto& file = templates_[std::string(name)];
    file = std::move(composed);
    return &file;
}

// Asking for the whole map forces every file to be read and composed, so the first call can be
// slow.
const std::map<std::string, AssetFile, std::less<>>& AssetSet::scenes() const {
    read_everything();
    // The names are gathered first because scene() erases from raw_scenes_, which would break a
    // loop running over that map.
    std::vector<std::string> waiting;
    for (const auto& [name, raw] : raw_scenes_)
        if (!scenes_.count(name)) waiting.push_back(name);
    for (const std::string& name : waiting) scene(name);
    return scenes_;
}

const std::map<std::string, AssetFile, std::less<>>& AssetSet::templates() const {
    read_everything();
    // Looping over the map directly works here, since template_file() erases nothing from it and
    // read_everything() has left no template files to add.
    for (const auto& [name, raw] : raw_templates_)
        if (!templates_.count(name)) template_file(name);
    return templates_;
}

// Does one piece of waiting work per call and returns true if it found any, so a caller can spread
// the loading over many calls until it gets false. A file that fails also counts as a piece: its
// entry is gone by then, so the next call moves on.
bool AssetSet::prepare_one() const {
    // The scenes in the order a player meets them, then the rest, then the
    // templates they copy.
    auto waiting = [this](const std::string& name) {
        // A listed scene with no file is in none of these maps and is skipped; otherwise it would
        // be picked again on every call.
        return !scenes_.count(name) && (unread_scenes_.count(name) || raw_scenes_.count(name));
    };
    for (const std::string& name : build_order_) {
        if (!waiting(name)) continue;
        scene(name);
        return true;
    }
    if (!unread_scenes_.empty()) {
        // The name is copied because read() erases the entry that owns it, and a view of the key
        // would then point at freed memory.
        scene(std::string(unread_scenes_.begin()->first));
        return true;
    }
    if (!unread_templates_.empty()) {
        template_file(std::string(unread_templates_.begin()->first));
        return true;
    }
    // Reading through raw_template() takes a template out of the unread map without composing it,
    // so those are picked up here.
    for (const auto& [name, raw] : raw_templates_) {
        if (templates_.count(name)) continue;
        // The loop is left straight after this call, so nothing goes on iterating once the maps
        // may have changed.
        template_file(name);
        return true;
    }
    return false;
}

}  // namespace pursuit
