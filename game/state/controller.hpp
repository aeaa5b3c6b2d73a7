#pragma once
// The global record: every shared and persistent value of the game, as plain
// static fields read and written directly by every behaviour. The "Controller"
// object of the start scene runs start-up, survives every scene switch and saves
// the record on "Post_Data".
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/behaviour.hpp"
#include "platform/reflect/reflect.hpp"

namespace pursuit::game {

class Controller : public Behaviour {
public:
    static void describe(Describe<Controller>& d);

    // Mission flags.
    static inline bool can_play = true;
    static inline bool game_started = true;
    static inline bool game_finished = true;
    static inline bool paused = false;
    static inline bool started = false;
    static inline bool finished = false;

    // Play has started and stopped for good: a score table or an end message is up.
    // Nothing may pause or resume the mission then.
    static bool mission_over() { return game_started && !can_play && !paused; }

    // a + b held to the int range: a stored value near a limit (the store holds
    // whatever was written to it) must never wrap round and be saved wrapped.
    static int32_t clamped_sum(int32_t a, int64_t b);

    // Settings.
    static inline int32_t control = 1;
    static inline int32_t music = 1;
    static inline int32_t time = 0;
    static inline int32_t language = 0;

    // Cars: the one driven, and which are owned.
    static inline int32_t player = 1;
    static inline int32_t player_01 = 1, player_02 = 0, player_03 = 0, player_04 = 0, player_05 = 0,
                          player_06 = 0, player_07 = 0, player_08 = 0, player_09 = 0, player_10 = 0,
                          player_11 = 0, player_12 = 0, player_13 = 0, player_14 = 0, player_15 = 0,
                          player_16 = 0, player_17 = 0, player_18 = 0, player_19 = 0, player_20 = 0;

    // Items: the equipped variant of each family, and which variants are owned.
    static inline int32_t item_a = 1;
    static inline int32_t item_a_01 = 1, item_a_02 = 1, item_a_03 = 0, item_a_04 = 0, item_a_05 = 0,
                          item_a_06 = 0, item_a_07 = 0, item_a_08 = 0, item_a_09 = 0, item_a_10 = 0,
                          item_a_11 = 0, item_a_12 = 0, item_a_13 = 0, item_a_14 = 0, item_a_15 = 0,
                          item_a_16 = 0, item_a_17 = 0, item_a_18 = 0, item_a_19 = 0, item_a_20 = 0;
    static inline int32_t item_b = 1;
    static inline int32_t item_b_01 = 1, item_b_02 = 0, item_b_03 = 0, item_b_04 = 0, item_b_05 = 0, item_b_06 = 0;
    static inline int32_t item_c = 1;
    static inline int32_t item_c_01 = 1, item_c_02 = 1, item_c_03 = 0, item_c_04 = 0, item_c_05 = 0,
                          item_c_06 = 0, item_c_07 = 0, item_c_08 = 0, item_c_09 = 0, item_c_10 = 0;
    static inline int32_t item_d = 1;
    static inline int32_t item_d_01 = 1, item_d_02 = 1, item_d_03 = 1, item_d_04 = 1;

    // Upgrades.
    static inline int32_t tank = 0, handle = 0, mirror = 0;
    static inline int32_t tank_mode_02 = 0, handle_mode_02 = 0, mirror_mode_02 = 0;

    // Progress.
    static inline int32_t level = 30;
    static inline int32_t level_mode_02 = 1;
    static inline int32_t money = 200000;
    static inline int32_t record = 0;
    static inline int32_t mode = 1;
    static inline int32_t level_selected = 1;
    static inline int32_t level_selected_mode_02 = 1;
    // The second family's campaign is twelve levels long.
    static constexpr int32_t last_level_mode_02 = 12;

    // Modes 2 and 4 play the second family's campaign, 1 and 3 the first's.
    static bool second_family() { return mode == 2 || mode == 4; }

    // Wipes the whole settings store at every start-up (a scene setting).
    bool reset = false;

    void on_start() override;

    Routine Start_Controller();
    void Load_Data_Local();
    void Load_Data();
    Routine Post_Data();

    // Every stored field by its key name (the key is the field's name).
    static const std::vector<std::pair<std::string, int32_t*>>& record_fields();
    static const std::vector<std::string>& read_order();
    static const std::vector<std::string>& write_order();
};

// English device languages give 0 (English texts); every other language gives 1.
int32_t language_for(const std::string& device_language);

class GamePlay_Controller : public Behaviour {
public:
    static void describe(Describe<GamePlay_Controller>& d);

    static inline bool night = false;
    bool night_set = false;

    void on_create() override;
    void on_late_frame() override;
};

}  // namespace pursuit::game
