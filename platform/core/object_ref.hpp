#pragma once
#include <cstdint>
#include <memory>
#include <vector>

namespace pursuit {

class Engine;
class Object;

// The engine's table of objects: a slot's generation rises each time its object
// is removed, so old handles to the slot read as empty.
struct ObjectSlot {
    std::unique_ptr<Object> object;
    uint32_t generation = 1;
};
using ObjectSlots = std::vector<ObjectSlot>;

// A handle to an object: reads as empty once the object is gone, never dangles.
class ObjectRef {
public:
    ObjectRef() = default;
    ObjectRef(const ObjectSlots* slots, uint32_t index, uint32_t generation)
        : slots_(slots), index_(index), generation_(generation) {}

    // Inline: handles are read on every hook pass and transform walk.
    Object* get() const {
        if (!slots_ || index_ >= slots_->size()) return nullptr;
        const ObjectSlot& s = (*slots_)[index_];
        return s.generation == generation_ ? s.object.get() : nullptr;
    }
    Object* operator->() const { return get(); }
    Object& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const ObjectRef& o) const {
        return slots_ == o.slots_ && index_ == o.index_ && generation_ == o.generation_;
    }
    uint32_t index() const { return index_; }
    uint32_t generation() const { return generation_; }

private:
    const ObjectSlots* slots_ = nullptr;
    uint32_t index_ = 0;
    uint32_t generation_ = 0;
};

}  // namespace pursuit
