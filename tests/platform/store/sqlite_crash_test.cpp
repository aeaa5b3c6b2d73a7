// A batch must land whole or not at all, even when the game is killed mid-write.
// A child process saves generation after generation of one batch; the parent
// kills it at a different moment each round and then looks at what is on disk.
#include "store_test_support.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace pursuit::test {
namespace {

constexpr int batch_size = 68;
constexpr int rounds = 60;

std::string slot(int i) { return numbered("slot", i); }

// Runs in the child: never returns, ends by being killed.
[[noreturn]] void write_generations(const fs::path& path, int ready_fd) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive a parent that died
    auto store = open_sqlite_store(path, nullptr);
    int32_t generation = store->get(slot(0));  // carry on from the last one saved
    const char ready = 1;
    if (::write(ready_fd, &ready, 1) != 1) ::_exit(2);
    StoreEntries batch;
    for (int i = 0; i < batch_size; ++i) batch.emplace_back(slot(i), 0);
    // Bounded so a lost kill cannot leave it spinning forever.
    for (int step = 0; step < 1'000'000; ++step) {
        ++generation;
        for (auto& entry : batch) entry.second = generation;
        store->set_many(batch);
    }
    ::_exit(3);
}

bool wait_readable(int fd, int timeout_ms) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, timeout_ms) == 1;
}

TEST(SqliteCrashTest, KilledWriterLeavesOneWholeGeneration) {
    TempDir dir;
    const fs::path path = dir / "settings.db";
    int32_t last_seen = 0;
    int rounds_with_progress = 0;

    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Spread 0..30 ms deterministically so the kill lands at many points of a commit.
        const auto delay = std::chrono::microseconds((round * 7919) % 30001);
        // Every tenth round the kill may land while the store is still opening.
        const bool kill_while_opening = round % 10 == 0;

        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            write_generations(path, fds[1]);
        }
        ::close(fds[1]);
        if (!kill_while_opening) {
            const bool ready = wait_readable(fds[0], 10'000);
            if (!ready) ::kill(child, SIGKILL);
            ASSERT_TRUE(ready) << "writer never got going";
        }
        std::this_thread::sleep_for(delay);
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ::close(fds[0]);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "writer ended on its own, status " << status;

        Reports reports;
        auto store = open_sqlite_store(path, reports.sink());
        ASSERT_TRUE(reports.lines.empty()) << "a killed writer must not leave a damaged file: " << reports.all();
        const int32_t generation = store->get(slot(0));
        for (int i = 1; i < batch_size; ++i)
            ASSERT_EQ(store->get(slot(i)), generation) << slot(i) << " is from another batch than " << slot(0);
        ASSERT_GE(generation, last_seen) << "a committed batch was lost";
        if (generation > last_seen) ++rounds_with_progress;
        last_seen = generation;
    }
    EXPECT_GT(rounds_with_progress, 0) << "no batch was ever committed, so nothing was tested";
}

}  // namespace
}  // namespace pursuit::test
