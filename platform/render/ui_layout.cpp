#include "platform/render/ui_layout.hpp"

#include <algorithm>
#include <string>

#include "platform/assets/assets.hpp"
#include "platform/core/utf8.hpp"
#include "platform/engine/engine.hpp"

namespace pursuit::render {

void anchor_point(std::string_view a, float& fx, float& fy) {
    fx = 0.5f;
    fy = 0.5f;
    if (a.find("left") != std::string_view::npos) fx = 0;
    if (a.find("right") != std::string_view::npos) fx = 1;
    if (a.starts_with("top")) fy = 1;
    if (a.starts_with("bottom")) fy = 0;
}

namespace {

bool on_screen(const Object& o) {
    // A picture on a model is the model's material (a suspect's life bar over its roof), not
    // an interface element of its own.
    if (o.model && !o.button && !(o.text && !o.text->world_space)) return false;
    return (o.text && !o.text->world_space) || o.picture || o.button;
}

// How an element is shown: its picture's style from the game's picture table; a button
// without a picture looks plain.
const PictureStyle& style_of(const Engine& engine, const Object& o) {
    static const PictureStyle plain;
    return o.picture ? engine.assets().picture_style(o.picture->image) : plain;
}

// Letters in a UTF-8 text: ASCII letters and the accented ones of Latin-1, which all start
// with the byte 0xC3.
int letter_count(const std::string& s) {
    int n = 0;
    for (unsigned char c : s) n += (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == 0xC3;
    return n;
}

// A button captioned with a word ("OK", "PLAY") is as wide as its words; one captioned with
// a symbol or a number ("▲", "12") is a square tile.
bool worded(const Object& o) {
    return o.text && (utf8_length(o.text->text) > 2 || letter_count(o.text->text) >= 2);
}

// A label keeps its own anchor; a picture sits where its style says.
const std::string& anchor_of(const Object& o, const PictureStyle& style) { return o.text ? o.text->anchor : style.anchor; }

// Where an element without a position of its own goes, relative to its anchor.
Vec3 default_offset(const Object& o, const PictureStyle& style) {
    if (!o.text && o.picture && o.local_position == Vec3{}) return style.offset;
    return o.local_position;
}

// Edge-anchored elements keep this much space from the edge so a label at a corner stays
// readable and a button at a corner stays in reach: 24 is 13 CSS px on the smallest phone
// (844x390), where a browser that reports no safe-area insets may still round its corners.
constexpr float edge_margin = 24;

// The smallest button a thumb hits reliably on a phone, in reference pixels.
constexpr float thumb = 96;

// How far a marker reaches round the element it marks.
constexpr float marker_margin = 4;

}  // namespace

Rect natural_size(const Object& o, const PictureStyle& style) {
    Rect r;
    if (o.picture || o.button) {
        r.w = style.width;
        r.h = style.height;
    }
    if (o.text && !o.text->world_space) {
        const float text_w = 0.6f * o.text->size * static_cast<float>(utf8_length(o.text->text));
        if ((o.button || o.picture) && worded(o)) {
            // A worded button is as wide as its words with room round them; icon buttons stay square.
            // Never less than a thumb (96 px) either way, however small the words.
            r.w = std::max(160.f, text_w + 48);
            r.h = std::max(thumb, 1.2f * o.text->size + 28);
        } else {
            r.w = std::max(r.w, text_w);
            r.h = std::max(r.h, 1.2f * o.text->size);
        }
    }
    return r;
}

std::vector<UiItem> layout_ui(Engine& engine) {
    std::vector<UiItem> items;
    // The rectangle an object's children are laid out in, by object.
    struct Box {
        const Object* object;
        Rect rect;
        int depth;
    };
    std::vector<Box> boxes;
    auto box_of = [&](const Object* o) -> const Box* {
        for (auto it = boxes.rbegin(); it != boxes.rend(); ++it)
            if (it->object == o) return &*it;
        return nullptr;
    };
    const Rect screen{0, 0, reference_width, reference_height};
    engine.for_each_object([&](Object& o) {
        if (!o.active()) return;
        const Box* parent = o.parent() ? box_of(o.parent()) : nullptr;
        const Rect outer = parent ? parent->rect : screen;
        const int depth = parent ? parent->depth + 1 : 0;
        if (!on_screen(o)) {
            if (!parent) return;  // not part of an interface tree
            // A plain container inside the interface: its scale shrinks it from its start
            // edge, so a bar container scaled to 0.4 shows 40 % of its fill from the left.
            Rect r = outer;
            r.w *= std::max(0.f, o.local_scale.x);
            r.h *= std::max(0.f, o.local_scale.y);
            r.x += o.local_position.x;
            r.y += o.local_position.y;
            boxes.push_back({&o, r, depth});
            return;
        }
        const PictureStyle& style = style_of(engine, o);
        Rect r = natural_size(o, style);
        if (!o.parent() && !o.text && o.picture && !o.button && !o.children().empty() && o.local_position == Vec3{} &&
            o.local_scale == Vec3{1, 1, 1} && !style.own_size) {
            // A screen's backdrop holding the screen's elements: they are laid out on the whole
            // frame, not in a tile at the centre. A picture of a size of its own (a bar, an
            // advert's strip) is an element whatever it holds. Only a root is a backdrop: a picture deeper in
            // a plain group (a gauge in the garage) is an element of its own, and taking it for
            // a backdrop would lay a full-screen cover over every button drawn before it.
            r = screen;
        } else if (parent && !o.text && o.picture && !o.button && o.local_position == Vec3{}) {
            // A bare picture inside another element fills it (bar fills, icons on tiles).
            r = outer;
        } else {
            // A bar scaled to show a fraction keeps its left edge where the whole bar's is.
            const float pivot_w = style.bar ? r.w : r.w * std::max(0.f, o.local_scale.x);
            r.w *= std::max(0.f, o.local_scale.x);
            r.h *= std::max(0.f, o.local_scale.y);
            float fx, fy;
            anchor_point(anchor_of(o, style), fx, fy);
            // A strip (an advert's) stands at the very edge, as the advertising service puts it.
            const float margin = parent || style.strip ? 0 : edge_margin;
            const float margin_x = fx == 0 ? margin : fx == 1 ? -margin : 0;
            const float margin_y = fy == 0 ? margin : fy == 1 ? -margin : 0;
            // The element's own anchor point is its pivot, so a bottom-right button at
            // (-110, 110) keeps 110 pixels from both edges.
            Vec3 at = parent ? o.local_position : default_offset(o, style);
            if (!parent) {
                // Groups under a plain root (a canvas object without a picture) are no interface
                // boxes of their own, but their offsets still place what they hold: a grid of
                // tiles keeps its rows and columns instead of piling up at its anchor.
                for (const Object* p = o.parent(); p && p->parent(); p = p->parent()) at = at + p->local_position;
            }
            r.x = outer.x + fx * outer.w + at.x + margin_x - fx * pivot_w;
            r.y = outer.y + fy * outer.h + at.y + margin_y - fy * r.h;
        }
        if (style.marker) {
            // A marker rings the element it stands on: the sibling at its own position.
            for (const UiItem& it : items)
                if (it.object != &o && it.object->parent() == o.parent() && it.object->local_position == o.local_position) {
                    r = {it.rect.x - marker_margin, it.rect.y - marker_margin, it.rect.w + 2 * marker_margin, it.rect.h + 2 * marker_margin};
                    break;
                }
        }
        boxes.push_back({&o, r, depth});
        items.push_back({&o, r, depth, &style});
    });
    return items;
}

Viewport Viewport::fit(int w, int h) { return fit(w, h, Insets{}); }

Viewport Viewport::fit(int w, int h, const Insets& safe) {
    Viewport v;
    auto clear = [](float inset, int size) { return std::clamp(inset, 0.f, static_cast<float>(size) / 4); };
    // No inset may take more than a quarter of the window: a bad report never hides the game.
    const float l = clear(safe.left, w), r = clear(safe.right, w), t = clear(safe.top, h), b = clear(safe.bottom, h);
    const float aw = static_cast<float>(w) - l - r, ah = static_cast<float>(h) - t - b;
    if (aw <= 0 || ah <= 0) return v;
    v.scale = std::min(aw / reference_width, ah / reference_height);
    v.offset_x = l + (aw - reference_width * v.scale) / 2;
    v.offset_y = b + (ah - reference_height * v.scale) / 2;
    return v;
}

void Viewport::to_reference(float wx, float wy, int window_h, float& rx, float& ry) const {
    const float up = static_cast<float>(window_h) - wy;
    rx = (wx - offset_x) / scale;
    ry = (up - offset_y) / scale;
}

bool covers_below(const UiItem& item) {
    const Object& o = *item.object;
    // A strip sits over the edge of whatever screen is showing and takes no touch; a
    // marker only shows which button is chosen.
    if (!o.picture || o.button || item.style->strip || item.style->marker) return false;
    // A root covers what was drawn before it only as a whole screen's backdrop (a score table,
    // a pause panel spawned over the level); its own elements come after it and stay in reach.
    if (!o.parent()) return item.rect.w >= reference_width && item.rect.h >= reference_height;
    for (const Object* p = o.parent(); p; p = p->parent())
        if (p->button) return false;  // an icon on a tile is part of the tile's button
    return true;
}

Object* button_at(const std::vector<UiItem>& items, float rx, float ry) {
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (!it->rect.contains(rx, ry)) continue;
        if (it->object->button) {
            if (it->object->button->interactable) return it->object;
            continue;
        }
        // A panel drawn over the screen (a notice, a pause panel) takes the touch: the buttons
        // hidden under it must not be pressed through it.
        if (covers_below(*it)) return nullptr;
    }
    return nullptr;
}

}  // namespace pursuit::render
