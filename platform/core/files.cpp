/*
 * Loads a file's raw bytes through C stdio in 64 KiB chunks.
 */
#include "platform/core/files.hpp"

#include <cstdio>

namespace pursuit {

bool read_file(const std::filesystem::path& path, std::string& out) {
    out.clear();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char buf[1 << 16];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    // fread returns 0 at end of file and on error alike; ferror needs f still open.
    const bool ok = !std::ferror(f);
    std::fclose(f);
    if (!ok) out.clear();
    return ok;
}

}  // namespace pursuit
