#pragma once
// Opening an address with the system. The promotion links are downloaded text,
// so whatever comes over the network must not be able to pick a scheme, a
// program or a command-line option: only web addresses and our own store page
// are opened, and they reach the opener program as one argument, with no shell.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services/services.hpp"

namespace pursuit {

class Log;

// What the openers check and open: `address` without the white space around it
// (a link file ends in a newline) and with its scheme in lower case ("HTTPS://"
// is "https://", as the downloader reads it). Nothing inside is changed.
std::string normalised_address(const std::string& address);

// Whether an address is an http or https one, the scheme in any case: the only
// kind the downloaders fetch and the browser opener opens.
bool is_web_address(std::string_view address);

// Why `address` may not be opened, or empty when it may. Accepted: "http://" or
// "https://" followed by a host, and "market://details?id=" followed by a
// package identifier; no spaces, control characters or quotes anywhere.
std::string refuse_reason(const std::string& address);

// Starts a program with exactly these arguments (argv[0] is the program, looked
// up on PATH) and returns without waiting; false when it could not be started.
using ProgramLauncher = std::function<bool(const std::vector<std::string>& argv, std::string& error)>;

// The real launcher: posix_spawnp, no shell.
bool spawn_program(const std::vector<std::string>& argv, std::string& error);

class SystemOpener final : public AddressOpener {
public:
    SystemOpener(Log& log, ProgramLauncher launch, std::string program = "xdg-open")
        : log_(log), launch_(std::move(launch)), program_(std::move(program)) {}
    bool open(const std::string& address) override;

private:
    Log& log_;
    ProgramLauncher launch_;
    std::string program_;
};

// The desktop opener: xdg-open through posix_spawnp.
std::unique_ptr<AddressOpener> make_system_opener(Log& log);

}  // namespace pursuit
