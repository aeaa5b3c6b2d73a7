/*
 * Gives a test one call that writes the script to a private temporary directory, runs the
 * simulator against string streams and hands back the exit code, both outputs and the parsed dump.
 * The query methods read only that dump, so they throw if the run wrote none. The directory is
 * deleted when the call returns, so a file that a test wants to open afterwards must live in a
 * TempDir of its own.
 */
#pragma once
// Runs the simulator in-process, as the command line would, and reads its dump.
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/sim.hpp"

namespace pursuit::testing {

struct SimResult {
    int code = -1;
    nlohmann::json dump;
    std::string dump_text;
    std::string out, err;

    // A missing key makes at() throw, so a misspelt field name stops the test instead of comparing
    // as null.
    const nlohmann::json& stat(const std::string& name) const { return dump.at("statics").at(name); }
    bool logged(const std::string& line) const {
        for (const auto& l : dump.at("log"))
            if (l == line) return true;
        return false;
    }
    int count_log(const std::string& line) const {
        int n = 0;
        for (const auto& l : dump.at("log")) n += l == line;
        return n;
    }
    // An empty call matches every call of the service.
    std::vector<nlohmann::json> events(const std::string& service, const std::string& call = {}) const {
        std::vector<nlohmann::json> out_events;
        for (const auto& e : dump.at("events"))
            if (e["service"] == service && (call.empty() || e["call"] == call)) out_events.push_back(e);
        return out_events;
    }
    // The scenes loaded, in order, and when each load happened.
    struct SceneLoads {
        std::vector<std::string> scenes;
        std::vector<double> at;
    };
    SceneLoads scene_loads() const {
        SceneLoads out;
        for (const auto& e : events("scene", "load")) {
            out.scenes.push_back(e["args"][0]);
            out.at.push_back(e["time"]);
        }
        return out;
    }
    bool has_object(const std::string& path) const {
        for (const auto& o : dump.at("objects"))
            if (o["path"] == path) return true;
        return false;
    }
};

class TempDir {
public:
    TempDir() {
        // mkdtemp overwrites the six X's in place, so the template has to be a writable string.
        std::string tmpl = (std::filesystem::temp_directory_path() / "pursuit-test-XXXXXX").string();
        path_ = mkdtemp(tmpl.data());
    }
    ~TempDir() {
        std::error_code ec;
        // The error_code overload reports failure without throwing, which a destructor must not
        // do.
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

inline SimResult run_sim(std::vector<std::string> args, const std::string& script = {}) {
    TempDir dir;
    if (!script.empty()) {
        std::ofstream(dir / "script.txt") << script;
        args.push_back("--script");
        args.push_back((dir / "script.txt").string());
    }
    args.push_back("--dump");
    args.push_back((dir / "dump.json").string());
    args.push_back("--quiet");
    std::ostringstream out, err;
    SimResult r;
    r.code = run_simulator(args, out, err);
    r.out = out.str();
    r.err = err.str();
    std::ifstream in(dir / "dump.json");
    // A rejected run leaves no file; dump then stays null and dump_text empty, which tests use to
    // tell that nothing ran.
    if (in) {
        std::stringstream ss;
        ss << in.rdbuf();
        r.dump_text = ss.str();
        r.dump = nlohmann::json::parse(r.dump_text);
    }
    return r;
}

inline std::string fixture(const std::string& name) { return std::string(PURSUIT_FIXTURES_DIR) + "/" + name; }

}  // namespace pursuit::testing
