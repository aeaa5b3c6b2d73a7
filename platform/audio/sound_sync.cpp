#include "platform/audio/audio.hpp"
#include "platform/engine/engine.hpp"

namespace pursuit {

void SoundSourceSync::frame(Engine& engine, AudioOutput& audio) {
    for (auto& [key, t] : tracked_) t.seen = false;
    engine.for_each_object([&](Object& o) {
        if (!o.sound || o.destroyed() || !o.active()) return;
        const SoundSource& s = *o.sound;
        const ObjectRef ref = o.ref();
        const uint64_t key = (uint64_t(ref.index()) << 32) | ref.generation();
        auto it = tracked_.find(key);
        if (it == tracked_.end()) {
            if (!s.play_on_start) return;
            Tracked t{ref, o.path(), s.clip, s.volume, s.pitch, s.loop, true};
            audio.play(t.name, s.clip, engine.mixed_volume(s), s.pitch, s.loop, !s.loop);
            // A one-shot has nothing more to follow, but is remembered so it
            // does not sound again on the next frame.
            tracked_.emplace(key, std::move(t));
            return;
        }
        Tracked& t = it->second;
        t.seen = true;
        if (!t.looping) return;
        if (s.clip != t.clip || s.volume != t.volume || s.pitch != t.pitch || !s.loop) {
            t.clip = s.clip;
            t.volume = s.volume;
            t.pitch = s.pitch;
            if (!s.loop) {
                audio.stop(t.name);
                t.looping = false;
                return;
            }
            audio.play(t.name, s.clip, engine.mixed_volume(s), s.pitch, true, false);
        }
    });
    for (auto it = tracked_.begin(); it != tracked_.end();) {
        if (it->second.seen) {
            ++it;
            continue;
        }
        // Gone, or switched off: a loop must not keep sounding without its object.
        // An inactive object that comes back sounds again, as when it first started.
        if (it->second.looping) audio.stop(it->second.name);
        it = tracked_.erase(it);
    }
}

void SoundSourceSync::stop_all(AudioOutput& audio) {
    for (auto& [key, t] : tracked_)
        if (t.looping) audio.stop(t.name);
    tracked_.clear();
}

}  // namespace pursuit
