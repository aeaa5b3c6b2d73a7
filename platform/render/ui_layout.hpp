#pragma once
// Screen layout of the interface: every text label, picture and button sits in a
// 1280x720 reference frame, placed by its anchor and its position (an offset in
// reference pixels, y up), inside the rectangle of its nearest interface
// ancestor. The reference frame is scaled uniformly to fit the window and
// centred, so the layout keeps its shape on any screen.
#include <string_view>
#include <vector>

#include "platform/core/object.hpp"

namespace pursuit {
class Engine;
}

namespace pursuit::render {

constexpr float reference_width = 1280, reference_height = 720;

struct Rect {
    float x = 0, y = 0, w = 0, h = 0;  // reference pixels, origin bottom left, y up
    bool contains(float px, float py) const { return px >= x && px <= x + w && py >= y && py <= y + h; }
};

struct UiItem {
    Object* object = nullptr;
    Rect rect;
    int depth = 0;  // ancestors in the interface tree; deeper items draw later
    const PictureStyle* style = nullptr;  // how it is shown (never null in a layout)
};

// Where a fraction (0..1 across, 0..1 up) of an anchor name lies; unknown names are the centre.
void anchor_point(std::string_view anchor, float& fx, float& fy);

// Size of an interface element before scaling, from what it shows and how.
Rect natural_size(const Object& o, const PictureStyle& style);

// Every active on-screen element (text not in world space, pictures, buttons) with its rectangle,
// in drawing order (parents before children, creation order otherwise).
std::vector<UiItem> layout_ui(Engine& engine);

// Window pixels along each edge that the interface keeps clear (a phone's notch
// and home bar); the world is still drawn under them.
struct Insets {
    float left = 0, right = 0, top = 0, bottom = 0;
};

// The window transform: reference pixels to window pixels and back.
struct Viewport {
    float scale = 1, offset_x = 0, offset_y = 0;
    static Viewport fit(int window_w, int window_h);
    // The reference frame fitted and centred inside the window less its insets.
    static Viewport fit(int window_w, int window_h, const Insets& safe);
    // Window pixels with y down (as windows report pointers) to reference pixels with y up.
    void to_reference(float wx, float wy, int window_h, float& rx, float& ry) const;
};

// Whether an element is a panel that hides what lies under it from the pointer:
// a picture inside the interface that is no button and not part of one.
bool covers_below(const UiItem& item);

// The topmost interactable button under a reference-frame point, or null; a panel
// drawn over it takes the point instead.
Object* button_at(const std::vector<UiItem>& items, float rx, float ry);

}  // namespace pursuit::render
