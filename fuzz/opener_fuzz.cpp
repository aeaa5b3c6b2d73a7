// The link opener's checks on downloaded text: whatever is accepted must be one
// plain web or store address that reaches the launcher as a single argument,
// never a scheme, option or command of the text's choosing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/core/log.hpp"
#include "platform/services/opener.hpp"

namespace {
bool starts_with_ci(const std::string& s, const char* prefix) {
    for (size_t i = 0; prefix[i]; ++i)
        if (i >= s.size() || std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    pursuit::refuse_reason(text);
    pursuit::Log log;
    std::vector<std::string> launched;
    pursuit::SystemOpener opener(log, [&](const std::vector<std::string>& argv, std::string&) {
        if (argv.size() != 2) std::abort();
        launched = argv;
        return true;
    });
    if (opener.open(text)) {
        const std::string& a = launched.at(1);
        if (!starts_with_ci(a, "http://") && !starts_with_ci(a, "https://") && !starts_with_ci(a, "market://details?id="))
            std::abort();
        for (unsigned char c : a)
            if (c <= 0x20 || c == 0x7f || c == '"' || c == '\'' || c == '`' || c == '\\') std::abort();
    }
    // Whatever the text, what the opener wrote to the log cannot start a line or
    // steer a terminal.
    for (const std::string& line : log.lines())
        for (unsigned char c : line)
            if (c < 0x20 || c == 0x7f) std::abort();
    return 0;
}
