#pragma once
// Downloaded pictures: decoding with hard limits, and the shelf the renderer
// reads them from by name.
#include <memory>
#include <string>
#include <string_view>

#include "platform/services/services.hpp"

namespace pursuit {

struct PictureLimits {
    int max_width = 2048;
    int max_height = 2048;
    long long max_pixels = 2048LL * 1024;  // width × height
};

// Decodes PNG or JPEG bytes into RGBA. The size is read from the header first,
// so an oversized picture is refused before any pixel memory is taken. Null with
// `error` filled when the bytes are not a picture we accept.
std::shared_ptr<const DecodedPicture> decode_picture(std::string_view bytes, const PictureLimits& limits,
                                                     std::string& error);

// Pictures that arrived at run time, by the name a Picture component shows
// ("download:<address>"). One process-wide shelf: the renderer looks here for
// names it does not find among the game's own images.
void put_downloaded_picture(const std::string& name, std::shared_ptr<const DecodedPicture> picture);
std::shared_ptr<const DecodedPicture> downloaded_picture(const std::string& name);

}  // namespace pursuit
