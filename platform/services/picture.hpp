#pragma once
// Downloaded pictures: decoding with hard limits, and the shelf the renderer
// reads them from by name.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services/services.hpp"

namespace pursuit {

struct PictureLimits {
    int max_width = 2048;
    int max_height = 2048;
    long long max_pixels = 2048LL * 1024;  // width × height
};

// Decodes PNG or JPEG bytes into RGBA. The size is read from the header first,
// so an oversized picture is refused before any pixel memory is taken. Null with
// `error` filled when the bytes are not a picture we accept. What the decoder
// noted about a picture it still decoded is added to `warnings` (for the log).
std::shared_ptr<const DecodedPicture> decode_picture(std::string_view bytes, const PictureLimits& limits,
                                                     std::string& error, std::vector<std::string>* warnings = nullptr);

// Why a picture of this size is refused ("the picture is 4000x10, larger than
// ..."), or "" when it fits the limits.
std::string picture_size_refusal(long long width, long long height, const PictureLimits& limits);

// Pictures that arrived at run time, by the name a Picture component shows
// ("download:<address>"). One process-wide shelf: the renderer looks here for
// names it does not find among the game's own images.
void put_downloaded_picture(const std::string& name, std::shared_ptr<const DecodedPicture> picture);
std::shared_ptr<const DecodedPicture> downloaded_picture(const std::string& name);

}  // namespace pursuit
