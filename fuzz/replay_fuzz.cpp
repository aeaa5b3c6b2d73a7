// The replay reader on arbitrary bytes: it must refuse them with a message or
// read them, never crash; and what it reads, written out again, must read back
// to the same file (so nothing a replay holds is lost between the two).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/replay/replay.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string why;
    // Any build: the seeds and what grows from them carry other builds' ids.
    const auto replay = pursuit::parse_replay(text, why, true);
    if (!replay) {
        if (why.empty()) std::abort();  // refused without saying why
        return 0;
    }
    const std::string once = pursuit::write_replay(*replay);
    const auto again = pursuit::parse_replay(once, why, true);
    if (!again || pursuit::write_replay(*again) != once) std::abort();
    return 0;
}
