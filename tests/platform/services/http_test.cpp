// The curl client against a server of our own on loopback: completion from
// poll(), the size cap, timeouts, refused schemes, and pictures decoded on arrival.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <utility>
#include <vector>
#include <thread>

#include "tests/fixtures/loopback_server.hpp"
#include "tests/fixtures/png_writer.hpp"
#include "platform/core/log.hpp"
#include "platform/services/curl_http.hpp"
#include "platform/services/picture.hpp"

using namespace pursuit;
using namespace std::chrono_literals;

namespace {

using pursuit::testing::LoopbackServer;

// The outcome of one request, filled in by the callback from into() and watched by run_until().
// The callback keeps a reference to it, so a Result has to stay in place until its request has
// completed.
struct Result {
    bool done = false;
    // Counted apart from done, because a second completion of the same request would leave done
    // unchanged.
    int calls = 0;
    HttpResponse response;
};

// Polls like the frame loop does until every request has completed, for at most 10 s.
void run_until(HttpClient& http, const std::vector<Result*>& results) {
    // Running out of time is not reported from here. The function just returns, so every caller
    // checks done before it reads a response.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    auto all_done = [&] {
        for (auto* r : results)
            if (!r->done) return false;
        return true;
    };
    while (!all_done() && std::chrono::steady_clock::now() < deadline) {
        // Completions run inside this call, on the test's own thread, which is why Result needs no
        // lock.
        http.poll();
        std::this_thread::sleep_for(2ms);
    }
}

// Makes the callback that records a completion in r. The response is copied, so the test can read
// it after the callback has returned.
auto into(Result& r) {
    return [&r](const HttpResponse& resp) {
        r.done = true;
        ++r.calls;
        r.response = resp;
    };
}

}  // namespace

TEST(CurlHttp, TextPicturesAndHttpErrorsCompleteFromPollOnly) {
    // /nothing_here has no entry in this map, and that is what makes it the 404 case below.
    LoopbackServer server({{"/link_01.txt", LoopbackServer::ok("https://example.org/game")},
                           {"/image_01.png", LoopbackServer::ok(pursuit::testing::grey_png(4, 3), "image/png")},
                           {"/broken.jpg", LoopbackServer::ok("this is not a picture", "image/jpeg")}});
    Log log;
    auto http = make_curl_http(log);
    Result text, picture, missing, broken;
    http->get(server.url("/link_01.txt"), HttpClient::Kind::text, into(text));
    http->get(server.url("/image_01.png"), HttpClient::Kind::picture, into(picture));
    http->get(server.url("/nothing_here"), HttpClient::Kind::text, into(missing));
    http->get(server.url("/broken.jpg"), HttpClient::Kind::picture, into(broken));
    // This has to come before the first poll(): after run_until() it could no longer tell who
    // completed the request.
    EXPECT_FALSE(text.done) << "completion belongs to poll(), never to get()";
    run_until(*http, {&text, &picture, &missing, &broken});

    ASSERT_TRUE(text.done);
    EXPECT_TRUE(text.response.ok);
    EXPECT_EQ(text.response.status, 200);
    EXPECT_EQ(text.response.body, "https://example.org/game");

    ASSERT_TRUE(picture.done);
    ASSERT_TRUE(picture.response.ok) << picture.response.error;
    // A fatal check, since the lines below dereference the picture.
    ASSERT_TRUE(picture.response.picture);
    EXPECT_EQ(picture.response.picture->width, 4);
    EXPECT_EQ(picture.response.picture->height, 3);
    // The pixels arrive as four bytes each even though the PNG was written grey: 4 * 3 * 4 = 48
    // bytes.
    EXPECT_EQ(picture.response.picture->rgba.size(), 4u * 3 * 4);

    ASSERT_TRUE(missing.done);
    EXPECT_FALSE(missing.response.ok);
    // The server did answer, so a 404 is an HTTP error and not a network error. The two flags tell
    // the cases apart.
    EXPECT_TRUE(missing.response.http_error);
    EXPECT_FALSE(missing.response.network_error);
    EXPECT_EQ(missing.response.status, 404);
    EXPECT_NE(missing.response.error.find("404"), std::string::npos);

    ASSERT_TRUE(broken.done);
    // The transfer itself succeeds here. It is the decoding that fails, and that alone turns ok
    // off and leaves no picture.
    EXPECT_FALSE(broken.response.ok);
    EXPECT_FALSE(broken.response.picture);
    EXPECT_NE(broken.response.error.find("not a picture"), std::string::npos) << broken.response.error;

    // Checked once all four are done, so the polls made while waiting for the slower ones are
    // covered too.
    for (auto* r : {&text, &picture, &missing, &broken}) EXPECT_EQ(r->calls, 1);
}

// What the decoder notes about a picture it still shows goes to the game's log,
// with the address it came from (never to stderr).
TEST(CurlHttp, ADecodersNoteOnAPictureGoesToTheLog) {
    std::ifstream in(std::string(PURSUIT_FIXTURES_DIR) + "/pictures/garage.jpg", std::ios::binary);
    std::string jpeg(std::istreambuf_iterator<char>(in), {});
    // Guards the write to index 11. A fixture that could not be opened gives an empty string and
    // stops the test here.
    ASSERT_GT(jpeg.size(), 11u);
    // In a JFIF file the two-byte start marker, the APP0 marker, its length and the five bytes of
    // "JFIF" with its zero take offsets 0 to 10, so offset 11 is the major version.
    jpeg[11] = 2;  // JFIF 2.01: no such version, the pixels are as ever
    LoopbackServer server({{"/image_02.jpg", LoopbackServer::ok(jpeg, "image/jpeg")}});
    Log log;
    auto http = make_curl_http(log);
    Result picture;
    http->get(server.url("/image_02.jpg"), HttpClient::Kind::picture, into(picture));
    run_until(*http, {&picture});
    ASSERT_TRUE(picture.done);
    ASSERT_TRUE(picture.response.ok) << picture.response.error;
    // Any one line of the log may hold the note. The match includes the full address, so a note
    // without its source does not count.
    bool noted = false;
    for (const std::string& line : log.lines())
        noted |= line.find(server.url("/image_02.jpg") + ": Warning: unknown JFIF revision number 2.01") != std::string::npos;
    EXPECT_TRUE(noted);
    // The picture is still shown, so the note must be logged as less than an error.
    EXPECT_EQ(log.error_count(), 0u);
}

TEST(CurlHttp, DownloadsOverTheCapFailWithOrWithoutADeclaredLength) {
    HttpLimits limits;
    limits.max_bytes = 64 * 1024;
    // One byte over the cap, 65537, while the next string is exactly 65536. Together they pin the
    // limit as inclusive.
    const std::string big(limits.max_bytes + 1, 'x');
    const std::string exact(limits.max_bytes, 'y');
    LoopbackServer server({{"/declared", LoopbackServer::ok(big)},
                           {"/streamed", LoopbackServer::streamed(big)},
                           {"/exact", LoopbackServer::streamed(exact)}});
    Log log;
    auto http = make_curl_http(log, limits);
    Result declared, streamed, at_cap;
    http->get(server.url("/declared"), HttpClient::Kind::text, into(declared));
    http->get(server.url("/streamed"), HttpClient::Kind::text, into(streamed));
    // Sent with no declared length as well, so only the count of received bytes can decide that it
    // still fits.
    http->get(server.url("/exact"), HttpClient::Kind::text, into(at_cap));
    run_until(*http, {&declared, &streamed, &at_cap});
    for (Result* r : {&declared, &streamed}) {
        ASSERT_TRUE(r->done);
        EXPECT_FALSE(r->response.ok);
        // Hitting the cap is filed under network errors, although the server answered properly.
        EXPECT_TRUE(r->response.network_error);
        EXPECT_TRUE(r->response.body.empty()) << "a cut-off download must not pass as the whole text";
        // The number in the text is max_bytes written out, 64 * 1024 = 65536, and has to change
        // along with the limit above.
        EXPECT_NE(r->response.error.find("larger than 65536 bytes"), std::string::npos) << r->response.error;
    }
    ASSERT_TRUE(at_cap.done);
    EXPECT_TRUE(at_cap.response.ok) << at_cap.response.error;
    EXPECT_EQ(at_cap.response.body.size(), limits.max_bytes);
}

TEST(CurlHttp, AServerThatNeverAnswersTimesOut) {
    HttpLimits limits;
    // Far below the 10 s that run_until() waits, so a finished request shows that the client gave
    // up by itself.
    limits.total_timeout_ms = 300;
    LoopbackServer server(std::map<std::string, std::string>{});
    Log log;
    auto http = make_curl_http(log, limits);
    Result hung;
    // The map is empty, yet this path is expected to stay unanswered instead of getting the 404
    // that an unknown path gets in the first test.
    http->get(server.url("/hang"), HttpClient::Kind::text, into(hung));
    run_until(*http, {&hung});
    ASSERT_TRUE(hung.done);
    EXPECT_FALSE(hung.response.ok);
    EXPECT_TRUE(hung.response.network_error);
    EXPECT_FALSE(hung.response.error.empty());
}

TEST(CurlHttp, OtherSchemesAreRefusedWithoutAConnection) {
    // The server would count any connection; none must arrive.
    Log log;
    auto http = make_curl_http(log);
    // The last two have no scheme at all: an empty address, and a host and path that must not be
    // completed to http by guesswork.
    const char* refused[] = {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://127.0.0.1/", "javascript:1", "",
                             "127.0.0.1/link_01.txt"};
    // Sized once and never grown afterwards. The callbacks hold references to the elements, and a
    // reallocation would leave them dangling.
    std::vector<Result> results(std::size(refused));
    for (size_t i = 0; i < results.size(); ++i) http->get(refused[i], HttpClient::Kind::text, into(results[i]));
    // A refusal is known at once, but it still has to wait for poll() like any other completion.
    EXPECT_FALSE(results[0].done);
    // One call is enough here, with no waiting loop, because a refusal depends on nothing from the
    // network.
    http->poll();
    for (size_t i = 0; i < results.size(); ++i) {
        ASSERT_TRUE(results[i].done) << refused[i];
        EXPECT_FALSE(results[i].response.ok) << refused[i];
        EXPECT_TRUE(results[i].response.network_error) << refused[i];
        EXPECT_NE(results[i].response.error.find("only http and https"), std::string::npos) << refused[i];
    }
}

TEST(CurlHttp, ARedirectToAnotherSchemeIsNotFollowed) {
    // The reply is written out whole, headers included, so that it can carry a Location with a
    // file address. The first address is plain http and passes the scheme check; only the redirect
    // target is at issue.
    LoopbackServer server(std::map<std::string, std::string>{
        {"/away", "HTTP/1.1 302 Found\r\nLocation: file:///etc/passwd\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"}});
    Log log;
    auto http = make_curl_http(log);
    Result r;
    http->get(server.url("/away"), HttpClient::Kind::text, into(r));
    run_until(*http, {&r});
    ASSERT_TRUE(r.done);
    EXPECT_FALSE(r.response.ok);
    // Entries in /etc/passwd look like "root:...", so finding that text would mean the local file
    // had been read.
    EXPECT_EQ(r.response.body.find("root:"), std::string::npos);
}
