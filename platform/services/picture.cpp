#include "platform/services/picture.hpp"

#include "platform/services/picture_decoder.hpp"

#include <climits>
#include <cstdint>
#include <cstring>
#include <map>

namespace pursuit {
namespace {

// Downloaded bytes are hostile. Only PNG and JPEG reach the decoders, and only
// once their structure has been walked here: every chunk or segment inside the
// bytes, none of the shapes that have made decoders misbehave, and the size the
// header claims within the limits.

struct ClaimedSize {
    bool known = false;
    long long width = 0, height = 0;
};

uint32_t be32(const unsigned char* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

bool is_png(std::string_view b) { return b.size() >= 8 && b.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8); }
bool is_jpeg(std::string_view b) {
    return b.size() >= 3 && static_cast<unsigned char>(b[0]) == 0xFF && static_cast<unsigned char>(b[1]) == 0xD8 &&
           static_cast<unsigned char>(b[2]) == 0xFF;
}

// Why a PNG is refused, or "" when its chunks are sound; `size` from its header.
std::string png_refusal(std::string_view b, ClaimedSize& size) {
    const auto* d = reinterpret_cast<const unsigned char*>(b.data());
    size_t pos = 8;
    bool first = true;
    while (pos + 12 <= b.size()) {
        const uint32_t length = be32(d + pos);
        const std::string_view type = b.substr(pos + 4, 4);
        if (length > b.size() - pos - 12) return "a PNG chunk runs past the end of the picture";
        if (first && type != "IHDR") return "a PNG that does not start with its header chunk";
        if (first) {
            if (length != 13) return "a PNG header chunk of " + std::to_string(length) + " bytes, not 13";
            size = {true, be32(d + pos + 8), be32(d + pos + 12)};
        }
        first = false;
        if (type == "IDAT" && length == 0) return "a PNG with an empty image data chunk";
        if (type == "IEND") return {};
        pos += 12 + length;
    }
    return "a PNG without its end chunk";
}

// Why a JPEG is refused, or "" when its segments are sound; `size` from its
// first frame header (the one the decoder reads), when it has one.
std::string jpeg_refusal(std::string_view b, ClaimedSize& size) {
    const auto* d = reinterpret_cast<const unsigned char*>(b.data());
    const size_t n = b.size();
    size_t pos = 2;
    bool defined[2][4] = {};  // Huffman tables defined so far: [DC 0, AC 1][slot]
    bool framed = false, progressive = false;  // the first frame header decides, as in the decoder
    while (pos < n) {
        if (d[pos] != 0xFF) return "a JPEG with stray bytes between its segments";
        while (pos < n && d[pos] == 0xFF) ++pos;  // fill bytes
        if (pos >= n) break;
        const unsigned char marker = d[pos++];
        if (marker == 0xD9) return {};                                   // end of image
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) continue;  // no length
        if (pos + 2 > n) return "a JPEG segment runs past the end of the picture";
        const size_t length = (size_t{d[pos]} << 8) | d[pos + 1];
        if (length < 2 || pos + length > n) return "a JPEG segment runs past the end of the picture";
        if (!framed && marker >= 0xC0 && marker <= 0xC2) {
            framed = true;
            progressive = marker == 0xC2;
        }
        // A frame header of any coding: precision, height, width.
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame && !size.known && length >= 7)
            size = {true, (d[pos + 3] << 8) | d[pos + 4], (d[pos + 5] << 8) | d[pos + 6]};
        if (marker == 0xC4) {
            // Huffman tables: each is a class and slot byte, 16 counts and as many
            // values as they add up to, at most 256.
            size_t i = pos + 2;
            const size_t end = pos + length;
            while (i < end) {
                if (i + 17 > end) return "a JPEG Huffman table runs past its segment";
                const unsigned tc = d[i] >> 4, th = d[i] & 15;
                if (tc > 1 || th > 3) return "a JPEG Huffman table of an unknown class or slot";
                defined[tc][th] = true;
                size_t values = 0;
                for (size_t k = 1; k <= 16; ++k) values += d[i + k];
                if (values > 256) return "a JPEG Huffman table with more than 256 codes";
                i += 17 + values;
                if (i > end) return "a JPEG Huffman table runs past its segment";
            }
        }
        if (marker == 0xDA) {
            // A scan may only use tables defined before it: the decoder reads an
            // undefined one as whatever memory holds. A sequential picture's
            // scans use both of their tables whatever their spectral range says;
            // a progressive one's DC tables serve first DC scans (start 0, no
            // refinement), its AC tables scans that reach past 0.
            const size_t count = length >= 3 ? d[pos + 2] : 0;
            if (length < 6 + 2 * count) return "a JPEG scan header shorter than its components";
            const size_t after = pos + 3 + 2 * count;
            const unsigned start = d[after], end = d[after + 1], high = d[after + 2] >> 4;
            for (size_t c = 0; c < count; ++c) {
                const unsigned dc = d[pos + 4 + 2 * c] >> 4, ac = d[pos + 4 + 2 * c] & 15;
                const bool uses_dc = !progressive || (start == 0 && high == 0), uses_ac = !progressive || end > 0;
                if ((uses_dc && (dc > 3 || !defined[0][dc])) || (uses_ac && (ac > 3 || !defined[1][ac])))
                    return "a JPEG scan uses a Huffman table it has not defined";
            }
        }
        pos += length;
        if (marker == 0xDA) {
            // Entropy-coded data up to the next marker, read as the decoder reads
            // it: FF, any fill FFs, then 00 is a data byte; then D0..D7 a restart.
            // (Reading FF FF 00 as a marker would let the decoder find segments
            // in what was passed over as data.)
            for (;;) {
                while (pos < n && d[pos] != 0xFF) ++pos;
                size_t next = pos + 1;
                while (next < n && d[next] == 0xFF) ++next;
                if (next >= n) return {};  // data to the end: the decoder decides
                if (d[next] != 0 && !(d[next] >= 0xD0 && d[next] <= 0xD7)) break;  // a marker, read above
                pos = next + 1;
            }
        }
    }
    return {};
}

}  // namespace

std::shared_ptr<const DecodedPicture> decode_picture(std::string_view bytes, const PictureLimits& limits,
                                                     std::string& error, std::vector<std::string>* warnings) {
    if (bytes.empty()) {
        error = "the picture is empty";
        return nullptr;
    }
    if (bytes.size() > static_cast<size_t>(INT_MAX)) {
        error = "the picture is too large";
        return nullptr;
    }
    if (!is_png(bytes) && !is_jpeg(bytes)) {
        error = "not a picture: only PNG and JPEG are accepted";
        return nullptr;
    }
    ClaimedSize claimed;
    if (const std::string why = is_png(bytes) ? png_refusal(bytes, claimed) : jpeg_refusal(bytes, claimed);
        !why.empty()) {
        error = "not a picture: " + why;
        return nullptr;
    }
    if (claimed.known) {
        if (std::string why = picture_size_refusal(claimed.width, claimed.height, limits); !why.empty()) {
            error = std::move(why);
            return nullptr;
        }
    }
    picture_decoder::Decoded decoded =
        is_png(bytes) ? picture_decoder::decode_png(bytes, limits) : picture_decoder::decode_jpeg(bytes, limits);
    if (!decoded.picture) {
        error = std::move(decoded.error);
        return nullptr;
    }
    if (warnings) warnings->insert(warnings->end(), decoded.warnings.begin(), decoded.warnings.end());
    return decoded.picture;
}

std::string picture_size_refusal(long long width, long long height, const PictureLimits& limits) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    if (width <= 0 || height <= 0) return "the picture is " + size + ": it has no pixels";
    if (width > limits.max_width || height > limits.max_height || width * height > limits.max_pixels)
        return "the picture is " + size + ", larger than the " + std::to_string(limits.max_width) + "x" +
               std::to_string(limits.max_height) + " (" + std::to_string(limits.max_pixels) + " pixels) we accept";
    return {};
}

namespace {
// Pictures are put and read on the main thread only (downloads complete from poll()).
std::map<std::string, std::shared_ptr<const DecodedPicture>>& shelf() {
    static std::map<std::string, std::shared_ptr<const DecodedPicture>> s;
    return s;
}
}  // namespace

void put_downloaded_picture(const std::string& name, std::shared_ptr<const DecodedPicture> picture) {
    // Only the promotion's four pictures cycle through here; a cap keeps a
    // server that changes names every time from growing it without end.
    auto& s = shelf();
    if (s.size() >= 32 && !s.count(name)) s.erase(s.begin());
    s[name] = std::move(picture);
}

std::shared_ptr<const DecodedPicture> downloaded_picture(const std::string& name) {
    auto& s = shelf();
    auto it = s.find(name);
    return it == s.end() ? nullptr : it->second;
}

}  // namespace pursuit
