// The picture decoder compiled into the fuzz target itself, so the sanitizers see
// inside it (the host build links the system's prebuilt library).
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#include <stb_image.h>
