// The implementation of the stb font rasteriser the renderer uses; on the host it
// comes compiled in Debian's libstb. (Pictures have their own guarded decoder:
// platform/services/picture_decoder.cpp.)
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
