#include "platform/core/log.hpp"

namespace pursuit {

void Log::info(std::string line) {
    lines_.push_back(std::move(line));
    if (echo) echo(lines_.back());
}

void Log::error(std::string line) {
    ++errors_;
    info(error_prefix + line);
}

}  // namespace pursuit
