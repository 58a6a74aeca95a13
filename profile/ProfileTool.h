#pragma once
// `forthold profile show|export FILE|import FILE|reset` on a data directory.
#include <filesystem>
#include <string>
#include <vector>

namespace fh {

struct ProfileToolResult {
  int exitCode = 0;  // 0 done, 1 failed (nothing changed), 2 bad arguments
  std::string out;   // what goes to standard output
  std::string err;   // what goes to standard error
};

extern const char* const kProfileToolUsage;

// Runs one action on dataDir/prefs.json with the settings of `settingsFile`
// (compiled-in defaults when it does not exist).
ProfileToolResult RunProfileTool(const std::vector<std::string>& args, const std::filesystem::path& dataDir,
                                 const std::filesystem::path& settingsFile);

}  // namespace fh
