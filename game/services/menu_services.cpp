/*
 * Starts analytics, cycles promotion pictures and links, asks for a like, posts scores and shows
 * the score table. Each promotion download runs in its own routine, which polls a shared Pending
 * until the HTTP callback fills it; a picture goes to the object itself, a link to the static
 * CrossPromotion::link that Open reads. Like_Check and Canvas_Like meet only through the stored
 * "already_liked" key. Leaderboard_Service hands a spawned panel its entries once, and the panel
 * redraws from them every frame, so scrolling merely moves `first`. Optional services are tested
 * for null before use.
 */
#include "game/services/menu_services.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "game/frontend/sound_player.hpp"
#include "game/results/scoretable.hpp"
#include "game/state/controller.hpp"
#include "platform/engine/engine.hpp"
#include "platform/services/local_services.hpp"
#include "platform/services/picture.hpp"
#include "platform/services/services.hpp"
#include "platform/store/store.hpp"

namespace pursuit::game {

// ---------------------------------------------------------------- Analytics

void Analytics::describe(Describe<Analytics>&) {}

// Only the platform string "iphone" gets an explicit target of 60 frames per second; on the others
// the rate is left as it was.
void Analytics::on_create() {
    engine().keep_across_scenes(object());
    Application* app = engine().services().app;
    if (app && app->platform() == "iphone") app->set_target_frame_rate(60);
}

void Analytics::on_start() { start_routine(Start_Analytics()); }

Routine Analytics::Start_Analytics() {
    co_await wait_seconds(0.2f);
    // The namespace is spelled out because inside this class plain `Analytics` means the behaviour
    // itself, not the service interface.
    if (pursuit::Analytics* a = engine().services().analytics) a->initialize();
}

// ---------------------------------------------------------------- CrossPromotion

void CrossPromotion::describe(Describe<CrossPromotion>& d) {
    d.shared("link", &link).operation("Open", &CrossPromotion::Open).operation("Close", &CrossPromotion::Close);
}

void CrossPromotion::on_create() {
    // Without a promotion server there is nothing to show or open.
    if (service_settings().promotion_base.empty()) engine().destroy(&object());
}

void CrossPromotion::Open() {
    // GetText fills the link after a successful download, so a press before the first one does
    // nothing. The link is static and outlives a closed panel.
    if (link.empty()) return;
    engine().log().info(link);
    // The link is whatever the server sent: the opener refuses anything that is
    // not a web address, and says so in the log.
    if (AddressOpener* opener = engine().services().opener) opener->open(link);
}

void CrossPromotion::Close() { engine().destroy(&object()); }

// ---------------------------------------------------------------- CrossPromotion_Image

void CrossPromotion_Image::describe(Describe<CrossPromotion_Image>& d) {
    d.field("url", &CrossPromotion_Image::url)
        .field("url_image", &CrossPromotion_Image::url_image)
        .field("url_text", &CrossPromotion_Image::url_text);
}

// Builds both names from a two-digit index: 3 gives "image_03.jpg" and "link_03.txt", with one
// slash put after a base that lacks it. An index outside 1 to 4 returns before either output is
// written, so the caller keeps its old strings.
bool CrossPromotion_Image::addresses(int32_t n, std::string& image, std::string& text) {
    if (n < 1 || n > 4) return false;
    std::string base = service_settings().promotion_base;
    if (!base.empty() && base.back() != '/') base += '/';
    char num[8];
    std::snprintf(num, sizeof num, "%02d", static_cast<int>(n));
    image = base + "image_" + num + ".jpg";
    text = base + "link_" + num + ".txt";
    return true;
}

// The first pair is filled in only when both fields are empty; one address already set is enough
// to leave both alone.
void CrossPromotion_Image::on_create() {
    if (url_image.empty() && url_text.empty()) addresses(1, url_image, url_text);
}

// With no base address the cycle is not started, so the bare file names that addresses() would
// then build are not requested.
void CrossPromotion_Image::on_start() {
    if (service_settings().promotion_base.empty()) return;
    start_routine(Change_Images());
}

// Endless cycle, one index every 1.4 s: 1, 2, 3, 4, then 1 again, 5.6 s for a full round. An
// out-of-range url such as 7 leaves the previous addresses in place for one turn and then restarts
// at 1. The loop does not wait for the downloads it starts.
Routine CrossPromotion_Image::Change_Images() {
    for (;;) {
        addresses(url, url_image, url_text);
        // insert() reports true only for an address not already in the set, so a download still
        // running is not started twice. The download routine must erase its address when it ends,
        // or that address would not be fetched again.
        if (fetching_.insert(url_image).second) start_routine(GetTexture(url_image));
        if (fetching_.insert(url_text).second) start_routine(GetText(url_text));
        url = url >= 1 && url < 4 ? url + 1 : 1;
        co_await wait_seconds(1.4f);
    }
}

namespace {
// What a download routine waits on; shared with the client's callback so a
// routine ended with its object leaves nothing dangling behind.
struct Pending {
    bool done = false;
    HttpResponse response;
};

// Starts a download and returns at once; the caller polls `done`. The callback holds its own
// reference to the Pending and copies the response before setting `done`, so a finished request
// has its result in place. Without a client the result is a ready-made network error, which sends
// callers down their normal failure path.
std::shared_ptr<Pending> request(Engine& engine, const std::string& address, HttpClient::Kind kind) {
    auto p = std::make_shared<Pending>();
    if (HttpClient* http = engine.services().http) {
        http->get(address, kind, [p](const HttpResponse& r) {
            p->response = r;
            p->done = true;
        });
    } else {
        p->response.network_error = true;
        p->response.error = address + ": no HTTP client";
        p->done = true;
    }
    return p;
}

bool failed(const HttpResponse& r) { return !r.ok || r.network_error || r.http_error; }
}  // namespace

// The address is taken by value because the routine outlives the call: Change_Images rewrites
// url_image while this one is still waiting, and the erase below must use the address that was
// asked for.
Routine CrossPromotion_Image::GetTexture(std::string address) {
    auto p = request(engine(), address, HttpClient::Kind::picture);
    while (!p->done) co_await next_frame();
    // Erased before the result is judged, so a failed address can be asked for again on a later
    // turn.
    fetching_.erase(address);
    // A response can succeed and still carry no picture; that counts as a failure too.
    if (failed(p->response) || !p->response.picture) {
        // The previous picture stays up.
        engine().log().info(p->response.error);
        co_return;
    }
    const std::string name = "download:" + address;
    put_downloaded_picture(name, p->response.picture);
    if (!object().picture) object().picture.emplace();
    object().picture->image = name;
}

Routine CrossPromotion_Image::GetText(std::string address) {
    auto p = request(engine(), address, HttpClient::Kind::text);
    while (!p->done) co_await next_frame();
    fetching_.erase(address);
    // Only a link the server meant: the body of an error page is not one, and a
    // failure keeps the link of the picture on show.
    if (failed(p->response)) {
        engine().log().info(p->response.error);
        co_return;
    }
    // Stored in the static that CrossPromotion::Open uses, so the panel's button follows the
    // latest link to arrive.
    CrossPromotion::link = p->response.body;
    engine().log().info(p->response.body);
}

// ---------------------------------------------------------------- Like_Check, Canvas_Like

void Like_Check::describe(Describe<Like_Check>& d) {
    d.field("canvas_like", &Like_Check::canvas_like)
        .field("already_liked", &Like_Check::already_liked)
        .shared("mainmenu_time", &mainmenu_time);
}

// The prompt is considered on every second start: the static count goes 1, then 2, which resets it
// to 0 and starts the check. The count is not written to the store here.
void Like_Check::on_start() {
    ++mainmenu_time;
    already_liked = engine().store().get("already_liked");
    if (mainmenu_time > 1) {
        mainmenu_time = 0;
        start_routine(Like_Check_Void());
    }
}

Routine Like_Check::Like_Check_Void() {
    co_await wait_seconds(0.2f);
    // Tests the value on_start read before the wait; a nonzero one means Like was pressed earlier,
    // and no prompt appears.
    if (already_liked == 0) engine().spawn(canvas_like);
}

void Canvas_Like::describe(Describe<Canvas_Like>& d) {
    d.operation("Like", &Canvas_Like::Like).operation("Close", &Canvas_Like::Close);
}

// A browser opens no market:// address (the page would only log that it refused it),
// so there the same store listing is opened as a web page.
std::string Canvas_Like::store_address(const std::string& platform) {
    const std::string& id = service_settings().package_id;
    if (platform == "web") return "https://play.google.com/store/apps/details?id=" + id;
    // An empty platform, which Like passes when there is no application service, also ends up
    // here.
    return "market://details?id=" + id;
}

// The answer is stored before the page is opened, so it counts even when there is no opener. The
// prompt stays up until Close.
void Canvas_Like::Like() {
    Sound_Player::audio = 1;
    engine().store().set("already_liked", 1);
    const Application* app = engine().services().app;
    if (AddressOpener* opener = engine().services().opener) opener->open(store_address(app ? app->platform() : std::string()));
}

void Canvas_Like::Close() {
    Sound_Player::audio = 1;
    engine().destroy(&object());
}

// ---------------------------------------------------------------- Button_Leaderboard

void Button_Leaderboard::describe(Describe<Button_Leaderboard>& d) {
    d.operation("Leaderboard", &Button_Leaderboard::Leaderboard);
}

void Button_Leaderboard::Leaderboard() {
    Sound_Player::audio = 1;
    engine().send_to("GPGS", "Show_All_Leaderboards");
}

// ---------------------------------------------------------------- Leaderboard_Service

void Leaderboard_Service::describe(Describe<Leaderboard_Service>& d) {
    d.field("leaderboard_panel", &Leaderboard_Service::leaderboard_panel)
        .field("rows", &Leaderboard_Service::rows)
        .message("Post_Score", &Leaderboard_Service::Post_Score)
        .message("Show_All_Leaderboards", &Leaderboard_Service::Show_All_Leaderboards);
}

void Leaderboard_Service::on_start() { engine().keep_across_scenes(object()); }

void Leaderboard_Service::Post_Score() {
    Leaderboard* board = engine().services().leaderboard;
    if (!board) return;
    // The score is shown as a whole number; a float past int's range (or NaN)
    // must not turn into an undefined conversion.
    const float score = Scoretable_Score::score;
    // 2147483520 is the largest float below 2^31, so everything strictly between the two limits
    // fits the cast. A score of 1234.9 posts as 1234, 3e9 as INT32_MAX and NaN as 0. NaN has to be
    // tested first because it fails both comparisons and would reach the cast.
    const int32_t whole = std::isnan(score)                ? 0
                          : score >= 2147483520.0f          ? INT32_MAX
                          : score <= -2147483520.0f         ? INT32_MIN
                                                            : static_cast<int32_t>(score);
    // Modes 2 and 4 take their level from level_selected_mode_02, all others from level_selected.
    const bool second_family = Controller::mode == 2 || Controller::mode == 4;
    board->post_score(whole,
                      second_family ? Controller::level_selected_mode_02 : Controller::level_selected);
}

void Leaderboard_Service::Show_All_Leaderboards() {
    Leaderboard* board = engine().services().leaderboard;
    if (!board) return;
    board->show_all();
    if (panel_) return;  // one table at a time; a second press keeps the open one
    panel_ = engine().spawn(leaderboard_panel);
    if (!panel_) return;
    // The entries are fetched once, on opening; scores posted while the table is up do not join
    // it.
    if (Leaderboard_Panel* table = panel_->get<Leaderboard_Panel>()) table->entries = board->top(rows);
}

namespace {

// Accepts null so that find_child results can be passed straight in, and gives the object a text
// part if it has none.
void set_text(Object* o, std::string s) {
    if (!o) return;
    if (!o->text) o->text.emplace();
    o->text->text = std::move(s);
}

}  // namespace

void Leaderboard_Panel::describe(Describe<Leaderboard_Panel>& d) {
    d.operation("Scroll_Up", &Leaderboard_Panel::Scroll_Up)
        .operation("Scroll_Down", &Leaderboard_Panel::Scroll_Down)
        .operation("Close", &Leaderboard_Panel::Close);
}

// The highest `first` that still fills the panel: 12 entries give 7, 3 entries give 0. The size is
// made signed before the subtraction, since an unsigned 3 - 5 would wrap to a huge number.
int32_t Leaderboard_Panel::last_first() const {
    return std::max<int32_t>(0, static_cast<int32_t>(entries.size()) - visible_rows);
}

// Redraws the whole table every frame, so new entries or a moved `first` need no refresh call. The
// clamp comes first because the row index below relies on `first` not being negative.
void Leaderboard_Panel::on_frame() {
    const int32_t count = static_cast<int32_t>(entries.size());
    first = std::clamp(first, 0, last_first());
    for (int32_t i = 0; i < visible_rows; ++i) {
        Object* row = object().find_child("Row_" + std::to_string(i + 1));
        if (!row) continue;
        const int32_t at = first + i;
        // Rows past the end are hidden and their labels left untouched; this happens only with
        // fewer entries than rows.
        row->set_active(at < count);
        if (at >= count) continue;
        const LeaderboardEntry& e = entries[static_cast<size_t>(at)];
        set_text(row->find_child("Place"), std::to_string(at + 1) + ".");
        set_text(row->find_child("Score"), std::to_string(e.score));
        set_text(row->find_child("Level"), std::to_string(e.level));
        set_text(row->find_child("Date"), e.date);
    }
    if (Object* header = object().find_child("Header")) header->set_active(count > 0);
    if (Object* empty = object().find_child("Empty")) empty->set_active(count == 0);
    // The arrows are there only when the table is longer than the panel.
    const bool scrolls = count > visible_rows;
    if (Object* up = object().find_child("Button_Up")) {
        up->set_active(scrolls);
        if (up->button) up->button->interactable = first > 0;
    }
    if (Object* down = object().find_child("Button_Down")) {
        down->set_active(scrolls);
        if (down->button) down->button->interactable = first < last_first();
    }
    if (Object* page = object().find_child("Page")) {
        page->set_active(scrolls);
        // With 12 entries and `first` at 5 this reads "6-10 / 12"; min() keeps the upper number
        // within the count.
        set_text(page, std::to_string(first + 1) + "-" + std::to_string(std::min(count, first + visible_rows)) + " / " +
                           std::to_string(count));
    }
}

void Leaderboard_Panel::Scroll_Up() {
    Sound_Player::audio = 1;
    first = std::max(0, first - visible_rows);
}

// Moves by a full panel but stops at the last full view: with 12 entries `first` goes 0, 5, 7, and
// Scroll_Up then leads back through 2 to 0.
void Leaderboard_Panel::Scroll_Down() {
    Sound_Player::audio = 1;
    first = std::min(last_first(), first + visible_rows);
}

void Leaderboard_Panel::Close() {
    Sound_Player::audio = 1;
    engine().destroy(&object());
}

}  // namespace pursuit::game
