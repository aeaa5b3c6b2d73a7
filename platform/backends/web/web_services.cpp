/*
 * Puts storage, downloads and link opening behind the game's service interfaces by calling small
 * JavaScript functions inside the page. A download starts in get(), which records the request
 * under an id and passes that id to the browser. The answer returns through the exported
 * pursuit_fetch_done, which finds the current client by a file-wide pointer, and the finished
 * response then waits in a queue until poll() runs its callback. Settings and leaderboard share
 * one storage object. Strings and bytes that JavaScript hands over are malloc'd on its side and
 * freed on the C++ side.
 */
#include "platform/backends/web/web_services.hpp"

#include <emscripten.h>

#include <cctype>
#include <cstdlib>
#include <deque>
#include <map>
#include <stdexcept>
#include <string>

#include "platform/core/log.hpp"
#include "platform/services/curl_http.hpp"
#include "platform/services/item_leaderboard.hpp"
#include "platform/services/opener.hpp"
#include "platform/services/picture.hpp"
#include "platform/store/item_store.hpp"

// ---- localStorage ----
// A browser that refuses storage (a private window, storage switched off) throws
// on any access: each call catches and reports the failure instead.

EM_JS(int, web_storage_available, (), {
    try { return window.localStorage ? 1 : 0; } catch (e) { return 0; }
});

// 1 with *out set to a malloc'd copy, 0 when there is no such item, -1 when storage failed.
EM_JS(int, web_storage_get, (const char* key, char** out), {
    try {
        var v = window.localStorage.getItem(UTF8ToString(key));
        if (v === null) return 0;
        // lengthBytesUTF8 leaves out the closing zero, so one byte is added for it: "é" is 2 bytes
        // and needs a buffer of 3.
        var n = lengthBytesUTF8(v) + 1;
        var p = _malloc(n);
        stringToUTF8(v, p, n);
        // HEAPU32 is indexed in 4-byte words, so the byte address is divided by four: address 4096
        // is element 1024.
        HEAPU32[out >> 2] = p;
        return 1;
    } catch (e) { return -1; }
});

EM_JS(int, web_storage_set, (const char* key, const char* value), {
    try { window.localStorage.setItem(UTF8ToString(key), UTF8ToString(value)); return 1; } catch (e) { return 0; }
});

EM_JS(void, web_storage_remove, (const char* key), {
    try { window.localStorage.removeItem(UTF8ToString(key)); } catch (e) {}
});

// Whether another page of the game has the saves: the page script holds the
// page lock (or, without locks, watches the other pages' saves).
EM_JS(int, web_other_page_saves, (), {
    try { return window["pursuitPage"] && window["pursuitPage"]["otherPageSaves"]() ? 1 : 0; } catch (e) { return 0; }
});

// Puts up the page's notice of this kind (its texts are the page's, in the player's language).
EM_JS(void, web_storage_notice, (const char* kind), {
    try { if (window["pursuitPage"]) window["pursuitPage"]["storageNotice"](UTF8ToString(kind)); } catch (e) {}
});

// Asks the browser not to clear the saves under storage pressure; refusals change nothing.
EM_JS(void, web_storage_persist, (), {
    try { if (navigator.storage && navigator.storage.persist) navigator.storage.persist().catch(function() {}); } catch (e) {}
});

// ---- fetch ----
// The body is read in pieces and the download given up once it passes `max`, so
// a huge or endless answer never fills the page's memory.
EM_JS(void, web_fetch, (int id, const char* url, int max, int timeout_ms), {
    var done = function(status, bytes, error) {
        // An empty or absent body is sent as a null pointer with length 0. Both buffers belong to
        // pursuit_fetch_done from the call on, so they must not be freed here.
        var n = bytes ? bytes.length : 0;
        var p = n ? _malloc(n) : 0;
        if (n) HEAPU8.set(bytes, p);
        var e = String(error || "");
        var en = lengthBytesUTF8(e) + 1;
        var ep = _malloc(en);
        stringToUTF8(e, ep, en);
        _pursuit_fetch_done(id, status, p, n, ep);
    };
    var ctrl = typeof AbortController != "undefined" ? new AbortController() : null;
    var timedOut = false;
    var timer = setTimeout(function() { timedOut = true; if (ctrl) ctrl.abort(); }, timeout_ms);
    var tooLarge = "the download is larger than " + max + " bytes";
    fetch(UTF8ToString(url), {credentials: "omit", redirect: "follow", signal: ctrl ? ctrl.signal : undefined})
        .then(function(r) {
            // An early refusal when the server announces the size. A missing header reads as null,
            // which becomes 0 and passes, so the real bytes are still counted below.
            if (+r.headers.get("content-length") > max) { if (ctrl) ctrl.abort(); throw new Error(tooLarge); }
            // Without a readable stream the body can only be taken whole, so its size is checked
            // after it has arrived.
            if (!r.body || !r.body.getReader) {
                return r.arrayBuffer().then(function(b) {
                    if (b.byteLength > max) throw new Error(tooLarge);
                    return {status: r.status, bytes: new Uint8Array(b)};
                });
            }
            var reader = r.body.getReader(), parts = [], total = 0;
            var pump = function() {
                return reader.read().then(function(piece) {
                    if (piece.done) {
                        // The total is known only now, so the pieces are joined in one go: pieces
                        // of 3 and 5 bytes give an array of 8, filled at 0 and then at 3.
                        var all = new Uint8Array(total), at = 0;
                        parts.forEach(function(x) { all.set(x, at); at += x.length; });
                        return {status: r.status, bytes: all};
                    }
                    total += piece.value.length;
                    if (total > max) { reader.cancel(); throw new Error(tooLarge); }
                    parts.push(piece.value);
                    return pump();
                });
            };
            return pump();
        })
        .then(function(res) { clearTimeout(timer); done(res.status, res.bytes, ""); },
              function(e) {
                  // As the second argument of the same then(), this handler sees failures of the
                  // steps before it but not an exception from the success handler, so done() is
                  // not called twice for one request. The flag tells our own timeout from other
                  // aborts, and status 0 marks an answer that never came.
                  clearTimeout(timer);
                  done(0, null, timedOut ? "no answer within " + timeout_ms + " ms" : (e && e.message) || "no connection");
              });
});

EM_JS(void, web_open_tab, (const char* url), {
    window.open(UTF8ToString(url), "_blank", "noopener,noreferrer");
});

namespace pursuit {
namespace {

class LocalStorage final : public ItemStorage {
public:
    bool available() override { return web_storage_available() != 0; }
    // A missing item gives nullopt, while an item stored as an empty string gives an empty string.
    // Refused storage throws, so callers can tell it from a missing item.
    std::optional<std::string> get_item(const std::string& key) override {
        char* p = nullptr;
        const int rc = web_storage_get(key.c_str(), &p);
        if (rc < 0) throw std::runtime_error("the browser refused to read \"" + key + "\"");
        if (rc == 0) return std::nullopt;
        std::string v(p);
        free(p);
        return v;
    }
    bool set_item(const std::string& key, const std::string& value) override {
        return web_storage_set(key.c_str(), value.c_str()) != 0;
    }
    void remove_item(const std::string& key) override { web_storage_remove(key.c_str()); }
    bool other_page_saves() override { return web_other_page_saves() != 0; }
    void notice(Notice n) override {
        // Any notice other than the two named here is shown as "saveDropped", so a new kind needs
        // its own branch.
        web_storage_notice(n == Notice::storage_full   ? "storageFull"
                           : n == Notice::other_page   ? "otherPage"
                                                       : "saveDropped");
    }
};

std::shared_ptr<ItemStorage> local_storage() {
    // Built on the first call only, so the browser is asked once to keep the saves, however many
    // stores are opened.
    static std::shared_ptr<ItemStorage> storage = [] {
        web_storage_persist();
        return std::make_shared<LocalStorage>();
    }();
    return storage;
}

class FetchHttp;
// The exported C function carries no object, so it reaches the client through this pointer. The
// constructor sets it, so the newest client receives the answers.
FetchHttp* fetcher = nullptr;

class FetchHttp final : public HttpClient {
public:
    FetchHttp(Log& log, HttpLimits limits, std::function<void()> came_back)
        : log_(log), limits_(limits), came_back_(std::move(came_back)) {
        fetcher = this;
    }
    ~FetchHttp() override {
        // Cleared only if it still points here, so destroying an older client does not unhook a
        // newer one.
        if (fetcher == this) fetcher = nullptr;
    }

    void get(const std::string& url, Kind kind, std::function<void(const HttpResponse&)> done) override {
        const int id = next_id_++;
        // The entry must exist before the request ends, since both finish() and arrived() look it
        // up by id.
        Request& r = running_[id];
        r.url = url;
        r.kind = kind;
        r.done = std::move(done);
        // A refused address ends through finish() like any other request, so its callback also
        // waits for poll(). The reference r is dead after that call.
        if (!is_web_address(url)) {
            HttpResponse resp;
            resp.network_error = true;
            resp.error = "not fetching \"" + url.substr(0, 200) + "\": only http and https addresses are fetched";
            finish(id, std::move(resp));
            return;
        }
        web_fetch(id, url.c_str(), static_cast<int>(limits_.max_bytes), static_cast<int>(limits_.total_timeout_ms));
    }

    void poll() override {
        // Callbacks run here, on the frame, never inside get(); one may call get() again.
        auto ready = std::move(ready_);
        // A moved-from deque has unspecified contents, so it is emptied before any callback runs.
        // A callback whose get() is refused at once then queues its response for the next poll().
        ready_.clear();
        for (auto& [done, resp] : ready) done(resp);
    }

    // Turns a raw answer into a response: status 0 is a network error, 404 an HTTP error that
    // keeps its body, 204 a success with an empty body. An id that is not running is ignored.
    void arrived(int id, int status, std::string body, const std::string& error) {
        auto it = running_.find(id);
        if (it == running_.end()) return;
        HttpResponse resp;
        resp.status = status;
        // Refers into the map entry, so it must not be used after finish() erases that entry.
        const std::string& url = it->second.url;
        if (status == 0) {
            resp.network_error = true;
            resp.error = url + ": " + error;
        } else if (status < 200 || status >= 300) {
            resp.http_error = true;
            resp.error = url + ": HTTP " + std::to_string(status);
            resp.body = std::move(body);
        } else if (it->second.kind == Kind::picture) {
            std::string why;
            std::vector<std::string> notes;
            resp.picture = decode_picture(body, limits_.picture, why, &notes);
            for (const std::string& note : notes) log_.info(url + ": " + note);
            // A picture that cannot be decoded is reported as a network error even when the server
            // answered 200, and its body is not passed on.
            if (!resp.picture) {
                resp.network_error = true;
                resp.error = url + ": " + why;
            } else {
                resp.ok = true;
                resp.body = std::move(body);
            }
        } else {
            resp.ok = true;
            resp.body = std::move(body);
        }
        finish(id, std::move(resp));
    }

private:
    struct Request {
        std::string url;
        Kind kind = Kind::text;
        std::function<void(const HttpResponse&)> done;
    };

    // The id must be in running_, as it is not checked here. The response is queued and the
    // request erased before came_back_ is called, so that hook finds the client's state already
    // settled.
    void finish(int id, HttpResponse resp) {
        auto it = running_.find(id);
        ready_.emplace_back(std::move(it->second.done), std::move(resp));
        running_.erase(it);
        if (came_back_) came_back_();
    }

    Log& log_;
    HttpLimits limits_;
    std::function<void()> came_back_;
    int next_id_ = 1;
    std::map<int, Request> running_;
    std::deque<std::pair<std::function<void(const HttpResponse&)>, HttpResponse>> ready_;
};

class WebOpener final : public AddressOpener {
public:
    explicit WebOpener(Log& log) : log_(log) {}
    bool open(const std::string& given) override {
        const std::string address = normalised_address(given);
        std::string why = refuse_reason(address);
        // The shared refusals come first and their reason is kept; this check only adds one for
        // addresses that passed them.
        if (why.empty() && !is_web_address(address)) why = "a browser cannot open store links";
        if (!why.empty()) {
            log_.error("not opening \"" + address.substr(0, 200) + "\": " + why);
            return false;
        }
        web_open_tab(address.c_str());
        return true;
    }

private:
    Log& log_;
};

}  // namespace

std::unique_ptr<SettingsStore> open_web_store(const StoreErrorSink& report) {
    return open_item_store(local_storage(), report);
}

std::unique_ptr<Leaderboard> open_web_leaderboard(const StoreErrorSink& report) {
    return open_item_leaderboard(local_storage(), report);
}

std::unique_ptr<HttpClient> make_fetch_http(Log& log, std::function<void()> came_back) {
    return std::make_unique<FetchHttp>(log, HttpLimits{}, std::move(came_back));
}

std::unique_ptr<AddressOpener> make_web_opener(Log& log) { return std::make_unique<WebOpener>(log); }

}  // namespace pursuit

// Called from JavaScript when a fetch ends. Both buffers are copied and freed before the client is
// looked up, so they are released even when no client is left to take the answer.
extern "C" EMSCRIPTEN_KEEPALIVE void pursuit_fetch_done(int id, int status, char* bytes, int length, char* error) {
    std::string body = bytes && length > 0 ? std::string(bytes, static_cast<size_t>(length)) : std::string();
    std::string why = error ? error : "";
    free(bytes);
    free(error);
    if (pursuit::fetcher) pursuit::fetcher->arrived(id, status, std::move(body), why);
}
