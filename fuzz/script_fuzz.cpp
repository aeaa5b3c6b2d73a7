// The simulator's script parser and its application to a running game: the
// bytes are a script, run for a few frames from the start scene. Bad lines must
// be refused or reported, never abort the run or trip a sanitizer.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/sim.hpp"
#include "platform/assets/assets.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // "dump FILE" writes wherever the script says; a fuzzer's mutations would
    // litter the file system with dumps, so scripts that ask for one are skipped.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (text.find("dump") != std::string_view::npos) return 0;
    static const std::string script = "/tmp/pursuit_fuzz_script_" + std::to_string(::getpid()) + ".txt";
    {
        std::ofstream f(script, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    // The game's assets, read once: each run starts from them unchanged.
    static const pursuit::AssetSet assets = [] {
        std::vector<std::string> errors;
        return pursuit::AssetSet::load(PURSUIT_FUZZ_ASSETS_DIR, errors);
    }();
    std::ostringstream out, err;
    // 0.5 s at 20 frames a second: long enough for every line with a time under it.
    pursuit::run_simulator({"--store-memory", "--quiet", "--fps", "20", "--run", "0.5", "--script", script, "--dump", "-"},
                           out, err, &assets);
    return 0;
}
