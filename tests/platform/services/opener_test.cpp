// Opening addresses: only web links and our store page reach the opener
// program, always as one argument; everything else is refused and logged.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "platform/core/log.hpp"
#include "platform/services/opener.hpp"

using namespace pursuit;

namespace {
struct Launches {
    std::vector<std::vector<std::string>> calls;
    bool succeed = true;
    ProgramLauncher launcher() {
        return [this](const std::vector<std::string>& argv, std::string& error) {
            calls.push_back(argv);
            if (!succeed) error = "No such file or directory";
            return succeed;
        };
    }
};
}  // namespace

TEST(SafeOpener, OpensWebAndStoreAddressesAsOneArgumentAndRefusesTheRest) {
    struct Case {
        std::string address;
        bool opened;
        std::string opened_as = {};  // when not the address itself
    };
    const Case cases[] = {
        {"https://example.org/promo?id=3&x=y", true},
        // A link file's line ends and surrounding blanks go; the scheme is read in
        // any case, as the downloader reads it; nothing inside the address changes.
        {"https://example.org/game\n", true, "https://example.org/game"},
        {" \thttp://example.org/A\r\n", true, "http://example.org/A"},
        {"HTTPS://Example.org/Path\n", true, "https://Example.org/Path"},
        {"Market://details?id=com.pursuit.game", true, "market://details?id=com.pursuit.game"},
        {"https://example.org/a b\n", false},
        {"\n", false},
        {"FILE:///etc/passwd", false},
        {"http://example.org", true},
        {"market://details?id=com.pursuit.game", true},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"https://example.org/; rm -rf ~", false},
        {"; rm -rf /", false},
        {"-h", false},
        {"--help https://example.org", false},
        {"", false},
        {"https://", false},
        {"https://exa`id`mple.org", false},
        {"market://details?id=com.x;reboot", false},
        {"market://details?id=", false},
        {"ftp://example.org/file", false},
    };
    for (const Case& c : cases) {
        Log log;
        Launches l;
        SystemOpener opener(log, l.launcher());
        EXPECT_EQ(opener.open(c.address), c.opened) << c.address;
        if (c.opened) {
            ASSERT_EQ(l.calls.size(), 1u) << c.address;
            EXPECT_EQ(l.calls[0], (std::vector<std::string>{"xdg-open", c.opened_as.empty() ? c.address : c.opened_as}));
            EXPECT_EQ(log.error_count(), 0u);
        } else {
            EXPECT_TRUE(l.calls.empty()) << c.address << " reached the launcher";
            ASSERT_EQ(log.error_count(), 1u) << c.address;
            EXPECT_NE(log.lines()[0].find("not opening"), std::string::npos) << log.lines()[0];
        }
    }
}

TEST(SafeOpener, AProgramThatCannotStartIsLoggedAndReportedAsNotOpened) {
    Log log;
    Launches l;
    l.succeed = false;
    SystemOpener opener(log, l.launcher());
    EXPECT_FALSE(opener.open("https://example.org"));
    ASSERT_EQ(log.error_count(), 1u);
    EXPECT_NE(log.lines()[0].find("No such file or directory"), std::string::npos);
}

TEST(SafeOpener, RealLauncherStartsAProgramWithoutAShell) {
    // "true" ignores its argument; a shell would have run the "; touch".
    const std::string marker = ::testing::TempDir() + "/pursuit_opener_marker";
    std::remove(marker.c_str());
    std::string error;
    ASSERT_TRUE(spawn_program({"true", "x; touch " + marker}, error)) << error;
    EXPECT_FALSE(spawn_program({"/nonexistent/pursuit-no-such-program", "x"}, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(std::filesystem::exists(marker));
}
