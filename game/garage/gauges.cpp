/*
 * Draws the upgrade gauges of the garage by turning a level stored in Controller into an image on
 * the gauge's own object. Each gauge's refresh builds a table in which index n is level n, then
 * hands it to refresh_gauge with two level fields, and the current mode decides which of the two
 * is read. The fields travel by reference because the zero rule may write to them. The badge at
 * the end works apart from this path: it compares its own number with a stored level and switches
 * an object on or off.
 */
#include "game/garage/gauges.hpp"

#include <vector>

#include "game/state/controller.hpp"
#include "game/state/scenes.hpp"
#include "platform/engine/engine.hpp"

namespace pursuit::game {
namespace {

// The gauges refresh only in the two mode garages; anywhere else they show the
// level once, at start.
bool gauge_scene(const Engine& e) { return scenes::open(e, scenes::garage_mode_01) || scenes::open(e, scenes::garage_mode_02); }

// A mode outside 1 to 4 belongs to neither family, so refresh_gauge then leaves both the level and
// the picture alone.
bool first_family() { return Controller::mode == 1 || Controller::mode == 3; }
bool second_family() { return Controller::mode == 2 || Controller::mode == 4; }

// Both bounds are inclusive and must be valid indices of the table passed with them, since
// show_level indexes it without a check of its own.
struct Gauge {
    int32_t lowest, highest;  // the levels that have a picture to show
    // Set for gauges that start at level 1; the mirror gauge leaves it off because 0 is a level
    // with its own picture.
    bool zero_becomes_one;
};

// One gauge step for one level field: the zero rule, then the picture of that
// level (pictures[n] is level n) when the level is one the gauge shows.
void show_level(Object& o, int32_t& level, const Gauge& g, const std::vector<const std::string*>& pictures) {
    // This writes through the reference into Controller, so the stored level itself changes. It
    // has to run before the range test: a tank level of 0 becomes 1 and shows tank_01, where the
    // test alone would reject it.
    if (g.zero_becomes_one && level == 0) level = 1;
    // A level out of range keeps the image already on the object.
    if (level < g.lowest || level > g.highest) return;
    if (!o.picture) o.picture.emplace();
    o.picture->image = *pictures[static_cast<size_t>(level)];
}

// Mode holds one value, so at most one of the two fields is touched: mode 3 uses first, mode 4
// uses second.
void refresh_gauge(Object& o, int32_t& first, int32_t& second, const Gauge& g,
                   const std::vector<const std::string*>& pictures) {
    if (first_family()) show_level(o, first, g, pictures);
    if (second_family()) show_level(o, second, g, pictures);
}

}  // namespace

// ---------------------------------------------------------------- Tank_Update

void Tank_Update::describe(Describe<Tank_Update>& d) {
    d.field("tank_01", &Tank_Update::tank_01)
        .field("tank_02", &Tank_Update::tank_02)
        .field("tank_03", &Tank_Update::tank_03)
        .field("tank_04", &Tank_Update::tank_04)
        .field("tank_05", &Tank_Update::tank_05)
        .field("tank_06", &Tank_Update::tank_06)
        .field("tank_07", &Tank_Update::tank_07)
        .field("tank_08", &Tank_Update::tank_08)
        .field("tank_09", &Tank_Update::tank_09)
        .field("tank_10", &Tank_Update::tank_10)
        .field("tank_11", &Tank_Update::tank_11)
        .field("tank_12", &Tank_Update::tank_12);
}

void Tank_Update::refresh() {
    // Index 0 is never shown: a level of 0 is turned into 1 first.
    const std::vector<const std::string*> pictures = {&tank_01, &tank_01, &tank_02, &tank_03, &tank_04,
                                                      &tank_05, &tank_06, &tank_07, &tank_08, &tank_09,
                                                      &tank_10, &tank_11, &tank_12};
    // The table has 13 entries, so the highest level, 12, reads the last one, tank_12.
    refresh_gauge(object(), Controller::tank, Controller::tank_mode_02, {1, 12, true}, pictures);
}

void Tank_Update::on_start() { refresh(); }
// Refreshing again while a mode garage is open lets a changed level show without a message to the
// gauge.
void Tank_Update::on_frame() {
    if (gauge_scene(engine())) refresh();
}

// ---------------------------------------------------------------- Handle_Update

void Handle_Update::describe(Describe<Handle_Update>& d) {
    d.field("handle_00", &Handle_Update::handle_00)
        .field("handle_01", &Handle_Update::handle_01)
        .field("handle_02", &Handle_Update::handle_02)
        .field("handle_03", &Handle_Update::handle_03)
        .field("handle_04", &Handle_Update::handle_04)
        .field("handle_05", &Handle_Update::handle_05)
        .field("handle_06", &Handle_Update::handle_06)
        .field("handle_07", &Handle_Update::handle_07)
        .field("handle_08", &Handle_Update::handle_08)
        .field("handle_09", &Handle_Update::handle_09)
        .field("handle_10", &Handle_Update::handle_10);
}

void Handle_Update::refresh() {
    // handle_00 fills index 0 so that index and level stay equal; the zero rule and the lowest
    // level of 1 keep it from being drawn.
    const std::vector<const std::string*> pictures = {&handle_00, &handle_01, &handle_02, &handle_03,
                                                      &handle_04, &handle_05, &handle_06, &handle_07,
                                                      &handle_08, &handle_09, &handle_10};
    refresh_gauge(object(), Controller::handle, Controller::handle_mode_02, {1, 10, true}, pictures);
}

void Handle_Update::on_start() { refresh(); }
void Handle_Update::on_frame() {
    if (gauge_scene(engine())) refresh();
}

// ---------------------------------------------------------------- Mirror_Update

void Mirror_Update::describe(Describe<Mirror_Update>& d) {
    d.field("mirror_00", &Mirror_Update::mirror_00)
        .field("mirror_01", &Mirror_Update::mirror_01)
        .field("mirror_02", &Mirror_Update::mirror_02)
        .field("mirror_03", &Mirror_Update::mirror_03)
        .field("mirror_04", &Mirror_Update::mirror_04)
        .field("mirror_05", &Mirror_Update::mirror_05)
        .field("mirror_06", &Mirror_Update::mirror_06)
        .field("mirror_07", &Mirror_Update::mirror_07)
        .field("mirror_08", &Mirror_Update::mirror_08)
        .field("mirror_09", &Mirror_Update::mirror_09)
        .field("mirror_10", &Mirror_Update::mirror_10)
        .field("mirror_11", &Mirror_Update::mirror_11)
        .field("mirror_12", &Mirror_Update::mirror_12)
        .field("mirror_13", &Mirror_Update::mirror_13)
        .field("mirror_14", &Mirror_Update::mirror_14);
}

void Mirror_Update::refresh() {
    const std::vector<const std::string*> pictures = {
        &mirror_00, &mirror_01, &mirror_02, &mirror_03, &mirror_04, &mirror_05, &mirror_06, &mirror_07,
        &mirror_08, &mirror_09, &mirror_10, &mirror_11, &mirror_12, &mirror_13, &mirror_14};
    // Level 0 is valid here and shows mirror_00, so the stored value is not raised; 15 entries
    // cover levels 0 to 14.
    refresh_gauge(object(), Controller::mirror, Controller::mirror_mode_02, {0, 14, false}, pictures);
}

void Mirror_Update::on_start() { refresh(); }
void Mirror_Update::on_frame() {
    if (gauge_scene(engine())) refresh();
}

// ---------------------------------------------------------------- New

void New::describe(Describe<New>& d) {
    d.field("object_new", &New::object_new)
        .field("mirror", &New::mirror)
        .field("handle", &New::handle)
        .field("tank", &New::tank)
        .field("number", &New::number);
}

// An object assigned in the scene wins over the child lookup. If neither exists, the reference
// stays empty and on_frame does nothing.
void New::on_create() {
    if (object_new) return;
    if (Object* o = object().find_child("Badge")) object_new = o->ref();
}

void New::on_frame() {
    if (!object_new) return;
    // With several kinds set, the last one in this order decides.
    if (mirror) object_new->set_active(number == Controller::mirror);
    if (handle) object_new->set_active(number == Controller::handle);
    // With mirror and tank both set, number 2, mirror level 2 and tank level 5, the mirror line
    // turns the badge on and this one turns it off again.
    if (tank) object_new->set_active(number == Controller::tank);
}

}  // namespace pursuit::game
