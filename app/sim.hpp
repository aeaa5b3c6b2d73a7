#pragma once
// pursuit-sim: the headless game driven by options and a script, ending in a
// JSON dump of its state. Tests call run_simulator in-process; the program is a
// thin wrapper around it.
#include <iosfwd>
#include <string>
#include <vector>

namespace pursuit {

// Runs the simulator with command-line arguments (without the program name).
// Returns the exit code: 0 done, 1 asset errors found by --check-assets,
// 2 bad options or script (a line refused before the run, or one that could not
// be applied when its time came: no such object, button or scene).
// `preloaded`: assets already read (a fuzzer runs many scripts on one set); null
// reads them from --assets.
class AssetSet;
int run_simulator(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                  const AssetSet* preloaded = nullptr);

}  // namespace pursuit
