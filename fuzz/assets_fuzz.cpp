// The scene and template loader with its checks, fed one file's bytes. The bytes
// are a scene; an object with "templates" and "bases" also brings those, by name,
// so copies, bases and their bounds are reached. Every error must come back as a
// message: no crash, no sanitizer report, no runaway time or memory.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/register.hpp"
#include "platform/assets/assets.hpp"
#include "platform/engine/instantiate.hpp"

using namespace pursuit;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> errors;
    Json j;
    if (!parse_asset_json(text, "scenes/Fuzz.json", j, errors)) return 0;
    AssetSet set;
    if (j.is_object() && (j.contains("templates") || j.contains("bases"))) {
        for (const char* kind : {"templates", "bases"}) {
            if (!j.contains(kind) || !j[kind].is_object()) continue;
            for (auto it = j[kind].begin(); it != j[kind].end(); ++it) {
                if (kind[0] == 't') set.add_template(it.key(), it.value());
                else set.add_base(it.key(), it.value());
            }
        }
        set.add_scene("Fuzz", j.value("scene", Json::object()));
    } else {
        set.add_scene("Fuzz", j);
    }
    set.set_build_order({"Fuzz"});
    set.compose(errors);
    const std::vector<std::string> more = check_assets(set, game::registry());
    return 0;
}
