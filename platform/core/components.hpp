#pragma once
// Engine components an object may carry besides its behaviours. They are read
// from scene data, stored and dumped; drawing and playing them is the renderer's
// and the sound system's business.
#include <map>
#include <optional>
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

struct Colour4 {
    float r, g, b, a;
};

// How a picture of one name is shown. The game's data says it (its picture table,
// read with the assets), so the engine styles no picture by what it is called and
// a picture renamed in the data keeps its look. A name the table does not list,
// and a button without a picture, look like this: a tile-sized dark translucent
// panel with a light rim that turns gold while it is held.
struct PictureStyle {
    enum class Look {
        panel,  // a rounded panel with a rim
        flat,   // a plain rectangle of its fill: a bar's fill, a colour a model wears
        glyph,  // a symbol of the font in the fill's colour, the height of the element
    };
    Look look = Look::panel;
    Colour4 fill{0.08f, 0.1f, 0.16f, 0.55f};
    Colour4 rim{0.9f, 0.92f, 1.0f, 0.85f};
    Colour4 held_fill{0.95f, 0.8f, 0.2f, 0.8f};  // while its button is held
    Colour4 held_rim{0.9f, 0.92f, 1.0f, 0.85f};
    bool tinted = true;        // the picture's own colour multiplies the fill's (and the held fill's)
    bool tints_model = false;  // on a model, the model wears the fill's colour times the picture's
    std::string glyph;         // the symbol of a glyph look, UTF-8
    float width = 140, height = 140;  // the natural size, in reference pixels
    bool own_size = false;     // the size was given: such an element is never a screen's backdrop
    std::string anchor = "center";  // where it sits in its parent when it has no text of its own
    Vec3 offset{};             // where it goes, from its anchor, when placed nowhere (at 0, 0, 0)
    bool bar = false;          // scaled, it shows that fraction of itself from its left edge
    std::optional<Colour4> track;  // a bar's dim track of the whole scale, drawn under it
    bool marker = false;       // rings the sibling at its own position and takes no touch
    bool strip = false;        // a strip at the very edge, over whatever screen shows; takes no touch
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
