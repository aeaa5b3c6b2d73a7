// The state of a running game as JSON, the same from the simulator and from the
// page's test hook, so a dump taken anywhere reads the same way.
#include "platform/engine/state_dump.hpp"

#include "platform/engine/engine.hpp"
#include "platform/reflect/reflect.hpp"

namespace pursuit {
namespace {

// Gives the path and call as the data wrote them, not the resolved target. An empty list becomes
// [] rather than null.
Json bindings_json(const std::vector<ButtonBinding>& list) {
    Json a = Json::array();
    for (const auto& b : list) a.push_back({{"object", b.object}, {"call", b.call}});
    return a;
}

// The engine components an object carries, as the scene data states them.
Json components_json(const Object& o) {
    // Starts as an empty object, so an object without components yields {}, which dump_state()
    // detects and leaves out.
    Json c = Json::object();
    auto v = [](Vec3 x) { return Codec<Vec3>::write(x); };
    if (o.collider) c["collider"] = {{"center", v(o.collider->center)}, {"size", v(o.collider->size)}, {"trigger", o.collider->trigger}};
    if (o.body) c["body"] = {{"mass", float_json(o.body->mass)}, {"fast", o.body->fast}};
    if (o.text)
        c["text"] = {{"text", o.text->text}, {"size", float_json(o.text->size)}, {"color", v(o.text->color)},
                     {"anchor", o.text->anchor}, {"world_space", o.text->world_space}};
    if (o.button)
        c["button"] = {{"press", bindings_json(o.button->press)}, {"release", bindings_json(o.button->release)},
                       {"click", bindings_json(o.button->click)}, {"interactable", o.button->interactable}};
    if (o.picture) c["picture"] = {{"image", o.picture->image}, {"color", v(o.picture->color)}};
    if (o.model) c["model"] = {{"name", o.model->name}, {"visible", o.model->visible}};
    if (o.sound)
        c["sound"] = {{"clip", o.sound->clip}, {"volume", float_json(o.sound->volume)}, {"pitch", float_json(o.sound->pitch)},
                      {"loop", o.sound->loop}, {"play_on_start", o.sound->play_on_start}};
    if (o.animator) c["animator"] = {{"controller", o.animator->controller}, {"parameters", o.animator->parameters}};
    return c;
}

}  // namespace

// A --set or script value: JSON when it reads as JSON (numbers, true, false,
// "quoted"), else the plain text as a string.
Json value_of(const std::string& text) {
    // Parsing is tried first: 3 becomes a number, true a boolean and "3" in quotes a string. Plain
    // text such as hello makes the parser throw, and the catch returns it unchanged as a string.
    try {
        return Json::parse(text);
    } catch (...) {
        return text;
    }
}

// `why` is written only on failure, and names either the missing field or the value that did not
// fit. Text that looks like a number reaches the field as a number, so a string of digits has to
// be given in quotes.
bool set_static(const Registry& reg, const std::string& qualified, const std::string& text, std::string& why) {
    const StaticInfo* s = reg.find_static(qualified);
    if (!s) {
        why = "no static field '" + qualified + "' (expected Class.field of a registered class)";
        return false;
    }
    std::string expected;
    if (!s->read(value_of(text), expected)) {
        why = qualified + ": expected " + expected + ", got '" + text + "'";
        return false;
    }
    return true;
}

// `recorded` may be null; the dump then has an empty "events" array, so the key is there either
// way. The clock and frame count come from the caller, the game time from the engine.
Json dump_state(Engine& e, double clock, uint64_t frames, const EventRecorder* recorded) {
    Json d;
    d["time"] = clock;
    d["game_time"] = e.game_time();
    d["frame"] = frames;
    d["scene"] = e.scene_name();
    d["scene_number"] = e.scene_number();
    Json statics = Json::object();
    for (const StaticInfo* s : e.registry().statics()) statics[s->class_name + "." + s->name] = s->write();
    d["statics"] = statics;
    Json objects = Json::array();
    for (const ObjectRef& r : e.objects()) {
        const Object& o = *r;
        Json j;
        j["path"] = o.path();
        j["name"] = o.name;
        j["tag"] = o.tag;
        j["active"] = o.active();
        j["position"] = Codec<Vec3>::write(o.position());
        j["euler"] = Codec<Vec3>::write(o.euler());
        // This is the object's local scale, without its parents' share, unlike the position and
        // rotation, which are asked of the object through its methods.
        j["scale"] = Codec<Vec3>::write(o.local_scale);
        Json behaviours = Json::array();
        for (const auto& b : o.behaviours()) behaviours.push_back(b->class_name());
        j["behaviours"] = behaviours;
        if (o.text) j["text"] = o.text->text;
        j["layer"] = o.layer;
        if (Json c = components_json(o); !c.empty()) j["components"] = c;
        objects.push_back(j);
    }
    d["objects"] = objects;
    // Both are rings of the newest entries; a long run says how many went.
    Json log = Json::array();
    // The note goes first, where the missing lines would have been, so the array can hold one
    // entry more than the log has lines.
    if (e.log().dropped() > 0) log.push_back("(" + std::to_string(e.log().dropped()) + " earlier lines dropped)");
    for (const std::string& line : e.log().lines()) log.push_back(line);
    d["log"] = log;
    Json events = Json::array();
    if (recorded) {
        for (const Event& ev : recorded->events())
            events.push_back({{"time", ev.time}, {"service", ev.service}, {"call", ev.call}, {"args", ev.args}});
        // Written only when events were lost, so a missing key means none were dropped or nothing
        // was recording.
        if (recorded->dropped() > 0) d["events_dropped"] = recorded->dropped();
    }
    d["events"] = events;
    return d;
}


}  // namespace pursuit
