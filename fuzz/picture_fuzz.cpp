// The promotion picture decoder on downloaded bytes: refused with a reason or
// decoded within the limits, never a sanitizer report inside the decoders
// (libspng, zlib and libjpeg-turbo, built here from Debian's sources and
// instrumented like everything in this build).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/services/picture.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pursuit::PictureLimits limits;
    std::string error;
    auto p = pursuit::decode_picture(std::string_view(reinterpret_cast<const char*>(data), size), limits, error);
    if (p && (p->width > limits.max_width || p->height > limits.max_height ||
              p->rgba.size() != static_cast<size_t>(p->width) * p->height * 4))
        std::abort();
    if (!p && error.empty()) std::abort();
    return 0;
}
