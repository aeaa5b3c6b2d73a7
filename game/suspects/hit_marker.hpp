#pragma once
// Every hit on a suspect shows where it lands: the car flashes, its life bar swells for a
// moment and the share of the bar the hit took rises over it ("-4%"), so a player sees
// which of rams and shots does the work.
#include <string>

#include "platform/core/behaviour.hpp"
#include "platform/reflect/reflect.hpp"

namespace pursuit::game {

// On the suspect's life-bar volume, beside its LifeBar_Suspect.
class Suspect_Hit_Marker : public Behaviour {
public:
    static void describe(Describe<Suspect_Hit_Marker>& d);

    // The rising figure spawned at each hit.
    TemplateRef popup;

    void on_start() override;
    void on_frame() override;

private:
    float last_ = -1;    // the bar last frame
    float flash_ = 0;    // seconds left of the car's flash
    float total_ = 0;    // what the hits the figure shows took together
    ObjectRef model_, bar_frame_, popup_;
};

// The rising figure: climbs and shrinks away, then goes. One stands over a suspect at a
// time, showing the hits of a burst together, so a stream of shots reads as one figure.
class Hit_Popup : public Behaviour {
public:
    static void describe(Describe<Hit_Popup>& d);
    float lifetime = 0.8f;
    void on_frame() override;
    // Another hit while it stands: it starts its climb again.
    void restart() { age_ = 0; }

private:
    float age_ = 0;
    float size_ = 0;
};

// "-4%" for a hit that took 0.04 of a bar, "-0.5%" for a small one.
std::string hit_text(float taken);

}  // namespace pursuit::game
