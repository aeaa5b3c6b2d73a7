// The desktop settings store: one SQLite file with one table of key/value rows.
//
// Durability: the file runs in WAL mode with synchronous=FULL, so each commit is
// one append and one fsync to the -wal file and a process killed at any instant
// leaves either the previous commit or the new one. If the file system cannot do
// WAL the connection stays on the rollback journal, which with synchronous=FULL
// gives the same guarantee, only slower.
//
// Damage: a file we cannot read as a store is never written to. It is renamed to
// "<path>.corrupt-<UTC time>" (with its -wal/-shm files: the -wal holds the last
// writes and would otherwise be deleted by the fresh file) so whoever looks into
// a player's lost settings still has the original bytes. A leftover -journal is
// SQLite's own undo log; opening the file plays it back or discards it, which is
// that file's crash recovery, and any that remains travels with the file.
#include "platform/store/store.hpp"
#include "platform/store/utc.hpp"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/file.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <system_error>

namespace pursuit {
namespace fs = std::filesystem;

namespace {

// Long enough to ride out another instance's commit, short enough that a stuck
// lock costs one visible hitch rather than a frozen game.
constexpr int busy_timeout_ms = 250;

// The settings and the scores table of a long career fill a few hundred
// kilobytes; a file far past that is not one this game wrote, and checking it
// page by page would hold up the start for seconds.
constexpr long long max_store_bytes = 16ll << 20;

// The companion files SQLite keeps next to a database.
constexpr const char* companion_suffixes[] = {"-wal", "-shm", "-journal"};

std::string errno_text(int err) { return std::error_code(err, std::generic_category()).message(); }

void emit(const StoreErrorSink& report, const std::string& message) {
    if (!report) return;
    // A log that fails must not take the settings down with it.
    try {
        report(message);
    } catch (...) {
    }
}

std::string prefix(const fs::path& path) { return "settings store " + path.string() + ": "; }

struct StmtFinalizer {
    void operator()(sqlite3_stmt* s) const noexcept { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

struct DbCloser {
    void operator()(sqlite3* db) const noexcept { sqlite3_close_v2(db); }
};
using Db = std::unique_ptr<sqlite3, DbCloser>;

// Resets a kept statement however the call using it ends, so the next call finds
// it ready and no read transaction stays open behind the caller's back.
class StmtUse {
public:
    explicit StmtUse(sqlite3_stmt* s) : s_(s) {}
    ~StmtUse() {
        sqlite3_reset(s_);
        sqlite3_clear_bindings(s_);
    }
    StmtUse(const StmtUse&) = delete;
    StmtUse& operator=(const StmtUse&) = delete;

private:
    sqlite3_stmt* s_;
};

int bind_key(sqlite3_stmt* s, int index, std::string_view key) {
    if (key.size() > static_cast<size_t>(INT_MAX)) return SQLITE_TOOBIG;
    // An empty view may carry a null pointer, which SQLite would bind as NULL
    // instead of the empty string.
    const char* data = key.data() ? key.data() : "";
    return sqlite3_bind_text(s, index, data, static_cast<int>(key.size()), SQLITE_STATIC);
}

int32_t clamp_to_int32(sqlite3_int64 v) {
    // Only a hand-edited file holds anything wider; read it as the nearest value.
    return static_cast<int32_t>(std::clamp<sqlite3_int64>(v, INT32_MIN, INT32_MAX));
}

std::optional<Stmt> prepare(sqlite3* db, const char* sql, int* rc_out = nullptr) {
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
    if (rc_out) *rc_out = rc;
    if (rc != SQLITE_OK) {
        sqlite3_finalize(s);
        return std::nullopt;
    }
    return Stmt(s);
}

class SqliteStore final : public SettingsStore {
public:
    struct Statements {
        Stmt get, upsert, erase, begin, commit, rollback;
    };

    SqliteStore(Db db, Statements st, fs::path path, StoreErrorSink report, int lock_fd)
        : db_(std::move(db)), st_(std::move(st)), path_(std::move(path)), report_(std::move(report)),
          lock_fd_(lock_fd) {}
    ~SqliteStore() override {
        st_ = {};
        db_.reset();
        if (lock_fd_ >= 0) ::close(lock_fd_);  // lets the next copy of the game save
    }
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    int32_t get(std::string_view key) override {
        sqlite3_stmt* s = st_.get.get();
        StmtUse use(s);
        int rc = bind_key(s, 1, key);
        if (rc == SQLITE_OK) rc = sqlite3_step(s);
        if (rc == SQLITE_ROW) return clamp_to_int32(sqlite3_column_int64(s, 0));
        if (rc != SQLITE_DONE) fail("cannot read '" + std::string(key) + "'", rc);
        return 0;
    }

    void set(std::string_view key, int32_t value) override {
        int rc = upsert(key, value);
        if (rc != SQLITE_DONE) fail("cannot save '" + std::string(key) + "'", rc);
    }

    void set_many(const StoreEntries& entries) override {
        if (entries.empty()) return;
        int rc = run(st_.begin.get());
        if (rc != SQLITE_DONE) {
            fail("cannot start saving " + std::to_string(entries.size()) + " settings; none were saved", rc);
            return;
        }
        for (const auto& [key, value] : entries) {
            rc = upsert(key, value);
            if (rc != SQLITE_DONE) {
                fail("cannot save '" + key + "'; none of the " + std::to_string(entries.size()) +
                         " settings in this batch were saved",
                     rc);
                roll_back();
                return;
            }
        }
        rc = run(st_.commit.get());
        if (rc != SQLITE_DONE) {
            fail("cannot commit " + std::to_string(entries.size()) + " settings; none were saved", rc);
            roll_back();
        }
    }

    void delete_all() override {
        int rc = run(st_.erase.get());
        if (rc != SQLITE_DONE) fail("cannot delete the settings", rc);
    }

private:
    int upsert(std::string_view key, int32_t value) {
        sqlite3_stmt* s = st_.upsert.get();
        StmtUse use(s);
        int rc = bind_key(s, 1, key);
        if (rc == SQLITE_OK) rc = sqlite3_bind_int64(s, 2, value);
        if (rc == SQLITE_OK) rc = sqlite3_step(s);
        return rc;
    }

    static int run(sqlite3_stmt* s) {
        StmtUse use(s);
        return sqlite3_step(s);
    }

    // Some errors (disk full, I/O) already ended the transaction inside SQLite;
    // rolling back only what is still open keeps the connection usable either way.
    void roll_back() {
        if (sqlite3_get_autocommit(db_.get())) return;
        int rc = run(st_.rollback.get());
        if (rc != SQLITE_DONE) fail("cannot roll back an unfinished batch", rc);
    }

    void fail(const std::string& what, int rc) {
        std::string detail = sqlite3_errmsg(db_.get());
        if (detail.empty() || sqlite3_errcode(db_.get()) == SQLITE_OK) detail = sqlite3_errstr(rc);
        emit(report_, prefix(path_) + what + ": " + detail);
    }

    Db db_;  // declared first so the statements are finalized before it closes
    Statements st_;
    fs::path path_;
    StoreErrorSink report_;
    int lock_fd_ = -1;
};

// ---- opening ---------------------------------------------------------------

// Creates the missing folders above `file`, each 0700: the settings are the
// player's own and nobody else on the machine needs to list them.
bool make_parent_dirs(const fs::path& file, std::string& why) {
    const fs::path parent = file.parent_path();
    fs::path partial;
    for (const auto& part : parent) {
        partial /= part;
        struct stat st {};
        if (::stat(partial.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) {
                why = partial.string() + " is not a folder";
                return false;
            }
            continue;
        }
        if (errno != ENOENT) {
            why = "cannot look at " + partial.string() + ": " + errno_text(errno);
            return false;
        }
        if (::mkdir(partial.c_str(), 0700) != 0) {
            if (errno == EEXIST) continue;  // made by someone else meanwhile
            why = "cannot create folder " + partial.string() + ": " + errno_text(errno);
            return false;
        }
        ::chmod(partial.c_str(), 0700);  // the umask may have taken bits away
    }
    return true;
}

// Creates the file ourselves so it is 0600 from its first instant (SQLite would
// make it 0644). An existing file keeps whatever mode its owner gave it.
bool create_if_missing(const fs::path& path, std::string& why) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::fchmod(fd, 0600);  // a strict umask must not leave us unable to write
        ::close(fd);
        return true;
    }
    if (errno == EEXIST) return true;
    why = "cannot create the file: " + errno_text(errno);
    return false;
}

bool exists_no_follow(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0;
}

// Renames without ever replacing an existing file; returns 0 or an errno value.
int move_no_replace(const fs::path& from, const fs::path& to) {
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    int err = errno;
    if (err != EINVAL && err != ENOSYS && err != ENOTSUP) return err;
#else
    int err = 0;  // a C library without renameat2 (the web build's): the hard link below
#endif
    // The file system has no rename-without-replace; a hard link refuses an
    // existing name the same way.
    if (::link(from.c_str(), to.c_str()) == 0) {
        if (::unlink(from.c_str()) == 0) return 0;
        err = errno;
        ::unlink(to.c_str());
        return err;
    }
    err = errno;
    if (err == EEXIST) return err;
    // No hard links either (e.g. FAT): look, then rename. Only another process
    // picking the same name in the same second could slip in between.
    if (exists_no_follow(to)) return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// Moves `path` (and its companion files) to the first free
// "<path>.corrupt-<stamp>[-N]" name. Returns the new name of the main file.
std::optional<fs::path> move_aside(const fs::path& path, std::string& why, std::string& companion_trouble) {
    const std::string base = path.string() + ".corrupt-" + utc_text();
    for (int n = 0; n < 1000; ++n) {
        const fs::path to = n == 0 ? fs::path(base) : fs::path(base + "-" + std::to_string(n));
        int err = move_no_replace(path, to);
        if (err == EEXIST) continue;
        if (err != 0) {
            why = "cannot rename it: " + errno_text(err);
            return std::nullopt;
        }
        for (const char* suffix : companion_suffixes) {
            const fs::path from_c = path.string() + suffix;
            if (!exists_no_follow(from_c)) continue;
            const fs::path to_c = to.string() + suffix;
            int cerr = move_no_replace(from_c, to_c);
            if (cerr != 0) companion_trouble += "; could not move " + from_c.string() + ": " + errno_text(cerr);
        }
        return to;
    }
    why = "every name " + base + "-N up to 999 is taken";
    return std::nullopt;
}

enum class Verdict { ok, bad_file, unusable };

struct Attempt {
    Verdict verdict = Verdict::unusable;
    std::string what;
    Db db;
};

bool damaged_code(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

Attempt make_attempt(Verdict v, std::string what) {
    Attempt a;
    a.verdict = v;
    a.what = std::move(what);
    return a;
}

Attempt refuse_rc(sqlite3* db, int rc, const std::string& doing) {
    return make_attempt(damaged_code(rc) ? Verdict::bad_file : Verdict::unusable, doing + ": " + sqlite3_errmsg(db));
}

bool same_word(const unsigned char* text, std::string_view word) {
    if (!text) return false;
    std::string_view t(reinterpret_cast<const char*>(text));
    return t.size() == word.size() && std::equal(t.begin(), t.end(), word.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == b;
           });
}

// Checks the file holds only what this game writes: the settings table (as
// this store makes it) and the scores table kept beside it. Anything else, a
// trigger or a view above all, would run or answer inside our own queries, so
// such a file is another program's, or a hand-made trap, and never ours to use.
Attempt check_schema(sqlite3* db) {
    int rc = 0;
    auto all = prepare(db, "SELECT type, name FROM sqlite_schema", &rc);
    if (!all) return refuse_rc(db, rc, "cannot read the schema");
    bool has_settings = false;
    while ((rc = sqlite3_step(all->get())) == SQLITE_ROW) {
        const unsigned char* type = sqlite3_column_text(all->get(), 0);
        const unsigned char* name = sqlite3_column_text(all->get(), 1);
        const bool table = same_word(type, "table");
        if (table && same_word(name, "settings")) {
            has_settings = true;
            continue;
        }
        if (table && same_word(name, "leaderboard")) continue;
        std::string what = type ? reinterpret_cast<const char*>(type) : "?";
        std::string called = name ? reinterpret_cast<const char*>(name) : "?";
        if (called.size() > 60) called = called.substr(0, 60) + "...";
        for (char& c : called)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
        if (what.size() > 10) what = what.substr(0, 10);
        return make_attempt(Verdict::bad_file, "it holds a " + what + " '" + called +
                                                   "' that this game never writes (only the tables 'settings' and "
                                                   "'leaderboard')");
    }
    if (rc != SQLITE_DONE) return refuse_rc(db, rc, "cannot read the schema");
    all.reset();
    if (!has_settings) return make_attempt(Verdict::ok, "");

    auto cols = prepare(db, "PRAGMA table_info(settings)", &rc);
    if (!cols) return refuse_rc(db, rc, "cannot read the settings table");
    bool key_ok = false, value_ok = false;
    int count = 0;
    while ((rc = sqlite3_step(cols->get())) == SQLITE_ROW) {
        ++count;
        const unsigned char* name = sqlite3_column_text(cols->get(), 1);
        const unsigned char* type = sqlite3_column_text(cols->get(), 2);
        const int pk = sqlite3_column_int(cols->get(), 5);
        if (same_word(name, "key")) key_ok = same_word(type, "text") && pk == 1;
        if (same_word(name, "value")) value_ok = same_word(type, "integer") && pk == 0;
    }
    if (rc != SQLITE_DONE) return refuse_rc(db, rc, "cannot read the settings table");
    if (count != 2 || !key_ok || !value_ok)
        return make_attempt(Verdict::bad_file, "the settings table has columns this store does not write");
    return make_attempt(Verdict::ok, "");
}

// What a connection to a file we did not necessarily write may do: no
// triggers or views run, and the schema cannot reach outside the file, even
// should a check above ever miss something.
void harden(sqlite3* db) {
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
}

// Refuses, before SQLite reads a page, a file far larger than any we write.
Attempt check_size(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= max_store_bytes)
        return make_attempt(Verdict::ok, "");
    return make_attempt(Verdict::bad_file, "it is " + std::to_string(st.st_size) +
                                               " bytes, larger than any settings store of this game (at most " +
                                               std::to_string(max_store_bytes) + ")");
}

// The integrity check and the schema check, on an open connection.
Attempt check_contents(sqlite3* db) {
    int rc = 0;
    auto check = prepare(db, "PRAGMA integrity_check", &rc);
    if (!check) return refuse_rc(db, rc, "cannot check the file");
    rc = sqlite3_step(check->get());
    if (rc != SQLITE_ROW) return refuse_rc(db, rc, "cannot check the file");
    if (!same_word(sqlite3_column_text(check->get(), 0), "ok")) {
        const unsigned char* first = sqlite3_column_text(check->get(), 0);
        std::string found = first ? reinterpret_cast<const char*>(first) : "?";
        std::replace(found.begin(), found.end(), '\n', ' ');  // one log line per problem
        return make_attempt(Verdict::bad_file, "damaged: " + found);
    }
    check.reset();
    return check_schema(db);
}

// Opens `path` and proves it is a store we can use before anything is written.
Attempt open_verified(const fs::path& path) {
    if (Attempt size = check_size(path); size.verdict != Verdict::ok) return size;
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    Db db(raw);
    if (rc != SQLITE_OK) {
        if (!db) return make_attempt(Verdict::unusable, "cannot open: " + std::string(sqlite3_errstr(rc)));
        return refuse_rc(db.get(), rc, "cannot open");
    }
    harden(db.get());
    sqlite3_busy_timeout(db.get(), busy_timeout_ms);
    // Until the file is proven sound, closing it must not checkpoint a -wal into it.
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    Attempt contents = check_contents(db.get());
    if (contents.verdict != Verdict::ok) return contents;

    // If WAL is refused (no shared memory on this file system, a read-only file)
    // the rollback journal below is still crash-safe with synchronous=FULL.
    sqlite3_exec(db.get(), "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db.get(), "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);

    rc = sqlite3_exec(db.get(),
                      "CREATE TABLE IF NOT EXISTS settings("
                      "key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT ROWID",
                      nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return refuse_rc(db.get(), rc, "cannot create the settings table");

    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    Attempt ok;
    ok.verdict = Verdict::ok;
    ok.db = std::move(db);
    return ok;
}

std::optional<SqliteStore::Statements> prepare_all(sqlite3* db) {
    auto get = prepare(db, "SELECT value FROM settings WHERE key = ?1");
    auto upsert = prepare(db,
                          "INSERT INTO settings(key, value) VALUES(?1, ?2) "
                          "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
    auto erase = prepare(db, "DELETE FROM settings");
    auto begin = prepare(db, "BEGIN IMMEDIATE");
    auto commit = prepare(db, "COMMIT");
    auto rollback = prepare(db, "ROLLBACK");
    if (!get || !upsert || !erase || !begin || !commit || !rollback) return std::nullopt;
    return SqliteStore::Statements{std::move(*get),   std::move(*upsert), std::move(*erase),
                                   std::move(*begin), std::move(*commit), std::move(*rollback)};
}

// A file we may read but not write: its settings carry on in memory for this
// run, so changes the player makes still hold until the game quits.
std::unique_ptr<SettingsStore> copy_to_memory(sqlite3* db) {
    auto memory = make_memory_store();
    if (auto all = prepare(db, "SELECT key, value FROM settings")) {
        StoreEntries entries;
        while (sqlite3_step(all->get()) == SQLITE_ROW) {
            const unsigned char* key = sqlite3_column_text(all->get(), 0);
            const int len = sqlite3_column_bytes(all->get(), 0);
            entries.emplace_back(std::string(key ? reinterpret_cast<const char*>(key) : "", len),
                                 clamp_to_int32(sqlite3_column_int64(all->get(), 1)));
        }
        memory->set_many(entries);
    }
    return memory;
}

// One copy of the game saves into a store at a time: a second one, started
// while the first plays, would otherwise write its older progress over the
// first's newer. The lock is the file's own (flock, apart from SQLite's record
// locks) and goes with the process, however it ends. Returns the descriptor
// holding it, or -1; `taken` says another process holds it.
int lock_store(const fs::path& path, bool& taken) {
    taken = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;  // nothing to lock: SQLite's own locks still keep each commit whole
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
    const int err = errno;
    ::close(fd);
    taken = err == EWOULDBLOCK;
    return -1;
}

// `path` as an SQLite file address, with the characters an address gives a
// meaning escaped.
std::string file_uri(const fs::path& path, const char* query) {
    std::string out = "file:";
    for (unsigned char c : path.string()) {
        if (c == '%' || c == '?' || c == '#' || c < 0x20 || c >= 0x7f) {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "?" + query;
}

// A store we cannot write to (a full disk, a read-only folder: SQLite cannot
// make the files it reads a WAL store through) still holds the player's
// progress: it is read without writing anything, into memory for this run.
// First as a plain read-only reader, which sees the last commits still in a
// -wal; only if that cannot start, as an unchanging file.
std::unique_ptr<SettingsStore> read_only_copy(const fs::path& path, std::string& why) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return nullptr;
    if (Attempt size = check_size(path); size.verdict != Verdict::ok) {
        why = size.what;
        return nullptr;
    }
    for (const char* query : {"mode=ro", "immutable=1"}) {
        sqlite3* raw = nullptr;
        const int rc = sqlite3_open_v2(file_uri(path, query).c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                                       nullptr);
        Db db(raw);
        if (rc != SQLITE_OK || !db) continue;
        harden(db.get());
        sqlite3_busy_timeout(db.get(), busy_timeout_ms);
        Attempt contents = check_contents(db.get());
        if (contents.verdict == Verdict::bad_file) {
            why = "not a readable store (" + contents.what + ")";
            return nullptr;
        }
        if (contents.verdict != Verdict::ok) {
            why = contents.what;
            continue;
        }
        return copy_to_memory(db.get());
    }
    return nullptr;
}

// Creates, opens and verifies the file; on success returns the store.
// `attempt` tells why it failed otherwise.
std::unique_ptr<SettingsStore> try_open(const fs::path& path, const StoreErrorSink& report, Attempt& attempt) {
    std::string why;
    if (!make_parent_dirs(path, why) || !create_if_missing(path, why)) {
        attempt = make_attempt(Verdict::unusable, why);
        return nullptr;
    }
    attempt = open_verified(path);
    if (attempt.verdict != Verdict::ok) return nullptr;

    if (sqlite3_db_readonly(attempt.db.get(), "main") == 1) {
        emit(report, prefix(path) + "the file is read-only; changes made in this run will not be saved");
        return copy_to_memory(attempt.db.get());
    }
    bool taken = false;
    const int lock_fd = lock_store(path, taken);
    if (taken) {
        emit(report, prefix(path) +
                         "another copy of the game is playing on this store; this one starts from the progress "
                         "saved so far and saves nothing, so it cannot overwrite newer progress");
        return copy_to_memory(attempt.db.get());
    }
    auto statements = prepare_all(attempt.db.get());
    if (!statements) {
        if (lock_fd >= 0) ::close(lock_fd);
        attempt = make_attempt(Verdict::unusable, "cannot prepare queries: " + std::string(sqlite3_errmsg(attempt.db.get())));
        return nullptr;
    }
    return std::make_unique<SqliteStore>(std::move(attempt.db), std::move(*statements), path, report, lock_fd);
}

std::unique_ptr<SettingsStore> memory_instead(const fs::path& path, const StoreErrorSink& report,
                                              const std::string& what) {
    emit(report, prefix(path) + what + "; settings will not be saved this run");
    return make_memory_store();
}

std::optional<fs::path> absolute_env(const char* name) {
    const char* v = std::getenv(name);
    if (v && v[0] == '/') return fs::path(v);
    return std::nullopt;
}

std::optional<fs::path> passwd_home() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string buf(size > 0 ? static_cast<size_t>(size) : 16384, '\0');
    struct passwd pw {};
    struct passwd* found = nullptr;
    while (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == ERANGE && buf.size() < (1u << 20))
        buf.resize(buf.size() * 2);
    if (found && found->pw_dir && found->pw_dir[0] == '/') return fs::path(found->pw_dir);
    return std::nullopt;
}

}  // namespace

std::unique_ptr<SettingsStore> open_sqlite_store(const fs::path& path, const StoreErrorSink& report) {
    Attempt first;
    if (auto store = try_open(path, report, first)) return store;
    if (first.verdict != Verdict::bad_file) {
        std::string why;
        if (auto copy = read_only_copy(path, why)) {
            emit(report, prefix(path) + "cannot write to it (" + first.what +
                             "); the progress in it is read and kept for this run, but will not be saved");
            return copy;
        }
        return memory_instead(path, report, first.what + (why.empty() ? "" : "; " + why));
    }

    first.db.reset();  // closed before it is renamed
    std::string why, companion_trouble;
    auto moved = move_aside(path, why, companion_trouble);
    if (!moved)
        return memory_instead(path, report, "not a readable store (" + first.what + ") and " + why);
    emit(report, prefix(path) + "not a readable store (" + first.what + "); moved it to " + moved->string() +
                     " and started an empty store" + companion_trouble);

    Attempt fresh;
    if (auto store = try_open(path, report, fresh)) return store;
    return memory_instead(path, report, "the fresh store cannot be opened either (" + fresh.what + ")");
}

fs::path default_store_path() {
    // XDG says a relative XDG_DATA_HOME is to be ignored.
    if (auto xdg = absolute_env("XDG_DATA_HOME")) return *xdg / "pursuit" / "settings.db";
    std::optional<fs::path> home = absolute_env("HOME");
    if (!home) home = passwd_home();
    // With no home at all the working folder is the only place left.
    if (!home) return fs::path("pursuit") / "settings.db";
    return *home / ".local" / "share" / "pursuit" / "settings.db";
}

}  // namespace pursuit
