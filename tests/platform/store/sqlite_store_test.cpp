// The SQLite store's own duties: hand-edited values, failures while running,
// file permissions, and places it cannot write to.
#include "store_test_support.hpp"

#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <functional>

namespace pursuit::test {
namespace {

// Runs the SQLite store on real files while a second connection, altered permissions or an
// impossible path gets in its way. Most tests open the store through the fixture, disturb the file
// by way of RawDb or chmod, then check the values read, the reports and the state on disk. Tests
// that depend on permissions being enforced run their body through without_root, possibly in a
// child process. File modes are read through mode_of, which answers 0 when stat fails, so a
// missing file fails a mode check.
unsigned mode_of(const fs::path& p) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

// Sets the umask for one test; 0 shows any mode the store leaves to chance.
class UmaskOverride {
public:
    // umask() returns the previous mask as it sets the new one, so one call both changes and saves
    // it. The mask belongs to the whole process, hence the restore in the destructor.
    explicit UmaskOverride(mode_t m) : old_(::umask(m)) {}
    ~UmaskOverride() { ::umask(old_); }

private:
    mode_t old_;
};

// Runs `body` as a user whom file permissions bind. As root (CI runs as root)
// that is a child process which gives up root for "nobody" and is handed `dir`;
// its failures print as usual and fail this test through its exit status.
void without_root(const fs::path& dir, const std::function<void()>& body) {
    if (::geteuid() != 0) {
        body();
        return;
    }
#ifdef __EMSCRIPTEN__
    // The wasm build runs under node, whose files all belong to one user and
    // which has no processes to give up root in: the host's build checks this.
    (void)dir;
    // GTEST_SKIP returns from this function, so the body and the fork below are not run in this
    // build.
    GTEST_SKIP() << "file permissions are the host's build to check";
#endif
    constexpr uid_t nobody = 65534;
    // Must happen while still root: afterwards "nobody" could not create files in a folder that
    // root owns.
    ASSERT_EQ(::chown(dir.c_str(), nobody, nobody), 0) << dir;
    // Text still buffered here would be copied into the child by fork and printed twice.
    std::fflush(stdout);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The order matters: once setuid has given up root, the process may no longer change its
        // groups.
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0) ::_exit(3);
        body();
        // _exit does not flush stdio, so failure messages would be lost without this. It also
        // skips destructors, leaving the fixture's clean-up to the parent.
        std::fflush(stdout);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // Changes the child makes to captured objects stay in the child, so its exit status alone
    // carries the result: 1 for a failed check, 3 if root could not be given up.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the run without root failed (status " << status << ")";
}

class SqliteStoreTest : public ::testing::Test {
protected:
    std::unique_ptr<SettingsStore> open() { return open_sqlite_store(path, reports.sink()); }

    TempDir dir;
    fs::path path = dir / "settings.db";
    Reports reports;
};

TEST_F(SqliteStoreTest, HandEditedValuesOutsideInt32ReadClamped) {
    struct Case {
        const char* stored;  // SQL literal put in the file by hand
        int32_t read;
    };
    // Values on both sides of each int32 limit, the int64 limits, and reals beyond int64. Keeping
    // just the low 32 bits would turn 2147483648 into -2147483648 and 9223372036854775807 into -1,
    // so the table tells clamping from truncation.
    const Case cases[] = {
        {"9223372036854775807", INT32_MAX},
        {"2147483648", INT32_MAX},
        {"2147483647", INT32_MAX},
        {"-2147483649", INT32_MIN},
        {"-9223372036854775808", INT32_MIN},
        {"1e30", INT32_MAX},
        {"-1e30", INT32_MIN},
        {"12", 12},
    };
    open_sqlite_store(path, reports.sink()).reset();  // create the table
    {
        RawDb raw(path);
        // The insert names no columns, so it relies on the settings table having exactly key and
        // value, in that order.
        for (size_t i = 0; i < std::size(cases); ++i)
            ASSERT_EQ(raw.exec("INSERT INTO settings VALUES('" + numbered("k", i) + "', " + cases[i].stored + ")"), "");
    }
    auto store = open();
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(store->get(numbered("k", i)), cases[i].read) << cases[i].stored;
    EXPECT_TRUE(reports.lines.empty()) << reports.all();
}

TEST_F(SqliteStoreTest, LockedFileIsReportedAndNothingHalfWritten) {
    auto store = open();
    store->set("before", 1);
    RawDb other(path);
    // Holds the write lock from a second connection, so each of the store's writes below is
    // refused.
    ASSERT_EQ(other.exec("BEGIN EXCLUSIVE"), "");

    store->set("single", 2);
    EXPECT_TRUE(reports.any_with("'single'", "locked")) << reports.all();
    reports.lines.clear();
    store->set_many({{"x", 3}, {"y", 4}});
    EXPECT_TRUE(reports.any_with(path.string(), "locked")) << reports.all();
    store->delete_all();
    // In WAL mode an exclusive transaction still lets other connections read, so this works while
    // the lock is held.
    EXPECT_EQ(store->get("before"), 1) << "delete_all must not have happened while locked";

    ASSERT_EQ(other.exec("ROLLBACK"), "");
    reports.lines.clear();
    // Zeros after the lock is released show that the refused writes were dropped, not queued for
    // later.
    for (const char* k : {"single", "x", "y"}) EXPECT_EQ(store->get(k), 0) << k;

    // Once the lock is gone the same kept statements work again.
    store->set("single", 5);
    store->set_many({{"x", 6}, {"y", 7}});
    EXPECT_EQ(store->get("single"), 5);
    EXPECT_EQ(store->get("y"), 7);
    EXPECT_TRUE(reports.lines.empty()) << reports.all();
}

TEST_F(SqliteStoreTest, FailureInsideABatchRollsBackTheWholeBatch) {
    auto store = open();
    store->set("a", 1);
    {
        RawDb raw(path);
        // The store runs no triggers, so the refusal is the table's own constraint.
        ASSERT_EQ(raw.exec("DROP TABLE settings; CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL "
                           "CHECK(key <> 'boom'), value INTEGER NOT NULL) WITHOUT ROWID;"
                           "INSERT INTO settings VALUES('a', 1)"),
                  "");
    }
    store->set_many({{"a", 2}, {"boom", 3}, {"c", 4}});
    ASSERT_EQ(reports.lines.size(), 1u) << reports.all();
    EXPECT_TRUE(reports.any_with("'boom'", "CHECK constraint failed")) << reports.all();
    EXPECT_EQ(store->get("a"), 1);
    EXPECT_EQ(store->get("c"), 0);

    // The failed batch must not leave a transaction (and the write lock) behind.
    RawDb other(path);
    EXPECT_EQ(other.exec("BEGIN IMMEDIATE; ROLLBACK"), "");
    reports.lines.clear();
    store->set_many({{"a", 5}, {"c", 6}});
    EXPECT_TRUE(reports.lines.empty()) << reports.all();
    EXPECT_EQ(store->get("a"), 5);
    EXPECT_EQ(store->get("c"), 6);
}

TEST_F(SqliteStoreTest, TableRemovedUnderneathIsReportedNotThrown) {
    auto store = open();
    store->set("speed", 9);
    {
        RawDb raw(path);
        // Dropped through another connection, so the store finds out only when it next uses its
        // table.
        ASSERT_EQ(raw.exec("DROP TABLE settings"), "");
    }
    EXPECT_EQ(store->get("speed"), 0);
    EXPECT_TRUE(reports.any_with("'speed'", "no such table")) << reports.all();
    reports.lines.clear();
    store->set("gear", 2);
    EXPECT_TRUE(reports.any_with("'gear'")) << reports.all();
    reports.lines.clear();
    store->set_many({{"a", 1}});
    store->delete_all();
    // One line for the batch and one for delete_all.
    EXPECT_EQ(reports.lines.size(), 2u) << reports.all();
}

TEST_F(SqliteStoreTest, ErrorsWithoutASinkAreSwallowed) {
    auto store = open_sqlite_store(path, nullptr);
    RawDb raw(path);
    ASSERT_EQ(raw.exec("DROP TABLE settings"), "");
    // With no sink there is nothing to inspect: the default value and reaching the end without a
    // crash are the whole check.
    EXPECT_EQ(store->get("speed"), 0);
    store->set("speed", 1);
}

TEST_F(SqliteStoreTest, NewStoreIsPrivateEvenWithAPermissiveUmask) {
    UmaskOverride umask(0);
    const fs::path nested = dir / "data" / "pursuit" / "settings.db";
    auto store = open_sqlite_store(nested, reports.sink());
    store->set("x", 1);  // makes SQLite open its companion files

    // With a umask of 0 nothing is masked off, so these modes must come from the store itself, for
    // both folders it had to create.
    EXPECT_EQ(mode_of(dir / "data"), 0700u);
    EXPECT_EQ(mode_of(dir / "data" / "pursuit"), 0700u);
    EXPECT_EQ(mode_of(nested), 0600u);
    // Checked while the store is open, because SQLite normally removes these files when the last
    // connection closes.
    for (const char* suffix : {"-wal", "-shm"}) {
        const fs::path companion = nested.string() + suffix;
        ASSERT_TRUE(fs::exists(companion)) << companion;
        EXPECT_EQ(mode_of(companion), 0600u) << companion;
    }
    EXPECT_TRUE(reports.lines.empty()) << reports.all();
}

TEST_F(SqliteStoreTest, StrictUmaskStillLeavesAWritableStore) {
    // This mask takes away the owner's write bit: 0700 would become 0500 and 0600 would become
    // 0400. Asking for the right mode at creation is therefore not enough to reach the modes
    // expected below.
    UmaskOverride umask(0277);
    const fs::path nested = dir / "deep" / "settings.db";
    {
        auto store = open_sqlite_store(nested, reports.sink());
        store->set("x", 4);
    }
    EXPECT_EQ(mode_of(dir / "deep"), 0700u);
    EXPECT_EQ(mode_of(nested), 0600u);
    EXPECT_EQ(open_sqlite_store(nested, reports.sink())->get("x"), 4);
    EXPECT_TRUE(reports.lines.empty()) << reports.all();
}

TEST_F(SqliteStoreTest, ExistingFileAndFolderKeepTheirModes) {
    UmaskOverride umask(0);
    const fs::path shared = dir / "shared";
    fs::create_directory(shared);
    ::chmod(shared.c_str(), 0755);
    const fs::path file = shared / "settings.db";
    // An empty file counts as a new store, so the store fills this one in instead of creating its
    // own, and the mode set next has to survive.
    write_bytes(file, "");
    ::chmod(file.c_str(), 0640);

    open_sqlite_store(file, reports.sink())->set("x", 1);
    EXPECT_EQ(mode_of(shared), 0755u);
    EXPECT_EQ(mode_of(file), 0640u);
    EXPECT_TRUE(reports.lines.empty()) << reports.all();
}

// Places no file can be made; the game must still get a working store.
TEST_F(SqliteStoreTest, UnusablePlaceFallsBackToMemoryAndSaysSo) {
    write_bytes(dir / "plain-file", "not a folder");
    fs::create_directory(dir / "a-folder");
    struct Case {
        const char* name;
        fs::path target;
    };
    // The first two fail because a plain file stands where a folder is needed, the second one
    // level further up; the third names a folder where the database file should be.
    const Case cases[] = {
        {"parent is a file", dir / "plain-file" / "settings.db"},
        {"ancestor is a file", dir / "plain-file" / "deeper" / "settings.db"},
        {"path is a folder", dir / "a-folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reports r;
        auto store = open_sqlite_store(c.target, r.sink());
        ASSERT_NE(store, nullptr);
        EXPECT_TRUE(r.any_with(c.target.string())) << r.all();
        store->set("progress", 12);
        store->set_many({{"a", 1}, {"b", 2}});
        // Saves and batches must work in the fallback too, so the game can go on without a file.
        EXPECT_EQ(store->get("progress"), 12);
        EXPECT_EQ(store->get("b"), 2);
    }
    EXPECT_EQ(read_bytes(dir / "plain-file"), "not a folder");
    EXPECT_TRUE(fs::is_directory(dir / "a-folder")) << "a folder is not a damaged store to move aside";
    // The store must not leave anything inside the folder it could not use as a file.
    EXPECT_TRUE(fs::is_empty(dir / "a-folder"));
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_FALSE(contains(entry.path().filename().string(), ".corrupt-")) << entry.path();
}

TEST_F(SqliteStoreTest, UnwritableFolderFallsBackToMemory) {
    without_root(dir.path(), [&] {
        const fs::path locked = dir / "locked";
        fs::create_directory(locked);
        ::chmod(locked.c_str(), 0500);
        // Opened while the folder is 0500, which allows entering it but not creating files. The
        // mode is put back right afterwards, and the store goes on working from memory.
        auto store = open_sqlite_store(locked / "settings.db", reports.sink());
        ::chmod(locked.c_str(), 0700);
        EXPECT_TRUE(reports.any_with((locked / "settings.db").string())) << reports.all();
        store->set("x", 3);
        EXPECT_EQ(store->get("x"), 3);
    });
}

TEST_F(SqliteStoreTest, ReadOnlyFileKeepsItsSettingsForThisRun) {
    without_root(dir.path(), [&] {
        // Written inside the body, so the file belongs to the user the 0400 mode is meant to bind;
        // the temporary store closes before the mode changes.
        open()->set_many({{"volume", 8}, {"laps", 3}});
        ::chmod(path.c_str(), 0400);
        auto store = open();
        EXPECT_TRUE(reports.any_with(path.string(), "read-only")) << reports.all();
        EXPECT_EQ(store->get("volume"), 8);
        store->set("laps", 5);
        // The new value holds for this run in memory, on top of the settings read from the file.
        EXPECT_EQ(store->get("laps"), 5);
        ::chmod(path.c_str(), 0600);
        // The file is writable again here, so a new store reads what is on disk: 3 from the first
        // batch, not the 5 set during the read-only run.
        EXPECT_EQ(open()->get("laps"), 3) << "nothing may have been written to a read-only file";
    });
}

// Two copies of the game on one store: the second reads what the first has
// saved, says plainly that it saves nothing, and cannot lower the first's progress.
TEST_F(SqliteStoreTest, ASecondCopyOfTheGamePlaysWithoutSavingOverTheFirst) {
#ifdef __EMSCRIPTEN__
    // The wasm build's files take no locks (the page keeps to one saving page
    // with a lock of its own): the host's build checks this.
    GTEST_SKIP() << "file locks are the host's build to check";
#endif
    auto first = open();
    first->set_many({{"level", 12}, {"money", 50000}});
    ASSERT_TRUE(reports.lines.empty()) << reports.all();

    Reports second_reports;
    auto second = open_sqlite_store(path, second_reports.sink());
    EXPECT_TRUE(second_reports.any_with(path.string(), "another copy of the game")) << second_reports.all();
    EXPECT_EQ(second_reports.lines.size(), 1u) << second_reports.all();
    EXPECT_EQ(second->get("level"), 12) << "it starts from what the first saved";
    second->set_many({{"level", 1}, {"money", 0}});
    EXPECT_EQ(second->get("level"), 1) << "its own run still holds its changes";

    first->set("money", 50100);
    first.reset();
    second.reset();
    Reports later;
    auto next = open_sqlite_store(path, later.sink());
    EXPECT_EQ(next->get("level"), 12);
    EXPECT_EQ(next->get("money"), 50100);
    EXPECT_TRUE(later.lines.empty()) << "the lock went with the first copy: " << later.all();
}

// Where SQLite cannot make the files it reads a store through, the progress in
// the store is still read, and the player is told once that it will not be saved.
TEST_F(SqliteStoreTest, AStoreThatCannotBeWrittenIsStillReadAndSaysSoOnce) {
#ifdef __EMSCRIPTEN__
    // Under node there are no child processes to spoil the place in.
    GTEST_SKIP() << "folders and disks that refuse writing are the host's build to check";
#endif
    struct Case {
        const char* what;
        std::function<void(const fs::path& folder)> spoil, mend;
    };
    const Case cases[] = {
        {"read-only folder", [](const fs::path& f) { ::chmod(f.c_str(), 0500); },
         [](const fs::path& f) { ::chmod(f.c_str(), 0700); }},
        // No room for even a byte more: the -shm file cannot be made.
        {"full disk",
         [](const fs::path&) {
             std::signal(SIGXFSZ, SIG_IGN);
             const rlimit none{0, 0};
             ::setrlimit(RLIMIT_FSIZE, &none);
         },
         [](const fs::path&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir d;
        const fs::path folder = d / "pursuit";
        fs::create_directory(folder);
        const fs::path file = folder / "settings.db";
        open_sqlite_store(file, nullptr)->set_many({{"level", 4}, {"money", 9000}});
        ASSERT_FALSE(fs::exists(file.string() + "-shm")) << "closed cleanly";
        // Each spoils the place in a child of its own, so the limits stay there.
        std::fflush(stdout);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int failures = 0;
            if (::geteuid() == 0 && c.spoil && std::string(c.what) == "read-only folder") {
                // Root writes anywhere: give it up so the folder binds.
                if (::chown(d.path().c_str(), 65534, 65534) != 0 || ::chown(folder.c_str(), 65534, 65534) != 0 ||
                    ::chown(file.c_str(), 65534, 65534) != 0 || ::setgroups(0, nullptr) != 0 ||
                    ::setgid(65534) != 0 || ::setuid(65534) != 0)
                    ::_exit(3);
            }
            c.spoil(folder);
            Reports r;
            auto store = open_sqlite_store(file, r.sink());
            if (!store || store->get("level") != 4 || store->get("money") != 9000) {
                std::printf("the progress was not read: level %d\n", store ? store->get("level") : -1);
                ++failures;
            }
            if (r.lines.size() != 1 || !r.any_with(file.string(), "will not be saved")) {
                std::printf("reports:\n%s", r.all().c_str());
                ++failures;
            }
            store->set("level", 5);
            if (store->get("level") != 5) ++failures;
            c.mend(folder);
            std::fflush(stdout);
            ::_exit(failures == 0 ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        EXPECT_EQ(open_sqlite_store(file, nullptr)->get("level"), 4) << "nothing was written";
    }
}

}  // namespace
}  // namespace pursuit::test
