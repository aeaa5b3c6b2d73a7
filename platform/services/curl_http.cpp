/*
 * Queues downloads and runs them on the thread that calls poll(), so nothing moves unless poll()
 * is called again and again. A request passes from queued_ to running_ once a slot is free, then
 * to a list local to one poll(), from which its callback runs. It is heap-allocated and changes
 * hands by unique_ptr, because libcurl keeps raw pointers to it and to its error buffer while the
 * transfer runs. Failures take the same path as successes and reach the callback as a filled-in
 * response.
 */
#include "platform/services/curl_http.hpp"

#include <curl/curl.h>

#include <cctype>
#include <deque>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/log.hpp"
#include "platform/services/opener.hpp"

namespace pursuit {

namespace {

struct Request {
    std::string url;
    HttpClient::Kind kind;
    std::function<void(const HttpResponse&)> done;
    CURL* easy = nullptr;
    std::string body;
    size_t cap = 0;
    // Set by on_data, so that finish() can tell our own size stop from a real write error.
    bool too_large = false;
    // Starts zeroed: an empty first byte tells finish() that libcurl left no message.
    char error[CURL_ERROR_SIZE] = {};
};

class CurlHttp final : public HttpClient {
public:
    CurlHttp(Log& log, HttpLimits limits) : log_(log), limits_(limits) {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        multi_ = curl_multi_init();
    }
    ~CurlHttp() override {
        // Requests still running are dropped unanswered: their callbacks belong
        // to a game that is shutting down.
        for (auto& r : running_) {
            // An easy handle has to leave the multi handle before it is cleaned up, and the multi
            // handle goes after all of them.
            curl_multi_remove_handle(multi_, r->easy);
            curl_easy_cleanup(r->easy);
        }
        curl_multi_cleanup(multi_);
        curl_global_cleanup();
    }

    // Only queues, so no callback runs from inside get(). A call made from a callback waits for
    // the next poll(), since this one has already started its share.
    void get(const std::string& url, Kind kind, std::function<void(const HttpResponse&)> done) override {
        auto r = std::make_unique<Request>();
        r->url = url;
        r->kind = kind;
        r->done = std::move(done);
        queued_.push_back(std::move(r));
    }

    void poll() override {
        std::vector<std::pair<std::unique_ptr<Request>, HttpResponse>> finished;
        start_queued(finished);
        int still = 0;
        curl_multi_perform(multi_, &still);
        int left = 0;
        while (CURLMsg* m = curl_multi_info_read(multi_, &left)) {
            if (m->msg != CURLMSG_DONE) continue;
            for (auto it = running_.begin(); it != running_.end(); ++it) {
                if ((*it)->easy != m->easy_handle) continue;
                auto r = std::move(*it);
                running_.erase(it);
                // Before the handle is removed: finish() still asks it for the status, and
                // libcurl's message `m` is no longer valid after the removal.
                HttpResponse resp = finish(*r, m->data.result);
                curl_multi_remove_handle(multi_, r->easy);
                curl_easy_cleanup(r->easy);
                r->easy = nullptr;
                finished.emplace_back(std::move(r), std::move(resp));
                // The erase above invalidated `it`, so the search must stop here.
                break;
            }
        }
        // Callbacks last, once curl's state is settled: one may call get() again.
        for (auto& [r, resp] : finished) r->done(resp);
    }

private:
    static size_t on_data(char* data, size_t size, size_t n, void* user) {
        Request& r = *static_cast<Request*>(user);
        const size_t bytes = size * n;
        // Checked before appending, so the body never grows past the cap. With a cap of 2097152
        // and 2097000 bytes held, a block of 152 still fits and one of 153 ends the transfer.
        if (r.body.size() + bytes > r.cap) {
            r.too_large = true;
            return 0;  // ends the transfer with CURLE_WRITE_ERROR
        }
        r.body.append(data, bytes);
        return bytes;
    }

    void start_queued(std::vector<std::pair<std::unique_ptr<Request>, HttpResponse>>& finished) {
        // Refused requests take no slot: with 6 of 8 running and a bad address queued ahead of two
        // good ones, all three leave the queue in this pass.
        while (!queued_.empty() && static_cast<int>(running_.size()) < limits_.max_parallel) {
            auto r = std::move(queued_.front());
            queued_.pop_front();
            if (!is_web_address(r->url)) {
                HttpResponse resp;
                resp.network_error = true;
                resp.error = "not fetching \"" + r->url.substr(0, 200) + "\": only http and https addresses are fetched";
                finished.emplace_back(std::move(r), std::move(resp));
                continue;
            }
            CURL* e = curl_easy_init();
            if (!e) {
                HttpResponse resp;
                resp.network_error = true;
                resp.error = r->url + ": cannot start a request";
                finished.emplace_back(std::move(r), std::move(resp));
                continue;
            }
            r->easy = e;
            r->cap = limits_.max_bytes;
            curl_easy_setopt(e, CURLOPT_URL, r->url.c_str());
            curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
            curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
            curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
            curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
            curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, limits_.connect_timeout_ms);
            curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, limits_.total_timeout_ms);
            // Keeps libcurl from using signals for its timeouts, which would affect the whole
            // process.
            curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
            // Stops early when the server announces too large a size; on_data catches the bodies
            // whose length is not known beforehand.
            curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits_.max_bytes));
            curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &CurlHttp::on_data);
            // Curl hands this pointer back to on_data as `user`; it stays good when running_
            // reallocates, as only the unique_ptr moves.
            curl_easy_setopt(e, CURLOPT_WRITEDATA, r.get());
            curl_easy_setopt(e, CURLOPT_ERRORBUFFER, r->error);
            curl_easy_setopt(e, CURLOPT_USERAGENT, "pursuit");
            curl_multi_add_handle(multi_, e);
            running_.push_back(std::move(r));
        }
    }

    HttpResponse finish(Request& r, CURLcode rc) {
        HttpResponse resp;
        long status = 0;
        curl_easy_getinfo(r.easy, CURLINFO_RESPONSE_CODE, &status);
        resp.status = static_cast<int>(status);
        // Must come before the general check: a transfer stopped by on_data arrives as
        // CURLE_WRITE_ERROR, whose message would hide the real reason.
        if (r.too_large || rc == CURLE_FILESIZE_EXCEEDED) {
            resp.network_error = true;
            resp.error = r.url + ": the download is larger than " + std::to_string(limits_.max_bytes) + " bytes";
            return resp;
        }
        if (rc != CURLE_OK) {
            resp.network_error = true;
            resp.error = r.url + ": " + (r.error[0] ? std::string(r.error) : curl_easy_strerror(rc));
            return resp;
        }
        if (status < 200 || status >= 300) {
            resp.http_error = true;
            resp.error = r.url + ": HTTP " + std::to_string(status);
            // An HTTP error keeps its body, so a 404 page can still be read by the callback; the
            // network errors above leave it empty.
            resp.body = std::move(r.body);
            return resp;
        }
        // Decoding happens inside poll(), so a large picture holds up the caller. One that cannot
        // be decoded is reported as a network error, although the transfer itself worked.
        if (r.kind == Kind::picture) {
            std::string why;
            std::vector<std::string> notes;
            resp.picture = decode_picture(r.body, limits_.picture, why, &notes);
            for (const std::string& note : notes) log_.info(r.url + ": " + note);
            if (!resp.picture) {
                resp.network_error = true;
                resp.error = r.url + ": " + why;
                return resp;
            }
        }
        resp.ok = true;
        resp.body = std::move(r.body);
        return resp;
    }

    // Held by reference, so the log must outlive the client.
    Log& log_;
    HttpLimits limits_;
    CURLM* multi_ = nullptr;
    std::deque<std::unique_ptr<Request>> queued_;
    std::vector<std::unique_ptr<Request>> running_;
};

}  // namespace

std::unique_ptr<HttpClient> make_curl_http(Log& log, HttpLimits limits) {
    return std::make_unique<CurlHttp>(log, limits);
}

}  // namespace pursuit
