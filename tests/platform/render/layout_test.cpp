// Every screen of the game laid out for thumbs: run each scene a moment, then
// check the interface rectangles the renderer and the pointer both use.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "platform/render/camera.hpp"
#include "platform/render/mesh.hpp"
#include "platform/render/ui_layout.hpp"
#include "game/car_effects/impact.hpp"
#include "game/state/controller.hpp"
#ifndef PURSUIT_GAME_ASSETS_DIR
#define PURSUIT_GAME_ASSETS_DIR PURSUIT_TEST_ASSETS_DIR
#endif
#include "tests/game/game_fixture.hpp"

namespace pursuit::testing {
namespace {

using render::Rect;
using render::UiItem;

bool overlap(const Rect& a, const Rect& b) {
    // Touching edges are fine; a shared strip of a pixel or more is not.
    return a.x + a.w > b.x + 1 && b.x + b.w > a.x + 1 && a.y + a.h > b.y + 1 && b.y + b.h > a.y + 1;
}

bool inside_frame(const Rect& r) {
    return r.x >= -0.5f && r.y >= -0.5f && r.x + r.w <= render::reference_width + 0.5f && r.y + r.h <= render::reference_height + 0.5f;
}

bool related(const Object* a, const Object* b) {
    for (const Object* p = a; p; p = p->parent())
        if (p == b) return true;
    for (const Object* p = b; p; p = p->parent())
        if (p == a) return true;
    return false;
}

std::string describe(const UiItem& i) {
    std::ostringstream s;
    s << i.object->path() << (i.object->button && !i.object->button->interactable ? " (not interactable)" : "") << " at (" << i.rect.x << ", " << i.rect.y << ") " << i.rect.w << "x" << i.rect.h;
    return s.str();
}

// A drop shadow: the same words drawn a few pixels off under a label, on purpose.
bool shadow_pair(const UiItem& a, const UiItem& b) {
    return a.object->text && b.object->text && a.object->text->text == b.object->text->text &&
           std::abs(a.rect.x - b.rect.x) <= 4 && std::abs(a.rect.y - b.rect.y) <= 4;
}

bool interactive(const UiItem& i) { return i.object->button && i.object->button->interactable; }
bool label(const UiItem& i) { return i.object->text && !i.object->text->text.empty(); }

// What a screen shows is checked as it stands after a short while, so counters and
// labels the behaviours fill in on their first frames are in place. A screen may be
// reached by pressing buttons first (a tab, a notice's OK) or be a panel the game
// spawns over its scene.
struct Press {
    const char* path;
    const char* operation;
};

struct Screen {
    const char* name;
    const char* scene;
    double seconds;
    std::vector<Press> presses = {};
    const char* spawn = nullptr;
    // Menus and results show the advertising banner across the top; what they show must
    // stay clear of it.
    bool banner = false;
};

void PrintTo(const Screen& s, std::ostream* os) { *os << s.name; }

// A scene with nothing in it, for panels that are checked on their own.
Json empty_scene() { return Json{{"objects", Json::array()}}; }

class ScreenLayout : public ::testing::TestWithParam<Screen> {};

// The smallest phone screen, in CSS pixels, and what it must keep readable and reachable.
constexpr int phone_width = 844, phone_height = 390;
constexpr float min_text_css = 11, min_edge_css = 12;

// Each screen in English and in Portuguese, whose words run longer.
void check_screen(const Screen& screen, int language) {
    SCOPED_TRACE(language == 1 ? "in Portuguese" : "in English");
    GameFixture game({{"Empty", empty_scene()}});
    game::Controller::language = language;
    ASSERT_TRUE(game.start(screen.scene));
    game.run(screen.seconds);
    for (const Press& p : screen.presses) {
        ObjectRef button = game.engine().find_path(p.path);
        ASSERT_TRUE(button) << "no button " << p.path;
        ASSERT_TRUE(game.engine().call(button.get(), p.operation)) << p.path << " " << p.operation;
        game.run(0.5);
    }
    const Object* spawned = nullptr;
    if (screen.spawn) {
        ObjectRef panel = game.engine().spawn(TemplateRef{screen.spawn});
        ASSERT_TRUE(panel) << "no template " << screen.spawn;
        spawned = panel.get();
        game.run(0.5);
    }
    if (screen.banner) {
        ASSERT_TRUE(game.engine().spawn(TemplateRef{"Advert_Banner"}));
        game.frames(1);
    }
    std::vector<UiItem> all = render::layout_ui(game.engine());
    // What a panel drawn later covers whole (the menu under a notice) is out of reach and out of sight.
    std::vector<UiItem> items;
    for (size_t i = 0; i < all.size(); ++i) {
        bool hidden = false;
        for (size_t j = i + 1; j < all.size() && !hidden; ++j) {
            const Rect& p = all[j].rect;
            const Rect& r = all[i].rect;
            // A panel spawned on its own (no parent) covers the level under it too.
            const bool cover = render::covers_below(all[j]) || all[j].object == spawned;
            hidden = cover && !related(all[i].object, all[j].object) && r.x >= p.x && r.y >= p.y &&
                     r.x + r.w <= p.x + p.w && r.y + r.h <= p.y + p.h;
        }
        if (!hidden) items.push_back(all[i]);
    }
    for (size_t i = 0; i < items.size(); ++i) {
        const UiItem& a = items[i];
        if (label(a) || interactive(a)) {
            EXPECT_TRUE(inside_frame(a.rect)) << "outside the frame: " << describe(a);
        }
        if (!interactive(a)) continue;
        EXPECT_GE(a.rect.w, 96) << "too narrow for a thumb: " << describe(a);
        EXPECT_GE(a.rect.h, 96) << "too low for a thumb: " << describe(a);
        // Against every other element, drawn before or after it: a label laid under a button
        // is as much in the way as one over it (two buttons are reported once).
        for (size_t j = 0; j < items.size(); ++j) {
            const UiItem& b = items[j];
            if (j == i || (j < i && interactive(b))) continue;
            if ((interactive(b) || label(b)) && !related(a.object, b.object) && overlap(a.rect, b.rect))
                ADD_FAILURE() << "overlap: " << describe(a) << " and " << describe(b);
        }
    }
    for (const UiItem& banner : items) {
        if (!banner.object->picture || banner.object->picture->image != "ui_banner") continue;
        for (const UiItem& i : items)
            if ((label(i) || interactive(i)) && !related(i.object, banner.object) && overlap(i.rect, banner.rect))
                ADD_FAILURE() << "under the banner: " << describe(i);
    }
    // On the smallest phone we play on, held in landscape with no safe-area insets
    // reported (844x390 CSS pixels): every word readable, every button clear of the edges.
    const render::Viewport phone = render::Viewport::fit(phone_width, phone_height);
    for (const UiItem& i : items) {
        if (label(i) && !i.object->text->world_space) {
            EXPECT_GE(i.object->text->size * phone.scale, min_text_css - 0.01f)
                << "too small to read on a phone (" << i.object->text->size * phone.scale << " CSS px): " << describe(i);
        }
        if (interactive(i)) {
            const float left = phone.offset_x + i.rect.x * phone.scale, right = phone.offset_x + (i.rect.x + i.rect.w) * phone.scale;
            const float bottom = phone.offset_y + i.rect.y * phone.scale, top = phone.offset_y + (i.rect.y + i.rect.h) * phone.scale;
            const float edge = std::min({left, bottom, phone_width - right, phone_height - top});
            EXPECT_GE(edge, min_edge_css - 0.01f) << "within " << edge << " CSS px of the phone's edge: " << describe(i);
        }
        // A caption on a tile or a panel stays on it.
        if (label(i) && !interactive(i))
            for (const Object* p = i.object->parent(); p; p = p->parent()) {
                const UiItem* holder = nullptr;
                for (const UiItem& j : items)
                    if (j.object == p) holder = &j;
                if (!holder || !(p->picture || p->button)) continue;
                const Rect& h = holder->rect;
                // A small picture (a gauge, a bar) has its caption beside it, not on it.
                if (!p->button && (h.w < 96 || h.h < 96)) break;
                if (h.w >= render::reference_width && h.h >= render::reference_height) break;  // a whole screen
                const Rect& r = i.rect;
                EXPECT_TRUE(r.x >= h.x - 1 && r.y >= h.y - 1 && r.x + r.w <= h.x + h.w + 1 && r.y + r.h <= h.y + h.h + 1)
                    << "leaves its panel: " << describe(i) << " on " << describe(*holder);
                break;
            }
    }
    // Labels of the same layer must not write over each other either.
    for (size_t i = 0; i < items.size(); ++i)
        for (size_t j = i + 1; j < items.size(); ++j) {
            const UiItem& a = items[i];
            const UiItem& b = items[j];
            if (label(a) && label(b) && !a.object->button && !b.object->button && !related(a.object, b.object) &&
                !shadow_pair(a, b) && overlap(a.rect, b.rect))
                ADD_FAILURE() << "labels overlap: " << describe(a) << " and " << describe(b);
        }
    if (::testing::Test::HasFailure()) {
        std::ostringstream all_items;
        for (const UiItem& i : all) all_items << "  " << describe(i) << "\n";
        ADD_FAILURE() << "the whole screen:\n" << all_items.str();
    }
}

TEST_P(ScreenLayout, ButtonsAreThumbSizedApartAndLabelsReadableInsideTheFrame) {
    for (int language : {0, 1}) {
        check_screen(GetParam(), language);
        if (HasFailure()) return;
    }
}

// The car's outline on the screen: every model of the car's tree, its bounds projected.
Rect projected_box(Engine& engine, const render::ModelLibrary& models, const Object& car) {
    const render::View view = render::scene_view(engine, engine.real_time());
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    std::vector<const Object*> todo{&car};
    while (!todo.empty()) {
        const Object* o = todo.back();
        todo.pop_back();
        for (const ObjectRef& c : o->children())
            if (c && c->active()) todo.push_back(c.get());
        const render::MeshData* m = o->model && o->model->visible ? models.find(o->model->name) : nullptr;
        if (!m) continue;
        for (int k = 0; k < 8; ++k) {
            const Vec3 local{k & 1 ? m->max.x : m->min.x, k & 2 ? m->max.y : m->min.y, k & 4 ? m->max.z : m->min.z};
            float rx, ry;
            if (!render::project(view, o->transform_point(local), rx, ry)) continue;
            x0 = std::min(x0, rx), y0 = std::min(y0, ry), x1 = std::max(x1, rx), y1 = std::max(y1, ry);
        }
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

// The camera never moves across the road, so from the outer lanes the car must still be in
// the frame, clear of every button a thumb rests on, whichever controls are chosen.
TEST(DrivingView, TheCarStaysInTheFrameAndClearOfTheButtonsInEveryLane) {
    std::vector<std::string> errors;
    const render::ModelLibrary models = render::ModelLibrary::load(PURSUIT_MODELS_DIR, errors);
    ASSERT_TRUE(errors.empty()) << errors.front();
    for (int control : {1, 2, 3})
        for (float x : {-9.f, 0.f, 9.f}) {
            SCOPED_TRACE("control " + std::to_string(control) + ", car at x = " + std::to_string(x));
            GameFixture game;
            game::Controller::control = control;
            ASSERT_TRUE(game.start("Level_01"));
            game.run(4.5);
            Object& target = game.must("Target");
            for (int i = 0; i < 180; ++i) {
                Vec3 p = target.position();
                p.x = x;
                target.set_position(p);
                game.frames(1);
            }
            Object& car = game.must("Player");
            ASSERT_NEAR(car.position().x, x, 0.3f);
            const Rect box = projected_box(game.engine(), models, car);
            EXPECT_TRUE(inside_frame(box)) << "car at (" << box.x << ", " << box.y << ") " << box.w << "x" << box.h;
            int buttons = 0;
            for (const UiItem& i : render::layout_ui(game.engine())) {
                if (!interactive(i)) continue;
                ++buttons;
                EXPECT_FALSE(overlap(i.rect, box)) << describe(i) << " covers the car at (" << box.x << ", " << box.y << ") " << box.w << "x" << box.h;
            }
            EXPECT_GE(buttons, 4);
            // The first level's teaching prompt stands between the car and the buttons.
            ObjectRef backing = game.engine().find_path("Mission/Tips/Tip_Backing");
            ASSERT_TRUE(backing && backing->active()) << "the prompt should be up";
            for (const UiItem& i : render::layout_ui(game.engine()))
                if (i.object == backing.get()) {
                    EXPECT_FALSE(overlap(i.rect, box)) << "the prompt covers the car at (" << box.x << ", " << box.y << ") "
                                                       << box.w << "x" << box.h;
                }
        }
}

// A knock moves the drawn eye round the camera, never the camera object, and only while it lasts.
TEST(DrivingView, AShakeMovesTheViewNotTheCamera) {
    GameFixture game;
    ASSERT_TRUE(game.start("Level_01"));
    game.run(1);
    const Vec3 camera = game.must("Main Camera").position();
    EXPECT_EQ(distance(render::scene_view(game.engine(), game.engine().real_time()).eye, camera), 0);
    game::Impact_Effects::shake = 1;
    float moved = 0;
    for (int i = 0; i < 5; ++i) {
        game.platform().frame();
        moved = std::max(moved, distance(render::scene_view(game.engine(), game.engine().real_time()).eye, game.must("Main Camera").position()));
    }
    EXPECT_GT(moved, 0.05f);
    EXPECT_LT(moved, 1.f) << "a shake, not a jump";
    EXPECT_EQ(game.must("Main Camera").position().x, camera.x);
}

const Press dismiss_notice{"Canvas/Notice", "Updates.Button_OK"};

INSTANTIATE_TEST_SUITE_P(
    FrontEndAndHud, ScreenLayout,
    ::testing::Values(
        Screen{"MainMenu", "MainMenu", 0.5, {}, nullptr, true}, Screen{"MainMenuWithoutNotice", "MainMenu", 0.5, {dismiss_notice}, nullptr, true},
        Screen{"Shop", "Shop", 0.5, {}, nullptr, true}, Screen{"Shop_Mode_01", "Shop_Mode_01", 0.5, {}, nullptr, true},
        Screen{"Shop_Mode_01_Guns", "Shop_Mode_01", 0.5,
               {{"Canvas/Shop_Item_Panels/Button_Item_B", "Button_Item_A.Button_Press"}}, nullptr, true},
        Screen{"Shop_Mode_01_Bumpers", "Shop_Mode_01", 0.5,
               {{"Canvas/Shop_Item_Panels/Button_Item_C", "Button_Item_A.Button_Press"}}, nullptr, true},
        Screen{"Shop_Mode_01_Height", "Shop_Mode_01", 0.5,
               {{"Canvas/Shop_Item_Panels/Button_Item_D", "Button_Item_A.Button_Press"}}, nullptr, true},
        Screen{"Buy_Confirm", "Shop", 0.5, {{"Shop", "Shop.Right"}, {"Shop", "Shop.Ask_Buy"}}, nullptr, true},
        Screen{"Buy_Announced", "Shop", 0.5,
               {{"Shop", "Shop.Right"}, {"Shop", "Shop.Ask_Buy"}, {"Buy_Confirm", "Buy_Confirm.Yes"}},
               nullptr, true},
        Screen{"Buy_Confirm_Grid", "Shop_Mode_01", 0.5,
               {{"Canvas/Shop_Grid/Grid_Car_10/Button", "Button_Player_Selection.Button_Click"}}, nullptr, true},
        Screen{"Shop_Mode_02", "Shop_Mode_02", 0.5, {}, nullptr, true}, Screen{"Levels", "Levels", 0.5, {}, nullptr, true},
        Screen{"Loading", "Loading", 0.2, {}, nullptr, true}, Screen{"Loading_MainMenu", "Loading_MainMenu", 0.2, {}, nullptr, true},
        Screen{"Reward", "Reward", 0.5, {}, nullptr, true}, Screen{"Ending", "Ending", 0.5, {}, nullptr, true}, Screen{"Level_01", "Level_01", 4},
        Screen{"RaceHud", "Level_012", 4}, Screen{"CheckpointHud", "Level_024", 4},
        Screen{"Pause_Panel", "Level_01", 4, {}, "Pause_Panel"},
        Screen{"Config_Panel", "Empty", 0.1, {}, "Config_Panel", true},
        Screen{"Leaderboard_Panel", "Empty", 0.1, {}, "Leaderboard_Panel", true},
        Screen{"Continue_Offer", "Level_01", 4, {}, "Continue_Offer"},
        Screen{"Advert_Card", "Empty", 0.1, {}, "Advert_Card"}, Screen{"Like_Canvas", "Empty", 0.1, {}, "Like_Canvas", true},
        Screen{"Message_Mission_Complete", "Level_01", 7, {}, "Message_Mission_Complete"},
        Screen{"Message_Exploded", "Level_01", 7, {}, "Message_Exploded"},
        Screen{"Message_TimesUp", "Level_01", 7, {}, "Message_TimesUp"},
        Screen{"CheckPoint_Missed", "Level_024", 7, {}, "CheckPoint_Missed"},
        Screen{"Scoretable_Won", "Level_01", 4, {}, "Scoretable_Won", true},
        Screen{"Scoretable_Lost", "Level_01", 4, {}, "Scoretable_Lost", true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pursuit::testing
