#include "platform/engine/engine.hpp"

#include <algorithm>
#include <limits>
#include <cmath>

#include "platform/assets/assets.hpp"
#include "platform/engine/instantiate.hpp"
#include "platform/input/input.hpp"
#include "platform/physics/physics.hpp"
#include "platform/services/services.hpp"
#include "platform/store/store.hpp"

namespace pursuit {
namespace {
// Waits end on the first frame whose game time reaches them; the slack absorbs
// the dust of summing 1/60 s steps, so a 3 s wait ends on frame 180, not 181.
constexpr double wait_slack = 1e-6;
constexpr int max_message_depth = 32;
}  // namespace

Engine::Engine(const Registry& registry, const AssetSet& assets, Services& services, Input& input, EngineConfig config)
    : registry_(registry),
      assets_(assets),
      services_(services),
      input_(input),
      config_(config),
      physics_(std::make_unique<PhysicsWorld>()),
      template_plans_(std::make_unique<TemplatePlans>()),
      random_(config.seed) {}

Engine::~Engine() {
    // Routines first: their frames may hold handles into objects.
    for (auto& r : routines_)
        if (r.handle) r.handle.destroy();
    routines_.clear();
    for (auto& slot : slots_) slot.object.reset();
}

SettingsStore& Engine::store() { return *services_.store; }

// ---------------------------------------------------------------- objects

Object* Engine::make_object(std::string name, Object* parent) {
    uint32_t index;
    if (!free_slots_.empty()) {
        index = free_slots_.back();
        free_slots_.pop_back();
    } else {
        index = static_cast<uint32_t>(slots_.size());
        slots_.push_back({});
    }
    Slot& slot = slots_[index];
    ObjectRef ref(&slots_, index, slot.generation);
    slot.object = std::make_unique<Object>(*this, ref, std::move(name));
    Object* o = slot.object.get();
    o->seq_ = next_seq_++;
    if (parent) {
        o->parent_ = parent->ref();
        o->parent_ptr_ = parent;
        parent->children_.push_back(ref);
        o->kept_ = parent->kept_;
    }
    order_.push_back(ref);
    ++hooks_epoch_;
    return o;
}

ObjectRef Engine::create_object(std::string name, Object* parent) {
    return make_object(std::move(name), parent)->ref();
}

ObjectRef Engine::find(std::string_view name) const {
    for (const ObjectRef& r : order_) {
        const Object* o = r.get();
        if (o && live(*o) && o->name == name) return r;
    }
    return {};
}

ObjectRef Engine::find_path(std::string_view path) const {
    if (path.find('/') == std::string_view::npos) {
        for (const ObjectRef& r : order_) {
            const Object* o = r.get();
            if (o && !o->destroyed_ && !o->staged_ && o->name == path) return r;
        }
        return {};
    }
    for (const ObjectRef& r : order_) {
        const Object* o = r.get();
        if (o && !o->destroyed_ && !o->staged_ && o->path() == path) return r;
    }
    return {};
}

ObjectRef Engine::find_with_tag(std::string_view tag) const {
    for (const ObjectRef& r : order_) {
        const Object* o = r.get();
        if (o && live(*o) && o->tag == tag) return r;
    }
    return {};
}

std::vector<ObjectRef> Engine::find_all_with_tag(std::string_view tag) const {
    std::vector<ObjectRef> out;
    for (const ObjectRef& r : order_) {
        const Object* o = r.get();
        if (o && live(*o) && o->tag == tag) out.push_back(r);
    }
    return out;
}

std::vector<ObjectRef> Engine::objects() const {
    std::vector<ObjectRef> out;
    for (const ObjectRef& r : order_) {
        const Object* o = r.get();
        if (o && !o->destroyed_ && !o->staged_) out.push_back(r);
    }
    return out;
}

void Engine::destroy(Object* object) {
    if (!object || object->destroyed_) return;
    object->destroyed_ = true;
    any_destroyed_ = true;
    doomed_.push_back(object->ref());
    for (const ObjectRef& c : object->children_) destroy(c.get());
}

void Engine::destroy_after(ObjectRef object, float seconds) {
    if (!object) return;
    if (seconds <= 0) return destroy(object);
    delayed_destroys_.push_back({object, game_time_ + seconds});
}

void Engine::keep_across_scenes(Object& object) {
    // Whole trees survive: keeping a child keeps its root, as a tree cannot be split.
    Object* root = object.root();
    std::vector<Object*> stack{root};
    while (!stack.empty()) {
        Object* o = stack.back();
        stack.pop_back();
        o->kept_ = true;
        for (const ObjectRef& c : o->children_)
            if (Object* child = c.get()) stack.push_back(child);
    }
}

void Engine::remove_now(Object* object) {
    // Children go first so each removal sees a parent still in place.
    for (const ObjectRef& c : std::vector<ObjectRef>(object->children_))
        if (Object* child = c.get()) remove_now(child);
    const ObjectRef ref = object->ref();
    for (auto& r : routines_) {
        if (r.owner == ref && r.handle) {
            r.handle.destroy();
            r.handle = {};
        }
    }
    physics_->forget(*object);
    if (Object* p = object->parent()) std::erase(p->children_, ref);
    Slot& slot = slots_[ref.index()];
    slot.object.reset();
    ++slot.generation;
    free_slots_.push_back(ref.index());
    any_destroyed_ = true;
    ++dead_in_order_;
}

void Engine::flush_destroys() {
    if (!delayed_destroys_.empty()) {
        for (auto& d : delayed_destroys_)
            if (d.at <= game_time_ + wait_slack) destroy(d.object.get());
        std::erase_if(delayed_destroys_, [&](const DelayedDestroy& d) {
            return !d.object || d.object->destroyed_ || d.at <= game_time_ + wait_slack;
        });
    }
    if (!any_destroyed_) return;
    // In creation order, as a walk over every object would meet them.
    std::sort(doomed_.begin(), doomed_.end(), [](const ObjectRef& a, const ObjectRef& b) {
        const Object* x = a.get();
        const Object* y = b.get();
        return (x ? x->seq_ : 0) < (y ? y->seq_ : 0);
    });
    const std::vector<ObjectRef> doomed = std::move(doomed_);
    doomed_.clear();
    for (const ObjectRef& r : doomed) {
        Object* o = r.get();
        // Roots of destroyed subtrees take their children with them.
        if (o && o->destroyed_ && !(o->parent() && o->parent()->destroyed_)) remove_now(o);
    }
    // Every walk over the creation order passes dead handles by, so they are
    // swept out only once they are many: one object removed each frame (a
    // streak of rain) does not cost a pass over every object each frame.
    if (dead_in_order_ > 64 && dead_in_order_ * 4 > order_.size()) {
        std::erase_if(order_, [](const ObjectRef& r) { return !r; });
        dead_in_order_ = 0;
    }
    ++hooks_epoch_;
    std::erase_if(routines_, [](const RoutineSlot& r) { return !r.handle; });
    any_destroyed_ = false;
}

// ---------------------------------------------------------------- hooks

void Engine::run_created(Object& object) {
    if (object.destroyed_ || object.staged_ || !object.active()) return;
    for (size_t i = 0; i < object.behaviours_.size(); ++i) {
        Behaviour& b = *object.behaviours_[i];
        if (b.created_) continue;
        b.created_ = true;
        note_unstarted(object, static_cast<uint32_t>(i));
        b.on_create();
        // Switched off by its own on_create: the rest are created when it is switched on.
        if (object.destroyed_ || !object.active()) return;
    }
}

void Engine::on_activated(Object& object) {
    if (object.staged_) return;
    std::vector<Object*> stack{&object};
    while (!stack.empty()) {
        Object* o = stack.back();
        stack.pop_back();
        if (!o->active_self()) continue;
        run_created(*o);
        for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it)
            if (Object* c = it->get()) stack.push_back(c);
    }
}

template <class Hook>
void Engine::for_each_live_behaviour(Hook&& hook) {
    // Most objects (road pieces, labels, models) carry no behaviour: the passes
    // walk the list of those that do, made again when objects come or go. A pass
    // started inside another while that list is out of date walks every object.
    if (hooked_epoch_ != hooks_epoch_ && hook_passes_ == 0) {
        // Brought up to date: the removed left out, the objects made since added.
        size_t from = 0;
        if (hooked_layout_ == hooks_layout_) {
            std::erase_if(hooked_, [](const ObjectRef& r) { return !r; });
            from = first_made_since(hooked_seq_);
        } else {
            hooked_.clear();
        }
        for (size_t i = from; i < order_.size(); ++i)
            if (Object* o = order_[i].get(); o && !o->behaviours_.empty()) hooked_.push_back(order_[i]);
        hooked_epoch_ = hooks_epoch_;
        hooked_seq_ = next_seq_;
        hooked_layout_ = hooks_layout_;
    }
    const std::vector<ObjectRef>& list = hooked_epoch_ != hooks_epoch_ ? order_ : hooked_;
    ++hook_passes_;
    const size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        Object* o = list[i].get();
        if (!o || o->behaviours_.empty() || !live(*o)) continue;
        const size_t nb = o->behaviours_.size();
        // A hook that switches off or destroys its object ends that object's turn.
        for (size_t k = 0; k < nb && live(*o); ++k) {
            Behaviour& b = *o->behaviours_[k];
            if (b.created_) hook(b);
        }
    }
    --hook_passes_;
}

// A pass of one repeated hook (physics step, frame, late frame) over the
// behaviours that use it, in creation order. The list leaves out what the class
// left alone (learnt on the first call) and is made again when objects or
// behaviours come or go; a hook that switches off or destroys its object ends
// that object's turn, as in the pass over every object.
void Engine::run_hook(HookList& list, uint8_t idle_bit, void (Behaviour::*hook)()) {
    if ((list.dirty || list.epoch != hooks_epoch_) && hook_passes_ == 0) {
        // Brought up to date as if made anew: the removed and the idle left out,
        // the behaviours of the objects made since added at the end.
        size_t from = 0;
        if (list.layout == hooks_layout_) {
            std::erase_if(list.entries, [idle_bit](const std::pair<ObjectRef, uint32_t>& e) {
                const Object* o = e.first.get();
                return !o || (o->behaviours_[e.second]->idle_ & idle_bit);
            });
            from = first_made_since(list.seq);
        } else {
            list.entries.clear();
        }
        for (size_t i = from; i < order_.size(); ++i) {
            Object* o = order_[i].get();
            if (!o) continue;
            for (size_t k = 0; k < o->behaviours_.size(); ++k)
                if (!(o->behaviours_[k]->idle_ & idle_bit)) list.entries.push_back({order_[i], static_cast<uint32_t>(k)});
        }
        list.dirty = false;
        list.epoch = hooks_epoch_;
        list.seq = next_seq_;
        list.layout = hooks_layout_;
    }
    if (list.epoch != hooks_epoch_) {
        // Inside another pass with the list out of date: the pass over every object.
        for_each_live_behaviour([&](Behaviour& b) {
            if (b.started_ && !(b.idle_ & idle_bit)) (b.*hook)();
        });
        return;
    }
    ++hook_passes_;
    const size_t n = list.entries.size();
    for (size_t i = 0; i < n; ++i) {
        const auto& [ref, k] = list.entries[i];
        Object* o = ref.get();
        if (!o || !live(*o)) continue;
        Behaviour& b = *o->behaviours_[k];
        if (!b.created_ || !b.started_) continue;
        if (b.idle_ & idle_bit) {
            list.dirty = true;  // it turned out to need nothing: left out next time
            continue;
        }
        (b.*hook)();
    }
    --hook_passes_;
}

size_t Engine::first_made_since(uint64_t seq) const {
    // order_ is in creation order; the newest are at its end.
    size_t i = order_.size();
    while (i > 0) {
        const Object* o = order_[i - 1].get();
        if (o && o->seq_ < seq) break;
        --i;
    }
    return i;
}

void Engine::note_unstarted(Object& object, uint32_t index) {
    const Unstarted u{object.seq_, object.ref(), index};
    auto at = std::upper_bound(unstarted_.begin(), unstarted_.end(), u, [](const Unstarted& a, const Unstarted& b) {
        return a.seq != b.seq ? a.seq < b.seq : a.index < b.index;
    });
    const size_t place = static_cast<size_t>(at - unstarted_.begin());
    // During a pass, one that a pass over every behaviour has already gone by
    // (an object whose turn came) waits for the next pass.
    if (starting_ && (place < start_cursor_ || (place == start_cursor_ && u.seq <= start_turn_))) ++start_cursor_;
    unstarted_.insert(at, u);
}

void Engine::run_pending_starts() {
    // As a pass over the behaviours of the objects there at its start, in
    // creation order: an object's turn covers the behaviours it had when the
    // turn began, and ends when a start switches off or destroys the object.
    // What is not live waits in the list.
    if (unstarted_.empty() || starting_) return;
    const uint64_t limit = next_seq_;
    starting_ = true;
    start_cursor_ = 0;
    start_turn_ = 0;
    bool turn_begun = false;
    size_t turn_count = 0;
    while (start_cursor_ < unstarted_.size()) {
        const Unstarted u = unstarted_[start_cursor_];
        Object* o = u.object.get();
        if (!o) {
            unstarted_.erase(unstarted_.begin() + static_cast<std::ptrdiff_t>(start_cursor_));
            continue;
        }
        if (u.seq >= limit) break;
        if (!turn_begun || u.seq != start_turn_) {
            turn_begun = true;
            start_turn_ = u.seq;
            turn_count = o->behaviours_.size();
        }
        if (u.index >= turn_count || !live(*o)) {
            ++start_cursor_;
            continue;
        }
        Behaviour& b = *o->behaviours_[u.index];
        unstarted_.erase(unstarted_.begin() + static_cast<std::ptrdiff_t>(start_cursor_));
        b.started_ = true;
        b.on_start();
    }
    starting_ = false;
}

void Engine::deliver(const ContactEvent& e) {
    Object* a = e.a.get();
    Object* b = e.b.get();
    if (!a || !b) return;
    auto send_side = [&](const ObjectRef& self, const ObjectRef& self_body, Object& other, const ObjectRef& other_body) {
        // The collider's object, then its body's object when that is another one.
        Object* receivers[2] = {self.get(), self_body == self ? nullptr : self_body.get()};
        for (Object* receiver : receivers) {
            if (!receiver || !live(*receiver)) continue;
            const size_t nb = receiver->behaviours_.size();
            for (size_t k = 0; k < nb && live(*receiver); ++k) {
                Behaviour& beh = *receiver->behaviours_[k];
                if (!beh.created_ || !beh.started_) continue;
                switch (e.kind) {
                case ContactEvent::Kind::trigger_enter: beh.on_trigger_enter(other); break;
                case ContactEvent::Kind::trigger_stay:
                    if (!(beh.idle_ & Behaviour::idle_trigger_stay)) beh.on_trigger_stay(other);
                    break;
                case ContactEvent::Kind::trigger_leave: beh.on_trigger_leave(other); break;
                case ContactEvent::Kind::collision_begin: {
                    // The plane's point, at the height of the object being told.
                    Vec3 point = e.point;
                    point.y = receiver->position().y;
                    beh.on_collision_begin(Collision{other.ref(), other_body, point});
                    break;
                }
                }
            }
        }
    };
    send_side(e.a, e.a_body, *b, e.b_body);
    send_side(e.b, e.b_body, *a, e.a_body);
}

void Engine::physics_step() {
    in_physics_ = true;
    run_pending_starts();
    run_hook(physics_hooks_, Behaviour::idle_physics_step, &Behaviour::on_physics_step);
    // Objects spawned by on_physics_step take part in this step's physics: started
    // now, so the enter of a volume they appear in reaches them rather than being
    // dropped as a hook before their on_start.
    run_pending_starts();
    // The objects with a collider, in creation order, in one tight walk over
    // every object (most carry none).
    colliders_.clear();
    for_each_object([&](Object& o) {
        if (o.collider) colliders_.push_back(&o);
    });
    for (const ContactEvent& e : physics_->step(config_.physics_step, colliders_)) deliver(e);
    flush_destroys();
    in_physics_ = false;
}

// ---------------------------------------------------------------- routines

void Engine::start_routine(Behaviour& owner, Routine routine) {
    Routine::Handle h = routine.release();
    if (!h) return;
    Object& o = owner.object();
    if (h.done() || o.destroyed_) {
        if (h.promise().error) log_.error("a routine of " + owner.class_name() + " on '" + o.path() + "' failed");
        h.destroy();
        return;
    }
    schedule(o.ref(), h);
}

void Engine::schedule(ObjectRef owner, Routine::Handle h) {
    auto& p = h.promise();
    RoutineSlot slot{owner, h, game_time_, frame_ + 1};
    if (p.wait == Routine::promise_type::Wait::seconds) {
        slot.wake_time = game_time_ + p.seconds;
        slot.wake_frame = 0;
    }
    p.wait = Routine::promise_type::Wait::none;
    routines_.push_back(slot);
}

double Engine::seconds_to_next_wait() const {
    double first = std::numeric_limits<double>::infinity();
    for (const RoutineSlot& r : routines_) {
        // A routine of an inactive object waits for it to be active again, not for its time.
        const Object* o = r.owner.get();
        if (r.handle && !r.wake_frame && o && !o->destroyed_ && o->active()) first = std::min(first, r.wake_time);
    }
    for (const DelayedDestroy& d : delayed_destroys_) first = std::min(first, d.at);
    return std::max(0.0, first - game_time_);
}

void Engine::run_routines() {
    const size_t n = routines_.size();
    for (size_t i = 0; i < n; ++i) {
        RoutineSlot& r = routines_[i];
        if (!r.handle) continue;
        Object* o = r.owner.get();
        if (!o || o->destroyed_) continue;
        // A routine of an inactive object waits for it to be active again.
        if (!o->active()) continue;
        const bool due = r.wake_frame ? frame_ >= r.wake_frame : r.wake_time <= game_time_ + wait_slack;
        if (!due) continue;
        // Resuming may start routines and grow routines_: keep copies, not `r`.
        Routine::Handle h = r.handle;
        const ObjectRef owner = r.owner;
        r.handle = {};
        h.resume();
        if (h.done()) {
            if (h.promise().error) log_.error("a routine on '" + (owner ? owner->path() : std::string("?")) + "' failed");
            h.destroy();
        } else if (!owner || owner->destroyed_) {
            h.destroy();
        } else {
            schedule(owner, h);
        }
    }
    std::erase_if(routines_, [](const RoutineSlot& r) { return !r.handle; });
}

// ---------------------------------------------------------------- messages

int Engine::send(Object* object, std::string_view message) {
    if (!object || object->destroyed_ || object->staged_ || !object->active()) return 0;
    if (message_depth_ >= max_message_depth) {
        log_.error("message '" + std::string(message) + "' to '" + object->path() +
                   "' dropped: messages nested deeper than " + std::to_string(max_message_depth));
        return 0;
    }
    const NameId id = intern(message);
    ++message_depth_;
    int handled = 0;
    const size_t nb = object->behaviours_.size();
    for (size_t k = 0; k < nb && !object->destroyed_; ++k) {
        Behaviour& b = *object->behaviours_[k];
        if (!b.info_) continue;
        if (const MessageHandler* h = b.info_->handler(id)) {
            (*h)(b);
            ++handled;
        }
    }
    --message_depth_;
    return handled;
}

int Engine::send_required(Object* object, std::string_view message) {
    const int handled = send(object, message);
    if (handled == 0)
        log_.error("message '" + std::string(message) + "' had no receiver" +
                   (object ? " on '" + object->path() + "'" : std::string(" (no such object)")));
    return handled;
}

bool Engine::call(Object* object, std::string_view class_operation) {
    const size_t dot = class_operation.find('.');
    if (!object || dot == std::string_view::npos) {
        log_.error("button call '" + std::string(class_operation) + "' has no object or is not Class.Operation");
        return false;
    }
    if (object->destroyed_ || object->staged_) return false;
    const std::string_view cls = class_operation.substr(0, dot);
    const std::string_view op = class_operation.substr(dot + 1);
    Behaviour* b = object->behaviour(cls);
    const MessageHandler* h = b && b->info_ ? b->info_->handler(intern(op)) : nullptr;
    if (!h) {
        log_.error("button call '" + std::string(class_operation) + "': '" + object->path() + "' has no " +
                   (b ? "operation " + std::string(op) + " on " + std::string(cls) : "behaviour " + std::string(cls)));
        return false;
    }
    (*h)(*b);
    return true;
}

// ---------------------------------------------------------------- templates

bool Engine::has_template(std::string_view name) const { return assets_.template_file(name) != nullptr; }

ObjectRef Engine::spawn(const TemplateRef& tpl) { return spawn_at(tpl, nullptr, nullptr, nullptr); }

ObjectRef Engine::spawn(const TemplateRef& tpl, Vec3 position, Vec3 euler) {
    return spawn_at(tpl, &position, &euler, nullptr);
}

ObjectRef Engine::spawn(const TemplateRef& tpl, Vec3 position, Vec3 euler, Object* parent) {
    return spawn_at(tpl, &position, &euler, parent);
}

ObjectRef Engine::spawn_at(const TemplateRef& tpl, const Vec3* position, const Vec3* euler, Object* parent) {
    const AssetFile* file = assets_.template_file(tpl.name);
    if (!file) return {};
    if (parent && parent->destroyed_) return {};
    Instantiated made = instantiate_template(*this, *file, parent, *template_plans_);
    if (!made.errors.empty()) {
        for (auto& e : made.errors) log_.error(e);
        return {};
    }
    Object* root = made.objects.front().get();
    if (position) root->set_position(*position);
    if (euler) root->set_euler(*euler);
    for (const ObjectRef& r : made.objects) r->staged_ = false;
    // The caller gets back an object whose on_create has already run.
    for (const ObjectRef& r : made.objects)
        if (Object* o = r.get()) run_created(*o);
    return root->ref();
}

// ---------------------------------------------------------------- scenes

void Engine::load_scene(std::string_view name) { pending_scene_ = std::string(name); }

void Engine::load_scene(int number) {
    const auto& order = assets_.build_order();
    if (number < 0 || static_cast<size_t>(number) >= order.size()) {
        log_.error("scene number " + std::to_string(number) + " is not in the build (0 to " +
                   std::to_string(static_cast<int>(order.size()) - 1) + ")");
        return;
    }
    load_scene(order[static_cast<size_t>(number)]);
}

bool Engine::open_scene(const std::string& name) {
    const AssetFile* file = assets_.scene(name);
    if (!file) {
        log_.error("scene '" + name + "' does not exist");
        return false;
    }
    Instantiated made = instantiate(*this, *file, true, nullptr);
    if (!made.errors.empty()) {
        for (auto& e : made.errors) log_.error(e);
        log_.error("scene '" + name + "' was not loaded; staying in '" + scene_name_ + "'");
        return false;
    }
    // The old scene goes at once, whole, before the new one's objects are created.
    for (const ObjectRef& r : std::vector<ObjectRef>(order_)) {
        Object* o = r.get();
        if (o && !o->staged_ && !o->kept_ && !o->parent()) destroy(o);
    }
    any_destroyed_ = true;
    const auto delayed = std::move(delayed_destroys_);
    delayed_destroys_.clear();
    for (const auto& d : delayed)
        if (d.object && d.object->kept_) delayed_destroys_.push_back(d);
    flush_destroys();
    scene_name_ = name;
    scene_number_ = assets_.scene_number(name);
    scene_is_level_ = made.level;
    if (services_.events) services_.events->record("scene", "load", Json::array({name, scene_number_}));
    for (const ObjectRef& r : made.objects)
        if (Object* o = r.get()) o->staged_ = false;
    for (const ObjectRef& r : made.objects)
        if (Object* o = r.get()) run_created(*o);
    return true;
}

void Engine::apply_scene_switch() {
    if (!pending_scene_) return;
    const std::string name = std::move(*pending_scene_);
    pending_scene_.reset();
    open_scene(name);
}

bool Engine::start(std::string_view scene) {
    std::string name(scene);
    if (name.empty()) {
        if (assets_.build_order().empty()) {
            log_.error("the build lists no scenes");
            return false;
        }
        name = assets_.build_order().front();
    }
    return open_scene(name);
}

void Engine::ignore_layer_collision(int a, int b, bool ignore) { physics_->ignore_layer_collision(a, b, ignore); }

void Engine::play_one_shot(Object& source, const std::string& clip) {
    if (!services_.audio || clip.empty()) return;
    const SoundSource s = source.sound.value_or(SoundSource{});
    services_.audio->play(source.path(), clip, mixed_volume(s), s.pitch, false, true);
}

void Engine::play(Object& source, const std::string& clip) {
    if (!services_.audio) return;
    const SoundSource s = source.sound.value_or(SoundSource{});
    const std::string& c = clip.empty() ? s.clip : clip;
    if (c.empty()) return;
    services_.audio->play(source.path(), c, mixed_volume(s), s.pitch, s.loop, false);
}

// ---------------------------------------------------------------- the frame

void Engine::tick(double real_dt) {
    if (!(real_dt >= 0)) real_dt = 0;
    ++frame_;
    real_time_ += real_dt;
    const double scaled = real_dt * time_scale_;

    run_pending_starts();

    accumulator_ += scaled;
    int steps = 0;
    const double step = config_.physics_step;
    while (accumulator_ + wait_slack >= step && steps < config_.max_physics_steps_per_frame) {
        physics_step();
        accumulator_ -= step;
        ++steps;
    }
    if (accumulator_ > step) accumulator_ = std::fmod(accumulator_, step);
    if (accumulator_ < 0) accumulator_ = 0;

    frame_dt_ = static_cast<float>(scaled);
    game_time_ += scaled;

    run_hook(frame_hooks_, Behaviour::idle_frame, &Behaviour::on_frame);
    run_routines();
    run_hook(late_hooks_, Behaviour::idle_late_frame, &Behaviour::on_late_frame);
    flush_destroys();
    apply_scene_switch();
    if (services_.http) services_.http->poll();
    input_.end_frame();
}

}  // namespace pursuit
