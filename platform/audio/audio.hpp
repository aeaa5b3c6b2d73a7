#pragma once
// The desktop (and web) sound system: plays the synthesised clips of
// assets/sounds/ through OpenAL, and keeps the game's sound sources (the
// `sound` component of each object) in step with what plays.
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "platform/core/object_ref.hpp"
#include "platform/services/services.hpp"

namespace pursuit {

class Engine;
class Log;

// What the backends need besides AudioOutput's play and stop.
class SoundSystem : public AudioOutput {
public:
    // Once a frame, with real (unscaled) seconds: runs fades and frees voices
    // that have finished.
    virtual void update(float real_dt) = 0;
    // True when no device could be opened: every call is then quietly nothing.
    virtual bool silent() const = 0;
    // How many sources are sounding now (one-shots and looping sources).
    virtual int voices_playing() const = 0;
    // Makes clips not made yet for about `budget_ms`; true once every clip is made.
    // Until its clip is made, a play on a named source waits for it and a one-shot
    // is left out.
    virtual bool prepare(double budget_ms) = 0;
};

// When the clips are made: all before the sound system is returned, or in pieces
// by prepare(), between frames, so no frame waits for the whole set.
enum class SoundStart { now, in_steps };

// Opens the default device and builds every clip of `sounds_dir` (now, or in steps). Without a
// device the game goes on silent and the log says so once. A clip that is asked
// for but has no sound file is an error in the log, once per clip name.
//
// play() on a source that already loops the same clip only changes its volume
// and pitch (that is how the engine hum follows the speed every frame); any
// other play() on a source starts the clip from its beginning. A pitch is kept
// within 0.01…8 (OpenAL refuses 0), a volume at or above 0.
std::unique_ptr<SoundSystem> make_openal_sound_system(Log& log, const std::filesystem::path& sounds_dir,
                                                      SoundStart when = SoundStart::now);
std::unique_ptr<AudioOutput> make_openal_audio(Log& log, const std::filesystem::path& sounds_dir);

// Keeps the objects' sound components and an AudioOutput in step, once a frame
// after the game's hooks ran: a source marked play_on_start sounds when its
// object first takes part (a one-shot unless it loops); the volume, pitch and
// clip a behaviour writes into a looping source are passed on; a looping source
// whose object is gone or inactive is stopped. Sources are named by object path,
// as Engine::play names them.
class SoundSourceSync {
public:
    void frame(Engine& engine, AudioOutput& audio);
    // Everything it started is stopped (a scene switch or shutdown).
    void stop_all(AudioOutput& audio);

private:
    struct Tracked {
        ObjectRef object;
        std::string name;
        std::string clip;
        float volume = 1;
        float pitch = 1;
        bool looping = false;
        bool seen = false;
    };
    std::map<uint64_t, Tracked> tracked_;  // by object slot index and generation
};

}  // namespace pursuit
