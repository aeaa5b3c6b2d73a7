/*
 * Thin wrappers that hand bytes in memory to stb_image; a buffer from load_rgba stays with the
 * caller until it goes to release.
 */
#include "platform/services/picture_decoder.hpp"

// Only the two formats we accept, read from memory, every function static.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#include "stb_image_guarded.h"

namespace pursuit::picture_decoder {

bool info(const unsigned char* data, int length, int* width, int* height, int* channels) {
    return stbi_info_from_memory(data, length, width, height, channels) != 0;
}

unsigned char* load_rgba(const unsigned char* data, int length, int* width, int* height) {
    int channels = 0;
    // The last argument forces four channels, so the buffer holds width × height × 4 bytes even
    // where channels reports 3.
    return stbi_load_from_memory(data, length, width, height, &channels, 4);
}

void release(unsigned char* pixels) { stbi_image_free(pixels); }

const char* failure_reason() { return stbi_failure_reason(); }

}  // namespace pursuit::picture_decoder
