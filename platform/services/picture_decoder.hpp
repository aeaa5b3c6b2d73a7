#pragma once
// The PNG and JPEG decoders behind decode_picture: libspng and libjpeg-turbo,
// libraries made for these formats and fuzzed where they are made. The desktop
// links Debian's; the page and the fuzzer build them from Debian's sources
// (cmake/picture_libraries.cmake). Only picture.cpp calls these, after it has
// walked the picture's structure and checked the size its header claims.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services/picture.hpp"

namespace pursuit::picture_decoder {

struct Decoded {
    std::shared_ptr<DecodedPicture> picture;  // null when refused
    // Why it was refused: "not a picture: ..." (its header), a size past the
    // limits, or "cannot decode the picture: ...".
    std::string error;
    // What the decoder noted about a picture it still decoded.
    std::vector<std::string> warnings;
};

// Both decode to 8-bit RGBA, refusing a header past `limits` before any pixel
// memory is taken. Neither writes to stderr nor ends the process.
Decoded decode_png(std::string_view bytes, const PictureLimits& limits);
Decoded decode_jpeg(std::string_view bytes, const PictureLimits& limits);

}  // namespace pursuit::picture_decoder
