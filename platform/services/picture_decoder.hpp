#pragma once
// The PNG and JPEG decoder behind decode_picture: stb_image compiled into the
// game with its bit reader guarded (cmake/stb_image_guarded.cmake says why), its
// functions private to picture_decoder.cpp so nothing else links this copy.
namespace pursuit::picture_decoder {

// The picture's size and channel count from its header, or false.
bool info(const unsigned char* data, int length, int* width, int* height, int* channels);
// Decoded to 8-bit RGBA, or nullptr; free it with release().
unsigned char* load_rgba(const unsigned char* data, int length, int* width, int* height);
void release(unsigned char* pixels);
// Why the last info or load failed.
const char* failure_reason();

}  // namespace pursuit::picture_decoder
