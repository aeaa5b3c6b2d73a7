#pragma once
// The one log of a run. The game's own lines are plain; the engine's problems
// (bad asset data, a required message nobody took) are marked as errors so they
// stand out from what the game says.
//
// Lines come from anywhere, downloaded bodies and hostile files included, so the
// log holds them safely: each line is cut to max_line bytes and made valid UTF-8
// (a byte that is not becomes U+FFFD) with its control characters escaped, and
// only the newest max_lines stay in memory, with a count of those dropped,
// however long the run.
#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

namespace pursuit {

// `s` with every byte that is not part of well-formed UTF-8 replaced by U+FFFD.
std::string valid_utf8(std::string_view s);

// Valid UTF-8 `s` with its control characters written out ("\x1b", "\x0a",
// "\u009b"): a line from a download or a file must not move a terminal's
// cursor, colour it, or start a line of its own that looks like ours.
std::string without_controls(std::string_view s);

class Log {
public:
    static constexpr size_t max_line = 4096;
    static constexpr size_t max_lines = 20000;

    void info(std::string line);
    void error(std::string line);
    // The newest lines, oldest first.
    const std::deque<std::string>& lines() const { return lines_; }
    // Lines written but no longer held.
    size_t dropped() const { return dropped_; }
    size_t error_count() const { return errors_; }
    // Called with every line as it is written (the simulator echoes to stderr).
    std::function<void(const std::string&)> echo;

    static constexpr const char* error_prefix = "ERROR: ";

private:
    std::deque<std::string> lines_;
    size_t dropped_ = 0;
    size_t errors_ = 0;
};

}  // namespace pursuit
