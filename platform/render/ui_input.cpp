/*
 * Turns pointer positions into button calls. A pointer that goes down on a button is entered in
 * held_; lifting, sliding off or cancelling takes the entry out before the button's calls run. Hit
 * tests use a freshly made layout, since earlier calls may have changed the screen.
 */
#include "platform/render/ui_input.hpp"

#include "platform/engine/engine.hpp"

namespace pursuit::render {
namespace {

void run(Engine& engine, ObjectRef button, const std::vector<ButtonBinding>& bindings) {
    // Copied: a binding may load a scene or destroy the button itself.
    const std::vector<ButtonBinding> calls = bindings;
    for (const ButtonBinding& b : calls) {
        // A binding with a null target goes to the button itself; when that is null too, the call
        // is skipped.
        Object* target = b.target ? b.target.get() : button.get();
        if (target) engine.call(target, b.call);
    }
}

bool usable(const ObjectRef& r) { return r && r->button && r->active() && r->button->interactable; }

}  // namespace

void ButtonInput::pointer_down(Engine& engine, int id, float rx, float ry) {
    if (held_.count(id)) pointer_up(engine, id, rx, ry);  // a lost "up": settle it first
    Object* hit = button_at(layout_ui(engine), rx, ry);
    if (!hit) return;
    ObjectRef ref = hit->ref();
    held_[id] = ref;
    run(engine, ref, hit->button->press);
}

void ButtonInput::pointer_up(Engine& engine, int id, float rx, float ry) {
    auto it = held_.find(id);
    if (it == held_.end()) return;
    ObjectRef ref = it->second;
    held_.erase(it);
    if (!usable(ref)) return;
    run(engine, ref, ref->button->release);
    // The release calls may have hidden, disabled or destroyed the button, so it is checked again
    // before the click.
    if (!usable(ref)) return;
    const auto items = layout_ui(engine);
    if (button_at(items, rx, ry) == ref.get()) run(engine, ref, ref->button->click);
}

void ButtonInput::pointer_move(Engine& engine, int id, float rx, float ry) {
    auto it = held_.find(id);
    if (it == held_.end()) return;
    if (usable(it->second) && button_at(layout_ui(engine), rx, ry) == it->second.get()) return;
    pointer_cancel(engine, id);
}

void ButtonInput::pointer_cancel(Engine& engine, int id) {
    auto it = held_.find(id);
    if (it == held_.end()) return;
    ObjectRef ref = it->second;
    held_.erase(it);
    if (usable(ref)) run(engine, ref, ref->button->release);
}

void ButtonInput::cancel_all(Engine& engine) {
    auto held = std::move(held_);
    // A moved-from map is not promised to be empty, hence the clear before the calls run.
    held_.clear();
    for (auto& [id, ref] : held)
        if (usable(ref)) run(engine, ref, ref->button->release);
}

std::vector<const Object*> ButtonInput::held() const {
    std::vector<const Object*> out;
    for (const auto& [id, ref] : held_)
        if (ref) out.push_back(ref.get());
    return out;
}

}  // namespace pursuit::render
