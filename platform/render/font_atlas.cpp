#ifdef __EMSCRIPTEN__
// The page compiles the font rasteriser here, with its own simple packer, which places
// the glyphs where the page has always had them (the host's build, Debian's libstb,
// packs with stb_rect_pack). Third-party code: its warnings are not ours to fix.
#define STB_TRUETYPE_IMPLEMENTATION
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Weverything"
#include <stb/stb_truetype.h>
#undef STB_TRUETYPE_IMPLEMENTATION
#pragma clang diagnostic pop
#else
#include <stb/stb_truetype.h>
#include <stb/stb_rect_pack.h>
#endif
#include "platform/render/font_atlas.hpp"
#include "platform/core/files.hpp"
#include <algorithm>
#include <cmath>

namespace pursuit::render {

namespace {

// The shadow channel reads the coverage this many whole texels up and left, and a share
// `part` of a texel beyond, between texels as the GPU's filtering would.
const int shadow_whole = static_cast<int>(std::floor(FontAtlas::shadow_texels));
const float shadow_part = FontAtlas::shadow_texels - static_cast<float>(shadow_whole);

}  // namespace

bool FontAtlas::open(const std::filesystem::path& file, std::vector<std::string>& errors) {
    *this = FontAtlas();
    if (!read_file(file, font_)) {
        errors.push_back("render: cannot read the font '" + file.string() + "'; text is not drawn");
        return false;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(font_.data());
    const int offset = stbtt_GetFontOffsetForIndex(bytes, 0);
    cover_.assign(static_cast<size_t>(size) * size, 0);
    stbtt_pack_context pc;
    if (offset < 0 || !stbtt_InitFont(&info_, bytes, offset) ||
        !stbtt_PackBegin(&pc, cover_.data(), size, size, 0, glyph_margin, nullptr)) {
        errors.push_back("render: the font '" + file.string() + "' could not be read; text is not drawn");
        return false;
    }
    size_t total = 0;
    for (const GlyphRange& r : glyph_ranges) total += static_cast<size_t>(r.count);
    chars_.assign(total, stbtt_packedchar{});
    std::vector<stbtt_pack_range> ranges;
    size_t base = 0;
    for (const GlyphRange& r : glyph_ranges) {
        stbtt_pack_range pr{};
        pr.font_size = font_px;
        pr.first_unicode_codepoint_in_range = r.first;
        pr.num_chars = r.count;
        pr.chardata_for_range = &chars_[base];
        ranges.push_back(pr);
        base += static_cast<size_t>(r.count);
    }
    // Where each glyph goes, by the font library's own packing.
    std::vector<stbrp_rect> rects(total);
    stbtt_PackFontRangesGatherRects(&pc, &info_, ranges.data(), static_cast<int>(ranges.size()), rects.data());
    stbtt_PackFontRangesPackRects(&pc, rects.data(), static_cast<int>(total));
    stbtt_PackEnd(&pc);

    // Each glyph's metrics as the library's rasterising pass would set them, without
    // drawing it: its picture starts the packing margin into its place. Every missing
    // character after the first shows the first one's picture (the font's missing glyph).
    scale_ = stbtt_ScaleForPixelHeight(&info_, font_px);
    places_.assign(total, Place{});
    int missing = -1;  // the first missing character's number within its range, as the library keeps it
    bool packed = true;
    size_t k = 0;
    base = 0;
    for (const GlyphRange& range : glyph_ranges) {
        for (int j = 0; j < range.count; ++j, ++k) {
            const stbrp_rect& r = rects[k];
            Place& p = places_[k];
            p.shows = k;
            if (r.was_packed && r.w != 0 && r.h != 0) {
                p.font_glyph = stbtt_FindGlyphIndex(&info_, range.first + j);
                p.x = r.x + glyph_margin;
                p.y = r.y + glyph_margin;
                p.w = r.w - glyph_margin;
                p.h = r.h - glyph_margin;
                int advance, lsb, x0, y0, x1, y1;
                stbtt_GetGlyphHMetrics(&info_, p.font_glyph, &advance, &lsb);
                stbtt_GetGlyphBitmapBox(&info_, p.font_glyph, scale_, scale_, &x0, &y0, &x1, &y1);
                stbtt_packedchar& c = chars_[k];
                c.x0 = static_cast<unsigned short>(p.x);
                c.y0 = static_cast<unsigned short>(p.y);
                c.x1 = static_cast<unsigned short>(p.x + p.w);
                c.y1 = static_cast<unsigned short>(p.y + p.h);
                c.xadvance = scale_ * static_cast<float>(advance);
                c.xoff = static_cast<float>(x0);
                c.yoff = static_cast<float>(y0);
                c.xoff2 = static_cast<float>(x0 + p.w);
                c.yoff2 = static_cast<float>(y0 + p.h);
                if (p.font_glyph == 0) missing = j;
            } else if (r.was_packed && r.w == 0 && r.h == 0 && missing >= 0) {
                const size_t from = base + static_cast<size_t>(missing);
                if (from < k) {
                    chars_[k] = chars_[from];
                    p.shows = places_[from].shows;
                } else {
                    p.made = true;  // the library copies a glyph it has not reached yet: nothing to draw
                }
            } else {
                packed = false;
            }
        }
        base += static_cast<size_t>(range.count);
    }
    if (!packed) {
        errors.push_back("render: the font '" + file.string() + "' could not be packed; text is not drawn");
        *this = FontAtlas();
        return false;
    }
    ok_ = true;
    return true;
}

const stbtt_packedchar* FontAtlas::metrics(uint32_t cp) const {
    if (!ok_) return nullptr;
    size_t base = 0;
    for (const GlyphRange& r : glyph_ranges) {
        if (cp >= static_cast<uint32_t>(r.first) && cp < static_cast<uint32_t>(r.first + r.count))
            return &chars_[base + (cp - static_cast<uint32_t>(r.first))];
        base += static_cast<size_t>(r.count);
    }
    return nullptr;
}

const stbtt_packedchar* FontAtlas::glyph(uint32_t cp) {
    const stbtt_packedchar* c = metrics(cp);
    if (c) make(places_[static_cast<size_t>(c - chars_.data())].shows);
    return c;
}

bool FontAtlas::make_next() {
    for (; next_ < places_.size(); ++next_)
        if (!places_[next_].made && places_[next_].shows == next_) {
            make(next_);
            return true;
        }
    return false;
}

void FontAtlas::make(size_t k) {
    Place& p = places_[k];
    if (p.made) return;
    p.made = true;
    if (p.w <= 0 || p.h <= 0) return;
    stbtt_MakeGlyphBitmapSubpixel(&info_, cover_.data() + p.x + static_cast<size_t>(p.y) * size, p.w, p.h, size, scale_, scale_, 0, 0,
                                  p.font_glyph);
    // Its coverage, and its shadow's, which reaches past its right and lower edges.
    const int reach = shadow_whole + 1;
    changed_.push_back({p.x, p.y, std::min(p.w + reach, size - p.x), std::min(p.h + reach, size - p.y)});
}

void FontAtlas::take_changes(const std::function<void(Region, const unsigned char* rg)>& upload) {
    for (const Region& r : changed_) upload(r, two_channels(r).data());
    changed_.clear();
}

std::vector<unsigned char> FontAtlas::two_channels(Region r) const {
    std::vector<unsigned char> rg(static_cast<size_t>(r.w) * static_cast<size_t>(r.h) * 2);
    if (cover_.empty()) return rg;
    const float f = shadow_part;
    auto at = [&](int x, int y) -> float {
        return x < 0 || y < 0 ? 0.f : cover_[static_cast<size_t>(y) * size + static_cast<size_t>(x)];
    };
    size_t o = 0;
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x) {
            const int sx = x - shadow_whole - 1, sy = y - shadow_whole - 1;
            const float top = at(sx, sy) * f + at(sx + 1, sy) * (1 - f), low = at(sx, sy + 1) * f + at(sx + 1, sy + 1) * (1 - f);
            rg[o++] = cover_[static_cast<size_t>(y) * size + static_cast<size_t>(x)];
            rg[o++] = static_cast<unsigned char>(std::lround(top * f + low * (1 - f)));
        }
    return rg;
}

}  // namespace pursuit::render
