// How a suspect picks its lane: four probes ahead of it report civilian traffic
// to its steering target, which takes the lowest free lane when asked to re-choose.
#include <array>
#include <string>

#include "game/road/road_geometry.hpp"
#include "game/suspects/suspects.hpp"
#include "platform/engine/engine.hpp"
#include "platform/core/math.hpp"

namespace pursuit::game {
namespace {

// Glide rate toward the chosen lane centre, per second.
constexpr float glide_rate = 4;
constexpr float probe_lead = 10;

const std::string free_text = "free";

bool is_traffic(const Object& other) { return other.tag == "vehicle"; }

// The probe's lane from its object name "1".."4"; 0 for any other name.
int probe_lane(const std::string& name) {
    if (name.size() != 1 || name[0] < '1' || name[0] > '4') return 0;
    return name[0] - '0';
}

// Leaves the car it was laid out under in the set, keeping its place: the
// target and the probe row ride the road, and following the car's turns would
// swing them sideways (the target even feeding the car's own steering back).
bool leave_car(Object& self) {
    if (!self.parent() || !self.parent()->get<Suspect>()) return false;
    self.set_parent(nullptr, true);
    return true;
}

}  // namespace

// ---------------------------------------------------------------- Suspect_Target

void Suspect_Target::describe(Describe<Suspect_Target>& d) {
    d.field("suspect", &Suspect_Target::suspect)
        .field("player", &Suspect_Target::player)
        .field("distance", &Suspect_Target::distance)
        .field("position", &Suspect_Target::position)
        .field("position_01", &Suspect_Target::position_01)
        .field("position_02", &Suspect_Target::position_02)
        .field("position_03", &Suspect_Target::position_03)
        .field("position_04", &Suspect_Target::position_04)
        .message("Position_01_Blocked", &Suspect_Target::Position_01_Blocked)
        .message("Position_02_Blocked", &Suspect_Target::Position_02_Blocked)
        .message("Position_03_Blocked", &Suspect_Target::Position_03_Blocked)
        .message("Position_04_Blocked", &Suspect_Target::Position_04_Blocked)
        .message("Position_01_Free", &Suspect_Target::Position_01_Free)
        .message("Position_02_Free", &Suspect_Target::Position_02_Free)
        .message("Position_03_Free", &Suspect_Target::Position_03_Free)
        .message("Position_04_Free", &Suspect_Target::Position_04_Free)
        .message("Position_Update", &Suspect_Target::Position_Update);
}

float Suspect_Target::lane_centre(int32_t lane) { return road::lane_centres[static_cast<size_t>(lane - 1)]; }

void Suspect_Target::on_create() {
    if (!suspect && object().parent())
        if (Suspect* car = object().parent()->get_in_parents<Suspect>()) suspect = car->object().ref();
    leave_car(object());
}

void Suspect_Target::on_start() { position = engine().random().random_int(1, 5); }

void Suspect_Target::Position_Update() {
    const std::array<const std::string*, 4> states{&position_01, &position_02, &position_03, &position_04};
    for (int32_t lane = 1; lane <= 4; ++lane) {
        if (*states[static_cast<size_t>(lane - 1)] == free_text) {
            position = lane;
            return;
        }
    }
}

void Suspect_Target::on_physics_step() {
    Object& self = object();
    Vec3 p = self.position();
    if (p.x > road::lane_edge) self.set_position({road::lane_edge, p.y, p.z});
    p = self.position();
    if (p.x < -road::lane_edge) self.set_position({-road::lane_edge, p.y, p.z});

    if (position >= 1 && position <= 4) {
        p = self.position();
        const float x = lerp(p.x, lane_centre(position), engine().delta_time() * glide_rate);
        // With its car gone the target keeps its own z and waits to be left behind.
        const float z = suspect ? suspect->position().z + distance : p.z;
        self.set_position({x, p.y, z});
    }

    if (!player) player = engine().find("Player");
    if (player && self.position().z < player->position().z - road::behind_limit) engine().destroy(&self);
}

// ---------------------------------------------------------------- lane probes

void Suspect_Lane_Detector_Parent::describe(Describe<Suspect_Lane_Detector_Parent>& d) {
    d.field("suspect", &Suspect_Lane_Detector_Parent::suspect).field("distance", &Suspect_Lane_Detector_Parent::distance);
}

void Suspect_Lane_Detector_Parent::on_create() {
    distance = probe_lead;
    // The car was created first, so it already knows its steering target.
    if (!suspect && object().parent())
        if (Suspect* car = object().parent()->get_in_parents<Suspect>()) suspect = car->target;
    // Laid out under a car, the row started wherever the car was placed; its
    // probes sit at the lane centres relative to the road's centre line.
    if (leave_car(object())) {
        const Vec3 p = object().position();
        object().set_position({0, p.y, p.z});
    }
}

void Suspect_Lane_Detector_Parent::on_frame() {
    if (!suspect) {
        // The row belongs to its suspect: once what it follows has left play, it goes too.
        if (followed_) engine().destroy(&object());
        return;
    }
    followed_ = true;
    const Vec3 p = object().position();
    object().set_position({p.x, p.y, suspect->position().z + distance});
}

void Suspect_Lane_Detector_Parent::on_trigger_enter(Object& other) {
    if (is_traffic(other)) engine().send(suspect, "Position_Update");
}

void Suspect_Lane_Detector_Child::describe(Describe<Suspect_Lane_Detector_Child>& d) {
    d.field("suspect_target", &Suspect_Lane_Detector_Child::suspect_target);
}

void Suspect_Lane_Detector_Child::on_create() {
    if (suspect_target || !object().parent()) return;
    if (auto* row = object().parent()->get<Suspect_Lane_Detector_Parent>()) suspect_target = row->suspect;
}

void Suspect_Lane_Detector_Child::on_trigger_enter(Object& other) {
    if (!is_traffic(other)) return;
    static constexpr const char* blocked[] = {"Position_01_Blocked", "Position_02_Blocked", "Position_03_Blocked",
                                              "Position_04_Blocked"};
    if (const int lane = probe_lane(object().name)) engine().send(suspect_target, blocked[lane - 1]);
    engine().send(suspect_target, "Position_Update");
}

void Suspect_Lane_Detector_Child::on_trigger_leave(Object& other) {
    if (!is_traffic(other)) return;
    static constexpr const char* freed[] = {"Position_01_Free", "Position_02_Free", "Position_03_Free",
                                            "Position_04_Free"};
    if (const int lane = probe_lane(object().name)) engine().send(suspect_target, freed[lane - 1]);
}

}  // namespace pursuit::game
