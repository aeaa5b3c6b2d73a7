// Scenes built on a base, and template copies inside scene data.
#include <gtest/gtest.h>

#include "platform/assets/assets.hpp"

namespace pursuit {
namespace {

Json parse(const char* text) { return Json::parse(text); }

// Returns the first object with that name, or null when there is none, so a test can also check
// that an object is gone. The pointer leads into the list itself and is valid only while that list
// lives unchanged.
const Json* object_named(const Json& list, const std::string& name) {
    for (const Json& o : list)
        if (o.value("name", "") == name) return &o;
    return nullptr;
}

// Keeps the set together with the messages from composing it, so a test can look at either.
// scene() follows the lookup result without checking it, so the name must be one that was added.
struct Composed {
    AssetSet set;
    std::vector<std::string> errors;
    const Json& scene(const std::string& name) const { return set.scene(name)->data; }
};

// Registers the base "level" and the template "car", stores the given text under the name "Level",
// and only then composes, since the scene refers to the other two by name. Errors are handed back
// rather than checked here, because some tests want them.
Composed compose(const char* scene, bool with_loop = false) {
    Composed c;
    c.set.add_base("level", parse(R"({"objects": [
        {"name": "Clock", "behaviours": [{"class": "Clock", "minutes": 1, "seconds": 30}]},
        {"name": "Road", "children": [
            {"name": "Traffic", "behaviours": [{"class": "Traffic", "qty": 1}]},
            {"name": "Rain", "active": false}
        ]},
        {"name": "Banner"}
    ]})"));
    c.set.add_template("car", parse(R"({"name": "Car", "position": [0, 0, 0],
        "behaviours": [{"class": "Drive", "top": 60}],
        "children": [{"name": "Model", "model": {"name": "car"}}]})"));
    // The child copies the very template it belongs to, so expanding it would never end. It is
    // added only on request, which keeps it out of the tests that expect an empty error list.
    if (with_loop) c.set.add_template("loop", parse(R"({"name": "Loop", "children": [{"template": "loop"}]})"));
    c.set.add_scene("Level", parse(scene));
    c.set.compose(c.errors);
    return c;
}

TEST(Compose, ASceneStatesOnlyWhatDiffersFromItsBase) {
    const Composed c = compose(R"({
        "base": "level",
        "set": {"Road/Traffic": {"Traffic": {"qty": 4}}, "Road/Rain": {"active": true}},
        "remove": ["Banner"],
        "objects": [{"name": "Extra"}]
    })");
    // Stops the test before the indexing below. The message is evaluated only on failure, so
    // front() is never called on an empty list.
    ASSERT_TRUE(c.errors.empty()) << c.errors.front();
    const Json& objects = c.scene("Level")["objects"];
    // Three objects from the base, less Banner, plus Extra.
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects[0]["behaviours"][0]["seconds"], 30) << "untouched fields stay";
    const Json& road = *object_named(objects, "Road");
    // The path "Road/Traffic" picks the object and the inner key "Traffic" picks the behaviour by
    // its class, which turns the base's 1 into 4.
    EXPECT_EQ(road["children"][0]["behaviours"][0]["qty"], 4);
    EXPECT_EQ(road["children"][1]["active"], true);
    EXPECT_EQ(object_named(objects, "Banner"), nullptr);
    EXPECT_NE(object_named(objects, "Extra"), nullptr);
    EXPECT_FALSE(c.scene("Level").contains("base"));
}

TEST(Compose, TemplateCopiesTakeOverridesAndChanges) {
    const Composed c = compose(R"({"objects": [
        {"template": "car", "name": "Fast_Car", "position": [2.6, 0, 5],
         "set": {"": {"Drive": {"top": 95}}, "Model": {"model": {"name": "car_red"}}},
         "add_children": [{"name": "Siren"}]}
    ]})");
    ASSERT_TRUE(c.errors.empty()) << c.errors.front();
    const Json& car = c.scene("Level")["objects"][0];
    EXPECT_EQ(car["name"], "Fast_Car");
    EXPECT_EQ(car["position"], parse("[2.6, 0, 5]"));
    // The empty path in "set" means the copy itself, so Drive goes from 60 to 95. Other paths,
    // such as "Model", start from the copy and not from the scene.
    EXPECT_EQ(car["behaviours"][0]["top"], 95);
    EXPECT_EQ(car["children"][0]["model"]["name"], "car_red");
    // Model from the template and the added Siren after it. The assert guards the index on the
    // next line.
    ASSERT_EQ(car["children"].size(), 2u);
    EXPECT_EQ(car["children"][1]["name"], "Siren");
    EXPECT_FALSE(car.contains("template"));
    // The template itself is not changed by a copy's overrides.
    EXPECT_EQ(c.set.template_file("car")->data["behaviours"][0]["top"], 60);
}

TEST(Compose, MistakesAreNamed) {
    struct Case {
        const char* scene;
        const char* says;
    };
    for (const Case& k : {
             Case{R"({"base": "nope"})", "'base' names \"nope\", and there is no bases/nope.json"},
             Case{R"({"base": "level", "set": {"Road/Nothing": {"active": false}}})", "there is no object 'Road/Nothing' to change"},
             Case{R"({"base": "level", "set": {"Clock": {"Timer": {"x": 1}}}})", "the object has no behaviour Timer to set"},
             Case{R"({"base": "level", "remove": ["Road/Gone"]})", "there is no object \"Road/Gone\" to remove"},
             Case{R"({"base": "level", "colour": "red"})", "unknown key 'colour'"},
             Case{R"({"objects": [{"template": "missing"}]})", "copies template \"missing\", and there is no such template"},
             Case{R"({"objects": [{"template": "loop"}]})", "copies itself"},
         }) {
        const Composed c = compose(k.scene, true);
        bool found = false;
        // A match in any one message is enough, so a case does not depend on the order of errors
        // or on the text around the expected words.
        for (const auto& e : c.errors) found = found || e.find(k.says) != std::string::npos;
        EXPECT_TRUE(found) << k.says << "\n got: " << (c.errors.empty() ? std::string("no errors") : c.errors.front());
    }
}

}  // namespace
}  // namespace pursuit

#include "platform/backends/headless/headless.hpp"

namespace pursuit {
namespace {

// A behaviour whose one field is written in the data as an object path and read back by the test
// as a reference.
class Link : public Behaviour {
public:
    static void describe(Describe<Link>& d) { d.field("part", &Link::part); }
    ObjectRef part;
};

// Both copies keep the name Pair, so "Pair/Part" describes two different objects in the scene. A
// lookup by path over the whole scene could give both links the same part; each has to be resolved
// inside its own copy.
TEST(Compose, EachCopyOfATemplateWiresToItsOwnParts) {
    Registry reg;
    reg.add<Link>("Link");
    AssetSet set;
    set.add_template("pair", parse(R"({"name": "Pair", "behaviours": [{"class": "Link", "part": "Pair/Part"}],
                                      "children": [{"name": "Part"}]})"));
    set.add_scene("Two", parse(R"({"objects": [{"template": "pair", "position": [-5, 0, 0]},
                                               {"template": "pair", "position": [5, 0, 0]}]})"));
    set.set_build_order({"Two"});
    std::vector<std::string> errors;
    set.compose(errors);
    ASSERT_TRUE(errors.empty());
    HeadlessPlatform p(reg, set, HeadlessOptions{});
    ASSERT_TRUE(p.engine().start("Two"));
    int checked = 0;
    for (const ObjectRef& r : p.engine().objects()) {
        if (const Link* link = r->get<Link>()) {
            ASSERT_TRUE(link->part);
            // The part's parent must be the very object that carries the link. Comparing names
            // would prove nothing, as they are equal in both copies.
            EXPECT_EQ(link->part->parent(), r.get()) << "a copy at x " << r->position().x << " took another copy's part";
            ++checked;
        }
    }
    // Without this count the test would pass if no object had a Link at all.
    EXPECT_EQ(checked, 2);
}

}  // namespace
}  // namespace pursuit
