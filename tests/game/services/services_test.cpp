// The advertising bridge, free coins, analytics start-up, the promotion panel,
// the rating prompt and the leaderboard object, through small scenes.
#include <gtest/gtest.h>

#include <set>

#include "game/frontend/sound_player.hpp"
#include "game/results/scoretable.hpp"

#include <cmath>
#include "game/services/ads.hpp"
#include "game/services/menu_services.hpp"
#include "game/state/controller.hpp"
#include "game_fixture.hpp"
#include "platform/services/local_services.hpp"
#include "platform/services/picture.hpp"

using namespace pursuit;
using namespace pursuit::testing;
using pursuit::game::Button_FreeCoins;
using pursuit::game::Controller;
using pursuit::game::CrossPromotion;
using pursuit::game::Like_Check;

namespace {

// Picks one service's entries out of the platform's event record, in the order they were recorded.
// The result is a fresh copy, so a test has to call this again after more frames to see later
// calls.
std::vector<std::pair<std::string, Json>> calls(HeadlessPlatform& p, const std::string& service) {
    std::vector<std::pair<std::string, Json>> out;
    for (const Event& e : p.events().events())
        if (e.service == service) out.emplace_back(e.call, e.args);
    return out;
}

// The game id and test mode written here come back as the arguments of the first recorded
// "initialize" call, so changing them means changing the expected lists below too.
const Json ads_object = Json::parse(R"({"name": "Ads", "behaviours": [{"class": "Ads", "gameId": "g-17",
    "testMode": false, "advert_card": "Advert_Card", "advert_banner": "Advert_Banner"}]})");

// An empty list gives a scene with no objects of its own, which the tests use as somewhere to go
// so that they can see what lasts across a scene load.
Json scene(std::vector<Json> objects) { return Json{{"objects", objects}}; }

// A service that asks for cards, to see what a real advert would cover.
struct CardAds final : Advertising {
    int calls = 0;
    void initialize(const std::string&, bool) override { ++calls; }
    void show() override { ++calls; }
    void show(const std::string&) override { ++calls; }
    void banner_show(const std::string&) override { ++calls; }
    void banner_set_position(const std::string&) override { ++calls; }
    void banner_hide() override { ++calls; }
    // This answer is what sets the class apart from the recording service: with true, a show or
    // banner message has to produce an object in the scene.
    bool wants_cards() const override { return true; }
};

// Answers every request on the next poll from a table of address → response.
struct TableHttp final : HttpClient {
    // Looked up by the whole address, so a key must match what the panel asks for to the letter.
    // An address with no entry is answered as a 404, which lets a test set up a failure by leaving
    // the entry out.
    std::map<std::string, HttpResponse> answers;
    // Grows with each request and is never cleared, so tests compare its size before and after a
    // step to count new requests.
    std::vector<std::string> asked;
    std::vector<std::pair<std::string, std::function<void(const HttpResponse&)>>> pending;
    void get(const std::string& url, Kind, std::function<void(const HttpResponse&)> done) override {
        asked.push_back(url);
        pending.emplace_back(url, std::move(done));
    }
    void poll() override {
        // The batch is taken out before any callback runs, because a callback may call get() again
        // and so append to `pending` in the middle of the loop. Such a request waits for the next
        // poll. The clear() matters because a moved-from vector has no guaranteed content.
        auto now = std::move(pending);
        pending.clear();
        for (auto& [url, done] : now) {
            auto it = answers.find(url);
            HttpResponse r;
            if (it != answers.end()) r = it->second;
            else {
                // Only the error fields are set here. The text follows the pattern "address: HTTP
                // 404", which the download test looks for in the log.
                r.http_error = true;
                r.status = 404;
                r.error = url + ": HTTP 404";
            }
            done(r);
        }
    }
};

// Puts a promotion address into the process-wide service settings for the length of one test.
// Declare it before the GameFixture: the address is then in force when the scene starts, and since
// locals are destroyed in reverse order, the settings are reloaded only after the game has gone.
struct PromoBase {
    explicit PromoBase(std::string base) {
        ServiceSettings s;
        s.promotion_base = std::move(base);
        set_service_settings(s);
    }
    ~PromoBase() { reload_service_settings(); }
};

}  // namespace

// Compares the whole recorded list at once, so an extra call, a missing one or a changed order all
// fail. "initialize" comes from the object starting up, not from a message; Banner_Show accounts
// for two calls, show and then position; and the unknown message must add nothing.
TEST(AdsBridge, EachMessageMakesExactlyItsServiceCallInOrder) {
    GameFixture game({{"Ads_Test", scene({ads_object})}});
    ASSERT_TRUE(game.start("Ads_Test"));
    game.frames(1);
    for (const char* m : {"Show_Interstitial", "Show_Video", "Banner_Show", "Banner_Hide", "Not_An_Ad_Message"})
        game.engine().send_to("Ads", m);
    const std::vector<std::pair<std::string, Json>> expected = {
        {"initialize", Json::array({"g-17", false})},
        {"show", Json::array()},
        {"show", Json::array({"rewardedVideo"})},
        {"banner_show", Json::array({"Banner"})},
        {"banner_set_position", Json::array({"top_center"})},
        {"banner_hide", Json::array()},
    };
    EXPECT_EQ(calls(game.platform(), "ads"), expected);
    // Being kept is what lets the object go on receiving messages after another scene has been
    // loaded.
    EXPECT_TRUE(game.find("Ads")->kept());
    // The recording service wants no cards: headless runs stay free of them.
    EXPECT_EQ(count_live(game.engine(), "Advert_Card"), 0);
    EXPECT_EQ(count_live(game.engine(), "Advert_Banner"), 0);
}

// The scene object here names neither a game id nor a test mode, so both values in the first call
// must come from the settings.
TEST(AdsBridge, SettingsOverrideTheSceneValues) {
    ServiceSettings s;
    s.ads_game_id = "store-build";
    s.ads_game_id_set = true;
    s.ads_test_mode = false;
    // The separate flag is needed because false is a real choice for the mode: the value alone
    // could not tell "set to false" from "not set".
    s.ads_test_mode_set = true;
    set_service_settings(s);
    GameFixture game({{"Ads_Test", scene({Json::parse(R"({"name": "Ads", "behaviours": [{"class": "Ads"}]})")})}});
    ASSERT_TRUE(game.start("Ads_Test"));
    game.frames(1);
    // The settings are global, so they are put back before the checks that follow; a failing
    // ASSERT there returns at once and would otherwise leave "store-build" in force for later
    // tests.
    reload_service_settings();
    ASSERT_FALSE(calls(game.platform(), "ads").empty());
    EXPECT_EQ(calls(game.platform(), "ads")[0].second, Json::array({"store-build", false}));
}

// With no advertising network (the desktop and the page) nothing of an advert is drawn.
TEST(AdsBridge, LocalStandInDrawsNoAdvert) {
    GameFixture game({{"Ads_Test", scene({ads_object})}});
    Log log;
    std::unique_ptr<Advertising> local = make_local_advertising(log);
    // The engine holds a plain pointer and does not own the service. `local` is declared after
    // `game` and so dies first, which is why the pointer is set back to null at the end of the
    // test.
    game.engine().services().ads = local.get();
    ASSERT_TRUE(game.start("Ads_Test"));
    game.frames(1);
    for (const char* m : {"Show_Interstitial", "Show_Video", "Banner_Show"}) game.engine().send_to("Ads", m);
    game.frames(2);
    EXPECT_EQ(count_live(game.engine(), "Advert_Card"), 0);
    EXPECT_EQ(count_live(game.engine(), "Advert_Banner"), 0);
    game.engine().services().ads = nullptr;
}

TEST(AdsBridge, ACardServiceGetsClosableCardsAndOneBannerThatSurvivesScreens) {
    GameFixture game({{"Ads_Test", scene({ads_object})}, {"Other", scene({})}});
    CardAds ads;
    game.engine().services().ads = &ads;
    ASSERT_TRUE(game.start("Ads_Test"));
    game.frames(1);

    // A message makes the card, a frame lets it settle, and the card's Placement text then tells
    // which kind of advert was asked for: "rewardedVideo" for a video, "default" for an
    // interstitial.
    game.engine().send_to("Ads", "Show_Video");
    game.frames(1);
    Object* card = game.find("Advert_Card");
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(card->find_child("Placement")->text);
    EXPECT_EQ(card->find_child("Placement")->text->text, "rewardedVideo");
    // The wiring and the effect are checked apart: first that the button's click names the Close
    // call, then that making that call on the card removes it by the next frame.
    ASSERT_EQ(card->find_child("Button_Close")->button->click.at(0).call, "Advert_Card.Close");
    EXPECT_TRUE(game.engine().call(card, "Advert_Card.Close"));
    game.frames(1);
    EXPECT_EQ(count_live(game.engine(), "Advert_Card"), 0);

    // A card nobody closes goes by itself and never holds up the game.
    game.engine().send_to("Ads", "Show_Interstitial");
    // Nothing calls Close on this card. After this frame and the 5.1 seconds below it must have
    // gone by its own timer.
    game.frames(1);
    EXPECT_EQ(game.find("Advert_Card")->find_child("Placement")->text->text, "default");
    game.run(5.1);
    EXPECT_EQ(count_live(game.engine(), "Advert_Card"), 0);

    game.engine().send_to("Ads", "Banner_Show");
    // The second message arrives before any frame has passed, so the check for an existing banner
    // must already see the one made by the first.
    game.engine().send_to("Ads", "Banner_Show");
    game.frames(1);
    EXPECT_EQ(count_live(game.engine(), "Advert_Banner"), 1);
    // "Other" declares no objects, so both the banner and the Ads object that answers the next
    // messages must have been carried over from the first scene.
    game.engine().load_scene("Other");
    game.frames(2);
    ASSERT_NE(game.find("Advert_Banner"), nullptr) << "the banner stays across screens";
    game.engine().send_to("Ads", "Banner_Hide");
    // The two lookups differ on purpose: find() passes over the hidden banner, while count_live
    // still counts it. Together they show that it was switched off and not destroyed, and the next
    // Banner_Show must bring back one banner, not add a second.
    EXPECT_EQ(game.find("Advert_Banner"), nullptr);
    EXPECT_EQ(count_live(game.engine(), "Advert_Banner"), 1) << "hidden, not destroyed";
    game.engine().send_to("Ads", "Banner_Show");
    EXPECT_NE(game.find("Advert_Banner"), nullptr);
    EXPECT_EQ(count_live(game.engine(), "Advert_Banner"), 1);
    game.engine().services().ads = nullptr;
}

TEST(FreeCoins, ThreePressesARunEachGrantingAThousandSavedAtOnce) {
    const Json controller = Json::parse(R"({"name": "Controller", "behaviours": [{"class": "Controller"}]})");
    const Json button = Json::parse(R"({"template": "FreeCoins_Button"})");
    GameFixture game({{"Coins_A", scene({controller, ads_object, button})}, {"Coins_B", scene({button})}});
    ASSERT_TRUE(game.start("Coins_A"));
    game.frames(1);
    const int32_t before = Controller::money;
    for (int press = 1; press <= 3; ++press) {
        // Looked up afresh for each press, since the third press removes the button and an old
        // pointer would then be left dangling.
        Object* b = game.find("Button_FreeCoins");
        ASSERT_NE(b, nullptr) << "press " << press;
        ASSERT_TRUE(game.engine().call(b, "Button_FreeCoins.FreeCoins"));
        game.frames(1);
        // The counter runs down from 3, so it reads 2, 1 and 0 after the three presses while the
        // money rises by 1000, 2000 and 3000.
        EXPECT_EQ(Button_FreeCoins::free_coins_rewarded, 3 - press);
        EXPECT_EQ(Controller::money, before + 1000 * press);
    }
    EXPECT_EQ(game.find("Button_FreeCoins"), nullptr) << "gone after the third press";
    game.run(0.3);  // the save's own short wait
    EXPECT_EQ(game.platform().store().get("money"), before + 3000);
    // The last advert call recorded must be the rewarded video, which ties the coins to the advert
    // and not to the button alone.
    EXPECT_EQ(calls(game.platform(), "ads").back(), (std::pair<std::string, Json>{"show", Json::array({"rewardedVideo"})}));

    game.engine().load_scene("Coins_B");
    game.frames(2);
    // The counter is static, so its 0 outlives the scene that used it up, and the button that
    // "Coins_B" declares has to remove itself again.
    EXPECT_EQ(count_live(game.engine(), "Button_FreeCoins"), 0) << "removed again on a later screen";
}

TEST(FreeCoins, MoneyAtTheTopDoesNotWrapAround) {
    GameFixture game({{"Coins_A", scene({ads_object})}});
    ASSERT_TRUE(game.start("Coins_A"));
    // Set after the scene has started, so that nothing done at start-up can replace it. Only 10
    // more fit: a grant of 1000 would run 990 past the top, and signed overflow is undefined in
    // C++, so the sum has to stop at INT32_MAX.
    Controller::money = INT32_MAX - 10;
    game.engine().send_to("Ads", "Show_Video_Ads");
    EXPECT_EQ(Controller::money, INT32_MAX);
}

TEST(AnalyticsStart, InitialisesOnceAfterAFifthOfASecondAndSetsTheFrameRateOnlyOnIphone) {
    for (const std::string platform : {"desktop", "iphone"}) {
        HeadlessOptions o;
        o.platform = platform;
        GameFixture game({{"A", scene({Json::parse(R"({"name": "Analytics", "behaviours": [{"class": "Analytics"}]})")})}},
                         o);
        ASSERT_TRUE(game.start("A"));
        // The two runs bracket the delay: nothing may have happened after 0.15 s, and exactly one
        // call must be there after 0.25 s. The further second below shows that the timer does not
        // repeat.
        game.run(0.15);
        EXPECT_TRUE(calls(game.platform(), "analytics").empty()) << platform;
        game.run(0.1);
        EXPECT_EQ(calls(game.platform(), "analytics").size(), 1u) << platform;
        game.run(1);
        EXPECT_EQ(calls(game.platform(), "analytics").size(), 1u) << platform;
        // The frame rate request is recorded under the "app" service, so one entry is expected on
        // the iphone platform and none on the desktop.
        EXPECT_EQ(calls(game.platform(), "app").size(), platform == "iphone" ? 1u : 0u) << platform;
        EXPECT_TRUE(game.find("Analytics")->kept());
    }
}

TEST(Promotion, CyclesTheFourIndicesEveryOnePointFourSeconds) {
    PromoBase base("https://promo.test/p");  // no trailing slash: one is added
    GameFixture game({{"Promo", scene({Json::parse(R"({"template": "Promo_Panel"})")})}});
    TableHttp http;
    game.engine().services().http = &http;
    ASSERT_TRUE(game.start("Promo"));
    game.frames(1);
    // The first pair goes out as the panel starts, without waiting for the timer, and the picture
    // is asked for before its link.
    EXPECT_EQ(http.asked, (std::vector<std::string>{"https://promo.test/p/image_01.jpg", "https://promo.test/p/link_01.txt"}));
    for (int step = 1; step <= 4; ++step) {
        const size_t before = http.asked.size();
        game.run(1.4);
        ASSERT_EQ(http.asked.size(), before + 2) << "step " << step;
        // The panel has already asked for index 1, so steps 1 to 4 expect 2, 3, 4 and then 1
        // again: step 3 gives 3 % 4 + 1 = 4, and step 4 gives 0 + 1 = 1.
        const int expect_index = step % 4 + 1;
        char image[64];
        std::snprintf(image, sizeof image, "https://promo.test/p/image_0%d.jpg", expect_index);
        EXPECT_EQ(http.asked[before], image) << "step " << step;
    }
    // `http` is declared after `game` and is destroyed before it, so the engine must not be left
    // pointing at it.
    game.engine().services().http = nullptr;
}

TEST(Promotion, DownloadsReplaceLinkAndPictureAndFailuresAreLoggedWhileTheCycleGoesOn) {
    PromoBase base("https://promo.test/");
    GameFixture game({{"Promo", scene({Json::parse(R"({"template": "Promo_Panel"})")})}});
    TableHttp http;
    HttpResponse link;
    link.ok = true;
    link.status = 200;
    link.body = "https://example.org/other-game";
    http.answers["https://promo.test/link_01.txt"] = link;
    HttpResponse pic;
    pic.ok = true;
    pic.status = 200;
    auto decoded = std::make_shared<DecodedPicture>();
    decoded->width = decoded->height = 1;
    // One pixel of four bytes, matching the width and height of 1.
    decoded->rgba = {1, 2, 3, 4};
    pic.picture = decoded;
    http.answers["https://promo.test/image_01.jpg"] = pic;
    HttpResponse bad_link;
    bad_link.http_error = true;
    bad_link.status = 404;
    // The failed answer carries a body that looks like a usable link, so the test can tell whether
    // the error flag is looked at before the body.
    bad_link.body = "https://example.com/from-a-404-error-page";
    bad_link.error = "https://promo.test/link_02.txt: HTTP 404";
    http.answers["https://promo.test/link_02.txt"] = bad_link;
    game.engine().services().http = &http;
    ASSERT_TRUE(game.start("Promo"));
    // The requests have to go out, be answered by a later poll and then be taken up by the panel,
    // hence more than one frame.
    game.frames(3);

    EXPECT_EQ(CrossPromotion::link, "https://example.org/other-game");
    EXPECT_TRUE(game.logged("https://example.org/other-game"));
    Object* image = game.engine().find_path("CrossPromotion/Image").get();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->picture->image, "download:https://promo.test/image_01.jpg");
    // The image name is a key built from "download:" and the address. Looking it up must give back
    // the very same shared picture, as shared pointers compare by address and not by pixels.
    EXPECT_EQ(downloaded_picture(image->picture->image), decoded);

    ASSERT_TRUE(game.engine().call(game.find("CrossPromotion"), "CrossPromotion.Open"));
    EXPECT_EQ(calls(game.platform(), "open"), (std::vector<std::pair<std::string, Json>>{
                                                  {"open", Json::array({"https://example.org/other-game"})}}));

    game.run(1.4);  // index 2: both downloads fail, the link's with an error page
    EXPECT_EQ(CrossPromotion::link, "https://example.org/other-game")
        << "an error page is no link, and the picture on show keeps its own";
    EXPECT_TRUE(game.logged("https://promo.test/link_02.txt: HTTP 404"));
    EXPECT_FALSE(game.logged("https://example.com/from-a-404-error-page"));
    EXPECT_TRUE(game.logged("https://promo.test/image_02.jpg: HTTP 404"));
    EXPECT_EQ(image->picture->image, "download:https://promo.test/image_01.jpg") << "the old picture stays";

    ASSERT_TRUE(game.engine().call(game.find("CrossPromotion"), "CrossPromotion.Close"));
    game.frames(1);
    const size_t asked = http.asked.size();
    // Three seconds cover two steps of the 1.4 s cycle, so a timer that outlived the panel would
    // show up as new requests.
    game.run(3);
    EXPECT_EQ(http.asked.size(), asked) << "a closed panel downloads nothing more";
    game.engine().services().http = nullptr;
}

// A server that takes the requests and answers none: each address is asked for
// once and not again until its answer (a timeout, at worst) has come.
TEST(Promotion, AStalledServerIsNeverAskedTwiceForWhatItIsStillFetching) {
    PromoBase base("https://promo.test/");
    GameFixture game({{"Promo", scene({Json::parse(R"({"template": "Promo_Panel"})")})}});
    // Keeps each callback instead of running it, and its poll() does nothing, so from the panel's
    // side every download stays under way until the test itself answers.
    struct StalledHttp final : HttpClient {
        std::vector<std::string> asked;
        std::vector<std::function<void(const HttpResponse&)>> held;
        void get(const std::string& url, Kind, std::function<void(const HttpResponse&)> done) override {
            asked.push_back(url);
            held.push_back(std::move(done));
        }
        void poll() override {}
    } http;
    game.engine().services().http = &http;
    ASSERT_TRUE(game.start("Promo"));
    // Twenty seconds hold fourteen steps of 1.4 s, so the cycle comes back to each index several
    // times. Without a guard on requests still under way, the same addresses would be asked for
    // again on each round.
    game.run(20);
    ASSERT_TRUE(game.engine().call(game.find("CrossPromotion"), "CrossPromotion.Open"));
    EXPECT_TRUE(calls(game.platform(), "open").empty()) << "no link yet: Open does nothing";
    std::set<std::string> distinct(http.asked.begin(), http.asked.end());
    EXPECT_EQ(distinct.size(), 8u) << "four pictures and four links";
    EXPECT_EQ(http.asked.size(), distinct.size()) << "none asked for twice while it is being fetched";

    // The network returns: every held request fails (timed out); the cycle asks again.
    HttpResponse timed_out;
    timed_out.network_error = true;
    timed_out.error = "timed out";
    // The callbacks are run from the test and not from poll(). They must not call get() straight
    // away, since that would append to `held` while this loop walks it; the new requests are
    // expected from the timer instead.
    for (auto& done : http.held) done(timed_out);
    http.held.clear();
    // Four steps of 1.4 s make one full round: four pictures and four links again, so 8 + 8 = 16
    // requests in all.
    game.run(5.6);
    EXPECT_EQ(http.asked.size(), 16u);
    game.engine().services().http = nullptr;
}

// What a link file holds reaches the log written out: no escape code or newline
// from a server can colour the terminal or forge a line.
TEST(Promotion, ALinkFileCannotForgeALogLine) {
    PromoBase base("https://promo.test/");
    GameFixture game({{"Promo", scene({Json::parse(R"({"template": "Promo_Panel"})")})}});
    TableHttp http;
    HttpResponse link;
    link.ok = true;
    link.status = 200;
    // Holds a real escape byte and a real newline. The hex escape ends at the bracket, which is no
    // hex digit, so the byte is 0x1b and "[2J" follows as plain text.
    link.body = "https://example.org/x\x1b[2J\nData Posted";
    http.answers["https://promo.test/link_01.txt"] = link;
    game.engine().services().http = &http;
    ASSERT_TRUE(game.start("Promo"));
    game.frames(3);
    ASSERT_TRUE(game.engine().call(game.find("CrossPromotion"), "CrossPromotion.Open"));
    // The written-out line still ends in these words, so what must not exist is a log line made up
    // of them alone.
    EXPECT_FALSE(game.logged("Data Posted"));
    EXPECT_EQ(game.engine().log().error_count(), 0u);
    int written = 0;
    // The doubled backslashes make this the visible text \x1b and \x0a, not the control
    // characters. Each line that matches in full adds one.
    for (const auto& l : game.engine().log().lines()) written += l == "https://example.org/x\\x1b[2J\\x0aData Posted";
    EXPECT_EQ(written, 2) << "the download and the press both log it, written out";
    game.engine().services().http = nullptr;
}

TEST(Promotion, NoBaseAddressMeansNoPanelAndNoRequests) {
    PromoBase base("");
    GameFixture game({{"Promo", scene({Json::parse(R"({"template": "Promo_Panel"})")})}});
    ASSERT_TRUE(game.start("Promo"));
    // Longer than one 1.4 s step, so a cycle that merely started late would be noticed too. No
    // HTTP service is put in place here, so the platform's own record is the one to look at.
    game.run(2);
    EXPECT_EQ(count_live(game.engine(), "CrossPromotion"), 0);
    EXPECT_TRUE(calls(game.platform(), "http").empty());
}

TEST(RatingPrompt, ShowsOnEverySecondMenuVisitUntilLiked) {
    const Json check = Json::parse(R"({"template": "Like_Check"})");
    GameFixture game({{"Menu", scene({check})}, {"Away", scene({})}});
    ASSERT_TRUE(game.start("Menu"));
    // Makes one menu visit and reports whether the prompt was there after about 0.15 s and again
    // after about 0.25 s, which brackets its 0.2 s delay. The first visit uses the scene already
    // started; later ones go through "Away" so that the menu is really loaded anew.
    auto visit = [&](int n) {
        if (n > 1) {
            game.engine().load_scene("Away");
            game.frames(1);
            game.engine().load_scene("Menu");
            game.frames(1);
        }
        game.run(0.15);
        const bool early = game.find("Canvas_Like") != nullptr;
        game.run(0.1);
        return std::make_pair(early, game.find("Canvas_Like") != nullptr);
    };
    EXPECT_EQ(visit(1), std::make_pair(false, false));
    EXPECT_EQ(visit(2), std::make_pair(false, true)) << "second visit: shown 0.2 s in";
    EXPECT_EQ(visit(3), std::make_pair(false, false));
    EXPECT_EQ(visit(4), std::make_pair(false, true));

    Object* prompt = game.find("Canvas_Like");
    ASSERT_TRUE(game.engine().call(prompt, "Canvas_Like.Like"));
    // The choice is written to the store by the press itself, with no frame in between.
    EXPECT_EQ(game.platform().store().get("already_liked"), 1);
    EXPECT_EQ(calls(game.platform(), "open"),
              (std::vector<std::pair<std::string, Json>>{{"open", Json::array({"market://details?id=com.pursuit.game"})}}));
    game.frames(5);
    EXPECT_NE(game.find("Canvas_Like"), nullptr) << "Like leaves the prompt open";
    ASSERT_TRUE(game.engine().call(prompt, "Canvas_Like.Close"));
    game.frames(1);
    EXPECT_EQ(game.find("Canvas_Like"), nullptr);

    // The result is dropped because an odd visit shows nothing in any case. Visit 6 is the one
    // that would show the prompt if the stored choice were ignored.
    visit(5);
    EXPECT_EQ(visit(6), std::make_pair(false, false)) << "never again once liked";
    EXPECT_EQ(Like_Check::mainmenu_time, 0);
}

// In a browser the store page is a web page: the page opens no market:// address.
TEST(RatingPrompt, InABrowserLikeOpensTheStoresWebPage) {
    HeadlessOptions web;
    web.platform = "web";
    GameFixture game({{"Menu", scene({})}}, web);
    ASSERT_TRUE(game.start("Menu"));
    // Spawned straight from its template, so the test needs neither the visit counter nor the
    // delay.
    ObjectRef prompt = game.engine().spawn(TemplateRef{"Like_Canvas"});
    ASSERT_TRUE(prompt);
    ASSERT_TRUE(game.engine().call(prompt.get(), "Canvas_Like.Like"));
    EXPECT_EQ(calls(game.platform(), "open"),
              (std::vector<std::pair<std::string, Json>>{
                  {"open", Json::array({"https://play.google.com/store/apps/details?id=com.pursuit.game"})}}));
}

// A board that keeps the entries it is given, best first.
struct ListBoard final : Leaderboard {
    // Must be filled best first: top() hands the entries out as they stand and does not sort them.
    std::vector<LeaderboardEntry> entries;
    void post_score(int32_t) override {}
    void post_score(int32_t, int32_t) override {}
    void show_all() override {}
    std::vector<LeaderboardEntry> top(int count) const override {
        // Takes the smaller of the two sizes, so asking for more than there is gives the whole
        // list. A negative count would turn into a huge size_t and also give the whole list.
        return {entries.begin(), entries.begin() + std::min<size_t>(entries.size(), static_cast<size_t>(count))};
    }
};

const char* const gpgs_object =
    R"({"name": "GPGS", "behaviours": [{"class": "Leaderboard_Service", "leaderboard_panel": "Leaderboard_Panel"}]})";

// What a row of the open table reads, column by column; "" for a row not shown.
std::string row_text(GameFixture& game, int row) {
    // Rows count from 1 and belong to the visible page, not to the table: after scrolling, Row_1
    // holds the first entry on show. A missing row and an inactive one both read as "".
    Object* r = game.engine().find_path("Leaderboard_Panel/Row_" + std::to_string(row)).get();
    if (!r || !r->active()) return "";
    std::string out;
    // Joins the four columns with single spaces, as in "1. 9000 3 2026-01-02 10:00". Each column
    // must exist and carry a text, since neither is checked here.
    for (const char* c : {"Place", "Score", "Level", "Date"}) out += (out.empty() ? "" : " ") + r->find_child(c)->text->text;
    return out;
}

// The table speaks the player's language, an empty one too.
TEST(Leaderboard, TheTableIsInThePlayersLanguage) {
    struct Case {
        int32_t language;
        bool empty;
        const char* path;
        const char* shows;
    };
    for (const Case& c : {Case{0, true, "Leaderboard_Panel/Empty", "No scores yet"},
                          Case{1, true, "Leaderboard_Panel/Empty", "Ainda sem pontuações"},
                          Case{0, false, "Leaderboard_Panel/Header/Level", "LEVEL"},
                          Case{1, false, "Leaderboard_Panel/Header/Level", "FASE"}}) {
        // Declared before the game, so the board outlives it and the engine's plain pointer needs
        // no clearing at the end.
        ListBoard board;
        if (!c.empty) board.entries = {{9000, 3, "2026-01-02 10:00"}};
        GameFixture game({{"Menu", scene({Json::parse(gpgs_object), Json::parse(R"({"template": "Leaderboard_Button"})")})}});
        game.engine().services().leaderboard = &board;
        // A static value, set before the scene starts so that the panel finds the language in
        // place when it is built.
        Controller::language = c.language;
        ASSERT_TRUE(game.start("Menu"));
        game.frames(1);
        ASSERT_TRUE(game.engine().call(game.find("Button_Leaderboard"), "Button_Leaderboard.Leaderboard"));
        game.frames(2);
        Object* shown = game.engine().find_path(c.path).get();
        ASSERT_NE(shown, nullptr) << c.path;
        EXPECT_TRUE(shown->active()) << c.path;
        EXPECT_EQ(shown->text->text, c.shows);
        // The notice and the rows exclude each other: it must be active for an empty board and
        // inactive as soon as there is one entry.
        EXPECT_EQ(game.engine().find_path("Leaderboard_Panel/Empty")->active(), c.empty);
    }
}

// One row per entry, five at a time; the arrows page through a longer table and stop at its ends.
TEST(Leaderboard, OneRowPerEntryScrolledByItsArrows) {
    ListBoard board;
    // Twelve entries, each telling its own place: scores fall from 10000 to 8900, levels run from
    // 1 to 12 and minutes from 10 to 21. Entry 6 is therefore 9500, level 6, 10:15.
    for (int i = 0; i < 12; ++i) board.entries.push_back({10000 - 100 * i, i + 1, "2026-01-02 10:" + std::to_string(10 + i)});
    GameFixture game({{"Menu", scene({Json::parse(gpgs_object)})}});
    game.engine().services().leaderboard = &board;
    ASSERT_TRUE(game.start("Menu"));
    game.frames(1);
    game.engine().send_to("GPGS", "Show_All_Leaderboards");
    game.frames(2);
    EXPECT_EQ(row_text(game, 1), "1. 10000 1 2026-01-02 10:10");
    EXPECT_EQ(row_text(game, 5), "5. 9600 5 2026-01-02 10:14");
    EXPECT_EQ(game.label("Leaderboard_Panel/Page"), "1-5 / 12");
    // These references are used through all the steps below, so the panel must keep its buttons
    // while it scrolls and only change their state.
    Object& up = game.must("Leaderboard_Panel/Button_Up");
    Object& down = game.must("Leaderboard_Panel/Button_Down");
    EXPECT_FALSE(up.button->interactable) << "already at the top";
    EXPECT_TRUE(down.button->interactable);

    struct Step {
        const char* press;
        const char* top_row;
        const char* page;
        bool up, down;
    };
    // A press moves five rows, held within 1 and 12 - 5 + 1 = 8, the last start that still fills
    // the page. Down goes 1, 6, then 8 instead of 11, and stays at 8; up goes to 3 and then to 1
    // instead of -2. Each arrow is usable only while there is somewhere to go.
    for (const Step& st : {Step{"Scroll_Down", "6. 9500 6 2026-01-02 10:15", "6-10 / 12", true, true},
                           Step{"Scroll_Down", "8. 9300 8 2026-01-02 10:17", "8-12 / 12", true, false},
                           Step{"Scroll_Down", "8. 9300 8 2026-01-02 10:17", "8-12 / 12", true, false},
                           Step{"Scroll_Up", "3. 9800 3 2026-01-02 10:12", "3-7 / 12", true, true},
                           Step{"Scroll_Up", "1. 10000 1 2026-01-02 10:10", "1-5 / 12", false, true}}) {
        SCOPED_TRACE(st.press);
        ASSERT_TRUE(game.engine().call(game.find("Leaderboard_Panel"), std::string("Leaderboard_Panel.") + st.press));
        game.frames(1);
        EXPECT_EQ(row_text(game, 1), st.top_row);
        EXPECT_EQ(game.label("Leaderboard_Panel/Page"), st.page);
        EXPECT_EQ(up.button->interactable, st.up);
        EXPECT_EQ(down.button->interactable, st.down);
    }

    // A table that fits has no arrows, and no empty rows under its entries.
    ASSERT_TRUE(game.engine().call(game.find("Leaderboard_Panel"), "Leaderboard_Panel.Close"));
    game.frames(1);
    // The panel is closed before the board shrinks and opened again afterwards, so the next table
    // is built from the two entries that are left.
    board.entries.resize(2);
    game.engine().send_to("GPGS", "Show_All_Leaderboards");
    game.frames(2);
    EXPECT_NE(row_text(game, 2), "");
    EXPECT_EQ(row_text(game, 3), "");
    // With two entries for five rows there is nothing to page through. The objects still exist, as
    // must() finds them, but they are inactive.
    EXPECT_FALSE(game.must("Leaderboard_Panel/Button_Down").active());
    EXPECT_FALSE(game.must("Leaderboard_Panel/Page").active());
}

TEST(Leaderboard, ButtonAsksGpgsWhichPostsTheScoreTablesScoreAndShowsTheTable) {
    struct Board final : Leaderboard {
        std::vector<std::pair<int32_t, int32_t>> posted;
        int shown = 0;
        // A post without a level is recorded as level -1, which matches no expected pair below, so
        // using the wrong overload would fail the test.
        void post_score(int32_t s) override { post_score(s, -1); }
        void post_score(int32_t s, int32_t level) override { posted.emplace_back(s, level); }
        void show_all() override { ++shown; }
        // Ignores the count and gives the same two rows each time, independent of what was posted.
        std::vector<LeaderboardEntry> top(int) const override {
            return {{9000, 3, "2026-01-02 10:00"}, {500, 1, "2026-01-01 09:00"}};
        }
    } board;
    const Json gpgs = Json::parse(
        R"({"name": "GPGS", "behaviours": [{"class": "Leaderboard_Service", "leaderboard_panel": "Leaderboard_Panel"}]})");
    GameFixture game({{"Menu", scene({gpgs, Json::parse(R"({"template": "Leaderboard_Button"})")})},
                      {"No_Gpgs", scene({Json::parse(R"({"template": "Leaderboard_Button"})")})}});
    game.engine().services().leaderboard = &board;
    ASSERT_TRUE(game.start("Menu"));
    game.frames(1);

    ASSERT_TRUE(game.engine().call(game.find("Button_Leaderboard"), "Button_Leaderboard.Leaderboard"));
    // Pressed twice before a frame passes: the service must be told both times, yet only one panel
    // may be live afterwards.
    ASSERT_TRUE(game.engine().call(game.find("Button_Leaderboard"), "Button_Leaderboard.Leaderboard"));
    game.frames(1);
    EXPECT_EQ(board.shown, 2);
    EXPECT_EQ(count_live(game.engine(), "Leaderboard_Panel"), 1) << "one table at a time";
    game.frames(1);
    EXPECT_EQ(row_text(game, 1), "1. 9000 3 2026-01-02 10:00");
    EXPECT_EQ(row_text(game, 2), "2. 500 1 2026-01-01 09:00");

    // The score table's score, as a whole number, with the level played.
    struct Post {
        float score;
        int32_t mode, level, level_02;
        std::pair<int32_t, int32_t> posted;
    };
    // 4321.9 loses its fraction and becomes 4321. Mode 2 takes its level from the second field,
    // hence 2 and not 7, while modes 1 and 3 take the first. 1e12 is above 2147483647 and is held
    // there, and NaN becomes 0. The last two need their own handling, as converting such a float
    // to int32_t is undefined in C++.
    for (const Post& p : {Post{4321.9f, 1, 7, 2, {4321, 7}}, Post{800, 2, 7, 2, {800, 2}},
                          Post{1e12f, 3, 5, 1, {INT32_MAX, 5}}, Post{NAN, 1, 5, 1, {0, 5}}}) {
        pursuit::game::Scoretable_Score::score = p.score;
        Controller::mode = p.mode;
        Controller::level_selected = p.level;
        Controller::level_selected_mode_02 = p.level_02;
        game.engine().send_to("GPGS", "Post_Score");
        ASSERT_FALSE(board.posted.empty());
        EXPECT_EQ(board.posted.back(), p.posted) << p.score;
    }

    // No GPGS: the click cue still sounds and nothing breaks.
    game.engine().load_scene("No_Gpgs");
    game.frames(1);
    // "No_Gpgs" declares no such object, so only one carried over from the menu could be here. It
    // is removed so that the button has nobody to ask.
    game.engine().destroy(game.engine().find("GPGS"));
    game.frames(1);
    // Cleared first, so that the 1 expected below can only come from this press and not from an
    // earlier one.
    pursuit::game::Sound_Player::audio = 0;
    ASSERT_TRUE(game.engine().call(game.find("Button_Leaderboard"), "Button_Leaderboard.Leaderboard"));
    EXPECT_EQ(pursuit::game::Sound_Player::audio, 1);
    game.engine().services().leaderboard = nullptr;
}
