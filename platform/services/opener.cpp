#include "platform/services/opener.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cerrno>
#include <string_view>
#include <system_error>

#include "platform/core/log.hpp"

extern char** environ;

namespace pursuit {

namespace {

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// Characters that have no business in a link we open: anything that could end
// an argument or start another in a program that re-parses it.
bool plain_char(unsigned char c) {
    if (c <= 0x20 || c >= 0x7f) return false;
    switch (c) {
        case '"': case '\'': case '`': case '\\': case '<': case '>': case '|': case ';': case '{': case '}':
        case '^':
            return false;
        default:
            return true;
    }
}

bool package_char(unsigned char c) { return std::isalnum(c) || c == '.' || c == '_'; }

}  // namespace

bool is_web_address(std::string_view url) {
    auto lower_starts = [&](std::string_view p) {
        if (url.size() < p.size()) return false;
        for (size_t i = 0; i < p.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != p[i]) return false;
        return true;
    };
    return lower_starts("http://") || lower_starts("https://");
}

std::string normalised_address(const std::string& address) {
    const char* space = " \t\n\r\f\v";
    const size_t first = address.find_first_not_of(space);
    if (first == std::string::npos) return {};
    std::string out = address.substr(first, address.find_last_not_of(space) - first + 1);
    const size_t scheme_end = out.find("://");
    if (scheme_end != std::string::npos)
        for (size_t i = 0; i < scheme_end; ++i) out[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(out[i])));
    return out;
}

std::string refuse_reason(const std::string& address) {
    if (address.empty()) return "the address is empty";
    if (address.size() > 2048) return "the address is longer than 2048 characters";
    for (unsigned char c : address)
        if (!plain_char(c)) return "the address holds a space, quote, control or shell character";

    constexpr std::string_view market = "market://details?id=";
    if (starts_with(address, market)) {
        std::string_view id = std::string_view(address).substr(market.size());
        if (id.empty()) return "the store address names no package";
        for (unsigned char c : id)
            if (!package_char(c)) return "the store address's package identifier holds '" + std::string(1, c) + "'";
        return {};
    }
    std::string_view rest;
    if (starts_with(address, "https://")) rest = std::string_view(address).substr(8);
    else if (starts_with(address, "http://")) rest = std::string_view(address).substr(7);
    else return "only http and https addresses are opened";
    const std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
    if (host.empty()) return "the address names no host";
    return {};
}

bool spawn_program(const std::vector<std::string>& argv, std::string& error) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // xdg-open hands over to the browser and exits soon after; the ones that have
    // finished are reaped on every later call, so no zombies pile up and no
    // frame ever waits on one.
    static std::vector<pid_t> started;
    std::erase_if(started, [](pid_t p) { return ::waitpid(p, nullptr, WNOHANG) != 0; });
    pid_t pid = 0;
    int rc = ::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
    if (rc != 0) {
        error = std::error_code(rc, std::generic_category()).message();
        return false;
    }
    started.push_back(pid);
    return true;
}

bool SystemOpener::open(const std::string& given) {
    const std::string address = normalised_address(given);
    if (std::string why = refuse_reason(address); !why.empty()) {
        log_.error("not opening \"" + given.substr(0, 200) + "\": " + why);
        return false;
    }
    std::string error;
    // "--" would be the usual guard against an address read as an option, but
    // xdg-open takes it for the address; the check above already demands a
    // scheme at the front, so no accepted address starts with "-".
    if (!launch_({program_, address}, error)) {
        log_.error("cannot open " + address + ": " + program_ + ": " + error);
        return false;
    }
    return true;
}

std::unique_ptr<AddressOpener> make_system_opener(Log& log) {
    return std::make_unique<SystemOpener>(log, spawn_program);
}

}  // namespace pursuit
