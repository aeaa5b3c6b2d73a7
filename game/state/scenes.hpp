#pragma once
// The scenes that behaviours tell apart, by name. A build-order number says nothing to
// a reader and moves when a scene is added before it; the name is what the data and
// every load_scene call use.
#include <string_view>

#include "platform/engine/engine.hpp"

namespace pursuit::game::scenes {

inline constexpr std::string_view main_menu = "MainMenu";
// The car chooser: the car is on show there, standing, without smoke, shadow or siren.
inline constexpr std::string_view garage = "Shop";
// The garages of the two families of levels, where the gauges follow the levels bought.
inline constexpr std::string_view garage_mode_01 = "Shop_Mode_01";
inline constexpr std::string_view garage_mode_02 = "Shop_Mode_02";

inline bool open(const Engine& e, std::string_view scene) { return e.scene_name() == scene; }

}  // namespace pursuit::game::scenes
