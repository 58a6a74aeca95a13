// `forthold analytics`: the per-level funnel from the analytics sinks.
#include <cstdio>

#include "app/Commands.h"
#include "engine/core/Paths.h"
#include "services/AnalyticsFunnel.h"
#include "services/AnalyticsSink.h"

namespace fh::app {
namespace {

// Prints the per-level funnel read from a directory of sink files. RunAnalytics parses its raw
// arguments, checks that the directory exists, reads the funnel once and prints it as text or
// JSON. The static Command at the end enters it in the command table during static initialisation.
constexpr const char* kUsage =
    "usage: forthold [--data-dir DIR] analytics [--json] [--dir SINKS]\n"
    "  Prints battles started, won and failed, ad impressions and revenue (US dollars)\n"
    "  per level, read from the analytics sinks (default DIR/analytics).\n"
    "  --json        the funnel as one JSON object\n"
    "  --dir SINKS   read the sink files from SINKS instead\n";

// Catches ArgError itself, so a bad flag prints its message and the whole usage text to stderr and
// returns kExitUsage.
int RunAnalytics(const std::vector<std::string>& args) {
  bool json = false;
  std::filesystem::path dir = AnalyticsSink::Dir();
  try {
    for (size_t i = 0; i < args.size(); ++i) {
      if (args[i] == "--json") json = true;
      else if (args[i] == "--dir") dir = FlagValue(args, i);
      else if (args[i] == "--help" || args[i] == "-h") {
        std::fputs(kUsage, stdout);
        return kExitOk;
      } else {
        throw ArgError{"analytics: unknown argument \"" + args[i] + "\""};
      }
    }
  } catch (const ArgError& e) {
    std::fprintf(stderr, "%s\n%s", e.message.c_str(), kUsage);
    return kExitUsage;
  }
  // With an error_code, is_directory returns false for a missing path instead of throwing.
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) {
    std::fprintf(stderr, "analytics: no sinks in %s (nothing recorded yet)\n", dir.string().c_str());
    return kExitFailure;
  }
  Funnel f = ReadFunnel(dir);
  if (json) std::printf("%s\n", f.Json().dump(2).c_str());
  else std::fputs(f.Text().c_str(), stdout);
  return kExitOk;
}

Command analytics({"analytics", "per-level funnel from the analytics sinks", kUsage, RunAnalytics});

}  // namespace
}  // namespace fh::app
