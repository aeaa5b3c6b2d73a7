#include "platform/services/picture.hpp"

#include <stb_image.h>

#include <climits>
#include <cstring>
#include <map>

namespace pursuit {

std::shared_ptr<const DecodedPicture> decode_picture(std::string_view bytes, const PictureLimits& limits,
                                                     std::string& error) {
    if (bytes.empty()) {
        error = "the picture is empty";
        return nullptr;
    }
    if (bytes.size() > static_cast<size_t>(INT_MAX)) {
        error = "the picture is too large";
        return nullptr;
    }
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int len = static_cast<int>(bytes.size());
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(data, len, &w, &h, &channels)) {
        error = std::string("not a picture: ") + stbi_failure_reason();
        return nullptr;
    }
    if (w <= 0 || h <= 0 || w > limits.max_width || h > limits.max_height ||
        static_cast<long long>(w) * h > limits.max_pixels) {
        error = "the picture is " + std::to_string(w) + "x" + std::to_string(h) + ", larger than the " +
                std::to_string(limits.max_width) + "x" + std::to_string(limits.max_height) + " (" +
                std::to_string(limits.max_pixels) + " pixels) we accept";
        return nullptr;
    }
    stbi_uc* pixels = stbi_load_from_memory(data, len, &w, &h, &channels, 4);
    if (!pixels) {
        error = std::string("cannot decode the picture: ") + stbi_failure_reason();
        return nullptr;
    }
    auto out = std::make_shared<DecodedPicture>();
    out->width = w;
    out->height = h;
    out->rgba.assign(pixels, pixels + static_cast<size_t>(w) * h * 4);
    stbi_image_free(pixels);
    return out;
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
