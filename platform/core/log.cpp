/*
 * Turns text of unknown content into printable lines and keeps them in a bounded queue. Log::error
 * counts and prefixes a line, then hands it to Log::info, which cuts, repairs and escapes it
 * before storing and echoing it. The UTF-8 repair must come before the escaping: without_controls
 * knows C1 controls only by their two-byte form, so a lone 9B byte would pass through it.
 */
#include "platform/core/log.hpp"

#include <cstdint>

namespace pursuit {

std::string valid_utf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
    const auto continuation = [&](size_t i) { return i < s.size() && (byte(i) & 0xC0) == 0x80; };
    for (size_t i = 0; i < s.size();) {
        const uint8_t b = byte(i);
        size_t n = 0;  // length of a well-formed sequence starting here, 0 if none
        if (b < 0x80) {
            n = 1;
        } else if (b >= 0xC2 && b <= 0xDF) {
            // C0 and C1 are left out above because they could only begin overlong forms of ASCII.
            n = continuation(i + 1) ? 2 : 0;
        } else if (b >= 0xE0 && b <= 0xEF) {
            // No overlong forms (E0 80..9F) and no surrogates (ED A0..BF).
            const bool second_ok = i + 1 < s.size() && (b == 0xE0   ? byte(i + 1) >= 0xA0 && byte(i + 1) <= 0xBF
                                                        : b == 0xED ? byte(i + 1) >= 0x80 && byte(i + 1) <= 0x9F
                                                                    : continuation(i + 1));
            n = second_ok && continuation(i + 2) ? 3 : 0;
        } else if (b >= 0xF0 && b <= 0xF4) {
            // No overlong forms (F0 80..8F) and nothing past U+10FFFF (F4 90..).
            const bool second_ok = i + 1 < s.size() && (b == 0xF0   ? byte(i + 1) >= 0x90 && byte(i + 1) <= 0xBF
                                                        : b == 0xF4 ? byte(i + 1) >= 0x80 && byte(i + 1) <= 0x8F
                                                                    : continuation(i + 1));
            n = second_ok && continuation(i + 2) && continuation(i + 3) ? 4 : 0;
        }
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            // Moves one byte only, so a good character after a broken lead survives: E2 82 41
            // gives two U+FFFD, then "A".
            ++i;
        } else {
            out.append(s.substr(i, n));
            i += n;
        }
    }
    return out;
}

std::string without_controls(std::string_view s) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        const uint8_t b = static_cast<uint8_t>(s[i]);
        // C1 controls come as C2 80..9F once the text is valid UTF-8.
        const bool c1 = b == 0xC2 && i + 1 < s.size() && static_cast<uint8_t>(s[i + 1]) >= 0x80 &&
                        static_cast<uint8_t>(s[i + 1]) <= 0x9F;
        if (b >= 0x20 && b != 0x7F && !c1) {
            out += static_cast<char>(b);
            continue;
        }
        const uint8_t code = c1 ? static_cast<uint8_t>(s[++i]) : b;
        out += c1 ? "\\u00" : "\\x";
        out += hex[code >> 4];
        out += hex[code & 15];
    }
    return out;
}

void Log::info(std::string line) {
    // The limit counts raw bytes, before the note and escapes: 5000 bytes keep 4096 and report 904
    // cut. A character split here becomes U+FFFD below.
    if (line.size() > max_line) {
        const size_t cut = line.size() - max_line;
        line.resize(max_line);
        line += "... (" + std::to_string(cut) + " more bytes cut)";
    }
    lines_.push_back(without_controls(valid_utf8(line)));
    if (echo) echo(lines_.back());
    if (lines_.size() > max_lines) {
        lines_.pop_front();
        ++dropped_;
    }
}

void Log::error(std::string line) {
    ++errors_;
    // The prefix counts toward max_line.
    info(error_prefix + line);
}

}  // namespace pursuit
