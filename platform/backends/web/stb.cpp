// The implementations of the stb libraries the engine uses; on the host they
// come compiled in Debian's libstb.
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
