// The log holds what hostile input puts in it safely: lines cut to a bound,
// bytes that are not UTF-8 replaced, only the newest lines kept in memory; the
// event recorder keeps only the newest events the same way.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/log.hpp"
#include "platform/services/services.hpp"

using namespace pursuit;

TEST(Log, MakesEveryLineValidUtf8) {
    struct Case {
        std::string in, out;
    };
    const std::string bad = "\xEF\xBF\xBD";
    const Case cases[] = {
        {"plain", "plain"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x9A\x93", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x9A\x93"},  // 2, 3, 4 bytes
        {"a\xFF" "b", "a" + bad + "b"},
        {"cut \xC3", "cut " + bad},                        // a sequence the end cut short
        {"\xC0\xAF", bad + bad},                           // overlong
        {"\xED\xA0\x80", bad + bad + bad},                 // a surrogate
        {"\xF4\x90\x80\x80", bad + bad + bad + bad},       // past U+10FFFF
        {"\x80" "x", bad + "x"},                           // a lone continuation byte
    };
    for (const Case& c : cases) EXPECT_EQ(valid_utf8(c.in), c.out) << c.in;
}

// A downloaded link with a terminal's escape codes and a newline must not
// colour the desktop's terminal or forge a line of its own in the log.
TEST(Log, WritesOutControlCharactersSoNoLineCanForgeAnother) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"https://example.com/x\n[info] Data Posted", "https://example.com/x\\x0a[info] Data Posted"},
        {"\x1b[31mred\x1b[0m", "\\x1b[31mred\\x1b[0m"},
        {"a\rb\tc\x7f", "a\\x0db\\x09c\\x7f"},
        {"csi \xC2\x9B" "2J", "csi \\u009b2J"},           // the one-byte CSI of C1
        {"caf\xC3\xA9 \xC2\xA0", "caf\xC3\xA9 \xC2\xA0"},  // letters and a no-break space stay
    };
    for (const Case& c : cases) {
        Log log;
        std::string echoed;
        log.echo = [&](const std::string& l) { echoed += l; };
        log.info(c.in);
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines().back(), c.out);
        EXPECT_EQ(echoed, c.out) << "the terminal gets the same";
    }
}

TEST(Log, CutsLongLinesAndKeepsOnlyTheNewest) {
    Log log;
    std::string echoed;
    log.echo = [&](const std::string& l) { echoed = l; };
    log.info(std::string(2 * 1024 * 1024, 'x'));  // a downloaded body
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_LT(log.lines()[0].size(), Log::max_line + 64);
    EXPECT_NE(log.lines()[0].find("... (" + std::to_string(2 * 1024 * 1024 - Log::max_line) + " more bytes cut)"),
              std::string::npos);
    EXPECT_EQ(echoed, log.lines()[0]);

    for (size_t i = 0; i < Log::max_lines + 5; ++i) log.error("line " + std::to_string(i));
    EXPECT_EQ(log.lines().size(), Log::max_lines);
    EXPECT_EQ(log.dropped(), 6u);
    EXPECT_EQ(log.lines().front(), "ERROR: line 5");
    EXPECT_EQ(log.lines().back(), "ERROR: line " + std::to_string(Log::max_lines + 4));
    EXPECT_EQ(log.error_count(), Log::max_lines + 5) << "every error counts, kept or not";
}

TEST(EventRecorder, KeepsOnlyTheNewestEvents) {
    EventRecorder r;
    for (size_t i = 0; i < EventRecorder::max_events + 3; ++i) r.record("http", "get", nlohmann::json::array({i}));
    EXPECT_EQ(r.events().size(), EventRecorder::max_events);
    EXPECT_EQ(r.dropped(), 3u);
    EXPECT_EQ(r.events().front().args[0], 3);
}
