// The curl client against a server of our own on loopback: completion from
// poll(), the size cap, timeouts, refused schemes, and picture limits.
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
#include <stb_image_write.h>
#include <utility>
#include <vector>
#include <thread>

#include "tests/fixtures/loopback_server.hpp"
#include "platform/core/log.hpp"
#include "platform/services/curl_http.hpp"
#include "platform/services/picture.hpp"

using namespace pursuit;
using namespace std::chrono_literals;

namespace {

using pursuit::testing::LoopbackServer;

// A 24-bit BMP of w × h pixels; the header alone can claim a huge size.
// A PNG of w × h grey pixels; without pixels, a header and an end chunk only
// (a size claim with nothing behind it).
std::string png(int w, int h, bool pixels = true) {
    if (pixels) {
        std::string out;
        const std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3, 0x7f);
        stbi_write_png_to_func([](void* ctx, void* data, int size) { static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), static_cast<size_t>(size)); },
                               &out, w, h, 3, rgb.data(), w * 3);
        return out;
    }
    std::string b("\x89PNG\r\n\x1a\n", 8);
    auto put32 = [&](uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) b += static_cast<char>((v >> shift) & 0xFF);
    };
    put32(13);
    b += "IHDR";
    put32(static_cast<uint32_t>(w));
    put32(static_cast<uint32_t>(h));
    b += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB
    put32(0);                                        // CRC (not checked by the decoder)
    put32(0);
    b += "IEND";
    put32(0);
    return b;
}

struct Result {
    bool done = false;
    int calls = 0;
    HttpResponse response;
};

// Polls like the frame loop does until every request has completed, for at most 10 s.
void run_until(HttpClient& http, const std::vector<Result*>& results) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    auto all_done = [&] {
        for (auto* r : results)
            if (!r->done) return false;
        return true;
    };
    while (!all_done() && std::chrono::steady_clock::now() < deadline) {
        http.poll();
        std::this_thread::sleep_for(2ms);
    }
}

auto into(Result& r) {
    return [&r](const HttpResponse& resp) {
        r.done = true;
        ++r.calls;
        r.response = resp;
    };
}

}  // namespace

TEST(CurlHttp, TextPicturesAndHttpErrorsCompleteFromPollOnly) {
    LoopbackServer server({{"/link_01.txt", LoopbackServer::ok("https://example.org/game")},
                           {"/image_01.png", LoopbackServer::ok(png(4, 3), "image/png")},
                           {"/broken.jpg", LoopbackServer::ok("this is not a picture", "image/jpeg")}});
    Log log;
    auto http = make_curl_http(log);
    Result text, picture, missing, broken;
    http->get(server.url("/link_01.txt"), HttpClient::Kind::text, into(text));
    http->get(server.url("/image_01.png"), HttpClient::Kind::picture, into(picture));
    http->get(server.url("/nothing_here"), HttpClient::Kind::text, into(missing));
    http->get(server.url("/broken.jpg"), HttpClient::Kind::picture, into(broken));
    EXPECT_FALSE(text.done) << "completion belongs to poll(), never to get()";
    run_until(*http, {&text, &picture, &missing, &broken});

    ASSERT_TRUE(text.done);
    EXPECT_TRUE(text.response.ok);
    EXPECT_EQ(text.response.status, 200);
    EXPECT_EQ(text.response.body, "https://example.org/game");

    ASSERT_TRUE(picture.done);
    ASSERT_TRUE(picture.response.ok) << picture.response.error;
    ASSERT_TRUE(picture.response.picture);
    EXPECT_EQ(picture.response.picture->width, 4);
    EXPECT_EQ(picture.response.picture->height, 3);
    EXPECT_EQ(picture.response.picture->rgba.size(), 4u * 3 * 4);

    ASSERT_TRUE(missing.done);
    EXPECT_FALSE(missing.response.ok);
    EXPECT_TRUE(missing.response.http_error);
    EXPECT_FALSE(missing.response.network_error);
    EXPECT_EQ(missing.response.status, 404);
    EXPECT_NE(missing.response.error.find("404"), std::string::npos);

    ASSERT_TRUE(broken.done);
    EXPECT_FALSE(broken.response.ok);
    EXPECT_FALSE(broken.response.picture);
    EXPECT_NE(broken.response.error.find("not a picture"), std::string::npos) << broken.response.error;

    for (auto* r : {&text, &picture, &missing, &broken}) EXPECT_EQ(r->calls, 1);
}

TEST(CurlHttp, DownloadsOverTheCapFailWithOrWithoutADeclaredLength) {
    HttpLimits limits;
    limits.max_bytes = 64 * 1024;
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
    http->get(server.url("/exact"), HttpClient::Kind::text, into(at_cap));
    run_until(*http, {&declared, &streamed, &at_cap});
    for (Result* r : {&declared, &streamed}) {
        ASSERT_TRUE(r->done);
        EXPECT_FALSE(r->response.ok);
        EXPECT_TRUE(r->response.network_error);
        EXPECT_TRUE(r->response.body.empty()) << "a cut-off download must not pass as the whole text";
        EXPECT_NE(r->response.error.find("larger than 65536 bytes"), std::string::npos) << r->response.error;
    }
    ASSERT_TRUE(at_cap.done);
    EXPECT_TRUE(at_cap.response.ok) << at_cap.response.error;
    EXPECT_EQ(at_cap.response.body.size(), limits.max_bytes);
}

TEST(CurlHttp, AServerThatNeverAnswersTimesOut) {
    HttpLimits limits;
    limits.total_timeout_ms = 300;
    LoopbackServer server(std::map<std::string, std::string>{});
    Log log;
    auto http = make_curl_http(log, limits);
    Result hung;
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
    const char* refused[] = {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://127.0.0.1/", "javascript:1", "",
                             "127.0.0.1/link_01.txt"};
    std::vector<Result> results(std::size(refused));
    for (size_t i = 0; i < results.size(); ++i) http->get(refused[i], HttpClient::Kind::text, into(results[i]));
    EXPECT_FALSE(results[0].done);
    http->poll();
    for (size_t i = 0; i < results.size(); ++i) {
        ASSERT_TRUE(results[i].done) << refused[i];
        EXPECT_FALSE(results[i].response.ok) << refused[i];
        EXPECT_TRUE(results[i].response.network_error) << refused[i];
        EXPECT_NE(results[i].response.error.find("only http and https"), std::string::npos) << refused[i];
    }
}

TEST(CurlHttp, ARedirectToAnotherSchemeIsNotFollowed) {
    LoopbackServer server(std::map<std::string, std::string>{
        {"/away", "HTTP/1.1 302 Found\r\nLocation: file:///etc/passwd\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"}});
    Log log;
    auto http = make_curl_http(log);
    Result r;
    http->get(server.url("/away"), HttpClient::Kind::text, into(r));
    run_until(*http, {&r});
    ASSERT_TRUE(r.done);
    EXPECT_FALSE(r.response.ok);
    EXPECT_EQ(r.response.body.find("root:"), std::string::npos);
}

TEST(PictureLimits, SizesPastTheLimitsAreRefusedFromTheHeader) {
    PictureLimits limits;
    limits.max_width = 100;
    limits.max_height = 80;
    limits.max_pixels = 4000;
    struct Case {
        int w, h;
        bool pixels;
        bool accepted;
    };
    const Case cases[] = {
        {100, 40, true, true},     // at the width limit, 4000 pixels
        {101, 1, true, false},     // too wide
        {1, 81, true, false},      // too tall
        {80, 51, true, false},     // within each side, too many pixels
        {40000, 8000, false, false},  // a header alone claiming 320 megapixels
    };
    for (const Case& c : cases) {
        std::string error;
        auto p = decode_picture(png(c.w, c.h, c.pixels), limits, error);
        EXPECT_EQ(static_cast<bool>(p), c.accepted) << c.w << "x" << c.h << ": " << error;
        if (!c.accepted) {
            EXPECT_NE(error.find("larger than"), std::string::npos) << error;
        }
    }
    std::string error;
    EXPECT_FALSE(decode_picture("", limits, error));
    EXPECT_FALSE(decode_picture("<html>not found</html>", limits, error));
    EXPECT_NE(error.find("not a picture"), std::string::npos) << error;
}

// Downloaded bytes are hostile: only PNG and JPEG whose structure holds reach the
// decoder, and none of the shapes that make it misbehave.
TEST(PictureLimits, MalformedPicturesAreRefusedBeforeDecoding) {
    const std::string good = png(4, 3);
    std::string error;
    ASSERT_TRUE(decode_picture(good, PictureLimits{}, error)) << error;

    const size_t idat = good.find("IDAT") - 4;
    std::string empty_idat = good;
    empty_idat.insert(idat, std::string("\0\0\0\0IDAT\0\0\0\0", 12));
    std::string long_chunk = good;
    long_chunk[idat] = '\x7f';  // a length far past the end

    // SOI, a DHT whose 16 counts add up to 16 × 17 = 272 codes, then EOI.
    std::string dht = "\xFF\xD8\xFF\xC4";
    const size_t length = 2 + 17 + 272;
    dht += static_cast<char>(length >> 8);
    dht += static_cast<char>(length & 0xFF);
    dht += '\x00';
    dht += std::string(16, '\x11');
    dht += std::string(272, '\x01');
    dht += "\xFF\xD9";

    struct Case {
        const char* what;
        std::string bytes, says;
    };
    const Case cases[] = {
        {"a BMP", "BM" + std::string(60, '\0'), "only PNG and JPEG"},
        {"a GIF", "GIF89a" + std::string(40, '\0'), "only PNG and JPEG"},
        {"a PNG with an empty image data chunk", empty_idat, "empty image data chunk"},
        {"a PNG chunk past the end", long_chunk, "runs past the end"},
        {"a PNG cut short", good.substr(0, good.size() - 12), "without its end chunk"},
        {"a JPEG Huffman table of 272 codes", dht, "more than 256 codes"},
        {"a JPEG segment past the end", std::string("\xFF\xD8\xFF\xE0\x40\x00", 6), "runs past the end"},
    };
    for (const Case& c : cases) {
        error.clear();
        EXPECT_FALSE(decode_picture(c.bytes, PictureLimits{}, error)) << c.what;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
    }

    // Real JPEGs decode; the fuzzer's finds do not, each refused with its reason:
    // a scan reading a Huffman table the file never defined (the decoder then
    // indexed far outside its table), also in a sequential picture whose scan's
    // range names only DC (the decoder still uses its AC table); a table of 257
    // codes behind FF FF 00 in a scan's data (the decoder reads that as a data
    // byte and the segment after it as a marker, and overran its table); and a
    // scan whose data stops short of its blocks (the bit reader's count ran
    // negative, an undefined shift the sanitizers stop on); DC differences
    // summing past what a coefficient holds (an int overflow there).
    auto file = [](const char* name) {
        std::ifstream in(std::string(PURSUIT_FIXTURES_DIR) + "/pictures/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    for (const char* name : {"garage.jpg", "garage_progressive.jpg"}) {
        error.clear();
        auto jpeg = decode_picture(file(name), PictureLimits{}, error);
        ASSERT_TRUE(jpeg) << name << ": " << error;
        EXPECT_EQ(jpeg->width, 32) << name;
    }
    const std::pair<const char*, const char*> finds[] = {
        {"jpeg_scan_with_undefined_table.jpg", "has not defined"},
        {"jpeg_sequential_scan_with_undefined_ac_table.jpg", "has not defined"},
        {"jpeg_table_behind_stuffed_fill_bytes.jpg", "more than 256 codes"},
        {"jpeg_scan_shorter_than_its_blocks.jpg", "cannot decode"},
        {"jpeg_dc_sum_past_its_coefficient.jpg", "cannot decode the picture: bad delta"},
    };
    for (const auto& [name, says] : finds) {
        error.clear();
        EXPECT_FALSE(decode_picture(file(name), PictureLimits{}, error)) << name;
        EXPECT_NE(error.find(says), std::string::npos) << name << ": " << error;
    }
}
