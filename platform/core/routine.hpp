#pragma once
// Timed routines: C++20 coroutines owned by the object of the behaviour that
// started them. They run their first part at once, then resume when their wait is
// over (game time, so a paused game holds them) and end with their object.
//
//   Routine Controller::Start_Controller() {
//       ...
//       co_await wait_seconds(3.0f);
//       ...
//   }
//
// Routines are member functions taking their parameters by value; never a
// capturing lambda, whose captures would die before the routine resumes.
#include <exception>
#include <utility>

#include "platform/core/coroutine_compat.hpp"

namespace pursuit {

class Routine {
public:
    struct promise_type {
        enum class Wait { none, seconds, frame };
        Wait wait = Wait::none;
        float seconds = 0;
        std::exception_ptr error;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            reset();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { reset(); }

    Handle release() { return std::exchange(h_, {}); }
    bool done() const { return !h_ || h_.done(); }

private:
    void reset() {
        if (h_) h_.destroy();
        h_ = {};
    }
    Handle h_{};
};

struct WaitSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().wait = Routine::promise_type::Wait::seconds;
        h.promise().seconds = seconds;
    }
    void await_resume() const noexcept {}
};

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().wait = Routine::promise_type::Wait::frame;
    }
    void await_resume() const noexcept {}
};

// Seconds of game time: the wait stands still while the time scale is 0.
inline WaitSeconds wait_seconds(float seconds) { return {seconds}; }
inline NextFrame next_frame() { return {}; }

}  // namespace pursuit
