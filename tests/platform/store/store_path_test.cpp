// Where the desktop game keeps its settings, for the environments players have.
#include "store_test_support.hpp"

#include <pwd.h>
#include <unistd.h>

namespace pursuit::test {
namespace {

// Looks the home folder up by user id in the passwd database, so the result doesn't depend on
// HOME; a missing entry or null directory gives an empty path.
fs::path passwd_home() {
    const passwd* pw = ::getpwuid(::getuid());
    return pw && pw->pw_dir ? fs::path(pw->pw_dir) : fs::path();
}

TEST(DefaultStorePath, FollowsXdgThenHomeThenPasswd) {
    const fs::path from_home = fs::path("/home/player/.local/share/pursuit/settings.db");
    const fs::path from_passwd = passwd_home() / ".local/share/pursuit/settings.db";
    struct Case {
        const char* name;
        const char* xdg;   // nullptr: unset
        const char* home;  // nullptr: unset
        fs::path expected;
    };
    // A relative or empty value counts as unset: "xdg/data" falls through to HOME, and a HOME of
    // "player" falls through to the passwd entry.
    const Case cases[] = {
        {"xdg set", "/xdg/data", "/home/player", "/xdg/data/pursuit/settings.db"},
        {"xdg with trailing slash", "/xdg/data/", "/home/player", "/xdg/data/pursuit/settings.db"},
        {"xdg without home", "/xdg/data", nullptr, "/xdg/data/pursuit/settings.db"},
        {"xdg relative is ignored", "xdg/data", "/home/player", from_home},
        {"xdg empty is ignored", "", "/home/player", from_home},
        {"xdg unset", nullptr, "/home/player", from_home},
        {"no home either", nullptr, nullptr, from_passwd},
        {"home empty", nullptr, "", from_passwd},
        {"home relative", nullptr, "player", from_passwd},
    };
    // Constructed before the loop because each override saves the current value then, and its
    // destructor puts it back.
    EnvOverride xdg("XDG_DATA_HOME"), home("HOME");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both variables are written on every pass so no case inherits the previous one's; "" is a
        // non-null pointer, so it is set as empty, not unset.
        c.xdg ? xdg.set(c.xdg) : xdg.unset();
        c.home ? home.set(c.home) : home.unset();
        EXPECT_EQ(default_store_path(), c.expected);
    }
}

}  // namespace
}  // namespace pursuit::test
