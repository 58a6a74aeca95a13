// forthold: the game and its command-line tools.
#include <cstdio>
#include <string>
#include <vector>

#include "app/Commands.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"

using namespace fh;
using namespace fh::app;

namespace {

constexpr const char* kDefaultCommand = "selfcheck";

void PrintHelp() {
  std::printf(
      "usage: forthold [--data-dir DIR] [--verbose] [COMMAND [ARGS...]]\n"
      "\n"
      "Global options:\n"
      "  --help            show this help (forthold help COMMAND for a command's own)\n"
      "  --version         print the build's version number\n"
      "  --data-dir DIR    where user data lives (default $XDG_DATA_HOME/forthold)\n"
      "  --verbose         keep the engine log on\n"
      "\n"
      "Commands (default: %s):\n",
      kDefaultCommand);
  for (auto& [name, info] : CommandTable()) std::printf("  %-12s %s\n", name.c_str(), info.summary.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  bool verbose = false;
  size_t i = 0;
  try {
    for (; i < args.size(); ++i) {
      const std::string& a = args[i];
      if (a == "--help" || a == "-h") {
        PrintHelp();
        return kExitOk;
      } else if (a == "--version") {
        std::printf("%d\n", FORTHOLD_VERSION_NUMBER);
        return kExitOk;
      } else if (a == "--data-dir") {
        Paths::SetDataDir(FlagValue(args, i));
      } else if (a.rfind("--data-dir=", 0) == 0) {
        Paths::SetDataDir(a.substr(11));
      } else if (a == "--verbose" || a == "-v") {
        verbose = true;
      } else if (!a.empty() && a[0] == '-') {
        std::fprintf(stderr, "forthold: unknown option \"%s\" (see forthold --help)\n", a.c_str());
        return kExitUsage;
      } else {
        break;
      }
    }
  } catch (const ArgError& e) {
    std::fprintf(stderr, "forthold: %s\n", e.message.c_str());
    return kExitUsage;
  }
  Log::SetEnabled(verbose);

  std::string name = i < args.size() ? args[i++] : kDefaultCommand;
  if (name == "help") {
    if (i < args.size()) {
      auto it = CommandTable().find(args[i]);
      if (it == CommandTable().end()) {
        std::fprintf(stderr, "forthold: unknown command \"%s\" (see forthold --help)\n", args[i].c_str());
        return kExitUsage;
      }
      std::printf("%s\n", it->second.usage.c_str());
      return kExitOk;
    }
    PrintHelp();
    return kExitOk;
  }
  auto it = CommandTable().find(name);
  if (it == CommandTable().end()) {
    std::fprintf(stderr, "forthold: unknown command \"%s\" (see forthold --help)\n", name.c_str());
    return kExitUsage;
  }
  std::vector<std::string> rest(args.begin() + static_cast<long>(i), args.end());
  try {
    return it->second.run(rest);
  } catch (const ArgError& e) {
    std::fprintf(stderr, "forthold %s: %s\n", name.c_str(), e.message.c_str());
    return kExitUsage;
  }
}
