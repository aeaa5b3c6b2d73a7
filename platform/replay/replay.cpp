/*
 * Writes a run of the game as lines of text, reads such text back with strict checks, records a
 * run while it is played and applies recorded events to an engine. While recording, events gather
 * in pending_ until the next frame takes them, so each step keeps the input that came ahead of it.
 * Controls ties this together: its public requests record an event and carry it out, and apply
 * carries one out for a replay. Store and leaderboard wrappers note what came from outside the
 * run. The writer and the parser must agree on the order of lines and the form of numbers.
 */
#include "platform/replay/replay.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/assets/assets.hpp"
#include "platform/engine/engine.hpp"
#include "platform/services/local_services.hpp"
#include "platform/engine/state_dump.hpp"

namespace pursuit {
namespace {

// The first word of the file; parse_replay refuses a text that starts with anything else.
constexpr const char* magic = "pursuit-replay";

// ---------------------------------------------------------------- writing

std::string quoted(const std::string& s) {
    // ASCII only (\u escapes), so the file survives any text channel unchanged.
    return Json(s).dump(-1, ' ', true, Json::error_handler_t::replace);
}

// The bit pattern of a double as 16 hex digits, so the step comes back exactly: 1.0 is written as
// 3ff0000000000000, with no decimal rounding.
std::string hex64(double d) {
    char b[24];
    std::snprintf(b, sizeof b, "%016llx", static_cast<unsigned long long>(same_bits<uint64_t>(d)));
    return b;
}

// event_line asks only for down, move and up; a cancel has a shorter line of its own there,
// without a position.
const char* button_word(ReplayEvent::Kind k) {
    switch (k) {
    case ReplayEvent::Kind::button_down: return "down";
    case ReplayEvent::Kind::button_move: return "move";
    case ReplayEvent::Kind::button_up: return "up";
    default: return "cancel";
    }
}

// One event as the line parse_replay reads back. Floats go out as the 8 hex digits of their bits,
// 0.5 as 3f000000, so a replay applies the very same value. A field added to an event here needs
// its match in the parser.
std::string event_line(const ReplayEvent& e) {
    using K = ReplayEvent::Kind;
    // The numeric lines through one buffer: the page carries this writer, and
    // its size is counted.
    char b[96];
    const auto bits = [](float f) { return static_cast<unsigned>(same_bits<uint32_t>(f)); };
    switch (e.kind) {
    case K::key_down:
    case K::key_up:
        std::snprintf(b, sizeof b, "key %s %s", e.kind == K::key_down ? "down" : "up", key_name(e.key));
        return b;
    case K::tilt: std::snprintf(b, sizeof b, "tilt %08x %08x %08x", bits(e.x), bits(e.y), bits(e.z)); return b;
    // For this kind id is no pointer number but the held flag: non-zero is down, zero is up.
    case K::pointer_held: return e.id ? "pointer down" : "pointer up";
    case K::pointer_move: std::snprintf(b, sizeof b, "pointer move %08x", bits(e.x)); return b;
    case K::button_down:
    case K::button_move:
    case K::button_up:
        // At most 41 characters (an id such as -2147483648 takes 11, each float 8), so b holds the
        // line whole. Texts without a fixed length are joined as strings below instead.
        std::snprintf(b, sizeof b, "finger %s %d %08x %08x", button_word(e.kind), e.id, bits(e.x), bits(e.y));
        return b;
    case K::button_cancel: std::snprintf(b, sizeof b, "finger cancel %d", e.id); return b;
    case K::buttons_cancel_all: return "fingers cancel";
    case K::focus_lost: return "focus lost";
    case K::time_scale: std::snprintf(b, sizeof b, "timescale %08x", bits(e.x)); return b;
    // The text (press, release or click) goes out bare because the parser matches it as a plain
    // word; the path is quoted since it may hold spaces.
    case K::use_button: return "use " + e.text + " " + quoted(e.path);
    case K::call: return "call " + quoted(e.path) + " " + quoted(e.text);
    case K::send: return "send " + quoted(e.path) + " " + quoted(e.text);
    case K::set_static: return "set " + quoted(e.path) + " " + quoted(e.text);
    case K::load_scene: return "load " + quoted(e.path);
    case K::log_error: return "log " + quoted(e.text);
    }
    return {};
}

// ---------------------------------------------------------------- reading

struct Token {
    std::string text;
    // Keeps a string apart from a bare word of the same letters, so that "down" in quotes is not
    // taken for the keyword down.
    bool quoted = false;
};

// Cuts the text into lines and the lines into tokens, counting lines for the error messages. It
// keeps a view of the text and a reference to the caller's error string, so both must outlive it.
class Reader {
public:
    Reader(std::string_view text, std::string& error) : text_(text), error_(error) {}

    // The next line split into words and "JSON strings"; false at the end of the
    // text or on a fault (error_ set).
    bool next(std::vector<Token>& out) {
        out.clear();
        // The end of the text returns false without touching error_. Callers tell it from a fault
        // by error being empty, so the string handed in must start out empty.
        if (pos_ >= text_.size()) return false;
        size_t end = text_.find('\n', pos_);
        const bool last = end == std::string_view::npos;
        if (last) end = text_.size();
        std::string_view line = text_.substr(pos_, end - pos_);
        // A last line without a newline is still read; pos_ then stands at the end and the
        // following call returns false.
        pos_ = last ? text_.size() : end + 1;
        ++line_;
        // Lines that end in CR LF read the same as those ending in LF.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        size_t i = 0;
        while (i < line.size()) {
            if (line[i] == ' ') {
                ++i;
                continue;
            }
            if (line[i] != '"') {
                // With no further space find gives npos, and min turns that into the end of the
                // line.
                const size_t j = std::min(line.find(' ', i), line.size());
                out.push_back({std::string(line.substr(i, j - i)), false});
                i = j;
                continue;
            }
            // A backslash moves j on by two, so an escaped quote does not end the string. A
            // backslash as the last character carries j past the end of the line, which is
            // reported as a string that is not closed.
            size_t j = i + 1;
            while (j < line.size() && line[j] != '"') j += line[j] == '\\' ? 2 : 1;
            if (j >= line.size()) return fail("a string that is not closed");
            try {
                Json s = Json::parse(line.substr(i, j + 1 - i));
                out.push_back({s.get<std::string>(), true});
            } catch (const std::exception&) {
                return fail("a string that is not valid JSON text");
            }
            i = j + 1;
            // Without this check "a"b would pass as two tokens.
            if (i < line.size() && line[i] != ' ') return fail("a space after a string");
        }
        return true;
    }

    // Returns false in every case so that next can return it directly. The line named is the one
    // read last, counted from 1, and an earlier message is replaced.
    bool fail(const std::string& what) {
        error_ = "line " + std::to_string(line_) + ": " + what;
        return false;
    }
    int line() const { return line_; }
    bool at_end() const { return pos_ >= text_.size(); }

private:
    std::string_view text_;
    std::string& error_;
    size_t pos_ = 0;
    int line_ = 0;
};

// A token for an error message, cut after 40 characters. Strings get their quotes and escapes
// back, so the reader sees them as they stand in the file.
std::string shown(const Token& t) {
    std::string s = t.quoted ? quoted(t.text) : t.text;
    if (s.size() > 40) s = s.substr(0, 40) + "...";
    return "'" + s + "'";
}

// True only when the whole text is one number that fits Int. from_chars takes no leading space or
// plus sign and reports overflow in ec; the end check refuses leftovers, as in 12x, where it stops
// after 12. On false, out is not to be used.
template <class Int>
bool parse_int(const std::string& s, Int& out, int base = 10) {
    if (s.empty() || s.size() > 24) return false;
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out, base);
    return ec == std::errc() && p == s.data() + s.size();
}

// Takes exactly 8 hex digits, leading zeros included, as event_line writes them: 3f000000 gives
// 0.5. Patterns for infinity and NaN, such as 7f800000, are refused, so later range checks see
// finite numbers only.
bool parse_f32(const Token& t, float& out) {
    uint32_t bits;
    if (t.quoted || t.text.size() != 8 || !parse_int(t.text, bits, 16)) return false;
    out = same_bits<float>(bits);
    return std::isfinite(out);
}

// The same for a double with 16 digits, the reverse of hex64; 7ff0000000000000 is infinity and is
// refused.
bool parse_f64(const Token& t, double& out) {
    uint64_t bits;
    if (t.quoted || t.text.size() != 16 || !parse_int(t.text, bits, 16)) return false;
    out = same_bits<double>(bits);
    return std::isfinite(out);
}

// Reads one leaderboard answer, an array of [score, level, date] entries. On false, out may
// already hold the entries ahead of the bad one, so the caller must drop it, as parse_replay does
// by returning.
bool scores_of(const std::string& text, std::vector<LeaderboardEntry>& out) {
    Json j;
    try {
        j = Json::parse(text);
    } catch (const std::exception&) {
        return false;
    }
    if (!j.is_array()) return false;
    for (const Json& e : j) {
        if (!e.is_array() || e.size() != 3 || !e[0].is_number_integer() || !e[1].is_number_integer() ||
            !e[2].is_string())
            return false;
        // The library keeps signed and unsigned numbers apart, so each is checked in its own type.
        // Reading 18446744073709551615 as int64_t would give -1, which would wrongly pass as a
        // 32-bit number.
        const auto in32 = [](const Json& v) {
            return v.is_number_unsigned() ? v.get<uint64_t>() <= INT32_MAX
                                          : v.get<int64_t>() >= INT32_MIN && v.get<int64_t>() <= INT32_MAX;
        };
        if (!in32(e[0]) || !in32(e[1])) return false;
        out.push_back({e[0].get<int32_t>(), e[1].get<int32_t>(), e[2].get<std::string>()});
    }
    return true;
}

// Keeps the order score, level, date that scores_of reads by index.
Json scores_json(const std::vector<LeaderboardEntry>& list) {
    Json a = Json::array();
    for (const auto& e : list) a.push_back(Json::array({e.score, e.level, e.date}));
    return a;
}

}  // namespace

// The header's lines stand in a fixed order because parse_replay asks for them one after another;
// a line moved or added here needs the same change there.
std::string write_replay(const Replay& r) {
    std::string out;
    auto line = [&](const std::string& s) {
        out += s;
        out += '\n';
    };
    line(std::string(magic) + " " + std::to_string(replay_format_version));
    line("build " + quoted(r.build));
    line("seed " + std::to_string(r.seed));
    line("services " + r.services);
    // The parser asks for an fps line just when services is sim, so writing it for a live run
    // would break the reading.
    if (r.services == "sim") line("fps " + std::to_string(r.fps));
    line("platform " + quoted(r.platform));
    line("language " + quoted(r.language));
    line("start " + quoted(r.start_scene) + (r.start_fallback ? " or-first" : " exact"));
    const ServiceSettings& s = r.settings;
    line("setting promotion_base " + quoted(s.promotion_base));
    // The last word keeps the ads_game_id_set flag beside the value, so a value that was given can
    // be told from a default with the same text.
    line("setting ads_game_id " + quoted(s.ads_game_id) + (s.ads_game_id_set ? " given" : " default"));
    line(std::string("setting ads_test_mode ") + (s.ads_test_mode ? "true" : "false") +
         (s.ads_test_mode_set ? " given" : " default"));
    line("setting package_id " + quoted(s.package_id));
    // From here the kinds must come as log, set, store, scores, frames; each may have no lines or
    // several, but the parser refuses one that comes back after a later kind.
    for (const auto& l : r.log) line("log " + quoted(l));
    for (const auto& [k, v] : r.sets) line("set " + quoted(k) + " " + quoted(v));
    for (const auto& [k, v] : r.store) line("store " + quoted(k) + " " + std::to_string(v));
    for (const auto& s : r.scores) line("scores " + quoted(scores_json(s).dump(-1, ' ', true, Json::error_handler_t::replace)));
    // Counts frames, not frame lines: a run of 60 equal steps on one line still counts as 60.
    line("frames " + std::to_string(r.frames.size()));
    for (size_t i = 0; i < r.frames.size();) {
        const ReplayFrame& f = r.frames[i];
        // Events stand ahead of the frame line they belong to, which is how the parser knows their
        // frame.
        for (const ReplayEvent& e : f.before) line(event_line(e));
        // A run of equal steps with nothing between them is one line.
        size_t n = 1;
        // The steps are compared by their bits, so the merged line gives back each one exactly.
        // Frames with steps a, a, a, b and no events after the first become "frame a 3" and "frame
        // b"; an event before the third frame would end the first run at 2.
        while (i + n < r.frames.size() && r.frames[i + n].before.empty() &&
               same_bits<uint64_t>(r.frames[i + n].dt) == same_bits<uint64_t>(f.dt))
            ++n;
        line("frame " + hex64(f.dt) + (n > 1 ? " " + std::to_string(n) : ""));
        i += n;
    }
    // Lets the parser tell a complete file from one that was cut short between two lines.
    line("end");
    return out;
}

// The header of a live run, with the service settings as they are at this call. The frames, the
// log and the outside answers stay empty here; ReplayRecorder fills them in.
Replay live_replay(uint64_t seed, std::string platform, std::string language, std::string start_scene,
                   bool start_fallback) {
    Replay r;
    r.build = build_id();
    r.seed = seed;
    r.services = "live";
    r.platform = std::move(platform);
    r.language = std::move(language);
    r.start_scene = std::move(start_scene);
    r.start_fallback = start_fallback;
    r.settings = service_settings();
    return r;
}

// Reads the fixed header, then the lines that may repeat, then events and frames up to 'end'. A
// fault gives nullopt and a message with its line number, never a partly read replay. any_build
// skips only the build check; the format version must match all the same. Pass error in empty,
// since its being empty marks a plain end of the text.
std::optional<Replay> parse_replay(std::string_view text, std::string& error, bool any_build) {
    Reader in(text, error);
    std::vector<Token> w;
    Replay r;
    using K = ReplayEvent::Kind;
    // Returns nullopt so that the checks below can write return expect(...). Only the line's first
    // token is shown; " ..." says that more followed.
    auto expect = [&](const std::string& what) {
        in.fail("expected " + what + (w.empty() ? ", got an empty line" : ", got " + shown(w[0]) + (w.size() > 1 ? " ..." : "")));
        return std::nullopt;
    };
    // Matches a whole line against a pattern with one entry per token: a lone quote mark stands
    // for any quoted string, * for any bare word, and other entries for exactly that bare word.
    // {"start", "\"", "exact"} takes start "Menu" exact but not start Menu exact.
    auto is = [&](std::initializer_list<const char*> words) {
        if (w.size() != words.size()) return false;
        size_t i = 0;
        for (const char* word : words) {
            const Token& t = w[i++];
            if (*word == '"' ? !t.quoted : (t.quoted || (*word != '*' && t.text != word))) return false;
        }
        return true;
    };
    // ---- the header
    if (!in.next(w)) {
        if (error.empty()) error = "line 1: expected '" + std::string(magic) + " " + std::to_string(replay_format_version) + "', got an empty file";
        return std::nullopt;
    }
    if (w.size() != 2 || w[0].quoted || w[0].text != magic)
        return expect("'" + std::string(magic) + " VERSION' (this is not a replay file)");
    int version = 0;
    if (!parse_int(w[1].text, version) || w[1].quoted) return expect("a format version number");
    // Checked before any further line is read, so a file in another format is reported as such and
    // not as a faulty header.
    if (version != replay_format_version) {
        in.fail("the replay's format version is " + std::to_string(version) + "; this build reads version " +
                std::to_string(replay_format_version) + " only");
        return std::nullopt;
    }
    // Reads the next line and checks its first word only; the caller checks the rest. A message
    // already set by the Reader is more exact, so only a plain end of the text gets one here.
    auto header = [&](const char* word, const std::string& form) -> bool {
        if (!in.next(w)) {
            if (error.empty()) in.fail("the file ends in its header, expected '" + form + "'");
            return false;
        }
        if (w.empty() || w[0].quoted || w[0].text != word) {
            expect("'" + form + "'");
            return false;
        }
        return true;
    };
    if (!header("build", "build \"ID\"")) return std::nullopt;
    if (!is({"build", "\""})) return expect("build \"ID\"");
    r.build = w[1].text;
    if (!any_build && r.build != build_id()) {
        in.fail("the replay was recorded by build " + r.build + "; this is build " + build_id() +
                " (a replay plays only on the build that made it)");
        return std::nullopt;
    }
    if (!header("seed", "seed N")) return std::nullopt;
    if (!is({"seed", "*"}) || !parse_int(w[1].text, r.seed)) return expect("seed N (a whole number from 0 to 2^64-1)");
    if (!header("services", "services live|sim")) return std::nullopt;
    if (!is({"services", "live"}) && !is({"services", "sim"})) return expect("services live|sim");
    r.services = w[1].text;
    if (r.services == "sim") {
        if (!header("fps", "fps N")) return std::nullopt;
        if (!is({"fps", "*"}) || !parse_int(w[1].text, r.fps) || r.fps < 1 || r.fps > 10000)
            return expect("fps N (1 to 10000)");
    }
    if (!header("platform", "platform \"NAME\"")) return std::nullopt;
    if (!is({"platform", "\""})) return expect("platform \"NAME\"");
    r.platform = w[1].text;
    if (!header("language", "language \"TAG\"")) return std::nullopt;
    if (!is({"language", "\""})) return expect("language \"TAG\"");
    r.language = w[1].text;
    if (!header("start", "start \"SCENE\" exact|or-first")) return std::nullopt;
    if (!is({"start", "\"", "exact"}) && !is({"start", "\"", "or-first"})) return expect("start \"SCENE\" exact|or-first");
    r.start_scene = w[1].text;
    r.start_fallback = w[2].text == "or-first";
    if (!header("setting", "setting promotion_base \"ADDRESS\"")) return std::nullopt;
    if (!is({"setting", "promotion_base", "\""})) return expect("setting promotion_base \"ADDRESS\"");
    r.settings.promotion_base = w[2].text;
    if (!header("setting", "setting ads_game_id \"ID\" given|default")) return std::nullopt;
    if (!is({"setting", "ads_game_id", "\"", "given"}) && !is({"setting", "ads_game_id", "\"", "default"}))
        return expect("setting ads_game_id \"ID\" given|default");
    r.settings.ads_game_id = w[2].text;
    r.settings.ads_game_id_set = w[3].text == "given";
    if (!header("setting", "setting ads_test_mode true|false given|default")) return std::nullopt;
    // Spelled out because a pattern has no way to give a choice of words; two choices with two
    // values each would take four patterns.
    if (w.size() != 4 || w[1].text != "ads_test_mode" || (w[2].text != "true" && w[2].text != "false") ||
        (w[3].text != "given" && w[3].text != "default") || w[2].quoted || w[3].quoted)
        return expect("setting ads_test_mode true|false given|default");
    r.settings.ads_test_mode = w[2].text == "true";
    r.settings.ads_test_mode_set = w[3].text == "given";
    if (!header("setting", "setting package_id \"ID\"")) return std::nullopt;
    if (!is({"setting", "package_id", "\""})) return expect("setting package_id \"ID\"");
    r.settings.package_id = w[2].text;
    // log, set, store and scores lines, in that order, then the frame count.
    int stage = 0;
    size_t frames = 0;
    for (;;) {
        if (!in.next(w)) {
            if (error.empty()) in.fail("the file ends in its header, expected 'frames N'");
            return std::nullopt;
        }
        // An empty line or a quoted first token becomes the empty word, which has no rank below
        // and is refused.
        const std::string word = w.empty() || w[0].quoted ? "" : w[0].text;
        // Ranks the kinds from log 0 to frames 4, while stage holds the rank of the line before. A
        // kind may repeat or be left out, but not come back: a set (1) after a store (2) is
        // refused.
        const int at = word == "log" ? 0 : word == "set" ? 1 : word == "store" ? 2 : word == "scores" ? 3 : word == "frames" ? 4 : -1;
        if (at < 0) return expect("log, set, store, scores or frames");
        if (at < stage) {
            in.fail("a '" + word + "' line after the header's later lines (the order is log, set, store, scores, frames)");
            return std::nullopt;
        }
        stage = at;
        if (at == 0) {
            if (!is({"log", "\""})) return expect("log \"LINE\"");
            r.log.push_back(w[1].text);
        } else if (at == 1) {
            if (!is({"set", "\"", "\""})) return expect("set \"Class.field\" \"VALUE\"");
            // Repeated fields are kept in file order, unlike store keys, which may appear only
            // once.
            r.sets.emplace_back(w[1].text, w[2].text);
        } else if (at == 2) {
            int32_t v;
            if (!is({"store", "\"", "*"}) || !parse_int(w[2].text, v)) return expect("store \"KEY\" N (N a 32-bit whole number)");
            // emplace leaves an existing entry alone and says so in second, which is how a
            // repeated key is found.
            if (!r.store.emplace(w[1].text, v).second) {
                in.fail("the store key " + shown(w[1]) + " is given twice");
                return std::nullopt;
            }
        } else if (at == 3) {
            std::vector<LeaderboardEntry> list;
            if (!is({"scores", "\""}) || !scores_of(w[1].text, list))
                return expect("scores \"[[SCORE, LEVEL, \\\"DATE\\\"], ...]\" (scores and levels 32-bit whole numbers)");
            // One line for each answer. Their order matters, since ReplayedLeaderboard hands them
            // out in turn.
            r.scores.push_back(std::move(list));
        } else {
            // A recording stops at max_frames, so a larger count is no recording
            // of ours, only a way to make the reader hold it.
            if (!is({"frames", "*"}) || !parse_int(w[1].text, frames) || frames > ReplayRecorder::max_frames)
                return expect("frames N (0 to " + std::to_string(ReplayRecorder::max_frames) + ")");
            break;
        }
    }
    // ---- the frames
    std::vector<ReplayEvent> before;
    // Events collect in before until a frame line takes them. The loop is left only by a complete
    // 'end' line or by an error.
    for (;;) {
        if (!in.next(w)) {
            if (error.empty())
                in.fail("the file ends after " + std::to_string(r.frames.size()) + " of its " + std::to_string(frames) +
                        " frames, before its 'end' line (cut short?)");
            return std::nullopt;
        }
        if (w.empty() || w[0].quoted) return expect("an event, a frame or 'end'");
        // Refers into w, so it is good only until the next line is read.
        const std::string& word = w[0].text;
        ReplayEvent e;
        if (word == "end") {
            if (w.size() != 1) return expect("'end' alone");
            // An event takes effect ahead of a step, so events with no frame after them have no
            // place in the replay.
            if (!before.empty()) {
                in.fail("events after the last frame");
                return std::nullopt;
            }
            // Finds too few frames; too many have been refused at their frame line already.
            if (r.frames.size() != frames) {
                in.fail("the file holds " + std::to_string(r.frames.size()) + " frames; its header says " + std::to_string(frames));
                return std::nullopt;
            }
            break;
        } else if (word == "frame") {
            double dt;
            size_t count = 1;
            // A single step is written without a count, so a COUNT of 1 or 0 is refused.
            if ((w.size() != 2 && w.size() != 3) || !parse_f64(w[1], dt) || dt < 0 || dt > replay_max_frame_seconds ||
                (w.size() == 3 && (w[2].quoted || !parse_int(w[2].text, count) || count < 2)))
                return expect("frame DT [COUNT] (DT a double's 16 hex digits, from 0 to 1 second; COUNT 2 or more)");
            // Compared with the room left before any frame is made, so a huge COUNT cannot fill
            // the memory first. With 100 frames declared and 90 read, 11 is refused. The min keeps
            // the unsigned subtraction from wrapping round.
            if (count > frames - std::min(frames, r.frames.size())) {
                in.fail("more frames than the header's " + std::to_string(frames));
                return std::nullopt;
            }
            // The first frame of a run takes the events and the others get none, which undoes the
            // grouping in write_replay.
            r.frames.push_back({dt, std::move(before)});
            // Makes sure the next frame starts with no events, whatever the move left behind.
            before.clear();
            for (size_t k = 1; k < count; ++k) r.frames.push_back({dt, {}});
            continue;
        } else if (word == "key") {
            // A wrong number of words and an unknown key name both end up as an empty k, and the
            // test below stops at it before it looks at w[1].
            const auto k = w.size() == 3 && !w[2].quoted ? key_from_name(w[2].text) : std::nullopt;
            if (!k || (w[1].text != "down" && w[1].text != "up") || w[1].quoted)
                return expect("key down|up Left|Right|Up|Down|X|O|Escape");
            e.kind = w[1].text == "down" ? K::key_down : K::key_up;
            e.key = *k;
        } else if (word == "tilt") {
            if (w.size() != 4 || !parse_f32(w[1], e.x) || !parse_f32(w[2], e.y) || !parse_f32(w[3], e.z))
                return expect("tilt X Y Z (each a finite float's 8 hex digits)");
            e.kind = K::tilt;
        } else if (word == "pointer") {
            if (is({"pointer", "down"}) || is({"pointer", "up"})) {
                e.kind = K::pointer_held;
                // Stored as 1 or 0, the same use of id as in pointer_held_changed.
                e.id = w[1].text == "down";
            } else if (w.size() == 3 && w[1].text == "move" && parse_f32(w[2], e.x)) {
                e.kind = K::pointer_move;
            } else {
                return expect("pointer down | pointer up | pointer move DX (a finite float's 8 hex digits)");
            }
        } else if (word == "finger") {
            const bool cancel = is({"finger", "cancel", "*"});
            if (cancel) {
                if (!parse_int(w[2].text, e.id)) return expect("finger cancel ID");
                e.kind = K::button_cancel;
            } else {
                // Stays empty when the number of words is wrong, so the test below fails at its
                // first part and never reaches tokens that are not there.
                const std::string how = w.size() == 5 && !w[1].quoted ? w[1].text : "";
                if ((how != "down" && how != "move" && how != "up") || w[2].quoted || !parse_int(w[2].text, e.id) ||
                    !parse_f32(w[3], e.x) || !parse_f32(w[4], e.y))
                    return expect("finger down|move|up ID X Y | finger cancel ID (X, Y finite floats' 8 hex digits)");
                e.kind = how == "down" ? K::button_down : how == "move" ? K::button_move : K::button_up;
            }
        } else if (word == "fingers") {
            if (!is({"fingers", "cancel"})) return expect("fingers cancel");
            e.kind = K::buttons_cancel_all;
        } else if (word == "focus") {
            if (!is({"focus", "lost"})) return expect("focus lost");
            e.kind = K::focus_lost;
        } else if (word == "use") {
            if (!is({"use", "press", "\""}) && !is({"use", "release", "\""}) && !is({"use", "click", "\""}))
                return expect("use press|release|click \"PATH\"");
            e.kind = K::use_button;
            e.text = w[1].text;
            e.path = w[2].text;
        } else if (word == "call" || word == "send" || word == "set") {
            if (w.size() != 3 || !w[1].quoted || !w[2].quoted)
                return expect(word + (word == "set" ? " \"Class.field\" \"VALUE\"" : word == "call" ? " \"PATH\" \"Class.Operation\"" : " \"PATH\" \"MESSAGE\""));
            // A set line here changes the field at this point of the run; the ones in the header
            // went to r.sets.
            e.kind = word == "call" ? K::call : word == "send" ? K::send : K::set_static;
            e.path = w[1].text;
            e.text = w[2].text;
        } else if (word == "timescale") {
            if (w.size() != 2 || !parse_f32(w[1], e.x) || e.x < 0 || e.x > replay_max_time_scale)
                return expect("timescale V (a float's 8 hex digits, from 0 to 100)");
            e.kind = K::time_scale;
        } else if (word == "load") {
            if (!is({"load", "\""})) return expect("load \"SCENE\"");
            e.kind = K::load_scene;
            e.path = w[1].text;
        } else if (word == "log") {
            if (!is({"log", "\""})) return expect("log \"LINE\"");
            e.kind = K::log_error;
            e.text = w[1].text;
        } else {
            return expect("an event (key, tilt, pointer, finger, fingers, focus, use, call, send, set, timescale, load, log), a frame or 'end'");
        }
        // Reached by the event kinds only: a frame line has gone on to the next round and 'end'
        // has left the loop.
        before.push_back(std::move(e));
    }
    // Nothing may follow the newline after 'end', not even a blank line. The extra next moves the
    // line number on to the text in question; should it fail, its message is replaced by the one
    // below.
    if (!in.at_end()) {
        in.next(w);
        in.fail("more after the 'end' line");
        return std::nullopt;
    }
    return r;
}

// ---------------------------------------------------------------- recording

ReplayRecorder::ReplayRecorder(Replay header) : r_(std::move(header)) {
    // A header taken from another replay may bring frames and a build of its own; the new
    // recording starts with no frames and carries this build's id.
    r_.frames.clear();
    r_.build = build_id();
}

// Takes the log's lines as they stand at this call, in place of those the header brought.
void ReplayRecorder::started(const Log& log) {
    r_.log.assign(log.lines().begin(), log.lines().end());
}

// Events wait here until frame() takes them into the recording. Once the recording is full they
// are dropped.
void ReplayRecorder::event(ReplayEvent e) {
    if (!full_) pending_.push_back(std::move(e));
}

void ReplayRecorder::key_changed(Key k, bool down) {
    event({.kind = down ? ReplayEvent::Kind::key_down : ReplayEvent::Kind::key_up, .key = k});
}
void ReplayRecorder::tilt_changed(Vec3 t) { event({.kind = ReplayEvent::Kind::tilt, .x = t.x, .y = t.y, .z = t.z}); }
void ReplayRecorder::pointer_held_changed(bool held) { event({.kind = ReplayEvent::Kind::pointer_held, .id = held}); }
void ReplayRecorder::pointer_moved(float dx) { event({.kind = ReplayEvent::Kind::pointer_move, .x = dx}); }

// Called when a step has run: the events since the last call become this frame's before list. The
// frame that reaches max_frames is still kept. The next one sets full_, drops its events and logs
// the error, once only because later calls return at the top.
void ReplayRecorder::frame(double dt, Log& log) {
    if (full_) return;
    if (r_.frames.size() >= max_frames) {
        full_ = true;
        pending_.clear();
        log.error("replay: the run is longer than " + std::to_string(max_frames) +
                  " frames; the recording stops here and plays only up to this frame");
        return;
    }
    r_.frames.push_back({dt, std::move(pending_)});
    pending_.clear();
}

// Keeps the value a key had from outside the run. A known key was written or cleared by the run
// itself, so a replay comes to that value on its own. emplace keeps the first read and ignores
// later ones of the same key.
void ReplayRecorder::store_read(std::string_view key, int32_t value, bool known) {
    if (known || full_) return;
    r_.store.emplace(std::string(key), value);
}

// One entry for each question, repeats included, because the answers are given back by their order
// alone.
void ReplayRecorder::scores(std::vector<LeaderboardEntry> answer) {
    if (!full_) r_.scores.push_back(std::move(answer));
}

namespace {

// Passes everything on to the inner store and reports each read, marking keys the run has changed.
// A get of "best" that gives 7 is recorded; after set("best", 9) a get gives 9 and is not.
class RecordedStore final : public SettingsStore {
public:
    RecordedStore(SettingsStore& inner, ReplayRecorder& rec) : inner_(inner), rec_(rec) {}
    int32_t get(std::string_view key) override {
        const int32_t v = inner_.get(key);
        rec_.store_read(key, v, cleared_ || written_.count(key) > 0);
        return v;
    }
    void set(std::string_view key, int32_t value) override {
        written_.emplace(key, 0);
        inner_.set(key, value);
    }
    void set_many(const StoreEntries& entries) override {
        for (const auto& [k, v] : entries) written_.emplace(k, 0);
        inner_.set_many(entries);
    }
    void delete_all() override {
        // From now on every key counts as known, since nothing from before the run is left to
        // read.
        cleared_ = true;
        inner_.delete_all();
    }

private:
    SettingsStore& inner_;
    ReplayRecorder& rec_;
    std::map<std::string, int32_t, std::less<>> written_;  // (the value unused: the store's own map type)
    bool cleared_ = false;
};

// Only top is recorded, as it alone brings something back to the caller; posting and showing just
// pass through. Both references must outlive this object.
class RecordedLeaderboard final : public Leaderboard {
public:
    RecordedLeaderboard(Leaderboard& inner, ReplayRecorder& rec) : inner_(inner), rec_(rec) {}
    void post_score(int32_t score) override { inner_.post_score(score); }
    void post_score(int32_t score, int32_t level) override { inner_.post_score(score, level); }
    void show_all() override { inner_.show_all(); }
    std::vector<LeaderboardEntry> top(int count) const override {
        std::vector<LeaderboardEntry> answer = inner_.top(count);
        rec_.scores(answer);
        return answer;
    }

private:
    Leaderboard& inner_;
    ReplayRecorder& rec_;
};

// Gives the recorded answers in the order they were asked for, whatever count is passed. Posted
// scores do not change them, and when the answers run out it gives an empty list.
class ReplayedLeaderboard final : public Leaderboard {
public:
    explicit ReplayedLeaderboard(std::vector<std::vector<LeaderboardEntry>> answers) : answers_(std::move(answers)) {}
    void post_score(int32_t) override {}
    void show_all() override {}
    std::vector<LeaderboardEntry> top(int) const override {
        return next_ < answers_.size() ? answers_[next_++] : std::vector<LeaderboardEntry>{};
    }

private:
    std::vector<std::vector<LeaderboardEntry>> answers_;
    // top is const in the interface but has to move on to the next answer, hence mutable.
    mutable size_t next_ = 0;
};

}  // namespace

// The wrapper holds references, so the inner store and the recorder must live longer than the
// pointer returned.
std::unique_ptr<SettingsStore> recorded_store(SettingsStore& inner, ReplayRecorder& recorder) {
    return std::make_unique<RecordedStore>(inner, recorder);
}

std::unique_ptr<Leaderboard> recorded_leaderboard(Leaderboard& inner, ReplayRecorder& recorder) {
    return std::make_unique<RecordedLeaderboard>(inner, recorder);
}

// The answers are copied, so the replay need not outlive the leaderboard.
std::unique_ptr<Leaderboard> replayed_leaderboard(const Replay& replay) {
    return std::make_unique<ReplayedLeaderboard>(replay.scores);
}

// ---------------------------------------------------------------- controls

bool FocusPause::focus_lost(Engine& engine, Input& input) {
    for (size_t i = 0; i < static_cast<size_t>(Key::Count); ++i) {
        const Key k = static_cast<Key>(i);
        // Only held keys are released, so the recording gets no key-up lines for keys that were
        // not down.
        if (input.key_held(k)) input.release(k);
    }
    input.set_pointer_held(false);
    // The keys and the pointer have been let go by now whatever is returned; the result only tells
    // whether a pause was clicked. The flag keeps a second loss of focus from clicking again while
    // it is set.
    if (sent_this_frame_) return false;
    if (engine.presentation().paused) return false;
    Object* pause = nullptr;
    engine.for_each_object([&](Object& o) {
        // The walk runs on to the end, but !pause keeps the first match in the engine's order.
        if (!pause && o.button && o.button->pauses && o.active() && !o.destroyed()) pause = &o;
    });
    if (!pause || !pause->button->interactable) return false;
    // A copy: a click may change the button it came from.
    const std::vector<ButtonBinding> calls = pause->button->click;
    // Runs the click list alone, without press and release, unlike a click in Controls::apply. A
    // binding without a target goes to the pause button.
    for (const ButtonBinding& b : calls) engine.call(b.target ? b.target.get() : pause, b.call);
    sent_this_frame_ = true;
    return true;
}

Controls::Controls(Engine& engine, Input& input, ReplayRecorder* recorder)
    : engine_(engine), input_(input), recorder_(recorder) {
    // Lets the input report its own key, tilt and drag changes, so Controls records only what does
    // not pass through it. A null recorder means nothing is recorded.
    input_.record_to(recorder);
}

// The input may outlive this object, so it must not keep a pointer to a recorder that could be
// gone.
Controls::~Controls() { input_.record_to(nullptr); }

void Controls::record(const ReplayEvent& e) {
    if (recorder_) recorder_->event(e);
}

void Controls::button_down(int id, float rx, float ry) {
    // Recorded whether or not a button is hit: the replay repeats the hit test itself. The
    // position is in the reference frame, so it does not depend on the window's size.
    record({.kind = ReplayEvent::Kind::button_down, .id = id, .x = rx, .y = ry});
    buttons_.pointer_down(engine_, id, rx, ry);
}

void Controls::button_move(int id, float rx, float ry) {
    // A finger moving with no button held changes nothing: not worth a line.
    if (buttons_.held().empty()) return;
    record({.kind = ReplayEvent::Kind::button_move, .id = id, .x = rx, .y = ry});
    buttons_.pointer_move(engine_, id, rx, ry);
}

void Controls::button_up(int id, float rx, float ry) {
    record({.kind = ReplayEvent::Kind::button_up, .id = id, .x = rx, .y = ry});
    buttons_.pointer_up(engine_, id, rx, ry);
}

void Controls::button_cancel(int id) {
    record({.kind = ReplayEvent::Kind::button_cancel, .id = id});
    buttons_.pointer_cancel(engine_, id);
}

void Controls::buttons_cancel_all() {
    // With nothing held there is nothing to let go of, so no line is recorded.
    if (buttons_.held().empty()) return;
    record({.kind = ReplayEvent::Kind::buttons_cancel_all});
    buttons_.cancel_all(engine_);
}

bool Controls::focus_lost() {
    // The keys it lets go of are recorded by the input as they go; the pause after them.
    const bool paused = focus_pause_.focus_lost(engine_, input_);
    // In a replay the recorded key releases come ahead of this event, so the keys are up by then
    // and what is left for it to do is the pause.
    record({.kind = ReplayEvent::Kind::focus_lost});
    return paused;
}

namespace {

// A name for an answer, cut after 64 characters with its full length added, so a very long request
// does not come back whole.
std::string token_text(const std::string& token) {
    constexpr size_t longest = 64;
    if (token.size() <= longest) return "'" + token + "'";
    return "'" + token.substr(0, longest) + "...' (" + std::to_string(token.size()) + " characters)";
}

// What stops a request before it does anything; empty when it can go ahead.
std::string refusal(Engine& e, const ReplayEvent& ev) {
    using K = ReplayEvent::Kind;
    switch (ev.kind) {
    case K::use_button: {
        ObjectRef r = e.find_path(ev.path);
        if (!r) return "no object " + token_text(ev.path) + " to " + ev.text;
        if (!r->button) return token_text(r->path()) + " has no button to " + ev.text;
        // A button that is not shown is refused with a reason. One that is shown but not
        // interactable passes here, and apply then does nothing with it.
        if (!r->active()) return "the button " + token_text(r->path()) + " is not shown, so it cannot be used";
        return {};
    }
    case K::call: {
        ObjectRef r = e.find_path(ev.path);
        if (!r) return "no object " + token_text(ev.path) + " to call " + token_text(ev.text);
        return {};
    }
    case K::send:
        if (!e.find_path(ev.path)) return "no object " + token_text(ev.path) + " to send " + token_text(ev.text);
        return {};
    case K::load_scene:
        // An empty name stands for the first scene, index 0, so there is nothing to look up.
        if (!ev.path.empty() && !e.assets().scene(ev.path)) return "no scene " + token_text(ev.path) + " to load";
        return {};
    default: return {};
    }
}

}  // namespace

std::string Controls::use_button(const std::string& path, const std::string& how) {
    ReplayEvent e{.kind = ReplayEvent::Kind::use_button, .path = path, .text = how};
    // A refused request is not recorded, so a replay does not repeat it. apply asks the same
    // question again, and as only the recording lies between, its answer is not needed here.
    if (std::string why = refusal(engine_, e); !why.empty()) return why;
    record(e);
    apply(e);
    return {};
}

std::string Controls::call(const std::string& path, const std::string& operation) {
    ReplayEvent e{.kind = ReplayEvent::Kind::call, .path = path, .text = operation};
    if (std::string why = refusal(engine_, e); !why.empty()) return why;
    record(e);
    // A call the object cannot take still happened (the engine logs it): it is kept.
    ObjectRef r = engine_.find_path(path);
    if (!engine_.call(r.get(), operation)) return token_text(r->path()) + " could not run " + token_text(operation);
    return {};
}

std::string Controls::send(const std::string& path, const std::string& message) {
    ReplayEvent e{.kind = ReplayEvent::Kind::send, .path = path, .text = message};
    if (std::string why = refusal(engine_, e); !why.empty()) return why;
    record(e);
    apply(e);
    return {};
}

std::string Controls::set_static(const std::string& qualified, const std::string& value) {
    std::string why;
    // Applied first: a value the field refuses changes nothing and is not kept.
    if (!pursuit::set_static(engine_.registry(), qualified, value, why)) return why;
    record({.kind = ReplayEvent::Kind::set_static, .path = qualified, .text = value});
    return {};
}

void Controls::time_scale(float scale) {
    ReplayEvent e{.kind = ReplayEvent::Kind::time_scale, .x = scale};
    record(e);
    apply(e);
}

std::string Controls::load_scene(const std::string& name) {
    if (!name.empty() && !engine_.assets().scene(name)) return "no scene " + token_text(name) + " to load";
    // An empty name is recorded as it is and means scene 0 in apply too.
    record({.kind = ReplayEvent::Kind::load_scene, .path = name});
    if (name.empty()) {
        engine_.load_scene(0);
    } else {
        engine_.load_scene(name);
    }
    return {};
}

void Controls::log_error(const std::string& line) {
    ReplayEvent e{.kind = ReplayEvent::Kind::log_error, .text = line};
    record(e);
    apply(e);
}

// The frame is closed after its step, so the events recorded before this call land in this frame's
// list.
void Controls::tick(double dt) {
    engine_.tick(dt);
    frame_ran(dt);
}

// For a caller that ticks the engine itself: call it once after each step with the same dt. If it
// were left out, this step would be missing from the recording and its events would slide into the
// next frame.
void Controls::frame_ran(double dt) {
    if (recorder_) recorder_->frame(dt, engine_.log());
    focus_pause_.frame_done();
}

// Carries out one event without calling record, so a replay and the requests above can share it.
// Returns the reason when the event is refused or a static field does not take its value, and
// otherwise an empty string.
std::string Controls::apply(const ReplayEvent& e) {
    using K = ReplayEvent::Kind;
    if (std::string why = refusal(engine_, e); !why.empty()) return why;
    switch (e.kind) {
    case K::key_down: input_.press(e.key); break;
    case K::key_up: input_.release(e.key); break;
    case K::tilt: input_.set_tilt({e.x, e.y, e.z}); break;
    case K::pointer_held: input_.set_pointer_held(e.id != 0); break;
    case K::pointer_move: input_.move_pointer(e.x); break;
    case K::button_down: buttons_.pointer_down(engine_, e.id, e.x, e.y); break;
    case K::button_move: buttons_.pointer_move(engine_, e.id, e.x, e.y); break;
    case K::button_up: buttons_.pointer_up(engine_, e.id, e.x, e.y); break;
    case K::button_cancel: buttons_.pointer_cancel(engine_, e.id); break;
    case K::buttons_cancel_all: buttons_.cancel_all(engine_); break;
    case K::focus_lost: focus_pause_.focus_lost(engine_, input_); break;
    case K::use_button: {
        ObjectRef r = engine_.find_path(e.path);
        // Counts as done, with no reason returned, just as a tap on a disabled button has no
        // effect.
        if (!r->button->interactable) break;
        auto run = [&](const std::vector<ButtonBinding>& list) {
            // Copied: a binding may load a scene or destroy the button itself.
            const std::vector<ButtonBinding> calls = list;
            for (const ButtonBinding& b : calls) engine_.call(b.target ? b.target.get() : r.get(), b.call);
        };
        // A click stands for a whole tap and runs the press, release and click lists in that
        // order, while press and release run only their own.
        if (e.text == "press" || e.text == "click") run(r->button->press);
        // The calls before may have destroyed the button, so r is tested again ahead of each
        // further list.
        if (r && (e.text == "release" || e.text == "click")) run(r->button->release);
        if (r && e.text == "click") run(r->button->click);
        break;
    }
    // refusal has just found this path, so the object is there. Whether the operation could run is
    // not returned here, as it is by Controls::call.
    case K::call: engine_.call(engine_.find_path(e.path).get(), e.text); break;
    case K::send: engine_.send(engine_.find_path(e.path), e.text); break;
    case K::set_static: {
        std::string why;
        // The prefix picks the free function; a plain set_static would name the member of
        // Controls.
        if (!pursuit::set_static(engine_.registry(), e.path, e.text, why)) return why;
        break;
    }
    case K::time_scale: engine_.set_time_scale(e.x); break;
    case K::load_scene:
        if (e.path.empty()) {
            engine_.load_scene(0);
        } else {
            engine_.load_scene(e.path);
        }
        break;
    case K::log_error: engine_.log().error(e.text); break;
    }
    return {};
}

}  // namespace pursuit
