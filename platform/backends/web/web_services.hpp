#pragma once
// The services of the web build, on what a browser offers: saves in
// localStorage, downloads through fetch, links opened in a new tab.
#include <functional>
#include <memory>

#include "platform/services/services.hpp"
#include "platform/store/store.hpp"

namespace pursuit {

class Log;

// The settings store in localStorage ("pursuit.settings"). Storage that is off or
// full leaves the game on the values in memory, said once through `report`.
std::unique_ptr<SettingsStore> open_web_store(const StoreErrorSink& report);

// The local leaderboard in localStorage ("pursuit.leaderboard").
std::unique_ptr<Leaderboard> open_web_leaderboard(const StoreErrorSink& report);

// Downloads through the browser's fetch, with the native client's limits: http
// and https only, at most 2 MiB, 15 s. Failures come back as failed responses.
// `came_back` is called as each download ends (its callback runs on the next frame).
std::unique_ptr<HttpClient> make_fetch_http(Log& log, std::function<void()> came_back = {});

// Opens web addresses in a new tab, without handing it this page (noopener); the
// same refusals as the desktop opener, and store links, which a browser cannot
// follow, are refused too.
std::unique_ptr<AddressOpener> make_web_opener(Log& log);

}  // namespace pursuit
