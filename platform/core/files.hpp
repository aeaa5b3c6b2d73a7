#pragma once
// Reading a whole file, without the C++ streams: the web build's download
// shrinks by a tenth when nothing in the game pulls in iostreams and locales.
#include <filesystem>
#include <string>

namespace pursuit {

// The file's bytes; false (and `out` empty) when it cannot be opened or read.
bool read_file(const std::filesystem::path& path, std::string& out);

}  // namespace pursuit
