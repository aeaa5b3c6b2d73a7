#pragma once
// The real HTTP client, on libcurl's multi interface: requests run inside
// poll(), on the main thread, and complete from there. No threads.
#include <cstddef>
#include <memory>

#include "platform/services/picture.hpp"
#include "platform/services/services.hpp"

namespace pursuit {

class Log;

struct HttpLimits {
    long connect_timeout_ms = 5000;
    long total_timeout_ms = 15000;
    size_t max_bytes = 2 * 1024 * 1024;  // per download
    int max_parallel = 8;                 // more wait their turn
    PictureLimits picture;
};

// Only http and https addresses are fetched (redirects included); anything
// else fails on the next poll() without a connection being made.
std::unique_ptr<HttpClient> make_curl_http(Log& log, HttpLimits limits = {});

}  // namespace pursuit
