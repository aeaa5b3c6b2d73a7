#pragma once
// Objects made from a scene's or a template's data, with errors naming the file,
// the object's path, the class and the field.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/assets/assets.hpp"

namespace pursuit {

class Engine;
class Registry;

// What instantiating each template makes, learnt from its first clean
// instantiation, so the many copies spawned in play (a streak of rain every
// frame) are made without reading the template's data again. An engine keeps
// one; it forgets everything when the asset set's revision moves on.
class TemplatePlans {
public:
    TemplatePlans();
    ~TemplatePlans();
    TemplatePlans(const TemplatePlans&) = delete;
    TemplatePlans& operator=(const TemplatePlans&) = delete;

private:
    friend class Instantiator;
    struct Plan;
    uint64_t revision_ = 0;
    std::unordered_map<const AssetFile*, std::unique_ptr<Plan>> plans_;
};

struct Instantiated {
    std::vector<ObjectRef> objects;  // every object made, parents before children, in file order
    std::vector<std::string> errors;
    bool level = false;  // a scene file's "level": a mission is played in it
};

// Makes the objects of a scene file (`is_scene`) or of one template under
// `parent`. The objects come out staged (invisible to the world, no hooks run);
// on any error they are removed again and only the errors come back.
Instantiated instantiate(Engine& engine, const AssetFile& file, bool is_scene, Object* parent);
// The same for a template of the engine's own asset set, made from what `plans`
// learnt of it when it has been made cleanly before.
Instantiated instantiate_template(Engine& engine, const AssetFile& file, Object* parent, TemplatePlans& plans);

// Loads every scene and template of the set into a scratch engine without running
// anything; returns every error found.
std::vector<std::string> check_assets(const AssetSet& assets, const Registry& registry);

}  // namespace pursuit
