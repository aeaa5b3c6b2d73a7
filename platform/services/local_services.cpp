/*
 * Provides advertising and analytics objects that contact no service, and holds the settings
 * shared by the whole process. The settings sit in one static optional behind current(): the first
 * service_settings() call fills it from the environment unless set_service_settings() came
 * earlier.
 */
#include "platform/services/local_services.hpp"

#include <cstdlib>
#include <optional>

#include "platform/core/log.hpp"

namespace pursuit {

namespace {

// No advertising network: nothing of an advert is shown, and every flow that asks
// for one goes on at once, as it does when a real advert completes.
class LocalAdvertising final : public Advertising {
public:
    explicit LocalAdvertising(Log& log) : log_(log) {}
    void initialize(const std::string& game_id, bool test_mode) override {
        log_.info("ads: local stand-in for game " + game_id + (test_mode ? " (test mode)" : ""));
    }
    void show() override {}
    void show(const std::string&) override {}
    void banner_show(const std::string&) override {}
    void banner_set_position(const std::string&) override {}
    void banner_hide() override {}

private:
    Log& log_;
};

class LocalAnalytics final : public Analytics {
public:
    explicit LocalAnalytics(Log& log) : log_(log) {}
    void initialize() override { log_.info("analytics: started (local; nothing is sent)"); }

private:
    Log& log_;
};

// Empty means not loaded yet, which default settings alone could not show.
std::optional<ServiceSettings>& current() {
    static std::optional<ServiceSettings> s;
    return s;
}

ServiceSettings from_environment() {
    ServiceSettings s;
    if (const char* v = std::getenv("PURSUIT_PROMO_BASE")) s.promotion_base = v;
    if (const char* v = std::getenv("PURSUIT_ADS_GAME_ID")) {
        s.ads_game_id = v;
        // Tells a variable that is present, even if empty, from one that is absent.
        s.ads_game_id_set = true;
    }
    if (const char* v = std::getenv("PURSUIT_ADS_TEST_MODE")) {
        // Only the exact text "0" turns test mode off; "false" or an empty value leaves it on.
        s.ads_test_mode = std::string(v) != "0";
        s.ads_test_mode_set = true;
    }
    // An empty value is ignored here, so the default identifier stays.
    if (const char* v = std::getenv("PURSUIT_PACKAGE_ID"); v && *v) s.package_id = v;
    return s;
}

}  // namespace

std::unique_ptr<Advertising> make_local_advertising(Log& log) { return std::make_unique<LocalAdvertising>(log); }
std::unique_ptr<Analytics> make_local_analytics(Log& log) { return std::make_unique<LocalAnalytics>(log); }

// The reference stays valid after a later set or reload, which assigns into the same object, so
// its holder then sees the new values.
const ServiceSettings& service_settings() {
    if (!current()) current() = from_environment();
    return *current();
}
// Replaces every field, including those read from the environment; to change one, start from a
// copy of service_settings().
void set_service_settings(ServiceSettings settings) { current() = std::move(settings); }
void reload_service_settings() { current() = from_environment(); }

}  // namespace pursuit
