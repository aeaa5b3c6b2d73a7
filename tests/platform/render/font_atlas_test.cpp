// The font atlas makes each glyph when it is first needed: whatever the order, every glyph
// must come out exactly as the whole font packed and rasterised at once by the font library,
// and a glyph drawn early must already show its final texels, shadow included.
#include <gtest/gtest.h>

#include <stb/stb_truetype.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/files.hpp"
#include "platform/render/font_atlas.hpp"
#include "platform/render/renderer.hpp"

namespace pursuit::render {
namespace {

const std::filesystem::path font_file = RenderSettings{}.font_file;

// The whole atlas as the font library packs and rasterises it in one call.
struct WholeFont {
    std::vector<unsigned char> cover = std::vector<unsigned char>(size_t(FontAtlas::size) * FontAtlas::size);
    std::vector<stbtt_packedchar> chars;
    explicit WholeFont(const std::string& font) {
        stbtt_pack_context pc;
        EXPECT_TRUE(stbtt_PackBegin(&pc, cover.data(), FontAtlas::size, FontAtlas::size, 0, FontAtlas::glyph_margin, nullptr));
        std::vector<stbtt_pack_range> ranges;
        size_t total = 0;
        for (const GlyphRange& r : glyph_ranges) total += size_t(r.count);
        chars.resize(total);
        size_t base = 0;
        for (const GlyphRange& r : glyph_ranges) {
            stbtt_pack_range pr{};
            pr.font_size = FontAtlas::font_px;
            pr.first_unicode_codepoint_in_range = r.first;
            pr.num_chars = r.count;
            pr.chardata_for_range = &chars[base];
            ranges.push_back(pr);
            base += size_t(r.count);
        }
        EXPECT_TRUE(stbtt_PackFontRanges(&pc, reinterpret_cast<const unsigned char*>(font.data()), 0, ranges.data(), int(ranges.size())));
        stbtt_PackEnd(&pc);
    }
};

bool same(const stbtt_packedchar& a, const stbtt_packedchar& b) {
    return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1 && std::memcmp(&a.xoff, &b.xoff, sizeof(float)) == 0 &&
           std::memcmp(&a.yoff, &b.yoff, sizeof(float)) == 0 && std::memcmp(&a.xadvance, &b.xadvance, sizeof(float)) == 0 &&
           std::memcmp(&a.xoff2, &b.xoff2, sizeof(float)) == 0 && std::memcmp(&a.yoff2, &b.yoff2, sizeof(float)) == 0;
}

std::vector<uint32_t> every_codepoint() {
    std::vector<uint32_t> all;
    for (const GlyphRange& r : glyph_ranges)
        for (int i = 0; i < r.count; ++i) all.push_back(uint32_t(r.first + i));
    return all;
}

// The texture a renderer holds after uploading each change as it is handed over.
struct Texture {
    std::vector<unsigned char> rg = std::vector<unsigned char>(size_t(FontAtlas::size) * FontAtlas::size * 2);
    void take(FontAtlas& atlas) {
        atlas.take_changes([&](FontAtlas::Region r, const unsigned char* data) {
            ASSERT_TRUE(r.x >= 0 && r.y >= 0 && r.w > 0 && r.h > 0 && r.x + r.w <= FontAtlas::size && r.y + r.h <= FontAtlas::size);
            for (int y = 0; y < r.h; ++y)
                std::memcpy(&rg[(size_t(r.y + y) * FontAtlas::size + size_t(r.x)) * 2], data + size_t(y) * size_t(r.w) * 2, size_t(r.w) * 2);
        });
    }
};

TEST(FontAtlas, GlyphsMadeWhenNeededAreTheWholeFontPackedAtOnce) {
    std::string font;
    ASSERT_TRUE(read_file(font_file, font));
    const WholeFont whole(font);
    std::vector<std::string> errors;
    FontAtlas atlas;
    ASSERT_TRUE(atlas.open(font_file, errors));
    EXPECT_TRUE(errors.empty());
    const std::vector<uint32_t> all = every_codepoint();
    // Every glyph's place and metrics are known before any is drawn, and nothing is drawn yet.
    for (size_t k = 0; k < all.size(); ++k) EXPECT_TRUE(same(*atlas.metrics(all[k]), whole.chars[k])) << "U+" << std::hex << all[k];
    EXPECT_TRUE(std::all_of(atlas.coverage().begin(), atlas.coverage().end(), [](unsigned char c) { return c == 0; }));
    EXPECT_EQ(atlas.metrics(0x4E00), nullptr);

    // The start screen's letters first: each already shows its final texels, shadow too.
    Texture early;
    const std::string first = "PURSUIT LOADING.";
    for (char c : first) atlas.glyph(uint8_t(c));
    early.take(atlas);
    FontAtlas full;
    ASSERT_TRUE(full.open(font_file, errors));
    while (full.make_next()) {
    }
    const std::vector<unsigned char> final_rg = full.two_channels({0, 0, FontAtlas::size, FontAtlas::size});
    const int grow = int(FontAtlas::shadow_texels) + 1;  // a shadowed quad reads this far past the glyph
    for (char c : first) {
        const stbtt_packedchar& g = *atlas.metrics(uint8_t(c));
        for (int y = g.y0; y < g.y1 + grow; ++y)
            for (int x = g.x0; x < g.x1 + grow; ++x) {
                const size_t i = (size_t(y) * FontAtlas::size + size_t(x)) * 2;
                ASSERT_EQ(early.rg[i], final_rg[i]) << c << " at " << x << "," << y;
                ASSERT_EQ(early.rg[i + 1], final_rg[i + 1]) << c << "'s shadow at " << x << "," << y;
            }
    }

    // The rest in another order, the changes taken now and then: the same atlas as the library's.
    for (size_t k = all.size(); k-- > 0;) {
        atlas.glyph(all[k]);
        if (k % 7 == 0) early.take(atlas);
    }
    EXPECT_FALSE(atlas.make_next());
    early.take(atlas);
    EXPECT_TRUE(atlas.coverage() == whole.cover);
    EXPECT_TRUE(early.rg == final_rg);
    for (size_t k = 0; k < all.size(); ++k) EXPECT_TRUE(same(*atlas.metrics(all[k]), whole.chars[k])) << "U+" << std::hex << all[k];
}

TEST(FontAtlas, AMissingOrBrokenFontIsSaidAndDrawsNoText) {
    struct Case {
        std::string what, contents, said;
    };
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("font_atlas_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    for (const Case& c : {Case{"missing", "", "cannot read the font"}, Case{"not a font", "this is not a font file", "could not be read"}}) {
        const std::filesystem::path file = dir / "font.ttf";
        std::filesystem::remove(file);
        if (!c.contents.empty()) {
            FILE* f = std::fopen(file.c_str(), "wb");
            std::fwrite(c.contents.data(), 1, c.contents.size(), f);
            std::fclose(f);
        }
        std::vector<std::string> errors;
        FontAtlas atlas;
        EXPECT_FALSE(atlas.open(file, errors)) << c.what;
        ASSERT_EQ(errors.size(), 1u) << c.what;
        EXPECT_NE(errors[0].find(c.said), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(file.string()), std::string::npos) << errors[0];
        EXPECT_FALSE(atlas.ok());
        EXPECT_EQ(atlas.glyph('A'), nullptr);
        EXPECT_FALSE(atlas.make_next());
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace pursuit::render
