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
class Controls;
class ReplayRecorder;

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

// One turn of the window's loop as the game sees it: the game's frame, and, when that
// frame took the game out of a level (a mission over), the run so far kept at
// `replay_path`, written whole under another name first.
void play_frame(Controls& controls, const ReplayRecorder& recorder, const std::filesystem::path& replay_path, double dt);

// Runs the game until its window closes or the game quits; the process exit code.
int run_desktop(const Registry& registry, const AssetSet& assets, const DesktopOptions& options);

}  // namespace pursuit
