#pragma once
// The upgrade gauges (tank, handle, mirror) and the badge that marks a level.
#include <cstdint>
#include <string>

#include "platform/core/behaviour.hpp"
#include "platform/reflect/reflect.hpp"

namespace pursuit::game {

// Each gauge picks the picture of the stored level and puts it on its own object.
class Tank_Update : public Behaviour {
public:
    static void describe(Describe<Tank_Update>& d);
    std::string tank_01, tank_02, tank_03, tank_04, tank_05, tank_06, tank_07, tank_08, tank_09, tank_10,
        tank_11, tank_12;
    void on_start() override;
    void on_frame() override;

private:
    void refresh();
};

class Handle_Update : public Behaviour {
public:
    static void describe(Describe<Handle_Update>& d);
    std::string handle_00, handle_01, handle_02, handle_03, handle_04, handle_05, handle_06, handle_07,
        handle_08, handle_09, handle_10;
    void on_start() override;
    void on_frame() override;

private:
    void refresh();
};

class Mirror_Update : public Behaviour {
public:
    static void describe(Describe<Mirror_Update>& d);
    std::string mirror_00, mirror_01, mirror_02, mirror_03, mirror_04, mirror_05, mirror_06, mirror_07,
        mirror_08, mirror_09, mirror_10, mirror_11, mirror_12, mirror_13, mirror_14;
    void on_start() override;
    void on_frame() override;

private:
    void refresh();
};

class New : public Behaviour {
public:
    static void describe(Describe<New>& d);
    // Left empty, the child "Badge".
    ObjectRef object_new;
    bool mirror = false, handle = false, tank = false;
    int32_t number = 1;
    void on_create() override;
    void on_frame() override;
};

}  // namespace pursuit::game
