// `forthold profile`: show, export, import or reset the stored player record.
#include <cstdio>

#include "app/Commands.h"
#include "engine/core/Paths.h"
#include "profile/ProfileSettings.h"
#include "profile/ProfileTool.h"

namespace fh::app {
namespace {

int RunProfile(const std::vector<std::string>& args) {
  ProfileToolResult r = RunProfileTool(args, Paths::DataDir(), ProfileSettings::DefaultFile());
  std::fputs(r.out.c_str(), stdout);
  std::fputs(r.err.c_str(), stderr);
  return r.exitCode;
}

Command profile({"profile", "show, export, import or reset the stored player record", kProfileToolUsage, RunProfile});

}  // namespace
}  // namespace fh::app
