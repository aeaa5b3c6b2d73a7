/*
 * Runs the garage's item tiles, the displays of the chosen items, the tabs between item panels and
 * the mount that follows the car. An Item_Family ties a selection in Controller to its ownership
 * flags, and that shared state is the link between tiles and displays: a tap on an owned tile
 * writes the selection, and the display reads it on its next frame. Item_B also sends a message
 * after each press. References left empty are looked up by object name in on_create, so those
 * names are part of the contract. A tap on a locked tile can spawn a short hint that destroys
 * itself.
 */
#include "game/items/items.hpp"

#include <array>
#include <charconv>
#include <cstdio>
#include <string>

#include "game/frontend/sound_player.hpp"
#include "game/results/reward.hpp"
#include "game/state/controller.hpp"
#include "platform/engine/engine.hpp"

namespace pursuit::game {
namespace {

constexpr int32_t cue_click = 1;
constexpr int32_t cue_refused = 2;
constexpr int32_t cue_tune = 3;

using C = Controller;

// Shows variant N exactly when it is the selection; 0 is a never-set selection
// and means variant 1.
// Empty references become the children named prefix_01, prefix_02, … of `holder`.
template <size_t N>
void fill_from_children(const Object& holder, const char* prefix, const std::array<ObjectRef*, N>& refs) {
    // Numbers start at 1 and are padded to two digits, so with the prefix item_a index 0 looks for
    // "item_a_01" and index 9 for "item_a_10". A reference already set is kept, and a child that
    // is not found leaves its reference empty, which show_variant later skips.
    for (size_t i = 0; i < N; ++i) {
        if (*refs[i]) continue;
        char name[32];
        std::snprintf(name, sizeof name, "%s_%02zu", prefix, i + 1);
        if (Object* child = holder.find_child(name)) *refs[i] = child->ref();
    }
}

// An object at the root has no parent and so no siblings; its reference stays as it was.
void fill_from_sibling(const Object& self, const char* name, ObjectRef& ref) {
    if (ref || !self.parent()) return;
    if (Object* o = self.parent()->find_child(name)) ref = o->ref();
}

template <size_t N>
void show_variant(int32_t& selection, const std::array<const ObjectRef*, N>& variants) {
    // The selection is taken by reference, so this default is written back to the shared state and
    // not just used for the display. A selection outside 1 to N matches no variant and hides them
    // all.
    if (selection == 0) selection = 1;
    for (size_t i = 0; i < N; ++i)
        if (*variants[i]) (*variants[i])->set_active(selection == static_cast<int32_t>(i + 1));
}

}  // namespace

// The order of the flags is the numbering: variant n reads owned[n - 1], so moving an entry
// changes which flag a tile obeys. The table holds pointers to Controller's static fields, not
// copies, so it is built once and still sees every later change. The other three families work the
// same way.
const Item_Family& item_family_a() {
    static const Item_Family f{&C::item_a,
                               {&C::item_a_01, &C::item_a_02, &C::item_a_03, &C::item_a_04, &C::item_a_05,
                                &C::item_a_06, &C::item_a_07, &C::item_a_08, &C::item_a_09, &C::item_a_10,
                                &C::item_a_11, &C::item_a_12, &C::item_a_13, &C::item_a_14, &C::item_a_15,
                                &C::item_a_16, &C::item_a_17, &C::item_a_18, &C::item_a_19, &C::item_a_20}};
    return f;
}
const Item_Family& item_family_b() {
    static const Item_Family f{
        &C::item_b, {&C::item_b_01, &C::item_b_02, &C::item_b_03, &C::item_b_04, &C::item_b_05, &C::item_b_06}};
    return f;
}
const Item_Family& item_family_c() {
    static const Item_Family f{&C::item_c,
                               {&C::item_c_01, &C::item_c_02, &C::item_c_03, &C::item_c_04, &C::item_c_05,
                                &C::item_c_06, &C::item_c_07, &C::item_c_08, &C::item_c_09, &C::item_c_10}};
    return f;
}
const Item_Family& item_family_d() {
    static const Item_Family f{&C::item_d, {&C::item_d_01, &C::item_d_02, &C::item_d_03, &C::item_d_04}};
    return f;
}

// ---------------------------------------------------------------- the tiles

void Item_Tile::on_create() {
    if (locker) return;
    if (Object* lock = object().find_child("Lock")) locker = lock->ref();
}

void Item_Tile::on_start() {
    // A name that is not a whole number keeps the variant the tile has.
    const std::string& s = object().name;
    // The end check rejects names with a tail: "07" gives 7, while "7b" parses a 7 but stops early
    // and is ignored. A number outside the family is accepted here and turned away by the range
    // checks in on_frame and Button_Press.
    int32_t n = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    if (ec == std::errc{} && end == s.data() + s.size()) item = n;
}

void Item_Tile::on_frame() {
    // Runs before the range check and the locker check, so a tile's own per-frame work happens
    // even when it has no valid item or no lock.
    before_lock_display();
    const Item_Family& f = family();
    if (item < 1 || item > static_cast<int32_t>(f.owned.size())) return;
    const int32_t owned = *f.owned[static_cast<size_t>(item - 1)];
    if (!locker) return;
    // Only 0 and 1 move the lock; with any other flag value it stays as it was.
    if (owned == 0) locker->set_active(true);
    if (owned == 1) locker->set_active(false);
}

void Item_Tile::Button_Press() {
    // The sound follows the lock the player sees, not the flag behind it.
    const bool lock_shown = locker && locker->active_self();
    Sound_Player::audio = lock_shown ? cue_refused : cue_tune;
    const Item_Family& f = family();
    if (lock_shown && item >= 1 && item <= static_cast<int32_t>(f.owned.size())) hint_unlock(f.owned[static_cast<size_t>(item - 1)]);
    if (item >= 1 && item <= static_cast<int32_t>(f.owned.size()) && *f.owned[static_cast<size_t>(item - 1)] == 1)
        *f.selection = item;
    // Called after the selection is stored, so whoever it notifies can already read the new one.
    // It also runs when the press was refused.
    after_press();
}

void Item_Tile::hint_unlock(const int32_t* owned_flag) {
    const int32_t level = level_won_for(owned_flag);
    // A result below 1 names no level to win, so no hint opens and one already on screen stays.
    if (level < 1) return;
    const bool pt = Controller::language == 1;
    const std::string n = std::to_string(level);
    // Items come from the first campaign's levels, whichever campaign's garage shows them.
    std::string words;
    if (Controller::second_family())
        words = pt ? "VEN\u00C7A A FASE " + n + " DA CAMPANHA 1 PARA LIBERAR" : "WIN LEVEL " + n + " OF CAMPAIGN 1 TO UNLOCK IT";
    else
        words = pt ? "VEN\u00C7A A FASE " + n + " PARA LIBERAR" : "WIN LEVEL " + n + " TO UNLOCK IT";
    // One hint at a time: a second tap replaces the first.
    if (ObjectRef old = engine().find("Item_Hint")) engine().destroy(old.get());
    ObjectRef hint = engine().spawn(TemplateRef{"Item_Hint"});
    // The words are set only when the spawned object carries an Item_Hint.
    if (Item_Hint* h = hint ? hint->get<Item_Hint>() : nullptr) h->say(words);
}

void Item_Hint::describe(Describe<Item_Hint>& d) {
    d.field("lifetime", &Item_Hint::lifetime).field("label", &Item_Hint::label);
}

void Item_Hint::on_create() {
    if (!label)
        if (Object* t = object().find_child("Text")) label = t->ref();
}

void Item_Hint::on_start() { start_routine(Fade()); }

void Item_Hint::say(const std::string& words) {
    // Without a label the call does nothing, so on_create must have filled it first unless it was
    // set beforehand.
    Object* l = label.get();
    if (!l || !l->text) return;
    l->text->text = words;
    // The interface lays a letter out 0.6 of its size wide; a picture is 140 across.
    int glyphs = 0;
    // Counts letters, not bytes: UTF-8 continuation bytes have the form 10xxxxxx and are skipped,
    // so a two-byte Ç adds one.
    for (unsigned char c : words) glyphs += (c & 0xC0) != 0x80;
    // For "WIN LEVEL 7 TO UNLOCK IT", 24 letters at size 20, the width is 0.6 * 20 * 24 + 44 = 332
    // and the height 1.2 * 20 + 18 = 42, which gives scales of about 2.37 and 0.3.
    const float w = 0.6f * l->text->size * static_cast<float>(glyphs) + 44, h = 1.2f * l->text->size + 18;
    object().local_scale = {w / 140, h / 140, 1};
}

Routine Item_Hint::Fade() {
    co_await wait_seconds(lifetime);
    engine().destroy(&object());
}

void Item_B::describe(Describe<Item_B>& d) {
    describe_tile(d);
    d.field("weapon_controller", &Item_B::weapon_controller);
}

void Item_B::before_lock_display() {
    // Tried again each frame until the object is found, so it may appear later than the tile.
    if (!weapon_controller) weapon_controller = engine().find("Weapon_Controller");
}

void Item_B::after_press() { engine().send(weapon_controller, "Weapon_Update"); }

// ---------------------------------------------------------------- the displays

void Item_A_Update::describe(Describe<Item_A_Update>& d) {
    d.field("item_a_01", &Item_A_Update::item_a_01)
        .field("item_a_02", &Item_A_Update::item_a_02)
        .field("item_a_03", &Item_A_Update::item_a_03)
        .field("item_a_04", &Item_A_Update::item_a_04)
        .field("item_a_05", &Item_A_Update::item_a_05)
        .field("item_a_06", &Item_A_Update::item_a_06)
        .field("item_a_07", &Item_A_Update::item_a_07)
        .field("item_a_08", &Item_A_Update::item_a_08)
        .field("item_a_09", &Item_A_Update::item_a_09)
        .field("item_a_10", &Item_A_Update::item_a_10)
        .field("item_a_11", &Item_A_Update::item_a_11)
        .field("item_a_12", &Item_A_Update::item_a_12)
        .field("item_a_13", &Item_A_Update::item_a_13)
        .field("item_a_14", &Item_A_Update::item_a_14)
        .field("item_a_15", &Item_A_Update::item_a_15)
        .field("item_a_16", &Item_A_Update::item_a_16)
        .field("item_a_17", &Item_A_Update::item_a_17)
        .field("item_a_18", &Item_A_Update::item_a_18)
        .field("item_a_19", &Item_A_Update::item_a_19)
        .field("item_a_20", &Item_A_Update::item_a_20);
}

void Item_A_Update::on_create() {
    fill_from_children<20>(object(), "item_a",
                           {&item_a_01, &item_a_02, &item_a_03, &item_a_04, &item_a_05, &item_a_06, &item_a_07,
                            &item_a_08, &item_a_09, &item_a_10, &item_a_11, &item_a_12, &item_a_13, &item_a_14,
                            &item_a_15, &item_a_16, &item_a_17, &item_a_18, &item_a_19, &item_a_20});
}

void Item_A_Update::on_frame() {
    const std::array<const ObjectRef*, 20> v = {
        &item_a_01, &item_a_02, &item_a_03, &item_a_04, &item_a_05, &item_a_06, &item_a_07,
        &item_a_08, &item_a_09, &item_a_10, &item_a_11, &item_a_12, &item_a_13, &item_a_14,
        &item_a_15, &item_a_16, &item_a_17, &item_a_18, &item_a_19, &item_a_20};
    // The selection is read every frame, so a tile needs no call to this display after a tap.
    show_variant(C::item_a, v);
}

void Item_C_Update::describe(Describe<Item_C_Update>& d) {
    d.field("item_c_01", &Item_C_Update::item_c_01)
        .field("item_c_02", &Item_C_Update::item_c_02)
        .field("item_c_03", &Item_C_Update::item_c_03)
        .field("item_c_04", &Item_C_Update::item_c_04)
        .field("item_c_05", &Item_C_Update::item_c_05)
        .field("item_c_06", &Item_C_Update::item_c_06)
        .field("item_c_07", &Item_C_Update::item_c_07)
        .field("item_c_08", &Item_C_Update::item_c_08)
        .field("item_c_09", &Item_C_Update::item_c_09)
        .field("item_c_10", &Item_C_Update::item_c_10);
}

void Item_C_Update::on_create() {
    fill_from_children<10>(object(), "item_c",
                           {&item_c_01, &item_c_02, &item_c_03, &item_c_04, &item_c_05, &item_c_06, &item_c_07,
                            &item_c_08, &item_c_09, &item_c_10});
}

void Item_C_Update::on_frame() {
    const std::array<const ObjectRef*, 10> v = {&item_c_01, &item_c_02, &item_c_03, &item_c_04, &item_c_05,
                                                &item_c_06, &item_c_07, &item_c_08, &item_c_09, &item_c_10};
    show_variant(C::item_c, v);
}

void Item_D_Update::on_frame() {
    constexpr std::array<float, 4> heights = {0.15f, 0.10f, 0.05f, 0};
    // This display moves one object instead of switching variants, so it applies the same default
    // of 1 itself.
    if (C::item_d == 0) C::item_d = 1;
    // Guards the index below; a selection outside 1 to 4 leaves the height as it is.
    if (C::item_d < 1 || C::item_d > 4) return;
    // A higher selection sits lower: 1 gives 0.15, 3 gives 0.05 and 4 gives 0, measured from the
    // parent. The other two coordinates are kept.
    object().local_position.y = heights[static_cast<size_t>(C::item_d - 1)];
}

// ---------------------------------------------------------------- tabs and mount

void Button_Item_A::describe(Describe<Button_Item_A>& d) {
    d.field("item_a", &Button_Item_A::item_a)
        .field("item_b", &Button_Item_A::item_b)
        .field("item_c", &Button_Item_A::item_c)
        .field("item_d", &Button_Item_A::item_d)
        .operation("Button_Press", &Button_Item_A::Button_Press);
}

void Button_Item_A::on_create() {
    fill_from_sibling(object(), "Panel_A", item_a);
    fill_from_sibling(object(), "Panel_B", item_b);
    fill_from_sibling(object(), "Panel_C", item_c);
    fill_from_sibling(object(), "Panel_D", item_d);
}

void Button_Item_A::Button_Press() {
    Sound_Player::audio = cue_click;
    const std::string& n = object().name;
    // One class serves all four tabs, and the object's name decides which panel it opens. Renaming
    // a tab button leaves it with the click sound alone, since an unknown name returns before any
    // panel changes.
    const char shown = n == "Button_Item_A"   ? 'a'
                       : n == "Button_Item_B" ? 'b'
                       : n == "Button_Item_C" ? 'c'
                       : n == "Button_Item_D" ? 'd'
                                              : 0;
    if (!shown) return;
    // Every panel present is set on each press, so opening one closes the others whichever was
    // open before.
    if (item_a) item_a->set_active(shown == 'a');
    if (item_b) item_b->set_active(shown == 'b');
    if (item_c) item_c->set_active(shown == 'c');
    if (item_d) item_d->set_active(shown == 'd');
}

void Item_Mount::follow() {
    // Looked up again only when the car is gone (a new one chosen or a new scene).
    if (!car_) {
        car_ = engine().find("Player");
        // With no car in the scene the mount keeps its last place and searches again on the next
        // call.
        if (!car_) return;
        const Object* body = car_->find_child("Model");
        // Cleared when the new car has no "Model", so a body found for the previous car is never
        // followed; the car itself is used instead.
        body_ = body ? body->ref() : ObjectRef{};
    }
    // The body ("Model"), not the car: the body pitches as the car speeds up and brakes.
    const Object& at = body_ ? *body_ : *car_;
    object().set_position(at.position());
    object().set_rotation(at.rotation());
}

}  // namespace pursuit::game
