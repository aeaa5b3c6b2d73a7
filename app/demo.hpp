#pragma once
// The headless demo: what a newcomer without a display sees of the game. The
// autopilot plays the first level from the start screen through the real
// screens (main menu, garage, level list, the level, the score table) at full
// speed, tapping buttons and holding keys as a player does; the demo only
// watches. It prints each screen as it opens, a line of the chase every few
// seconds as the HUD shows it, and the score table's figures, and writes a few
// pictures of the chase and the table.
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "app/campaign.hpp"

namespace pursuit {

class HeadlessPlatform;
class Controls;

struct DemoRun {
    CampaignRun campaign;
    std::vector<std::string> pictures;  // written, in the order they were taken
};

// Draws the frame on screen into a PNG file; false with `why` set when it cannot.
using DemoPicture = std::function<bool(const std::string& file, std::string& why)>;

// Plays the demo on a platform that has just opened its start scene, its taps
// and frames going through `controls` (so a recording keeps the run). Pictures
// go into `folder` (made if need be); `picture` may be empty (no pictures).
DemoRun run_demo(HeadlessPlatform& platform, Controls& controls, const std::string& folder, const DemoPicture& picture,
                 std::ostream& out, std::ostream& err);

}  // namespace pursuit
