#pragma once
// The desktop backend: a resizable window with an OpenGL ES 3 context (GLFW),
// keyboard, mouse, touch and gamepad input, real sound and services, the SQLite
// settings store, and the frame loop.
#include <filesystem>
#include <optional>
#include <string>

namespace pursuit {

class Registry;
class AssetSet;

struct DesktopOptions {
    std::optional<std::filesystem::path> store_path;  // none: the store's default path (store.hpp)
    std::string language;                             // empty: the system's
    bool windowed = false;                            // start windowed instead of fullscreen
    std::filesystem::path assets_dir;
    std::string start_scene;                          // empty: scene 0 of the build
    int frames = 0;                                   // quit after this many frames (0: no limit)
    double seconds = 0;                               // quit once this much game clock has run (0: no limit)
    std::filesystem::path screenshot;                 // with a limit: the last frame is written here as PNG
    std::filesystem::path dump;                       // at exit, the state as the simulator's --dump writes it
};

// The language tag of the system (LANG / LC_ALL, "en_GB.UTF-8" -> "en-GB"), "en" when unset.
std::string system_language();

// Runs the game until its window closes or the game quits; the process exit code.
int run_desktop(const Registry& registry, const AssetSet& assets, const DesktopOptions& options);

}  // namespace pursuit
