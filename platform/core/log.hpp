#pragma once
// The one log of a run. The game's own lines are plain; the engine's problems
// (bad asset data, a required message nobody took) are marked as errors so they
// stand out from what the game says.
#include <functional>
#include <string>
#include <vector>

namespace pursuit {

class Log {
public:
    void info(std::string line);
    void error(std::string line);
    const std::vector<std::string>& lines() const { return lines_; }
    size_t error_count() const { return errors_; }
    // Called with every line as it is written (the simulator echoes to stderr).
    std::function<void(const std::string&)> echo;

    static constexpr const char* error_prefix = "ERROR: ";

private:
    std::vector<std::string> lines_;
    size_t errors_ = 0;
};

}  // namespace pursuit
