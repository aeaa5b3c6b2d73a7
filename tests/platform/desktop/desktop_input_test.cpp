// The desktop window's keyboard and locale, fed by hand.
#include <gtest/gtest.h>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/backends/desktop/desktop.hpp"
#include "platform/backends/desktop/desktop_input.hpp"

namespace pursuit {
namespace {

// Checks two plain functions without opening a window: desktop_key, which turns a GLFW key code
// into a game key or nothing, and system_language, which works out a language tag from the
// environment.
TEST(DesktopKeys, MapsTheDrivingKeysAndIgnoresTheRest) {
    const struct {
        int window_key;
        std::optional<Key> key;
    } cases[] = {
        {GLFW_KEY_LEFT, Key::Left}, {GLFW_KEY_RIGHT, Key::Right}, {GLFW_KEY_UP, Key::Up},
        {GLFW_KEY_DOWN, Key::Down}, {GLFW_KEY_X, Key::X},         {GLFW_KEY_O, Key::O},
        {GLFW_KEY_ESCAPE, Key::Escape}, {GLFW_KEY_BACKSPACE, Key::Escape},
        {GLFW_KEY_F11, std::nullopt},  // the window's own: fullscreen
        {GLFW_KEY_Z, std::nullopt},     {GLFW_KEY_SPACE, std::nullopt}, {GLFW_KEY_UNKNOWN, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(desktop_key(c.window_key), c.key) << "window key " << c.window_key;
}

// The tag drops everything from the dot on and swaps the underscore for a dash: pt_BR.UTF-8@euro
// gives pt-BR. An empty LC_ALL lets LANG decide, but C in LC_ALL counts and gives en.
TEST(DesktopLanguage, ReadsTheLocaleVariables) {
    const struct {
        const char *lc_all, *lang, *want;
    } cases[] = {
        {"", "en_GB.UTF-8", "en-GB"},
        {"", "pt_BR.UTF-8@euro", "pt-BR"},
        {"", "C.UTF-8", "en"},  // no language named: the default
        {"", "POSIX", "en"},
        {"", "", "en"},
        {"de_DE.UTF-8", "pt_BR.UTF-8", "de-DE"},  // LC_ALL wins
        {"C", "pt_BR.UTF-8", "en"},
    };
    const char* saved[3];
    const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::string keep[3];
    for (int i = 0; i < 3; ++i) {
        saved[i] = std::getenv(names[i]);
        // Copied because setenv may invalidate the pointer from getenv; afterwards saved[i] only
        // tells whether the variable was set.
        if (saved[i]) keep[i] = saved[i];
    }
    for (const auto& c : cases) {
        setenv("LC_ALL", c.lc_all, 1);
        // Cleared so that the machine's own setting cannot sway the result.
        unsetenv("LC_MESSAGES");
        setenv("LANG", c.lang, 1);
        EXPECT_EQ(system_language(), c.want) << "LC_ALL=" << c.lc_all << " LANG=" << c.lang;
    }
    // The environment belongs to the whole process, so later tests would otherwise see the last
    // case's locale.
    for (int i = 0; i < 3; ++i) {
        if (saved[i])
            setenv(names[i], keep[i].c_str(), 1);
        else
            unsetenv(names[i]);
    }
}

}  // namespace
}  // namespace pursuit
