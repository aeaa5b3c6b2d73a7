#pragma once
// The interface font's atlas: every glyph the interface uses, placed in one square texture
// whose first channel holds the letters' coverage and whose second the same coverage moved
// by the drop shadow's offset. Every glyph is placed, and its metrics known, when the font
// is read; its picture is rasterised only when a text first needs it, or ahead of that a few
// at a time: rasterising the whole font on the page costs more than everything else before
// its first frame. A glyph comes out the same texels in whatever order the glyphs are made.
#include <stb/stb_truetype.h>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace pursuit::render {

// Codepoints the interface uses: ASCII, Latin-1 for the two languages' texts, and the
// symbols the buttons show: pause, the arrows, the sights, the music note, the tilt turn.
struct GlyphRange {
    int first, count;
};
inline constexpr GlyphRange glyph_ranges[] = {{32, 95},    {160, 96},   {0x2016, 1}, {0x25B2, 1}, {0x25B6, 1}, {0x25BC, 1},
                                              {0x25C0, 1}, {0x25CE, 1}, {0x25C9, 1}, {0x25D3, 1}, {0x266A, 1}, {0x27F2, 1}};

class FontAtlas {
public:
    static constexpr float font_px = 64;  // a glyph's height in the atlas, in texels
    static constexpr int size = 1024;     // the atlas's width and height
    // A text's drop shadow lies this share of its size right of and below its letters: in
    // the atlas, that many texels. The glyphs are packed far enough apart that each one's
    // shadow falls in the empty margin beside it.
    static constexpr float shadow_offset = 0.04f;
    static constexpr float shadow_texels = shadow_offset * font_px;
    static constexpr int glyph_margin = 4;
    static_assert(shadow_texels + 1 <= glyph_margin);

    struct Region {
        int x, y, w, h;
    };

    // Reads the font and places every glyph of glyph_ranges, rasterising none; false, with
    // the problem in `errors`, when the file cannot be read or its glyphs do not fit.
    bool open(const std::filesystem::path& file, std::vector<std::string>& errors);
    bool ok() const { return ok_; }

    // A codepoint's place and metrics (nullptr outside glyph_ranges or before open).
    const stbtt_packedchar* metrics(uint32_t cp) const;
    // The same, its picture rasterised first if it is not yet.
    const stbtt_packedchar* glyph(uint32_t cp);
    // Rasterises one more glyph not made yet; false when every glyph is made.
    bool make_next();

    // Hands each region of the atlas changed since the last call, with its two channels
    // (texel by texel, row by row), to `upload`.
    void take_changes(const std::function<void(Region, const unsigned char* rg)>& upload);
    // The two channels of any region, as the glyphs made so far give them.
    std::vector<unsigned char> two_channels(Region r) const;
    const std::vector<unsigned char>& coverage() const { return cover_; }

private:
    void make(size_t k);

    struct Place {
        int font_glyph = 0;  // the glyph's index in the font
        int x = 0, y = 0, w = 0, h = 0;  // its picture's texels (none when w or h is 0)
        size_t shows = 0;                 // the glyph whose picture it shows (its own, or the font's missing glyph's)
        bool made = false;
    };
    bool ok_ = false;
    std::string font_;
    stbtt_fontinfo info_{};
    float scale_ = 0;
    std::vector<stbtt_packedchar> chars_;  // one block per range, in glyph_ranges order
    std::vector<Place> places_;
    std::vector<unsigned char> cover_;
    std::vector<Region> changed_;
    size_t next_ = 0;  // make_next's search starts here
};

}  // namespace pursuit::render
