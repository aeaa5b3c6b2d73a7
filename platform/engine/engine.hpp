#pragma once
// The engine: owns the objects of the running scene, the frame loop, time,
// messages, routines, templates, scenes and the facilities behind them.
//
// One frame (tick):
//   1) input of this frame
//   2) pending on_start
//   3) zero or more fixed physics steps of 0.02 s game time, each: pending
//      on_start, on_physics_step for all, on_start of what that pass spawned,
//      the physics step, its trigger and collision events, its destroys
//   4) on_frame for all   5) routines that are due   6) on_late_frame
//   7) destroys           8) a pending scene switch
// Objects spawned during a pass are not visited by that pass.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/behaviour.hpp"
#include "platform/core/log.hpp"
#include "platform/core/object.hpp"
#include "platform/core/random.hpp"
#include "platform/core/routine.hpp"
#include "platform/reflect/reflect.hpp"

namespace pursuit {

class AssetSet;
class TemplatePlans;
class PhysicsWorld;
class Input;
class SettingsStore;
struct Services;
struct ContactEvent;

// What the game tells the engine about how it is to be shown, in the engine's
// own terms: the renderer, the view, the focus pause and the backends read
// these, never the game's classes, fields or object names.
struct Presentation {
    bool night = false;  // the world is lit for night: headlights, a dark ground
    float flash = 0;     // 0..1: a knock flushes the view red
    float shake = 0;     // 0..1: a knock shakes the view round the camera
    bool paused = false;  // the game is paused already: losing focus pauses nothing
    float speed = 0;      // world units a second of what the camera chases: the view rushes with it
    ObjectRef chased;     // what the view chases: a rushing view closes in on it; without a camera, seen from behind
};

struct EngineConfig {
    float physics_step = 0.02f;
    // A long frame runs at most this many steps; the rest of its time is dropped
    // so a slow device does not fall ever further behind.
    int max_physics_steps_per_frame = 8;
    uint64_t seed = 1;
};

class Engine {
public:
    Engine(const Registry& registry, const AssetSet& assets, Services& services, Input& input,
           EngineConfig config = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // ---- the loop ----
    // Opens the first scene at once (scene 0 of the build when `scene` is empty).
    bool start(std::string_view scene = {});
    void tick(double real_dt);

    // ---- objects ----
    ObjectRef create_object(std::string name, Object* parent = nullptr);
    // The first active object of exactly this name, or empty.
    ObjectRef find(std::string_view name) const;
    // By path as the dump shows it ("Canvas/Button_Play"), or by name; first live match.
    ObjectRef find_path(std::string_view path) const;
    ObjectRef find_with_tag(std::string_view tag) const;
    std::vector<ObjectRef> find_all_with_tag(std::string_view tag) const;
    void destroy(Object* object);
    void destroy(ObjectRef object) { destroy(object.get()); }
    // Destroys after `seconds` of game time.
    void destroy_after(ObjectRef object, float seconds);
    // The object (and its children) survives scene switches.
    void keep_across_scenes(Object& object);
    // Every live object in creation order (what the dump lists).
    std::vector<ObjectRef> objects() const;
    // Visits every object in the world (staged ones excluded) in creation order,
    // without building a list; the visitor must not create or remove objects.
    template <class Visit>
    void for_each_object(Visit&& visit) {
        for (const ObjectRef& r : order_)
            if (Object* o = r.get(); o && !o->staged_) visit(*o);
    }

    // ---- templates ----
    ObjectRef spawn(const TemplateRef& tpl);
    ObjectRef spawn(const TemplateRef& tpl, Vec3 position, Vec3 euler);
    ObjectRef spawn(const TemplateRef& tpl, Vec3 position, Vec3 euler, Object* parent);
    bool has_template(std::string_view name) const;

    // ---- messages and operations ----
    // Calls the handler of that name on every behaviour of the object; a missing
    // object or handler is silently nothing. Returns how many handlers ran.
    int send(Object* object, std::string_view message);
    int send(ObjectRef object, std::string_view message) { return send(object.get(), message); }
    // Like send to the object found by name.
    int send_to(std::string_view object_name, std::string_view message) { return send(find(object_name), message); }
    // For messages that must be heard: logs an error when nothing received it.
    int send_required(Object* object, std::string_view message);
    int send_required(ObjectRef object, std::string_view message) { return send_required(object.get(), message); }
    // A button operation "Class.Operation" on one object. False (with a logged
    // error) when that object has no such behaviour or operation.
    bool call(Object* object, std::string_view class_operation);

    // ---- routines ----
    void start_routine(Behaviour& owner, Routine routine);
    size_t routine_count() const { return routines_.size(); }
    // Game seconds until the first timed wait of a routine or a delayed destroy falls due
    // (infinity with none): a backend whose loop slows down wakes for it in time.
    double seconds_to_next_wait() const;

    // ---- scenes ----
    // Applied at the end of the frame. An unknown name, or a scene with errors,
    // leaves the current scene in place and says why in the log.
    void load_scene(std::string_view name);
    void load_scene(int number);
    const std::string& scene_name() const { return scene_name_; }
    // The open scene is a level, where a mission is played (its file says "level": true).
    bool in_level() const { return scene_is_level_; }
    int scene_number() const { return scene_number_; }

    // ---- time ----
    float time_scale() const { return time_scale_; }
    void set_time_scale(float s) { time_scale_ = s < 0 ? 0 : s; }
    // Seconds since the previous frame, scaled; inside a physics step, the step's length.
    float delta_time() const { return in_physics_ ? config_.physics_step : frame_dt_; }
    float fixed_delta_time() const { return config_.physics_step; }
    double game_time() const { return game_time_; }
    double real_time() const { return real_time_; }
    uint64_t frame_count() const { return frame_; }

    Presentation& presentation() { return presentation_; }
    const Presentation& presentation() const { return presentation_; }

    // ---- facilities ----
    Random& random() { return random_; }
    Log& log() { return log_; }
    const Log& log() const { return log_; }
    Input& input() { return input_; }
    Services& services() { return services_; }
    SettingsStore& store();
    PhysicsWorld& physics() { return *physics_; }
    const Registry& registry() const { return registry_; }
    const AssetSet& assets() const { return assets_; }
    void ignore_layer_collision(int a, int b, bool ignore = true);
    // The player's sound-effects volume, 0 to 1, applied to every source but music.
    void set_effects_volume(float v) { effects_volume_ = v < 0 ? 0 : v > 1 ? 1 : v; }
    float effects_volume() const { return effects_volume_; }
    float mixed_volume(const SoundSource& s) const { return s.music ? s.volume : s.volume * effects_volume_; }
    // Plays a clip over the object's sound source without cutting what it plays.
    void play_one_shot(Object& source, const std::string& clip);
    // Plays the source's own clip (or `clip`), replacing what it played.
    void play(Object& source, const std::string& clip = {});

private:
    friend class Object;
    friend class Instantiator;

    using Slot = ObjectSlot;
    struct RoutineSlot {
        ObjectRef owner;
        Routine::Handle handle;
        double wake_time = 0;
        uint64_t wake_frame = 0;
    };
    struct DelayedDestroy {
        ObjectRef object;
        double at;
    };

    Object* make_object(std::string name, Object* parent);
    ObjectRef spawn_at(const TemplateRef& tpl, const Vec3* position, const Vec3* euler, Object* parent);
    void run_created(Object& object);
    void run_pending_starts();
    template <class Hook>
    void for_each_live_behaviour(Hook&& hook);
    void physics_step();
    void deliver(const ContactEvent& e);
    void run_routines();
    void schedule(ObjectRef owner, Routine::Handle h);
    void flush_destroys();
    void remove_now(Object* object);
    void apply_scene_switch();
    bool open_scene(const std::string& name);
    void on_activated(Object& object);
    bool live(const Object& o) const { return !o.destroyed_ && !o.staged_ && o.active(); }

    const Registry& registry_;
    const AssetSet& assets_;
    Services& services_;
    float effects_volume_ = 1;
    Input& input_;
    EngineConfig config_;
    std::unique_ptr<PhysicsWorld> physics_;
    std::vector<Object*> colliders_;  // physics_step's working list
    std::unique_ptr<TemplatePlans> template_plans_;
    Random random_;
    Log log_;

    ObjectSlots slots_;
    std::vector<uint32_t> free_slots_;
    std::vector<ObjectRef> order_;  // creation order; removed objects leave dead handles
    size_t dead_in_order_ = 0;      // how many, at most
    bool any_destroyed_ = false;
    std::vector<RoutineSlot> routines_;
    std::vector<DelayedDestroy> delayed_destroys_;
    int message_depth_ = 0;
    // Behaviours created but not yet started, in the order a pass over every
    // behaviour would meet them (object creation, then place on the object), so
    // starting them needs no such pass. Handles of removed objects drop out when met.
    struct Unstarted {
        uint64_t seq;  // the object's place in creation order
        ObjectRef object;
        uint32_t index;
    };
    std::vector<Unstarted> unstarted_;
    bool starting_ = false;        // run_pending_starts under way
    size_t start_cursor_ = 0;      // its next entry
    uint64_t start_turn_ = 0;      // the object whose turn it is
    uint64_t next_seq_ = 0;
    void note_unstarted(Object& object, uint32_t index);
    // Objects marked by destroy since the last flush, for finding the roots to
    // remove without a walk over every object.
    std::vector<ObjectRef> doomed_;
    std::vector<ObjectRef> hooked_;  // the objects with behaviours, in creation order
    uint64_t hooked_epoch_ = 0;  // the hooks_epoch_ hooked_ was made at
    uint64_t hooked_seq_ = 0;    // objects made from this place in creation order on are not in it yet
    uint64_t hooked_layout_ = 0;
    int hook_passes_ = 0;  // hook passes under way
    struct HookList {
        std::vector<std::pair<ObjectRef, uint32_t>> entries;  // object, behaviour index
        bool dirty = true;
        uint64_t epoch = 0;
        uint64_t seq = 0;  // as hooked_seq_
        uint64_t layout = 0;
    };
    uint64_t hooks_epoch_ = 1;  // moves on whenever objects or behaviours come or go
    // Moves on when a behaviour is added to an object already made: the lists
    // are then made again from every object, not brought up to date.
    uint64_t hooks_layout_ = 1;
    // The place in order_ of the first object made at or after `seq`.
    size_t first_made_since(uint64_t seq) const;
    HookList physics_hooks_, frame_hooks_, late_hooks_;
    void run_hook(HookList& list, uint8_t idle_bit, void (Behaviour::*hook)());

    std::string scene_name_;
    int scene_number_ = -1;
    bool scene_is_level_ = false;
    Presentation presentation_;
    std::optional<std::string> pending_scene_;

    float time_scale_ = 1;
    float frame_dt_ = 0;
    bool in_physics_ = false;
    double accumulator_ = 0;
    double game_time_ = 0;
    double real_time_ = 0;
    uint64_t frame_ = 0;
};

}  // namespace pursuit
