#pragma once
#include <cstdint>

namespace pursuit {

class Engine;
class Object;

// A handle to an object: reads as empty once the object is gone, never dangles.
class ObjectRef {
public:
    ObjectRef() = default;
    ObjectRef(Engine* engine, uint32_t index, uint32_t generation)
        : engine_(engine), index_(index), generation_(generation) {}

    Object* get() const;
    Object* operator->() const { return get(); }
    Object& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const ObjectRef& o) const {
        return engine_ == o.engine_ && index_ == o.index_ && generation_ == o.generation_;
    }
    uint32_t index() const { return index_; }
    uint32_t generation() const { return generation_; }
    bool is_null_handle() const { return engine_ == nullptr; }

private:
    Engine* engine_ = nullptr;
    uint32_t index_ = 0;
    uint32_t generation_ = 0;
};

}  // namespace pursuit
