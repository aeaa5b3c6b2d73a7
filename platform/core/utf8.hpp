#pragma once
// Every text of the game is UTF-8: captions are Portuguese as well as English
// ("DISTÂNCIA"), and symbols stand for icons. These read it by character.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pursuit {

// Characters in `s`: every byte that does not continue a sequence begins one.
inline size_t utf8_length(std::string_view s) {
    size_t n = 0;
    for (const unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

// The code point that begins at byte `i` of `s`, with `i` moved past it; a
// sequence cut short by the end gives what it holds. `i` must be inside `s`.
inline uint32_t next_code_point(std::string_view s, size_t& i) {
    const unsigned char c = static_cast<unsigned char>(s[i++]);
    if (c < 0x80) return c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    uint32_t cp = c & (0x3F >> extra);
    while (extra-- > 0 && i < s.size()) cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    return cp;
}

}  // namespace pursuit
