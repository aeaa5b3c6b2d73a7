#pragma once
// Engine components an object may carry besides its behaviours. They are read
// from scene data, stored and dumped; drawing and playing them is the renderer's
// and the sound system's business.
#include <map>
#include <string>
#include <vector>

#include "platform/core/math.hpp"
#include "platform/core/object_ref.hpp"

namespace pursuit {

// A box in the object's own frame. Height is ignored by the physics: the road is a plane.
struct Collider {
    Vec3 center{};
    Vec3 size{1, 1, 1};
    bool trigger = false;
};

// A moving body. Behaviours move it by writing the transform; the physics turns
// that motion into body motion so rams shove and solid bodies do not overlap.
struct Body {
    float mass = 1;
    // Fast movers (bullets) get continuous collision so they cannot tunnel.
    bool fast = false;
};

struct TextLabel {
    std::string text;
    float size = 32;
    Vec3 color{1, 1, 1};
    std::string anchor = "center";  // where the label sits in its parent's rectangle
    bool world_space = false;       // 3D text drawn in the world rather than on the screen
};

// A call bound to an on-screen button: `call` is "Class.Operation" on the object
// at `object` (a path; empty means the button's own object).
struct ButtonBinding {
    std::string object;
    std::string call;
    ObjectRef target;  // `object` resolved when the file was loaded
};

struct Button {
    std::vector<ButtonBinding> press;    // pointer went down on the button
    std::vector<ButtonBinding> release;  // pointer came up after a press
    std::vector<ButtonBinding> click;    // a press and release on the button
    bool interactable = true;
    // Clicked for the player when the game loses their attention (the window's
    // focus, the page hidden) and is not paused already.
    bool pauses = false;
};

struct Picture {
    std::string image;
    Vec3 color{1, 1, 1};
};

// The world is drawn through the first active object that has one.
struct Camera {
    float fov = 60;  // degrees, top to bottom of the frame
};

struct Model {
    std::string name;
    bool visible = true;
};

struct SoundSource {
    std::string clip;
    float volume = 1;
    float pitch = 1;
    bool loop = false;
    bool play_on_start = false;
    // Music keeps its own volume; every other source is a sound effect, scaled by the
    // player's effects volume (Engine::effects_volume).
    bool music = false;
};

struct Animator {
    std::string controller;
    std::map<std::string, bool> parameters;
};

}  // namespace pursuit
