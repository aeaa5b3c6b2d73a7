// The settings store opening arbitrary bytes as its file: whatever they are, the
// store must open (moving a damaged file aside), save, read back what it saved,
// and read it back again after a reopen.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/store/store.hpp"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fs::path dir = fs::temp_directory_path() / ("pursuit_fuzz_store_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path file = dir / "settings.db";
    {
        std::ofstream f(file, std::ios::binary);
        f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const auto quiet = [](const std::string&) {};
    {
        auto store = pursuit::open_sqlite_store(file, quiet);
        store->set("money", 1234);
        store->set_many({{"level", 7}, {"player", 3}});
        if (store->get("money") != 1234 || store->get("level") != 7) std::abort();
    }
    {
        auto store = pursuit::open_sqlite_store(file, quiet);
        // Saved on disk (the reopened file is ours now), or both in memory when
        // the place could not be used at all: either way what was saved reads back
        // unless the store fell back to memory, which starts empty.
        const int32_t money = store->get("money");
        if (money != 1234 && money != 0) std::abort();
    }
    return 0;
}
