#pragma once
// Shared helpers for the store tests: a private folder per test, byte-exact file
// access, a sink that keeps what the store reported, and environment overrides
// that are undone when the test ends.
#include "platform/store/store.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pursuit::test {

namespace fs = std::filesystem;

class TempDir {
public:
    TempDir() {
        std::string name = (fs::temp_directory_path() / "pursuit-store-XXXXXX").string();
        if (!::mkdtemp(name.data())) throw std::runtime_error("mkdtemp failed");
        path_ = name;
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const fs::path& path() const { return path_; }
    fs::path operator/(const fs::path& rel) const { return path_ / rel; }

private:
    fs::path path_;
};

inline std::string read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_bytes(const fs::path& p, std::string_view bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// "v" + std::to_string(i) trips a false -Wrestrict in GCC 12 at -O2; appending does not.
inline std::string numbered(std::string_view prefix, size_t i) {
    std::string s(prefix);
    s += std::to_string(i);
    return s;
}

inline bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// Collects every message the store reports.
struct Reports {
    std::vector<std::string> lines;
    StoreErrorSink sink() {
        return [this](const std::string& m) { lines.push_back(m); };
    }
    bool any_with(std::string_view a, std::string_view b = {}) const {
        for (const auto& l : lines)
            if (contains(l, a) && contains(l, b)) return true;
        return false;
    }
    std::string all() const {
        std::string out;
        for (const auto& l : lines) out += l + "\n";
        return out;
    }
};

// Sets or clears an environment variable for one test and puts it back after.
class EnvOverride {
public:
    explicit EnvOverride(const char* name) : name_(name) {
        if (const char* v = std::getenv(name)) old_ = v;
    }
    ~EnvOverride() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    EnvOverride(const EnvOverride&) = delete;
    EnvOverride& operator=(const EnvOverride&) = delete;

    void set(const char* value) { ::setenv(name_, value, 1); }
    void unset() { ::unsetenv(name_); }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// A plain SQLite connection next to the store, to arrange what the store finds
// on disk or to interfere with it while it runs.
class RawDb {
public:
    explicit RawDb(const fs::path& p) {
        if (sqlite3_open(p.c_str(), &db_) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db_));
    }
    ~RawDb() { sqlite3_close(db_); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    // Returns SQLite's error message, or "" on success.
    std::string exec(const std::string& sql) {
        char* err = nullptr;
        int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err);
        std::string msg = rc == SQLITE_OK ? "" : (err ? err : sqlite3_errstr(rc));
        sqlite3_free(err);
        return msg;
    }
    sqlite3* get() { return db_; }

private:
    sqlite3* db_ = nullptr;
};

}  // namespace pursuit::test
