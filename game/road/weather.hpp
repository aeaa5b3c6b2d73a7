#pragma once
// Rain: an emitter riding in front of the camera drops short-lived streaks.
#include "platform/core/behaviour.hpp"
#include "platform/reflect/reflect.hpp"

namespace pursuit::game {

class Rain_Effect : public Behaviour {
public:
    static void describe(Describe<Rain_Effect>& d);

    TemplateRef rain_drop;
    float timer = 0;

    void on_create() override;
    void on_frame() override;
};

class Rain_Drop : public Behaviour {
public:
    static void describe(Describe<Rain_Drop>& d);

    float timer = 0;

    void on_frame() override;
};

}  // namespace pursuit::game
