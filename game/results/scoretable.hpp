#pragma once
// The results panel shown over the play scene when a mission ends: stops play,
// pays the mission's cash, saves, and offers play on, main menu and double cash.
// Each figure is its own behaviour on its own text element of the panel.
#include "platform/core/behaviour.hpp"
#include "platform/reflect/reflect.hpp"

namespace pursuit::game {

class Scoretable : public Behaviour {
public:
    static void describe(Describe<Scoretable>& d);

    // A won table: play on goes forward and may unlock the next level.
    bool next = false;
    // A lost table: play on retries.
    bool restart = false;

    void on_start() override;
    Routine Post_Score();

    void Play();
    void MainMenu();
    void Double_Cash();
    bool cash_doubled() const { return cash_doubled_; }

private:
    void Play_Second_Family();

    // The bonus pays once per panel even where no "Button_ExtraCash" hides itself.
    bool cash_doubled_ = false;
};

// Paid once, when the panel appears; kept after the panel is gone.
class Scoretable_Cash : public Behaviour {
public:
    static void describe(Describe<Scoretable_Cash>& d);

    static inline float cash = 0;

    void on_start() override;
    void on_frame() override;
};

class Scoretable_Score : public Behaviour {
public:
    static void describe(Describe<Scoretable_Score>& d);

    static inline float score = 0;

    void on_frame() override;
};

class Scoretable_SuspectsStopped : public Behaviour {
public:
    static void describe(Describe<Scoretable_SuspectsStopped>& d);

    float suspects_stopped = 0;

    void on_frame() override;
};

class Scoretable_Distance : public Behaviour {
public:
    static void describe(Describe<Scoretable_Distance>& d);

    float distance = 0;

    void on_frame() override;
};

class Scoretable_CloseChases : public Behaviour {
public:
    static void describe(Describe<Scoretable_CloseChases>& d);

    float close_chases = 0;

    void on_frame() override;
};

// "1:5s" for one minute five seconds: plain numbers, no padding.
class Scoretable_TimeLeft : public Behaviour {
public:
    static void describe(Describe<Scoretable_TimeLeft>& d);

    float minutes_left = 0;
    float seconds_left = 0;

    void on_frame() override;
};

// The line under a lost table's title that says why the mission was lost, in the
// player's language: the car destroyed, a suspect escaped (none left on the road while
// one is still counted), the clock run out, a checkpoint missed or the race lost.
class Scoretable_Reason : public Behaviour {
public:
    static void describe(Describe<Scoretable_Reason>& d);
    void on_frame() override;
};

// The row of a table that counts the mission's goal: suspects stopped in a chase, the
// player's place in a race, the checkpoints passed on a checkpoint run. It rewrites the
// suspects row (label and figure) after the figures are written, so races and checkpoint
// runs show what they counted.
class Scoretable_Goal : public Behaviour {
public:
    static void describe(Describe<Scoretable_Goal>& d);
    void on_late_frame() override;
};

}  // namespace pursuit::game
