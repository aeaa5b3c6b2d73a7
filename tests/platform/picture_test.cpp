// Downloaded pictures: the limits and structure checks that refuse hostile
// bytes before any decoder sees them, the pixels each kind of PNG and JPEG
// decodes to, and how a broken picture is refused. Run on the desktop and on
// the web build alike: both must give the same pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/services/picture.hpp"
#include "tests/fixtures/png_writer.hpp"

using namespace pursuit;
using pursuit::testing::grey_png;
using pursuit::testing::png_file;
using pursuit::testing::PngShape;

namespace {

std::string fixture(const char* name) {
    std::ifstream in(std::string(PURSUIT_FIXTURES_DIR) + "/pictures/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A PNG's header and end chunks only: a size claim with nothing behind it.
std::string png_header_only(uint32_t w, uint32_t h) {
    std::string header;
    pursuit::testing::put_be32(header, w);
    pursuit::testing::put_be32(header, h);
    header += std::string("\x08\x02\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1a\n", 8) + pursuit::testing::png_chunk("IHDR", header) +
           pursuit::testing::png_chunk("IEND", "");
}

// A JPEG's start, one frame header claiming w × h, and its end.
std::string jpeg_header_only(int w, int h) {
    std::string b("\xFF\xD8\xFF\xC0\x00\x11\x08", 7);
    for (int v : {h, w}) {
        b += static_cast<char>(v >> 8);
        b += static_cast<char>(v & 0xFF);
    }
    b += std::string("\x03\x01\x11\x00\x02\x11\x01\x03\x11\x01", 10);
    return b + "\xFF\xD9";
}

uint64_t fnv1a(const std::vector<uint8_t>& bytes) {
    uint64_t h = 1469598103934665603ull;
    for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
    return h;
}

}  // namespace

TEST(PictureLimits, SizesPastTheLimitsAreRefusedFromTheHeader) {
    PictureLimits limits;
    limits.max_width = 100;
    limits.max_height = 80;
    limits.max_pixels = 4000;
    struct Case {
        const char* what;
        std::string bytes;
        bool accepted;
    };
    const Case cases[] = {
        {"at the width limit, 4000 pixels", grey_png(100, 40), true},
        {"too wide", grey_png(101, 1), false},
        {"too tall", grey_png(1, 81), false},
        {"within each side, too many pixels", grey_png(80, 51), false},
        {"a PNG header alone claiming 320 megapixels", png_header_only(40000, 8000), false},
        {"a PNG header claiming 2^32 - 1 pixels across", png_header_only(0xFFFFFFFFu, 1), false},
        {"a JPEG frame header alone claiming 320 megapixels", jpeg_header_only(40000, 8000), false},
    };
    for (const Case& c : cases) {
        std::string error;
        auto p = decode_picture(c.bytes, limits, error);
        EXPECT_EQ(static_cast<bool>(p), c.accepted) << c.what << ": " << error;
        if (!c.accepted) {
            EXPECT_NE(error.find("larger than"), std::string::npos) << c.what << ": " << error;
        }
    }
    std::string error;
    EXPECT_FALSE(decode_picture("", limits, error));
    EXPECT_FALSE(decode_picture("<html>not found</html>", limits, error));
    EXPECT_NE(error.find("not a picture"), std::string::npos) << error;
    EXPECT_FALSE(decode_picture(png_header_only(0, 5), limits, error));
    EXPECT_NE(error.find("no pixels"), std::string::npos) << error;
}

// Downloaded bytes are hostile: only PNG and JPEG whose structure holds reach the
// decoder, and none of the shapes that have made decoders misbehave.
TEST(PictureLimits, MalformedPicturesAreRefusedBeforeDecoding) {
    const std::string good = grey_png(4, 3);
    std::string error;
    ASSERT_TRUE(decode_picture(good, PictureLimits{}, error)) << error;

    const size_t idat = good.find("IDAT") - 4;
    std::string empty_idat = good;
    empty_idat.insert(idat, std::string("\0\0\0\0IDAT\0\0\0\0", 12));
    std::string long_chunk = good;
    long_chunk[idat] = '\x7f';  // a length far past the end
    std::string long_header = good;
    long_header[11] = 14;  // IHDR of 14 bytes

    // SOI, a DHT whose 16 counts add up to 16 × 17 = 272 codes, then EOI.
    std::string dht = "\xFF\xD8\xFF\xC4";
    const size_t length = 2 + 17 + 272;
    dht += static_cast<char>(length >> 8);
    dht += static_cast<char>(length & 0xFF);
    dht += '\x00';
    dht += std::string(16, '\x11');
    dht += std::string(272, '\x01');
    dht += "\xFF\xD9";

    struct Case {
        const char* what;
        std::string bytes, says;
    };
    const Case cases[] = {
        {"a BMP", "BM" + std::string(60, '\0'), "only PNG and JPEG"},
        {"a GIF", "GIF89a" + std::string(40, '\0'), "only PNG and JPEG"},
        {"a PNG with an empty image data chunk", empty_idat, "empty image data chunk"},
        {"a PNG chunk past the end", long_chunk, "runs past the end"},
        {"a PNG cut short", good.substr(0, good.size() - 12), "without its end chunk"},
        {"a PNG header chunk of the wrong length", long_header, "not 13"},
        {"a JPEG Huffman table of 272 codes", dht, "more than 256 codes"},
        {"a JPEG segment past the end", std::string("\xFF\xD8\xFF\xE0\x40\x00", 6), "runs past the end"},
    };
    for (const Case& c : cases) {
        error.clear();
        EXPECT_FALSE(decode_picture(c.bytes, PictureLimits{}, error)) << c.what;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
    }

    // The fuzzer's finds against an earlier decoder, each still refused with its
    // reason: a scan reading a Huffman table the file never defined, also in a
    // sequential picture whose scan's range names only DC; a table of 257 codes
    // behind FF FF 00 in a scan's data (FF 00 is a data byte there, so what
    // follows is no segment); a scan whose data stops short of its blocks; DC
    // differences summing past what a coefficient holds, in a scan cut short.
    const std::pair<const char*, const char*> finds[] = {
        {"jpeg_scan_with_undefined_table.jpg", "has not defined"},
        {"jpeg_sequential_scan_with_undefined_ac_table.jpg", "has not defined"},
        {"jpeg_table_behind_stuffed_fill_bytes.jpg", "more than 256 codes"},
        {"jpeg_scan_shorter_than_its_blocks.jpg", "cannot decode the picture"},
        {"jpeg_dc_sum_past_its_coefficient.jpg", "cannot decode the picture"},
    };
    for (const auto& [name, says] : finds) {
        error.clear();
        EXPECT_FALSE(decode_picture(fixture(name), PictureLimits{}, error)) << name;
        EXPECT_NE(error.find(says), std::string::npos) << name << ": " << error;
    }
}

// What each kind of PNG decodes to: low bit depths scaled to the full 0..255,
// 16 bits cut to their high byte, transparency chunks made alpha, interlaced
// and filtered rows put back in place. Written here byte by byte, so the
// expected pixels can be read off the scanlines.
TEST(PictureDecoding, EveryKindOfPngGivesItsPixels) {
    struct Case {
        const char* what;
        PngShape shape;
        std::vector<uint8_t> rgba;
    };
    const auto s = [](std::initializer_list<int> bytes) {
        std::string out;
        for (int b : bytes) out += static_cast<char>(b);
        return out;
    };
    const Case cases[] = {
        {"2-bit grey", {4, 1, 2, 0, 0, s({0, 0b00011011}), "", ""},
         {0, 0, 0, 255, 85, 85, 85, 255, 170, 170, 170, 255, 255, 255, 255, 255}},
        {"16-bit grey with one level transparent",
         {3, 1, 16, 0, 0, s({0, 0x00, 0x00, 0x80, 0x00, 0x80, 0xFF}), "", s({0x80, 0x00})},
         {0, 0, 0, 255, 128, 128, 128, 0, 128, 128, 128, 255}},
        {"1-bit palette with a half-transparent entry",
         {2, 1, 1, 3, 0, s({0, 0b01000000}), s({255, 0, 0, 0, 0, 255}), s({0x80})},
         {255, 0, 0, 128, 0, 0, 255, 255}},
        {"8-bit RGB with one colour transparent",
         {2, 1, 8, 2, 0, s({0, 1, 2, 3, 1, 2, 4}), "", s({0, 1, 0, 2, 0, 3})},
         {1, 2, 3, 0, 1, 2, 4, 255}},
        {"16-bit RGBA", {1, 1, 16, 6, 0, s({0, 0x12, 0x34, 0xFF, 0x00, 0x00, 0xFF, 0x80, 0x80}), "", ""},
         {0x12, 0xFF, 0x00, 0x80}},
        {"8-bit grey and alpha, each row filtered by the one before (Up)",
         {1, 2, 8, 4, 0, s({0, 100, 200, 2, 10, 20}), "", ""},
         {100, 100, 100, 200, 110, 110, 110, 220}},
        {"8-bit RGB, interlaced: passes 1, 6 and 7 of a 2 × 2",
         {2, 2, 8, 2, 1, s({0, 1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 10, 11, 12}), "", ""},
         {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255}},
    };
    for (const Case& c : cases) {
        std::string error;
        auto p = decode_picture(png_file(c.shape), PictureLimits{}, error);
        ASSERT_TRUE(p) << c.what << ": " << error;
        EXPECT_EQ(p->width, static_cast<int>(c.shape.width)) << c.what;
        EXPECT_EQ(p->height, static_cast<int>(c.shape.height)) << c.what;
        EXPECT_EQ(p->rgba, c.rgba) << c.what;
    }
}

// A PNG's checksums hold: a broken one is a damaged download, refused rather
// than shown with whatever the damage made of it.
TEST(PictureDecoding, DamagedPngsAreRefused) {
    const std::string good = grey_png(4, 3);
    std::string header_crc = good, data_crc = good, adler = good;
    header_crc[29] ^= 1;  // the header chunk's CRC
    const size_t idat = good.find("IDAT");
    const uint32_t idat_length = (static_cast<uint32_t>(static_cast<uint8_t>(good[idat - 2])) << 8) |
                                 static_cast<uint8_t>(good[idat - 1]);
    data_crc[idat + 4 + idat_length] ^= 1;  // the image data chunk's CRC
    adler[idat + 4 + idat_length - 1] ^= 1;  // the zlib stream's own checksum
    // ... which leaves the chunk's CRC wrong too: make it right again.
    const std::string body = adler.substr(idat, 4 + idat_length);
    std::string crc;
    pursuit::testing::put_be32(crc, pursuit::testing::png_crc(body));
    adler.replace(idat + 4 + idat_length, 4, crc);

    struct Case {
        const char* what;
        std::string bytes, says;
    };
    const Case cases[] = {
        {"a header chunk whose CRC is wrong", header_crc, "cannot decode the picture: invalid chunk checksum"},
        {"an image data chunk whose CRC is wrong", data_crc, "cannot decode the picture: invalid chunk checksum"},
        {"image data whose zlib checksum is wrong", adler, "cannot decode the picture"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(decode_picture(c.bytes, PictureLimits{}, error)) << c.what;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
    }
}

// JPEG: the same picture decodes to the same pixels whether its scans are
// sequential or progressive, on every build (the checksum pins them); an Adobe
// CMYK picture gives its inks as colours.
TEST(PictureDecoding, JpegsGiveTheirPixels) {
    std::string error;
    auto sequential = decode_picture(fixture("garage.jpg"), PictureLimits{}, error);
    ASSERT_TRUE(sequential) << error;
    auto progressive = decode_picture(fixture("garage_progressive.jpg"), PictureLimits{}, error);
    ASSERT_TRUE(progressive) << error;
    EXPECT_EQ(sequential->width, 32);
    EXPECT_EQ(sequential->height, 18);
    EXPECT_EQ(progressive->rgba, sequential->rgba);
    EXPECT_EQ(fnv1a(sequential->rgba), 8591553026667782127u) << "garage.jpg's pixels changed";

    // 16 × 8 in four blocks of one ink each, as Adobe stores them (255 is no
    // ink): none, full cyan, full black, and a mix (200, 100, 50, 128).
    auto cmyk = decode_picture(fixture("jpeg_adobe_cmyk.jpg"), PictureLimits{}, error);
    ASSERT_TRUE(cmyk) << error;
    ASSERT_EQ(cmyk->width, 16);
    const std::vector<uint8_t> expected[] = {{255, 255, 255, 255}, {0, 255, 255, 255}, {0, 0, 0, 255}, {100, 50, 25, 255}};
    for (int block = 0; block < 4; ++block) {
        const auto* p = &cmyk->rgba[static_cast<size_t>(block) * 4 * 4];
        EXPECT_EQ(std::vector<uint8_t>(p, p + 4), expected[block]) << "block " << block;
    }
}

// libjpeg's warnings: corrupt or missing coded data refuses the picture (it
// would be shown part grey); a header detail that leaves the pixels alone is
// only noted, for the log. Neither reaches stderr.
TEST(PictureDecoding, JpegWarningsRefuseOrAreNoted) {
    const std::string good = fixture("garage.jpg");
    ASSERT_EQ(good.substr(6, 5), std::string("JFIF\0", 5));
    std::string jfif_2 = good;
    jfif_2[11] = 2;  // JFIF version 2.01, which no encoder writes

    std::string error;
    std::vector<std::string> notes;
    auto p = decode_picture(jfif_2, PictureLimits{}, error, &notes);
    ASSERT_TRUE(p) << error;
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("JFIF revision"), std::string::npos) << notes[0];

    struct Case {
        const char* what;
        std::string bytes, says;
    };
    const Case cases[] = {
        {"a download cut off in its scan", good.substr(0, good.size() - 40), "cannot decode the picture: Premature end"},
        {"a progressive picture of 190 scans, made to take our time", fixture("jpeg_progressive_of_190_scans.jpg"),
         "more than 100 scans"},
    };
    for (const Case& c : cases) {
        error.clear();
        notes.clear();
        EXPECT_FALSE(decode_picture(c.bytes, PictureLimits{}, error, &notes)) << c.what;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
        EXPECT_TRUE(notes.empty()) << c.what;
    }
}
