// Reading scenes and templates: a bad file must say which file, which object,
// which class and field, and what was wanted; a good one must load every field.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/engine/instantiate.hpp"
#include "platform/engine/state_dump.hpp"
#include "tests/fixtures/engine_fixture.hpp"

namespace pursuit::test {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Takes the fields by copy and adds the class key, so a case lists just the fields it is about;
// tuning({}) gives a behaviour entry with nothing but its class.
Json tuning(Json fields) {
    fields["class"] = "Tuning";
    return fields;
}

// "Road" holding "Car"; the case's change goes onto Car (or replaces Road's children).
Json road_with_car(Json car_extra) {
    // The extra keys are laid over the car one at a time, so a case can add a component, a button
    // or a misspelt key. The car keeps its name as long as no case passes "name", and the expected
    // 'Road/Car' path depends on that.
    Json car = Json{{"name", "Car"}};
    for (auto it = car_extra.begin(); it != car_extra.end(); ++it) car[it.key()] = it.value();
    return objects({object("Road", {{"children", kids({car})}})});
}

// One faulty scene and the pieces of text its errors must contain. The label in what also becomes
// the test's name, so two cases must differ by more than punctuation.
struct BadFile {
    const char* what;
    Json scene;
    std::vector<std::string> mentions;
};

// GoogleTest finds this by argument lookup and prints the label when a case fails; without it the
// struct would be shown as raw bytes.
void PrintTo(const BadFile& c, std::ostream* os) { *os << c.what; }

// Every line gets its own line break and indent in front, so the result can be appended straight
// to a message, and an empty list adds nothing.
std::string joined(const Lines& lines) {
    std::string s;
    for (const auto& l : lines) s += "\n  " + l;
    return s;
}

// Each mention has to occur in at least one error, but different mentions may be met by different
// errors, and surplus errors go unnoticed. Tests that care about the exact number check the size
// themselves.
void expect_mentions(const Lines& errors, const std::vector<std::string>& mentions) {
    for (const auto& m : mentions) {
        bool found = false;
        for (const auto& e : errors) found = found || e.find(m) != std::string::npos;
        EXPECT_TRUE(found) << "no error mentions \"" << m << "\" in:" << joined(errors);
    }
}

// Joins the engine fixture to the parameter interface, so that a TEST_P body has both the world w
// and GetParam().
class BadFiles : public EngineTest, public ::testing::WithParamInterface<BadFile> {};

// Runs each bad scene through both routes: first the check of the whole asset set, then an actual
// start. Both have to give the same mentions, so a problem found by the checker cannot be passed
// over when a scene opens.
TEST_P(BadFiles, SayWhereAndWhat) {
    const BadFile& c = GetParam();
    w.scene("Bad", c.scene);
    w.tpl("Wreck", object("Wreck"));
    const Lines errors = check_assets(w.assets, w.registry);
    // Stops here when nothing was reported, since every mention below would then fail as well and
    // bury the real cause.
    ASSERT_FALSE(errors.empty()) << c.what;
    expect_mentions(errors, c.mentions);
    // The same problems stop the scene from opening, and go to the log marked as errors.
    EXPECT_FALSE(w.start("Bad"));
    expect_mentions(w.errors(), c.mentions);
    // A refused scene must leave nothing half built: the engine holds no objects, not even the
    // faultless parent Road, and the journal stays empty.
    EXPECT_TRUE(w.engine().objects().empty());
    EXPECT_TRUE(journal.empty());
}

const std::string file = "scenes/Bad.json";
// The object as errors quote it. Component cases append to it, as in car + " collider", which also
// pins the component's name to directly after the object's path.
const std::string car = "object 'Road/Car'";

// Numbers sit just past a limit: 3000000000 and -2147483649 do not fit 32 bits,
// 18446744073709551615 would turn into -1 if forced into a signed integer, and 1e39 fits a double
// but not a float. Misspelt keys also expect the right spelling in the error: "speeed" does not
// contain "speed", so the mention is met by a suggestion and not by the echoed mistake. List
// positions count from zero, so the "x" in [1, "x"] is item 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadFiles,
    ::testing::Values(
        BadFile{"unknown class", road_with_car({{"behaviours", kids({Json{{"class", "Nope"}}})}}),
                {file, car, "unknown behaviour class 'Nope'"}},
        BadFile{"unknown field", road_with_car({{"behaviours", kids({tuning({{"speeed", 3}})})}}),
                {file, car, "behaviour Tuning", "unknown field 'speeed'", "speed"}},
        BadFile{"bool given a number", road_with_car({{"behaviours", kids({tuning({{"flag", 1}})})}}),
                {file, car, "Tuning", "field 'flag'", "expected a boolean", "got 1"}},
        BadFile{"int given a fraction", road_with_car({{"behaviours", kids({tuning({{"count", 1.5}})})}}),
                {file, car, "field 'count'", "whole number", "got 1.5"}},
        BadFile{"int given text", road_with_car({{"behaviours", kids({tuning({{"count", "3"}})})}}),
                {"field 'count'", "whole number", "got \"3\""}},
        BadFile{"int out of range", road_with_car({{"behaviours", kids({tuning({{"count", 3000000000LL}})})}}),
                {"field 'count'", "-2147483648 to 2147483647"}},
        BadFile{"int far out of range", road_with_car({{"behaviours", kids({tuning({{"count", 18446744073709551615ULL}})})}}),
                {"field 'count'", "-2147483648 to 2147483647"}},
        BadFile{"int below range", road_with_car({{"behaviours", kids({tuning({{"count", -2147483649LL}})})}}),
                {"field 'count'", "-2147483648 to 2147483647"}},
        BadFile{"float given text", road_with_car({{"behaviours", kids({tuning({{"speed", "fast"}})})}}),
                {file, car, "field 'speed'", "expected a number", "got \"fast\""}},
        BadFile{"float beyond a float", road_with_car({{"behaviours", kids({tuning({{"speed", 1e39}})})}}),
                {"field 'speed'", "expected a number from -3.4e38 to 3.4e38"}},
        BadFile{"string given a number", road_with_car({{"behaviours", kids({tuning({{"label", 5}})})}}),
                {file, car, "field 'label'", "expected a string", "got 5"}},
        BadFile{"Vec3 too short", road_with_car({{"behaviours", kids({tuning({{"offset", {1, 2}}})})}}),
                {file, car, "field 'offset'", "three numbers", "got [1,2]"}},
        BadFile{"Vec3 of text", road_with_car({{"behaviours", kids({tuning({{"offset", {"1", "2", "3"}}})})}}),
                {"field 'offset'", "three numbers"}},
        BadFile{"Vec3 beyond a float", road_with_car({{"behaviours", kids({tuning({{"offset", {1, 1e39, 3}}})})}}),
                {"field 'offset'", "three numbers"}},
        BadFile{"list item of the wrong type", road_with_car({{"behaviours", kids({tuning({{"steps", {1, "x"}}})})}}),
                {"field 'steps'", "item 1", "whole number"}},
        BadFile{"unresolved object path", road_with_car({{"behaviours", kids({tuning({{"target", "Road/Nope"}})})}}),
                {file, car, "field 'target'", "path of an object in the same file", "'Road/Nope' is none"}},
        BadFile{"unknown template", road_with_car({{"behaviours", kids({tuning({{"prefab", "Ghost"}})})}}),
                {file, car, "field 'prefab'", "there is no template 'Ghost'"}},
        BadFile{"unknown key on an object", road_with_car({{"postion", {1, 2, 3}}}),
                {file, car, "unknown key 'postion'", "position"}},
        BadFile{"unknown key on a component", road_with_car({{"collider", {{"sise", {1, 1, 1}}}}}),
                {file, car + " collider", "unknown key 'sise'", "size"}},
        BadFile{"component field of the wrong type", road_with_car({{"collider", {{"trigger", "yes"}}}}),
                {file, car + " collider 'trigger'", "boolean"}},
        BadFile{"object transform of the wrong type", road_with_car({{"scale", 2}}),
                {file, car + " 'scale'", "three numbers"}},
        BadFile{"layer out of range", road_with_car({{"layer", 40}}), {file, car + " 'layer'", "0 to 31", "40"}},
        BadFile{"missing name", objects({object("Road", {{"children", kids({Json{{"tag", "x"}}})}})}),
                {file, "no \"name\"", "under 'Road'"}},
        BadFile{"empty name", objects({Json{{"name", ""}}}), {file, "no \"name\""}},
        BadFile{"behaviour without a class", road_with_car({{"behaviours", kids({Json{{"speed", 1}}})}}),
                {file, car, "needs \"class\""}},
        BadFile{"behaviours not a list", road_with_car({{"behaviours", "Tuning"}}), {file, car, "'behaviours'"}},
        BadFile{"children not a list", road_with_car({{"children", 3}}), {file, car, "'children'"}},
        BadFile{"not a scene", Json::array(), {file, "{\"objects\": [...]}"}},
        BadFile{"button call to a missing operation",
                road_with_car({{"behaviours", kids({tuning({})})},
                               {"button", {{"click", kids({Json{{"object", ""}, {"call", "Tuning.Nope"}}})}}}}),
                {file, car, "button call 'Tuning.Nope'", "class Tuning has no operation 'Nope'"}},
        BadFile{"button call to a missing class",
                road_with_car({{"button", {{"press", kids({Json{{"call", "Shop.Buy"}}})}}}}),
                {file, car, "button call 'Shop.Buy'", "unknown behaviour class 'Shop'"}},
        BadFile{"button call on an object without that behaviour",
                road_with_car({{"button", {{"release", kids({Json{{"object", "Road"}, {"call", "Tuning.Apply"}}})}}}}),
                {file, car, "object 'Road' has no behaviour Tuning"}},
        BadFile{"button call to a missing object",
                road_with_car({{"button", {{"click", kids({Json{{"object", "Road/Gone"}, {"call", "Tuning.Apply"}}})}}}}),
                {file, car, "'Road/Gone' is none"}},
        BadFile{"button call that is not Class.Operation",
                road_with_car({{"behaviours", kids({tuning({})})}, {"button", {{"click", kids({Json{{"call", "Apply"}}})}}}}),
                {file, car, "\"Class.Operation\""}},
        BadFile{"unknown key in a button binding",
                road_with_car({{"behaviours", kids({tuning({})})},
                               {"button", {{"click", kids({Json{{"call", "Tuning.Apply"}, {"obejct", ""}}})}}}}),
                {file, car, "click[0]", "unknown key 'obejct'"}}),
    [](const ::testing::TestParamInfo<BadFile>& i) {
        // GoogleTest accepts just letters, digits and underscores in a parameter name, so "int
        // given a fraction" becomes int_given_a_fraction.
        std::string n = i.param.what;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        // The name has to be unique within the suite; labels that differ in punctuation alone
        // would end up equal here.
        return n;
    });

// The counterpart of the bad cases: one car that uses the object keys, several components and the
// Tuning fields together. Wreck has to be in the set because prefab names it, and a template name
// without a template is an error.
TEST_F(EngineTest, AGoodFileLoadsEveryField) {
    w.tpl("Wreck", object("Wreck"));
    w.scene("Good", road_with_car({{"tag", "Player"},
                                   {"layer", 8},
                                   {"position", {1, 2, 3}},
                                   {"collider", {{"size", {2, 1, 4}}, {"trigger", true}}},
                                   {"body", {{"mass", 3}, {"fast", true}}},
                                   {"text", {{"text", "Go"}, {"size", 20}}},
                                   {"sound", {{"clip", "siren"}, {"loop", true}}},
                                   {"animator", {{"controller", "Doors"}, {"parameters", {{"open", true}}}}},
                                   {"button", {{"click", kids({Json{{"object", "Road/Car"}, {"call", "Tuning.Apply"}}})}}},
                                   {"behaviours", kids({tuning({{"flag", true},
                                                                {"count", -7},
                                                                {"speed", 2.5},
                                                                {"label", "Level_01"},
                                                                {"offset", {0.5, -1, 2}},
                                                                {"target", "Road"},
                                                                {"prefab", "Wreck"},
                                                                {"steps", {2147483647, -2147483648LL, 0}}})})}}));
    // The checker has to be silent before the scene is started, so a later failure lies in the
    // loading and not in the test's own scene.
    EXPECT_TRUE(check_assets(w.assets, w.registry).empty());
    ASSERT_TRUE(w.start());
    EXPECT_TRUE(w.errors().empty());
    Object& car = w.get("Road/Car");
    const Tuning& t = w.get<Tuning>("Road/Car");
    EXPECT_TRUE(t.flag);
    EXPECT_EQ(t.count, -7);
    EXPECT_FLOAT_EQ(t.speed, 2.5f);
    EXPECT_EQ(t.label, "Level_01");
    EXPECT_EQ(t.offset, (Vec3{0.5f, -1, 2}));
    // Compares addresses, not names: the path "Road" in the file must have become a reference to
    // the very object in the scene, here the car's own parent.
    EXPECT_EQ(t.target.get(), &w.get("Road"));
    EXPECT_EQ(t.prefab.name, "Wreck");
    // Both ends of the 32-bit range are accepted; the bad cases refuse -2147483649, one below the
    // lower end.
    EXPECT_EQ(t.steps, (std::vector<int32_t>{INT32_MAX, INT32_MIN, 0}));
    EXPECT_EQ(car.tag, "Player");
    EXPECT_EQ(car.layer, 8);
    // The checks below look inside these components, so a missing one has to end the test here and
    // not crash it.
    ASSERT_TRUE(car.collider && car.body && car.text && car.sound && car.animator && car.button);
    EXPECT_EQ(car.collider->size, (Vec3{2, 1, 4}));
    EXPECT_TRUE(car.collider->trigger);
    EXPECT_FLOAT_EQ(car.body->mass, 3);
    EXPECT_EQ(car.animator->parameters.at("open"), true);
    ASSERT_EQ(car.button->click.size(), 1u);
    EXPECT_EQ(car.button->click[0].target.get(), &car);
    // A component the file does not list stays unset; no empty picture is made for it.
    EXPECT_FALSE(car.picture);
    // Goes one step beyond comparing fields: the click binding read from the file must be
    // something the engine can actually carry out on its target.
    EXPECT_TRUE(w.engine().call(car.button->click[0].target.get(), car.button->click[0].call));
}

// Checking must go on after the first problem, both within one object and across files. Canvas
// alone has three: an unknown key, an unknown class and a wrong value in the behaviour listed
// after that class.
TEST_F(EngineTest, CheckAssetsListsEveryErrorOfASet) {
    // Several problems per file, of different kinds, in scenes and templates alike.
    w.scene("Menu", objects({object("Canvas", {{"colour", 1},
                                               {"behaviours", kids({Json{{"class", "Nope"}}, tuning({{"flag", "no"}})})}}),
                             object("Panel", {{"behaviours", kids({tuning({{"target", "Canvas/Gone"}})})}})}));
    w.scene("Shop", objects({object("Till", {{"children", kids({Json::object()})}}),
                             object("Drawer", {{"behaviours", kids({tuning({{"speed", true}})})}})}));
    w.tpl("Police_Car", object("Police_Car", {{"behaviours", kids({tuning({{"prefab", "Nowhere"}, {"conut", 1}})})}}));
    w.scene("Fine", objects({object("Alright")}));
    const Lines errors = check_assets(w.assets, w.registry);
    expect_mentions(errors, {"scenes/Menu.json: object 'Canvas': unknown key 'colour'",
                             "scenes/Menu.json: object 'Canvas': unknown behaviour class 'Nope'",
                             "scenes/Menu.json: object 'Canvas', behaviour Tuning, field 'flag'",
                             "scenes/Menu.json: object 'Panel', behaviour Tuning, field 'target'",
                             "scenes/Shop.json: an object has no \"name\"",
                             "scenes/Shop.json: object 'Drawer', behaviour Tuning, field 'speed'",
                             "templates/Police_Car.json: object 'Police_Car', behaviour Tuning, field 'prefab'",
                             "templates/Police_Car.json: object 'Police_Car', behaviour Tuning: unknown field 'conut'"});
    // The count catches duplicates and follow-on errors, which expect_mentions lets pass. Menu
    // gives four, Shop two and Police_Car two, which makes eight.
    EXPECT_EQ(errors.size(), 8u) << joined(errors);
    // The faultless scene in the same set must not be drawn into any message.
    for (const auto& e : errors) EXPECT_EQ(e.find("Fine"), std::string::npos) << e;
}

// The fault sits in the child Part, not in the template's root, so a spawn that checked as it
// built would already have made an object by the time it found it.
TEST_F(EngineTest, ABadTemplateSpawnsNothingAndSaysWhy) {
    w.scene("Main", objects({object("Root")}));
    w.tpl("Broken", object("Broken", {{"children", kids({object("Part", {{"behaviours", kids({tuning({{"count", "x"}})})}})})}}));
    ASSERT_TRUE(w.start());
    const size_t before = w.engine().objects().size();
    EXPECT_FALSE(w.engine().spawn(TemplateRef{"Broken"}, {}, {}, &w.get("Root")));
    // Counts all the engine's objects as well as Root's children, so a leftover that was not
    // attached to its parent would show too.
    EXPECT_EQ(w.engine().objects().size(), before);
    EXPECT_TRUE(w.get("Root").children().empty());
    expect_mentions(w.errors(), {"templates/Broken.json: object 'Broken/Part', behaviour Tuning, field 'count'"});
    // The engine has to get through another frame after the refused spawn.
    w.frame();
}

// A path inside a template starts at the template's own root, so "Car/Body" holds wherever the
// copy is placed. With two copies alive, a lookup through the whole scene could give both guns the
// same body.
TEST_F(EngineTest, PathsInATemplateAreItsOwn) {
    w.scene("Main", objects({object("Root")}));
    w.tpl("Car", object("Car", {{"children", kids({object("Body"), object("Gun", {{"behaviours", kids({tuning({{"target", "Car/Body"}})})}})})}}));
    ASSERT_TRUE(w.start());
    // One copy goes under Root and the other to the top level, so their full paths differ while
    // the path written in the template stays the same.
    ObjectRef a = w.engine().spawn(TemplateRef{"Car"}, {}, {}, &w.get("Root"));
    ObjectRef b = w.engine().spawn(TemplateRef{"Car"});
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->find_child("Gun")->get<Tuning>()->target.get(), a->find_child("Body"));
    EXPECT_EQ(b->find_child("Gun")->get<Tuning>()->target.get(), b->find_child("Body"));
    // The object's own path does include the parent it was spawned under, unlike the path the
    // template uses.
    EXPECT_EQ(a->find_child("Body")->path(), "Root/Car/Body");
}

// Copies after the first are made from what the first taught the engine: each
// must come out as the first did, down to its behaviours' fields, and a template
// changed in the set must be made as it now is.
TEST_F(EngineTest, EveryCopyOfATemplateIsMadeAlike) {
    // The three parents have one-letter names on purpose of the comparison below, which cuts a
    // fixed two characters off each path.
    w.scene("Main", objects({object("A"), object("B"), object("C")}));
    w.tpl("Wreck", object("Wreck"));
    // The template mixes what a copy could lose: a transform, components, an inactive child, and
    // references that run both ways, from Car to its Gun and from Gun back to Car.
    const Json car = object(
        "Car", {{"tag", "Police"},
                {"layer", 9},
                {"position", {1, 2, 3}},
                {"euler", {0, 30, 0}},
                {"scale", {2, 2, 2}},
                {"collider", {{"size", {2, 1, 4}}, {"trigger", true}}},
                {"body", {{"mass", 3}}},
                {"model", {{"name", "car"}}},
                {"sound", {{"clip", "siren"}, {"loop", true}}},
                {"animator", {{"controller", "Doors"}, {"parameters", {{"open", true}}}}},
                {"behaviours", kids({tuning({{"count", 4}, {"target", "Car/Gun"}, {"prefab", "Wreck"}}), probe()})},
                {"children", kids({object("Gun", {{"active", false}, {"text", {{"text", "bang"}}},
                                                  {"behaviours", kids({tuning({{"target", "Car"}, {"steps", {1, 2}}})})}}),
                                   object("Light", {{"picture", {{"image", "glow"}}}})})}});
    w.tpl("Car", car);
    ASSERT_TRUE(w.start());
    Object* made[3] = {};
    const char* under[3] = {"A", "B", "C"};
    // The order matters: the first pass makes the copy the other two are measured against.
    for (int i = 0; i < 3; ++i) {
        made[i] = w.engine().spawn(TemplateRef{"Car"}, {}, {}, &w.get(under[i])).get();
        ASSERT_TRUE(made[i]);
    }
    // Each copy's objects as the dump shows them, without the parent's name.
    const Json dump = dump_state(w.engine(), 0, 0, nullptr);
    Json copies[3] = {Json::array(), Json::array(), Json::array()};
    // Taken by value, since the path is rewritten below and the dump is const.
    for (Json o : dump["objects"]) {
        const std::string path = o["path"];
        for (int i = 0; i < 3; ++i) {
            // A search with rfind from position 0 is a test for a prefix. The slash in it leaves
            // out the parent itself, whose path is just "A".
            if (path.rfind(std::string(under[i]) + "/", 0) != 0) continue;
            // "A/Car/Gun" and "B/Car/Gun" both become "Car/Gun", so what is left to differ is the
            // copies' real content.
            o["path"] = path.substr(2);
            copies[i].push_back(o);
        }
    }
    // Expects Car, Gun and Light. Without this check three empty lists would compare equal and the
    // test would pass having seen nothing.
    ASSERT_EQ(copies[0].size(), 3u) << copies[0].dump();
    EXPECT_EQ(copies[1], copies[0]);
    EXPECT_EQ(copies[2], copies[0]);
    // Checks the references by address, which tells a copy's own gun from the gun of another copy
    // with the same name.
    for (Object* o : made) {
        Object* gun = o->find_child("Gun");
        ASSERT_TRUE(gun);
        const Tuning& t = *o->get<Tuning>();
        EXPECT_EQ(t.count, 4);
        EXPECT_EQ(t.target.get(), gun);  // its own copy's gun
        EXPECT_EQ(t.prefab.name, "Wreck");
        EXPECT_EQ(gun->get<Tuning>()->target.get(), o);
        EXPECT_EQ(gun->get<Tuning>()->steps, (std::vector<int32_t>{1, 2}));
        EXPECT_FALSE(gun->active());
    }

    // The behaviours are replaced along with the children, because the old target "Car/Gun" would
    // have no object to point to once the gun is gone.
    Json changed = car;
    changed["tag"] = "Taxi";
    changed["behaviours"] = kids({tuning({{"count", 5}})});
    changed.erase("children");
    // Stores the new version under the name that has already been spawned three times. Anything
    // kept from those spawns has to give way: the next copy must show Taxi, a count of 5 and no
    // children.
    w.tpl("Car", changed);
    Object* later = w.engine().spawn(TemplateRef{"Car"}).get();
    ASSERT_TRUE(later);
    EXPECT_EQ(later->tag, "Taxi");
    EXPECT_EQ(later->get<Tuning>()->count, 5);
    EXPECT_TRUE(later->children().empty());
    EXPECT_TRUE(w.errors().empty());
}

// ---------------------------------------------------------------- reading a folder

class AssetFolder : public ::testing::Test {
protected:
    // The process id and the test's name go into the folder name, so tests running side by side in
    // separate processes do not write into each other's files. Clearing it first removes what an
    // interrupted run may have left. The subfolders are made here because opening a file for
    // writing does not create them.
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("pursuit_assets_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "scenes");
        fs::create_directories(dir_ / "templates");
    }
    void TearDown() override { fs::remove_all(dir_); }
    // Replaces a file that already exists, which the looping tests rely on. Binary mode keeps line
    // ends as given, and the temporary stream closes at the end of the statement, so the text is
    // on disk before the next load.
    void write(const std::string& rel, const std::string& text) {
        std::ofstream(dir_ / rel, std::ios::binary) << text;
    }
    fs::path dir_;
};

// Covers a folder with no faults. The text file among the templates must be neither an error nor a
// template, which the count of one at the end confirms.
TEST_F(AssetFolder, ReadsBuildScenesAndTemplates) {
    write("build.json", R"({"scenes": ["Start", "MainMenu"]})");
    write("scenes/Start.json", R"({"objects": [{"name": "Boot"}]})");
    write("scenes/MainMenu.json", R"({"objects": []})");
    write("templates/Police_Car.json", R"({"name": "Police_Car"})");
    write("templates/notes.txt", "not a template");
    Lines errors;
    const AssetSet set = AssetSet::load(dir_, errors);
    EXPECT_TRUE(errors.empty()) << joined(errors);
    EXPECT_EQ(set.build_order(), (Lines{"Start", "MainMenu"}));
    // A scene's number is its place in the build list, counted from zero, so the second of two
    // gets 1; an unknown name gives -1.
    EXPECT_EQ(set.scene_number("MainMenu"), 1);
    EXPECT_EQ(set.scene_number("Nope"), -1);
    ASSERT_NE(set.template_file("Police_Car"), nullptr);
    EXPECT_EQ(set.template_file("Police_Car")->file, "templates/Police_Car.json");
    EXPECT_EQ(set.templates().size(), 1u);
}

struct ParseCase {
    const char* what;
    std::string text;
    std::string where;  // "line L, column C"
};

TEST_F(AssetFolder, InvalidJsonNamesFileLineAndColumn) {
    const std::vector<ParseCase> cases = {
        {"doubled comma", "{\n  \"objects\": [\n    {\"name\": \"A\",, }\n  ]\n}\n", "line 3, column 18"},
        {"missing closing brace", "{\"objects\": [\n]\n", "line 3, column 1"},
        {"bare word", "{\"objects\": [{\"name\": Boot}]}", "line 1, column 23"},
        {"empty file", "", "line 1, column 1"},
    };
    for (const auto& c : cases) {
        fs::remove_all(dir_ / "scenes");
        fs::create_directories(dir_ / "scenes");
        write("build.json", R"({"scenes": ["Good"]})");
        write("scenes/Good.json", R"({"objects": []})");
        // Broken is not in the build list, yet a load reads it and reports it, so a scene file is
        // checked even when no build entry asks for it.
        write("scenes/Broken.json", c.text);
        Lines errors;
        const AssetSet set = AssetSet::load(dir_, errors);
        ASSERT_EQ(errors.size(), 1u) << c.what << joined(errors);
        // Finding the text at position 0 makes this a prefix check; the parser's own reason may
        // follow the place.
        EXPECT_EQ(errors[0].rfind("scenes/Broken.json: not valid JSON at " + c.where, 0), 0u) << c.what << ": " << errors[0];
        // What could be read is kept.
        EXPECT_NE(set.scene("Good"), nullptr) << c.what;
        EXPECT_EQ(set.scene("Broken"), nullptr) << c.what;
    }
}

// Well-formed files that ask for too much: each is refused with its name, the
// rest of the folder is kept, and none takes long.
TEST_F(AssetFolder, HostileFilesAreRefusedByName) {
    // Builds objects inside one another: nested(2) is an object holding an object with an empty
    // children list. Each level adds two levels of JSON, the object and its list.
    auto nested = [](int levels) {
        std::string s = R"({"objects": [)";
        for (int i = 0; i < levels; ++i) s += R"({"name": "N", "children": [)";
        for (int i = 0; i < levels; ++i) s += "]}";
        return s + "]}";
    };
    struct Case {
        const char* what;
        std::string file, text, says;
    };
    // The two depth cases reach different limits. 100 nested objects make 202 levels of JSON,
    // under 256, so the limit of 64 objects is what stops them, while 2000 go past the JSON limit
    // first. The copying cases are tiny on disk but grow fast: three copies per step pass 50000
    // after ten steps (59049), and the chain would end in 4 to the power 11, or 4194304, copies of
    // T12.
    const std::vector<Case> cases = {
        {"a number past double range", "scenes/Huge.json", R"({"objects": [{"name": "A", "position": [1e309, 0, 0]}]})",
         "scenes/Huge.json: not usable JSON"},
        {"children nested 2000 deep", "scenes/Deep.json", nested(2000),
         "scenes/Deep.json: nests deeper than 256 levels"},
        {"children nested 100 deep", "scenes/Deep.json", nested(100), "scenes/Deep.json: objects nest deeper than 64 levels"},
        {"a template that copies itself three times", "templates/Tri.json",
         R"({"name": "Tri", "children": [{"template": "Tri"}, {"template": "Tri"}, {"template": "Tri"}]})",
         "templates/Tri.json: expands to more than 50000 objects (copying template Tri > Tri > Tri"},
        {"a 12-deep chain of four copies each", "scenes/Chain.json", R"({"objects": [{"template": "T01"}]})",
         "scenes/Chain.json: expands to more than 50000 objects (copying template T01 > T02 > T03"},
    };
    // The chain's links: T01 copies T02 four times, ..., T12 is one object.
    auto chain = [&] {
        for (int i = 1; i <= 12; ++i) {
            char name[8], next[8];
            std::snprintf(name, sizeof name, "T%02d", i);
            std::snprintf(next, sizeof next, "T%02d", i + 1);
            std::string children;
            // The test on i leaves T12 without children and so ends the chain; the name T13 is
            // formed for it but not written anywhere.
            for (int k = 0; i < 12 && k < 4; ++k) children += std::string(k ? ", " : "") + R"({"template": ")" + next + R"("})";
            write(std::string("templates/") + name + ".json",
                  std::string(R"({"name": ")") + name + R"(", "children": [)" + children + "]}");
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir_ / "scenes");
        fs::remove_all(dir_ / "templates");
        fs::create_directories(dir_ / "scenes");
        fs::create_directories(dir_ / "templates");
        write("build.json", R"({"scenes": ["Good"]})");
        write("scenes/Good.json", R"({"objects": [{"name": "Fine"}]})");
        write(c.file, c.text);
        // The chain is written for every case although one scene uses it. Its upper links are too
        // big by themselves, T04 alone coming to 87381 objects, so errors about them can stand
        // beside the one looked for.
        chain();
        Lines errors;
        const AssetSet set = AssetSet::load(dir_, errors);
        bool said = false;
        // Searches all the errors instead of counting them, because the chain's templates can add
        // their own.
        for (const std::string& e : errors) said |= e.find(c.says) != std::string::npos;
        EXPECT_TRUE(said) << joined(errors).substr(0, 1000);
        EXPECT_NE(set.scene("Good"), nullptr);
    }
}

TEST_F(AssetFolder, BuildProblems) {
    struct Case {
        const char* what;
        const char* build;
        std::vector<std::string> mentions;  // all in the one error each build gives
    };
    // Start.json stays in place through all the cases; the loop rewrites just build.json, so each
    // error comes from the build list.
    write("scenes/Start.json", R"({"objects": []})");
    const std::vector<Case> cases = {
        {"scene without a file", R"({"scenes": ["Start", "Level_01"]})", {"build.json: scene 'Level_01' has no file scenes/Level_01.json"}},
        {"listed twice", R"({"scenes": ["Start", "Start"]})", {"build.json: scene 'Start' is listed twice"}},
        {"not a list", R"({"levels": []})", {"build.json: expected {\"scenes\""}},
        {"not a name", R"({"scenes": ["Start", 3]})", {"build.json: expected a scene name", "got 3"}},
        {"not JSON", R"({"scenes": [)", {"build.json: not valid JSON at line 1"}},
    };
    for (const auto& c : cases) {
        write("build.json", c.build);
        Lines errors;
        AssetSet::load(dir_, errors);
        EXPECT_EQ(errors.size(), 1u) << c.what << joined(errors);
        expect_mentions(errors, c.mentions);
    }
    Lines errors;
    // A folder that does not exist gives one error about the folder itself, not one for each file
    // that could not be found in it.
    AssetSet::load(dir_ / "missing", errors);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("not an assets folder"), std::string::npos);
}

// The picture table beside build.json says how pictures are shown; a load and an
// opening read it alike, a name it does not list looks plain, and each mistake names
// the file, the picture and the key.
TEST_F(AssetFolder, PictureStylesComeFromThePictureTable) {
    write("build.json", R"({"scenes": ["Start"]})");
    write("scenes/Start.json", R"({"objects": []})");
    write("pictures.json", R"({"pictures": {
        "gauge": {"look": "flat", "fill": [1, 0.5, 0, 1], "tinted": false, "size": [300, 20], "anchor": "top",
                  "offset": [0, -40], "bar": true, "track": [0, 0, 0, 0.5]},
        "note": {"look": "glyph", "glyph": "N", "held": {"rim": [1, 1, 1, 1]}, "marker": true, "strip": true}}})");
    // Runs the same checks on a full load and on an opening, which is given an empty callback
    // because no late error is expected here.
    for (bool opened : {false, true}) {
        Lines errors;
        const AssetSet set = opened ? AssetSet::open(dir_, errors, {}) : AssetSet::load(dir_, errors);
        EXPECT_TRUE(errors.empty()) << joined(errors);
        const PictureStyle& gauge = set.picture_style("gauge");
        EXPECT_EQ(gauge.look, PictureStyle::Look::flat);
        EXPECT_EQ(gauge.fill.g, 0.5f);
        EXPECT_FALSE(gauge.tinted);
        EXPECT_TRUE(gauge.own_size && gauge.width == 300 && gauge.height == 20);
        EXPECT_EQ(gauge.anchor, "top");
        // The table gives two numbers for the offset; the third part of the vector is filled with
        // 0.
        EXPECT_EQ(gauge.offset, (Vec3{0, -40, 0}));
        EXPECT_TRUE(gauge.bar && gauge.track && gauge.track->a == 0.5f);
        const PictureStyle& note = set.picture_style("note");
        EXPECT_EQ(note.glyph, "N");
        EXPECT_EQ(note.held_rim.r, 1);
        // The note sets the rim of its held look but not the fill, so the fill is compared with
        // that of a default style and not with a number written here.
        EXPECT_EQ(note.held_fill.r, PictureStyle{}.held_fill.r) << "what the entry leaves out stays plain";
        EXPECT_TRUE(note.marker && note.strip && !note.own_size);
        // Differs from the listed name in its capital letter, so the lookup finds no entry and
        // hands back the plain style: a panel 140 wide.
        const PictureStyle& other = set.picture_style("Gauge");
        EXPECT_EQ(other.look, PictureStyle::Look::panel) << "names are exact";
        EXPECT_EQ(other.width, 140);
    }
    struct Case {
        const char* table;
        std::vector<std::string> mentions;
    };
    // Each table holds one mistake. A nested key is named with a dot, as in 'held.fill', so the
    // message tells it from the outer 'fill'.
    const std::vector<Case> cases = {
        {R"({"styles": {}})", {"pictures.json: expected {\"pictures\""}},
        {R"({"pictures": {"a": {"colour": [1, 1, 1, 1]}}})", {"pictures.json: picture 'a': unknown key 'colour'", "expected look"}},
        {R"({"pictures": {"a": {"fill": [1, 1, 1]}}})", {"picture 'a': 'fill': expected [red, green, blue, alpha]", "got [1,1,1]"}},
        {R"({"pictures": {"a": {"held": {"fill": [1, 1, 1, "x"]}}}})", {"picture 'a': 'held.fill': expected"}},
        {R"({"pictures": {"a": {"held": {"edge": [1, 1, 1, 1]}}}})", {"'held': unknown key 'edge'"}},
        {R"({"pictures": {"a": {"look": "round"}}})", {"'look': expected \"panel\", \"flat\" or \"glyph\"", "got \"round\""}},
        {R"({"pictures": {"a": {"look": "glyph"}}})", {"picture 'a': a glyph look needs its 'glyph'"}},
        {R"({"pictures": {"a": {"size": [-1, 20]}}})", {"'size': expected a width and height of 0 or more"}},
        {R"({"pictures": {"a": {"bar": 1}}})", {"'bar': expected true or false, got 1"}},
        {R"({"pictures": {"a": "flat"}})", {"picture 'a': expected an object of style keys"}},
        {R"({"pictures": [)", {"pictures.json: not valid JSON at line 1"}},
    };
    for (const auto& c : cases) {
        write("pictures.json", c.table);
        Lines errors;
        const AssetSet set = AssetSet::load(dir_, errors);
        EXPECT_EQ(errors.size(), 1u) << c.table << joined(errors);
        expect_mentions(errors, c.mentions);
        // The glyph case shows the point best: its look is valid by itself, but with the glyph
        // missing the whole entry is dropped and the picture stays a panel.
        EXPECT_EQ(set.picture_style("a").look, PictureStyle::Look::panel) << "a faulty style is not half taken";
    }
}

// A folder opened for reading on demand gives, file by file, what a full load
// gives: the same composed scenes and templates, whether asked for one by one
// or read ahead; a file that cannot be read is reported when first needed and
// then counts as missing.
TEST_F(AssetFolder, OpenedOnDemandComposesAsLoad) {
    write("build.json", R"({"scenes": ["Start", "Level", "Broken"]})");
    // The fixture makes folders for scenes and templates but not for bases, and write needs the
    // folder to exist.
    fs::create_directories(dir_ / "bases");
    write("bases/level.json", R"({"objects": [{"name": "Road"}, {"name": "Rain", "active": false}]})");
    write("scenes/Start.json", R"({"objects": [{"name": "Boot"}]})");
    // Brings the ways of composing together: a base whose inactive Rain is switched on, and a copy
    // of Car under a new name with a change to its child Body. Car in turn copies Wheel, so
    // reading this one scene reaches three other files.
    write("scenes/Level.json", R"({"base": "level", "set": {"Rain": {"active": true}},
        "objects": [{"template": "Car", "name": "Fast_Car", "set": {"Body": {"tag": "Fast"}}}]})");
    write("scenes/Broken.json", R"({"objects": [)");
    write("templates/Car.json", R"({"name": "Car", "children": [{"template": "Wheel"}, {"name": "Body"}]})");
    write("templates/Wheel.json", R"({"name": "Wheel"})");
    // Well-formed JSON whose fault shows when its copies are resolved, unlike Broken, which cannot
    // be parsed at all.
    write("templates/Bad.json", R"({"name": "Bad", "children": [{"template": "Nowhere"}]})");
    Lines load_errors;
    const AssetSet loaded = AssetSet::load(dir_, load_errors);

    // Two lists, because the errors come at two times: errors is filled while opening, late
    // through the callback as files are read. The callback holds late by reference, so late has to
    // be declared before the set and outlive it.
    Lines errors, late;
    const AssetSet opened = AssetSet::open(dir_, errors, [&](const std::string& e) { late.push_back(e); });
    EXPECT_TRUE(errors.empty()) << joined(errors);
    EXPECT_EQ(opened.build_order(), loaded.build_order());
    ASSERT_NE(opened.scene("Level"), nullptr);
    EXPECT_EQ(opened.scene("Level")->data, loaded.scene("Level")->data);
    // Broken and Bad are both in the folder by now, so an empty list shows that asking for Level
    // did not read them.
    EXPECT_TRUE(late.empty()) << "only what was asked for is read" << joined(late);
    EXPECT_EQ(opened.scene("Broken"), nullptr);
    ASSERT_EQ(late.size(), 1u) << joined(late);
    EXPECT_EQ(late[0].rfind("scenes/Broken.json: not valid JSON", 0), 0u) << late[0];
    // Asking again gives null again, and the unchanged count shows that the failure is remembered
    // and not reported anew.
    EXPECT_EQ(opened.scene("Broken"), nullptr);
    EXPECT_EQ(late.size(), 1u) << "a file is reported once";
    EXPECT_EQ(opened.template_file("Nowhere"), nullptr);

    // Each call prepares some more of the folder and returns false once nothing is left, so the
    // loop reads ahead everything not asked for so far, Bad among it.
    while (opened.prepare_one()) {
    }
    EXPECT_NE(std::find_if(late.begin(), late.end(), [](const std::string& e) {
                  return e.find("templates/Bad.json: object copies template \"Nowhere\"") != std::string::npos;
              }), late.end()) << joined(late);
    // A full load reports one problem more than reading on demand. Broken must not be reported a
    // second time by the read-ahead, or the numbers would no longer fit.
    EXPECT_EQ(late.size(), load_errors.size() - 1) << "the same problems but the missing scene's: " << joined(late);
    // The loops go through the loaded names, so a file present in the opened set alone would go
    // unseen without the sizes being compared first.
    ASSERT_EQ(opened.scenes().size(), loaded.scenes().size());
    for (const auto& [name, file] : loaded.scenes()) EXPECT_EQ(opened.scene(name)->data, file.data) << name;
    ASSERT_EQ(opened.templates().size(), loaded.templates().size());
    for (const auto& [name, file] : loaded.templates()) EXPECT_EQ(opened.template_file(name)->data, file.data) << name;
}

// Repeats the comparison on the real assets, where neither way of reading may report anything. A
// mistake in any shipped scene or template therefore fails this test too.
TEST(AssetSetOpen, TheGamesOwnAssetsComposeAsALoadDoes) {
    Lines load_errors, errors, late;
    const AssetSet loaded = AssetSet::load(PURSUIT_ASSETS_DIR, load_errors);
    const AssetSet opened = AssetSet::open(PURSUIT_ASSETS_DIR, errors, [&](const std::string& e) { late.push_back(e); });
    EXPECT_TRUE(load_errors.empty() && errors.empty()) << joined(load_errors) << joined(errors);
    // Asks for the first scene before the read-ahead, so it is composed on demand and not taken
    // from files prepared earlier.
    ASSERT_NE(opened.scene(opened.build_order().front()), nullptr);
    EXPECT_EQ(opened.scene(opened.build_order().front())->data, loaded.scene(loaded.build_order().front())->data);
    int prepared = 0;
    while (opened.prepare_one()) ++prepared;
    // If opening had already read everything, nothing would be left to prepare and the comparison
    // below would say little about reading on demand.
    EXPECT_GT(prepared, 0);
    EXPECT_TRUE(late.empty()) << joined(late);
    ASSERT_EQ(opened.scenes().size(), loaded.scenes().size());
    for (const auto& [name, file] : loaded.scenes()) EXPECT_EQ(opened.scene(name)->data, file.data) << name;
    ASSERT_EQ(opened.templates().size(), loaded.templates().size());
    for (const auto& [name, file] : loaded.templates()) EXPECT_EQ(opened.template_file(name)->data, file.data) << name;
}

// ---------------------------------------------------------------- reflection

TEST_F(EngineTest, StaticFieldsAreListedSetAndReset) {
    // The list is compared as a whole, so both its order, by class and then by name, and the
    // absence of other entries are fixed. A new static field in the fixture's classes has to be
    // added here.
    const auto statics = w.registry.statics();
    Lines names;
    for (const StaticInfo* s : statics) names.push_back(s->class_name + "." + s->name);
    EXPECT_EQ(names, (Lines{"Counter.total", "Tuning.title", "Tuning.volume"}));
    const StaticInfo* volume = w.registry.find_static("Tuning.volume");
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(w.registry.find_static("Tuning.nope"), nullptr);
    // The lookup needs the class in front; a bare field name finds nothing even though one class
    // alone has it.
    EXPECT_EQ(w.registry.find_static("volume"), nullptr);
    std::string expected;
    // A successful read writes straight into the C++ static, as the next line shows. A failed one
    // returns false and puts what was wanted into expected.
    EXPECT_TRUE(volume->read(Json(0.1), expected));
    EXPECT_FLOAT_EQ(Tuning::volume, 0.1f);
    // The float nearest to 0.1 would print as 0.10000000149011612 if it were simply widened to a
    // double.
    EXPECT_EQ(volume->write().dump(), "0.1") << "dumped as the float's shortest text";
    EXPECT_FALSE(volume->read(Json("loud"), expected));
    EXPECT_EQ(expected, "a number");
    Tuning::title = "Changed";
    // Statics outlive a scene and an engine, so values set by one test would reach the next in the
    // same process; the reset must bring back the starting values of both fields.
    w.registry.reset_statics();
    EXPECT_FLOAT_EQ(Tuning::volume, 0.5f);
    EXPECT_EQ(Tuning::title, "Pursuit");
}

TEST_F(EngineTest, FieldsWriteBackAsTheyRead) {
    w.tpl("Wreck", object("Wreck"));
    w.scene("Main", objects({object("Other"),
                             object("Car", {{"behaviours", kids({tuning({{"speed", 0.3},
                                                                         {"target", "Other"},
                                                                         {"prefab", "Wreck"},
                                                                         {"offset", {0.1, 0, 1}}})})}})}));
    ASSERT_TRUE(w.start());
    const Tuning& t = w.get<Tuning>("Car");
    // Field access goes through the class description reached from the behaviour itself, the way
    // code that does not know the type would do it.
    const ClassInfo& info = *t.class_info();
    EXPECT_EQ(info.field("speed")->write(t).dump(), "0.3");
    EXPECT_EQ(info.field("target")->write(t).dump(), "\"Other\"");
    EXPECT_EQ(info.field("prefab")->write(t).dump(), "\"Wreck\"");
    // The file says 0 and 1, but the parts are floats, so they come back as 0.0 and 1.0.
    EXPECT_EQ(info.field("offset")->write(t).dump(), "[0.1,0.0,1.0]");
    // The behaviour still holds its reference when the object goes. After a frame the field must
    // write null, not the old path and not a read of a dead object.
    w.engine().destroy(w.engine().find("Other"));
    w.frame();
    EXPECT_EQ(info.field("target")->write(t).dump(), "null") << "a gone object dumps as null";
}

// The same text must give equal values on separate calls, while a change of one letter must give a
// different one.
TEST(Names, InterningIsStable) {
    EXPECT_EQ(intern("Post_Data"), intern("Post_Data"));
    EXPECT_NE(intern("Post_Data"), intern("Post_Date"));
}

}  // namespace
}  // namespace pursuit::test
