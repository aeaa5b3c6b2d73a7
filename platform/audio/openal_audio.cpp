/*
 * Plays named and one-shot sounds through OpenAL from clips that are synthesised either at
 * start-up or a piece at a time between frames. A clip goes from its maker in making_ through
 * 16-bit conversion to a device buffer in buffers_; a play on a named source that came too early
 * waits in waiting_ and starts right after the upload. Each named source keeps one voice, while
 * one-shots share a small pool. play() and stop() only set fades up, so update() must run each
 * frame to carry them out. With no device, device_ is null and the calls return without touching
 * OpenAL.
 */
#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <limits>
#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

#include "platform/audio/audio.hpp"
#include "platform/audio/synth.hpp"
#include "platform/core/log.hpp"

namespace pursuit {
namespace {

constexpr int sample_rate = 44100;
// Enough for a burst of gunfire, hits and crashes at once; past it the oldest
// one-shot is cut rather than the new one lost.
constexpr size_t max_one_shots = 32;

// A pitch that is NaN or infinite becomes 1, the clip's own speed; std::clamp alone does not catch
// a NaN.
float clamp_pitch(float p) { return std::isfinite(p) ? std::clamp(p, 0.01f, 8.0f) : 1.0f; }
float clamp_volume(float v) { return std::isfinite(v) ? std::max(v, 0.0f) : 0.0f; }

// A clip as uploaded to the device. The fades are in seconds and hold for each voice that plays
// the clip; 0 means none.
struct Buffer {
    ALuint id = 0;
    float fade_in = 0;
    float fade_out = 0;
};

// The OpenAL source is generated once and reused for later clips. `started` is a running number,
// not a time, and decides which one-shot is cut first.
struct Voice {
    ALuint source = 0;
    std::string clip;
    bool loop = false;
    float volume = 1;     // what the game asked for
    float gain = 1;       // what is set now (differs while fading)
    float fade_rate = 0;  // gain per second; 0 = no fade
    bool stop_when_silent = false;
    uint64_t started = 0;
};

class OpenALSound final : public SoundSystem {
public:
    OpenALSound(Log& log, const std::filesystem::path& dir, SoundStart when) : log_(log) {
        device_ = alcOpenDevice(nullptr);
        if (device_) {
            context_ = alcCreateContext(device_, nullptr);
            // A device without a usable context is closed again, so device_ alone tells the other
            // methods whether there is sound.
            if (!context_ || !alcMakeContextCurrent(context_)) {
                if (context_) alcDestroyContext(context_);
                context_ = nullptr;
                alcCloseDevice(device_);
                device_ = nullptr;
            }
        }
        if (!device_) {
            log_.info("audio: no sound device could be opened; the game goes on without sound");
            return;
        }
        std::vector<std::string> errors;
        for (auto& [name, maker] : audio::clip_makers(dir, sample_rate, errors)) {
            // Filled before any clip is made, so find_clip() can tell a clip still to come, or one
            // that failed, from a name without a file.
            known_.insert(name);
            making_.push_back(Making{name, std::move(maker), {}, {}, 0});
        }
        for (const auto& e : errors) log_.error("audio: " + e);
        // An infinite budget makes prepare() skip the clock and return only once the queue is
        // empty.
        if (when == SoundStart::now) prepare(std::numeric_limits<double>::infinity());
    }

    // Makes clips for about `budget_ms`, a piece at a time: a clip asked for
    // first, then the rest in their files' order.
    bool prepare(double budget_ms) override {
        using clock = std::chrono::steady_clock;
        const auto until = clock::now() + std::chrono::duration<double, std::milli>(std::min(budget_ms, 1e9));
        // A piece is small enough that the clock is looked at often.
        constexpr int64_t piece = 16384;
        while (!making_.empty()) {
            if (budget_ms != std::numeric_limits<double>::infinity() && clock::now() >= until) return false;
            // The front entry stays here over several rounds: its maker is stepped to the end,
            // then its samples are converted, then it is uploaded and dropped.
            Making& m = making_.front();
            if (!m.maker.done()) {
                m.maker.step(piece);
                continue;
            }
            // A failed clip counts as done too, so its error is looked at before its samples are
            // taken.
            if (!m.maker.error().empty()) {
                log_.error("audio: " + m.maker.error());
                making_.pop_front();
                continue;
            }
            if (m.pcm.empty()) {
                m.clip = m.maker.take();
                m.pcm.resize(m.clip.samples.size());
            }
            // The device's 16-bit samples, a piece at a time too.
            const size_t to = std::min(m.pcm.size(), m.converted + static_cast<size_t>(piece));
            // Clamped first so that a sample past full scale cannot overflow 16 bits: 1.0 becomes
            // 32767, 0.5 becomes 16384 and -1.0 becomes -32767.
            for (size_t i = m.converted; i < to; ++i)
                m.pcm[i] = static_cast<int16_t>(std::lround(std::clamp(m.clip.samples[i], -1.0f, 1.0f) * 32767.0f));
            m.converted = to;
            if (m.converted < m.pcm.size()) continue;
            upload(m.name, m.clip, m.pcm);
            // Copied because pop_front() destroys m. The entry must be gone before start_waiting()
            // plays, or a clip the device refused would be taken as still being made and be put
            // back to wait.
            const std::string name = m.name;
            making_.pop_front();
            start_waiting(name);
        }
        return true;
    }

    ~OpenALSound() override {
        if (!device_) return;
        // Sources go before buffers, because OpenAL refuses to delete a buffer that a source still
        // holds. The context has to be current for both.
        for (auto& [name, v] : named_) alDeleteSources(1, &v.source);
        for (auto& v : one_shots_) alDeleteSources(1, &v.source);
        for (auto& [name, b] : buffers_) alDeleteBuffers(1, &b.id);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context_);
        alcCloseDevice(device_);
    }

    bool silent() const override { return device_ == nullptr; }

    void play(const std::string& source, const std::string& clip, float volume, float pitch, bool loop,
              bool one_shot) override {
        if (!device_) return;
        const Buffer* buffer = find_clip(clip);
        if (!buffer) {
            // Still being made: a named source waits for it (the music of the first
            // screen); a one-shot would come late, so it is left out.
            if (still_making(clip) && !one_shot) waiting_[source] = {clip, volume, pitch, loop};
            return;
        }
        // An older play still waiting on this source is dropped, or it would start later over the
        // newer one.
        waiting_.erase(source);
        volume = clamp_volume(volume);
        pitch = clamp_pitch(pitch);
        if (one_shot) {
            Voice& v = free_one_shot();
            start(v, clip, *buffer, volume, pitch, false);
            return;
        }
        // A name gets its OpenAL source on first use and keeps it until the destructor; later
        // plays under that name reuse the voice.
        auto [it, made] = named_.try_emplace(source);
        Voice& v = it->second;
        if (made) alGenSources(1, &v.source);
        if (!made && v.loop && loop && v.clip == clip && !v.stop_when_silent && playing(v)) {
            // The same loop asked for again: only its volume and pitch change.
            alSourcef(v.source, AL_PITCH, pitch);
            // During a fade-in only the target moves: the fade goes on at its old rate and
            // update() ends it at the new volume. Setting the gain at once would jump over the
            // fade.
            v.volume = volume;
            if (v.fade_rate == 0) set_gain(v, volume);
            return;
        }
        start(v, clip, *buffer, volume, pitch, loop);
    }

    void stop(const std::string& source) override {
        if (!device_) return;
        // A play that still waits for its clip must go as well, or the sound would start after it
        // was stopped.
        waiting_.erase(source);
        auto it = named_.find(source);
        if (it == named_.end()) return;
        Voice& v = it->second;
        const auto b = buffers_.find(v.clip);
        if (b != buffers_.end() && b->second.fade_out > 0 && playing(v)) {
            // The fade starts from the present gain, so stopping in the middle of a fade-in makes
            // no jump: gain 0.8 with a fade_out of 2 s gives -0.4 a second. The floor keeps the
            // rate below 0 at gain 0, since a rate of 0 means no fade and the voice would not be
            // stopped.
            v.fade_rate = -std::max(v.gain, 0.001f) / b->second.fade_out;
            v.stop_when_silent = true;
        } else {
            alSourceStop(v.source);
            v.fade_rate = 0;
        }
    }

    void update(float real_dt) override {
        // Written as !(… > 0) so that a NaN step is turned away too.
        if (!device_ || !(real_dt > 0)) return;
        auto step = [&](Voice& v) {
            if (v.fade_rate == 0) return;
            float g = v.gain + v.fade_rate * real_dt;
            // A step past the target lands exactly on it: with volume 0.6, gain 0.55, rate 0.4 and
            // a frame of 0.25 s, g comes to 0.65 and is set to 0.6.
            if (v.fade_rate > 0 && g >= v.volume) {
                g = v.volume;
                v.fade_rate = 0;
            } else if (v.fade_rate < 0 && g <= 0) {
                g = 0;
                v.fade_rate = 0;
                if (v.stop_when_silent) alSourceStop(v.source);
                v.stop_when_silent = false;
            }
            set_gain(v, g);
        };
        for (auto& [name, v] : named_) step(v);
        for (auto& v : one_shots_) step(v);
    }

    int voices_playing() const override {
        int n = 0;
        for (const auto& [name, v] : named_) n += playing(v);
        for (const auto& v : one_shots_) n += playing(v);
        return n;
    }

private:
    // `converted` counts the samples already turned to 16 bits, so the conversion resumes there on
    // the next call of prepare().
    struct Making {
        std::string name;
        audio::ClipMaker maker;
        audio::Clip clip;
        std::vector<int16_t> pcm;
        size_t converted = 0;
    };
    // A play on a named source whose clip is still being made: it starts when the clip is ready.
    struct Waiting {
        std::string clip;
        float volume = 1, pitch = 1;
        bool loop = false;
    };

    // A refused clip is left out of buffers_, so later plays find no buffer and return.
    // alBufferData copies the samples, so pcm may be dropped afterwards.
    void upload(const std::string& name, const audio::Clip& clip, const std::vector<int16_t>& pcm) {
        Buffer b{0, clip.fade_in, clip.fade_out};
        alGenBuffers(1, &b.id);
        alBufferData(b.id, AL_FORMAT_MONO16, pcm.data(), static_cast<ALsizei>(pcm.size() * sizeof(int16_t)),
                     clip.sample_rate);
        if (alGetError() != AL_NO_ERROR) {
            log_.error("audio: the device refused the clip \"" + name + "\"");
            alDeleteBuffers(1, &b.id);
            return;
        }
        buffers_.emplace(name, b);
    }

    void start_waiting(const std::string& clip) {
        for (auto it = waiting_.begin(); it != waiting_.end();) {
            if (it->second.clip != clip) {
                ++it;
                continue;
            }
            // Copied, because the entry is erased before play() uses its values. play() erases by
            // source name as well; with the entry already gone, that leaves `it` valid.
            const auto [source, w] = *it;
            it = waiting_.erase(it);
            play(source, w.clip, w.volume, w.pitch, w.loop, false);
        }
    }

    // A clip not made yet goes to the front of the queue.
    bool still_making(const std::string& clip) {
        auto it = std::find_if(making_.begin(), making_.end(), [&](const Making& m) { return m.name == clip; });
        if (it == making_.end()) return false;
        // Moves one entry to the front and keeps the order of the rest: A B C with C asked for
        // becomes C A B. A front clip whose maker is done only lacks conversion and upload, so it
        // is finished first.
        if (it != making_.begin() && !making_.front().maker.done()) std::rotate(making_.begin(), it, std::next(it));
        return true;
    }

    const Buffer* find_clip(const std::string& clip) {
        auto it = buffers_.find(clip);
        if (it != buffers_.end()) return &it->second;
        // insert().second is true only the first time a name comes, which limits the error to one
        // per name. An empty name is quietly no clip.
        if (!clip.empty() && !known_.count(clip) && reported_.insert(clip).second)
            log_.error("audio: no sound file for the clip \"" + clip + "\" (expected assets/sounds/" + clip + ".json)");
        return nullptr;
    }

    static bool playing(const Voice& v) {
        ALint state = AL_STOPPED;
        alGetSourcei(v.source, AL_SOURCE_STATE, &state);
        return state == AL_PLAYING;
    }

    static void set_gain(Voice& v, float g) {
        v.gain = g;
        alSourcef(v.source, AL_GAIN, g);
    }

    // Finished voices are reused before the pool grows. The reference holds only until the pool
    // grows again, so it must be used at once.
    Voice& free_one_shot() {
        for (auto& v : one_shots_)
            if (!playing(v)) return v;
        if (one_shots_.size() < max_one_shots) {
            one_shots_.emplace_back();
            alGenSources(1, &one_shots_.back().source);
            return one_shots_.back();
        }
        return *std::min_element(one_shots_.begin(), one_shots_.end(),
                                 [](const Voice& a, const Voice& b) { return a.started < b.started; });
    }

    void start(Voice& v, const std::string& clip, const Buffer& b, float volume, float pitch, bool loop) {
        // OpenAL does not accept a new buffer on a source that is playing, so it is stopped first.
        alSourceStop(v.source);
        alSourcei(v.source, AL_BUFFER, static_cast<ALint>(b.id));
        alSourcei(v.source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
        alSourcef(v.source, AL_PITCH, pitch);
        v.clip = clip;
        v.loop = loop;
        v.volume = volume;
        v.stop_when_silent = false;
        v.started = ++starts_;
        // Volume 0.6 over a fade_in of 1.5 s rises by 0.4 a second. The gain is 0 before
        // alSourcePlay, so the first samples are not heard at full volume.
        if (b.fade_in > 0) {
            set_gain(v, 0);
            v.fade_rate = std::max(volume, 0.001f) / b.fade_in;
        } else {
            set_gain(v, volume);
            v.fade_rate = 0;
        }
        alSourcePlay(v.source);
    }

    Log& log_;
    ALCdevice* device_ = nullptr;
    ALCcontext* context_ = nullptr;
    std::map<std::string, Buffer> buffers_;
    std::deque<Making> making_;
    std::set<std::string> known_;  // every clip with a sound file, made or not
    std::map<std::string, Waiting> waiting_;
    std::map<std::string, Voice> named_;
    std::vector<Voice> one_shots_;
    std::set<std::string> reported_;
    uint64_t starts_ = 0;
};

}  // namespace

std::unique_ptr<SoundSystem> make_openal_sound_system(Log& log, const std::filesystem::path& sounds_dir, SoundStart when) {
    return std::make_unique<OpenALSound>(log, sounds_dir, when);
}

std::unique_ptr<AudioOutput> make_openal_audio(Log& log, const std::filesystem::path& sounds_dir) {
    // Makes the whole set before returning, since the caller gets no SoundSystem on which to call
    // prepare().
    return make_openal_sound_system(log, sounds_dir, SoundStart::now);
}

}  // namespace pursuit
