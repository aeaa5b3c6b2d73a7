// Where the front-end screens meet: every handler reached by a button, the walk
// from a fresh start into a level by clicks alone, the Back key on the garage
// screens, the price edges of both car choosers, and the promotion panel
// downloading through the real HTTP client and opening through the real safe
// opener.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "tests/fixtures/loopback_server.hpp"
#include "game/garage/shop.hpp"
#include "game/register.hpp"
#include "game/services/menu_services.hpp"
#include "game/state/controller.hpp"
#include "game_fixture.hpp"
#include "platform/core/log.hpp"
#include "platform/services/curl_http.hpp"
#include "platform/services/local_services.hpp"
#include "platform/services/opener.hpp"
#include "platform/services/picture.hpp"
#include "sim_support.hpp"

using namespace pursuit;
using namespace pursuit::testing;
using namespace std::chrono_literals;
using game::Controller;
using game::CrossPromotion;

namespace {

using pursuit::testing::LoopbackServer;

// ---- button bindings, read from the asset files themselves ----

struct Bound {
    std::string call;
    std::string where;  // file and object path
};

void collect(const Json& o, const std::string& file, const std::string& parent, std::vector<Bound>& out) {
    if (!o.is_object()) return;
    std::string name = o.value("name", std::string());
    if (name.empty()) name = o.value("template", std::string("?"));
    const std::string path = parent.empty() ? name : parent + "/" + name;
    if (auto b = o.find("button"); b != o.end() && b->is_object())
        for (const char* when : {"press", "release", "click"})
            if (auto list = b->find(when); list != b->end() && list->is_array())
                for (const Json& binding : *list)
                    out.push_back({binding.value("call", std::string()), file + ": " + path + " (" + when + ")"});
    for (const char* kids : {"children", "add_children"})
        if (auto c = o.find(kids); c != o.end() && c->is_array())
            for (const Json& child : *c) collect(child, file, path, out);
}

std::vector<Bound> all_bindings() {
    std::vector<Bound> out;
    const std::filesystem::path root = PURSUIT_GAME_ASSETS_DIR;
    for (const char* folder : {"scenes", "templates"}) {
        for (const auto& entry : std::filesystem::directory_iterator(root / folder)) {
            if (entry.path().extension() != ".json") continue;
            std::ifstream in(entry.path());
            const Json data = Json::parse(in, nullptr, false);
            const std::string file = std::string(folder) + "/" + entry.path().filename().string();
            if (data.is_discarded()) {
                ADD_FAILURE() << file << ": not JSON";
                continue;
            }
            if (auto objs = data.find("objects"); objs != data.end() && objs->is_array())
                for (const Json& o : *objs) collect(o, file, "", out);
            else
                collect(data.contains("root") ? data["root"] : data, file, "", out);
        }
    }
    return out;
}

// The handlers that the front-end screens promise the player a button for. The campaign
// choice stands on the main menu itself, so its way back to the main menu has none. The
// garage's Buy is reached through the question its BUY asks (Buy_Confirm.Yes calls it).
const std::vector<std::string> screen_handlers = {
    "MainMenu.MainMenu_Play", "MainMenu.Config", "Mode_Selection.Mode_01", "Mode_Selection.Mode_02",
    "Mode_Selection.Mode_03", "Mode_Selection.Mode_04", "Button_Mode_01.Back",
    "Button_Levels.Button_Click", "Button_Mode_02.Button_Click", "Player_Selection.Back", "Button_Pause.Button",
    "Pause.Play", "Pause.MainMenu", "Canvas_Ending.MainMenu",
    "Shop.Right", "Shop.Left", "Shop.Ask_Buy", "Shop.Button_Play", "Shop.Back", "Button_Player_Selection.Button_Click",
    "Buy_Confirm.Yes", "Buy_Confirm.No",
    "Config.Control_01", "Config.Control_02", "Config.Control_03", "Config.Music_On", "Config.Music_Off",
    "Config.Close", "Updates.Button_OK",
    "Item_A.Button_Press", "Item_B.Button_Press", "Item_C.Button_Press", "Item_D.Button_Press",
    "Button_Item_A.Button_Press",
    "Button_FreeCoins.FreeCoins", "CrossPromotion.Open", "CrossPromotion.Close", "Canvas_Like.Like",
    "Canvas_Like.Close", "Button_Leaderboard.Leaderboard",
};

struct PromoBase {
    explicit PromoBase(std::string base) {
        ServiceSettings s;
        s.promotion_base = std::move(base);
        set_service_settings(s);
    }
    ~PromoBase() { reload_service_settings(); }
};

template <class Lines>
bool contains(const Lines& lines, const std::string& part) {
    for (const auto& l : lines)
        if (l.find(part) != std::string::npos) return true;
    return false;
}

}  // namespace

TEST(FrontEndButtons, EveryScreenHandlerHasAButtonAndEveryBindingExists) {
    const std::vector<Bound> bound = all_bindings();
    ASSERT_FALSE(bound.empty());
    const Registry& reg = game::registry();
    std::set<std::string> calls;
    for (const Bound& b : bound) {
        calls.insert(b.call);
        const size_t dot = b.call.find('.');
        if (dot == std::string::npos) {
            ADD_FAILURE() << b.where << ": binding '" << b.call << "' is not Class.Operation";
            continue;
        }
        const ClassInfo* cls = reg.find(b.call.substr(0, dot));
        if (!cls) {
            ADD_FAILURE() << b.where << ": binding '" << b.call << "' names no registered class";
            continue;
        }
        EXPECT_NE(cls->handler(intern(b.call.substr(dot + 1))), nullptr)
            << b.where << ": class " << cls->name << " has no operation '" << b.call.substr(dot + 1) << "'";
    }
    for (const std::string& h : screen_handlers) EXPECT_TRUE(calls.count(h)) << h << " is bound to no button";
}

// A new player's first road into a level, by clicks alone: menu Play, garage
// Play, the first level button, the loading screen and its one interstitial.
TEST(FrontEndSim, FreshStartClicksThroughGarageAndLevelsIntoTheFirstLevel) {
    const SimResult r = run_sim({"--run", "7", "--store-memory"},
                                "3.5 click Canvas/Button_Play\n"
                                "4 click Canvas/Button_Play\n"
                                "4.5 click Canvas/Levels_Mode_01/1/Button\n");
    ASSERT_EQ(r.code, 0) << r.err;
    const auto [scenes, at] = r.scene_loads();
    const std::vector<std::string> expected = {"Start", "MainMenu", "Shop", "Levels", "Loading", "Level_01"};
    ASSERT_EQ(scenes, expected);
    EXPECT_NEAR(at[5] - at[4], 1.0, 0.05) << "the loading screen waits one second";
    int interstitials = 0;
    for (const auto& e : r.events("ads", "show")) interstitials += e["args"].empty();
    EXPECT_EQ(interstitials, 1);
    EXPECT_EQ(r.stat("Controller.player"), 1);
    EXPECT_TRUE(r.logged("Data Posted")) << "garage Play saves";
    for (const auto& line : r.dump["log"]) EXPECT_EQ(line.get<std::string>().rfind("ERROR", 0), std::string::npos) << line;
}

// Each garage screen has one Back-key listener, so a press has one meaning.
TEST(FrontEndSim, BackKeyOnTheGarageScreens) {
    struct Case {
        const char* scene;
        const char* ends_in;
    };
    for (const Case& c : {Case{"Shop", "MainMenu"}, Case{"Shop_Mode_01", "Shop"}, Case{"Shop_Mode_02", "Shop"}}) {
        const std::string script = std::string("3.5 load ") + c.scene + "\n4 key down Escape\n4.1 key up Escape\n";
        const SimResult r = run_sim({"--run", "4.5", "--store-memory"}, script);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.dump["scene"], c.ends_in) << c.scene;
        EXPECT_TRUE(r.events("app", "quit").empty()) << c.scene;
    }
}

// Car 4 is dear in the turntable garage and cheap in the item garage's grid. Each
// screen sells at one price, the one it shows, and needs strictly more money than it.
TEST(FrontEndGarage, CarFourAtEachScreensPriceEdge) {
    struct Case {
        const char* scene;
        int32_t money;
        bool bought;
        int32_t left;
    };
    for (const Case& c : {Case{"Shop", 125000, false, 125000}, Case{"Shop", 125001, true, 1},
                          Case{"Shop_Mode_01", 52000, false, 52000}, Case{"Shop_Mode_01", 52001, true, 1}}) {
        SCOPED_TRACE(std::string(c.scene) + " with " + std::to_string(c.money));
        GameFixture g;
        ASSERT_TRUE(g.start(c.scene));
        g.frames(2);
        Controller::money = c.money;
        ObjectRef tile = g.engine().find_path("Canvas/Shop_Grid/Grid_Car_04/Button");
        ASSERT_TRUE(tile);
        ObjectRef price = g.engine().find_path("Canvas/Shop_Grid/Grid_Car_04/Price");
        ASSERT_TRUE(price && price->text);
        const bool turntable = std::string(c.scene) == "Shop";
        g.frames(1);
        EXPECT_EQ(price->text->text, turntable ? "125000" : "52000");
        if (turntable) {
            // The tile steps the turntable to car 4; the garage's Buy button sells it, at
            // the price both show.
            EXPECT_TRUE(g.engine().call(tile.get(), "Shop_Tile.Button_Click"));
            g.frames(2);
            EXPECT_EQ(Controller::player, 4);
            EXPECT_EQ((*g.engine().find_path("Canvas/Text_Price")).text->text, "125000");
            g.click("Canvas/Button_Buy");
        } else {
            EXPECT_TRUE(g.engine().call(tile.get(), "Button_Player_Selection.Button_Click"));
        }
        // Each screen asks first; its yes is there only when the money buys the car.
        g.frames(1);
        ASSERT_TRUE(g.find("Buy_Confirm"));
        ObjectRef yes = g.engine().find_path("Buy_Confirm/Button_Yes");
        ASSERT_TRUE(yes);
        EXPECT_EQ(yes->active(), c.bought);
        g.click(c.bought ? "Buy_Confirm/Button_Yes" : "Buy_Confirm/Button_No");
        if (!turntable) {
            g.frames(1);
            EXPECT_EQ(Controller::player, 1) << "a grid purchase does not choose the car";
        }
        g.frames(2);
        EXPECT_EQ(Controller::player_04, c.bought ? 1 : 0);
        EXPECT_EQ(Controller::money, c.left);
        EXPECT_EQ(price->text->text, c.bought ? "OWNED" : turntable ? "125000" : "52000");
    }
}

// The promotion panel on the real curl client against our own server: a good
// pair, a failing link and an oversized picture, then a link whose scheme the
// real opener refuses, so no program is ever started for it.
TEST(FrontEndPromotion, RealDownloadsFailuresAndARefusedLink) {
    static const char png_bytes[] =
        "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01\x08\x06"
        "\x00\x00\x00\x1f\x15\xc4\x89\x00\x00\x00\x0d\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0\xf0\x1f\x00\x05\x00"
        "\x01\xff\x89\x99\x3d\x1d\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82";
    const std::string png(png_bytes, sizeof png_bytes - 1);
    LoopbackServer server({
        {"/promo/image_01.jpg", LoopbackServer::ok(png)},
        {"/promo/link_01.txt", LoopbackServer::ok("https://example.org/chase-two")},
        {"/promo/link_02.txt", LoopbackServer::status(500, "")},
        {"/promo/image_02.jpg", LoopbackServer::ok(std::string(64 * 1024, 'x'))},
        {"/promo/link_03.txt", LoopbackServer::ok("file:///etc/passwd")},
    });
    PromoBase base(server.url("/promo/"));

    Log services_log;
    HttpLimits limits;
    limits.max_bytes = 16 * 1024;  // the 64 KiB picture is over it
    auto http = make_curl_http(services_log, limits);
    std::vector<std::vector<std::string>> launched;
    SystemOpener opener(services_log, [&](const std::vector<std::string>& argv, std::string&) {
        launched.push_back(argv);
        return true;
    });
    HeadlessOptions options;
    options.http = http.get();
    options.opener = &opener;
    GameFixture g({{"Promo", Json{{"objects", Json::array({Json{{"template", "Promo_Panel"}}})}}}}, options);
    ASSERT_TRUE(g.start("Promo"));
    Object* image = g.engine().find_path("CrossPromotion/Image").get();
    ASSERT_NE(image, nullptr);

    // Frames until `done`, letting the server answer between them; bounded in wall time.
    auto frames_until = [&](auto done) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            g.frames(1);
            std::this_thread::sleep_for(1ms);
        }
        return done();
    };
    const std::string first_picture = "download:" + server.url("/promo/image_01.jpg");
    ASSERT_TRUE(frames_until([&] { return image->picture && image->picture->image == first_picture; }));
    ASSERT_TRUE(frames_until([&] { return CrossPromotion::link == "https://example.org/chase-two"; }));
    ASSERT_NE(downloaded_picture(first_picture), nullptr);
    EXPECT_EQ(downloaded_picture(first_picture)->width, 1);

    ASSERT_TRUE(g.engine().call(g.find("CrossPromotion"), "CrossPromotion.Open"));
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0], (std::vector<std::string>{"xdg-open", "https://example.org/chase-two"}));

    // Index 2: the link fails with a 500 and the picture is over the cap.
    ASSERT_TRUE(frames_until([&] { return g.logged(server.url("/promo/link_02.txt") + ": HTTP 500"); }));
    ASSERT_TRUE(frames_until([&] { return contains(g.engine().log().lines(), "larger than"); }));
    EXPECT_EQ(CrossPromotion::link, "https://example.org/chase-two") << "a failed link download keeps the link";
    EXPECT_EQ(image->picture->image, first_picture) << "the old picture stays";
    ASSERT_TRUE(g.engine().call(g.find("CrossPromotion"), "CrossPromotion.Open"));
    EXPECT_EQ(launched.size(), 2u) << "the picture on show still opens its link";

    // Index 3: a downloaded link with a scheme we never open.
    ASSERT_TRUE(frames_until([&] { return CrossPromotion::link == "file:///etc/passwd"; }));
    ASSERT_TRUE(g.engine().call(g.find("CrossPromotion"), "CrossPromotion.Open"));
    EXPECT_EQ(launched.size(), 2u) << "the refused link reached no program";
    EXPECT_TRUE(contains(services_log.lines(), "not opening \"file:///etc/passwd\": only http and https"));
    const auto asked = server.asked();
    EXPECT_GE(std::count(asked.begin(), asked.end(), "/promo/image_03.jpg"), 1);
}

// The service settings from the simulator's command line reach the services,
// and last only for that run.
TEST(FrontEndSim, ServiceSettingOptionsReachTheServicesForThatRunOnly) {
    PromoBase none("");
    const SimResult r = run_sim({"--run", "3.5", "--store-memory", "--ads-game-id", "g-42", "--ads-test-mode", "false",
                                 "--promo-base", "http://127.0.0.1:9/promo"});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto init = r.events("ads", "initialize");
    ASSERT_EQ(init.size(), 1u);
    EXPECT_EQ(init[0]["args"], Json::array({"g-42", false}));
    std::vector<std::string> asked;
    for (const auto& e : r.events("http", "get")) asked.push_back(e["args"][0]);
    ASSERT_GE(asked.size(), 2u) << "the main menu's promotion panel downloads from the given base";
    EXPECT_EQ(asked[0], "http://127.0.0.1:9/promo/image_01.jpg");
    EXPECT_EQ(asked[1], "http://127.0.0.1:9/promo/link_01.txt");
    EXPECT_EQ(service_settings().promotion_base, "");
    EXPECT_FALSE(service_settings().ads_game_id_set);

    const SimResult bad = run_sim({"--run", "0", "--ads-test-mode", "maybe"});
    EXPECT_EQ(bad.code, 2);
    EXPECT_NE(bad.err.find("--ads-test-mode"), std::string::npos) << bad.err;
}
