#pragma once
// How a mission starts and how it ends on screen: the 3-2-1 countdown or the
// MISSION banner releases play, and every end of a mission shows a message that
// hands over to the screen that follows.
#include "platform/core/behaviour.hpp"
#include "platform/reflect/reflect.hpp"

namespace pursuit::game {

// The 3-2-1 countdown. Play begins 4.8 s after its object is created.
class Go : public Behaviour {
public:
    static void describe(Describe<Go>& d);

    TemplateRef object_3;
    TemplateRef object_2;
    TemplateRef object_1;
    TemplateRef object_GO;   // English
    TemplateRef object_VAI;  // Portuguese

    void on_start() override;
    Routine Go_Counter();
};

// The start banner "MISSION <level>"; releases play after 2 s.
class Message_Mission : public Behaviour {
public:
    static void describe(Describe<Message_Mission>& d);

    TemplateRef object_go;

    void on_start() override;
    void on_frame() override;
    Routine Timer();
};

// On every end-of-mission message: after 2 s the next screen takes over.
class Messages : public Behaviour {
public:
    static void describe(Describe<Messages>& d);

    TemplateRef scoretable;

    void on_start() override;
    Routine Timer();
};

}  // namespace pursuit::game
