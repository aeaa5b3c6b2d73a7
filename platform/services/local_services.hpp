#pragma once
// Stand-ins for the advertising and analytics services on our own builds: no
// data leaves the machine. The advertising stand-in writes each call to the log
// and asks the game to show its own short advert cards.
#include <memory>
#include <string>

#include "platform/services/services.hpp"

namespace pursuit {

class Log;

std::unique_ptr<Advertising> make_local_advertising(Log& log);
std::unique_ptr<Analytics> make_local_analytics(Log& log);

// The settings around the services, each with an environment variable that the
// command-line options of the programs override (set_service_settings).
struct ServiceSettings {
    // Promotion server base address, scheme and host included ("https://host/promo/");
    // empty means the promotion panel is not shown.  PURSUIT_PROMO_BASE
    std::string promotion_base;
    // Advertising game identifier and test flag.  PURSUIT_ADS_GAME_ID, PURSUIT_ADS_TEST_MODE (0/1)
    std::string ads_game_id;
    bool ads_test_mode = true;
    bool ads_game_id_set = false;
    bool ads_test_mode_set = false;
    // The game's package identifier in the store link.  PURSUIT_PACKAGE_ID
    std::string package_id = "com.pursuit.game";
};

// Read from the environment the first time, unless set before.
const ServiceSettings& service_settings();
void set_service_settings(ServiceSettings settings);
// Read again from the environment (for tests that change it).
void reload_service_settings();

}  // namespace pursuit
