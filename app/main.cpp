// forthold: the game and its command-line tools.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/Commands.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"

using namespace fh;
using namespace fh::app;

namespace {

// What runs when no command is named.
constexpr const char* kDefaultCommand = "game";

// One object is bound to the root parser and to the subcommands alike, so `forthold -v sim` and
// `forthold sim -v` set the same field.
struct GlobalOptions {
  std::string dataDir;
  bool verbose = false;
  bool version = false;
};

// The global options, accepted before the command and after it.
void AddGlobalOptions(CLI::App& app, GlobalOptions& g, bool nested = false) {
  // Nested subcommands (profile export) take them too.
  if (nested)
    for (CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; })) AddGlobalOptions(*sub, g, true);
  app.add_option("--data-dir", g.dataDir, "where user data lives (default $XDG_DATA_HOME/forthold)")
      ->type_name("DIR")
      ->check(NotEmpty("a folder"));
  app.add_flag("-v,--verbose", g.verbose, "keep the engine log on");
  app.add_flag("--version", g.version, "print the build's version number");
}

// Covers global options that fill a single argument. "--data-dir" with a separate value takes two,
// so InsertDefaultCommand handles it by itself.
bool IsGlobalFlag(const std::string& a) {
  return a == "-v" || a == "--verbose" || a == "--version" || a == "-h" || a == "--help" ||
         a.rfind("--data-dir=", 0) == 0;
}

// Puts the default command in where none is named (`forthold --autoplay` is
// `forthold game --autoplay`). Returns the unknown word in the command's
// place, if any.
std::string InsertDefaultCommand(std::vector<std::string>& args) {
  // Steps over leading global options to find where a command should stand. For {"-v",
  // "--autoplay"} it stops at i = 1, and the result is {"-v", "game", "--autoplay"}.
  size_t i = 0;
  bool helpOrVersion = false;
  while (i < args.size()) {
    if (args[i] == "--data-dir") {
      if (i + 1 == args.size()) return "";  // CLI11 reports the missing value
      i += 2;
    } else if (IsGlobalFlag(args[i])) {
      helpOrVersion |= args[i] == "-h" || args[i] == "--help" || args[i] == "--version";
      ++i;
    } else {
      break;
    }
  }
  if (i >= args.size()) {
    // `forthold -v` opens the game, but `forthold --help` must stay without a command to show the
    // general help.
    if (!helpOrVersion) args.push_back(kDefaultCommand);
    return "";
  }
  const std::string& a = args[i];
  // "help" is tested by name because main adds it directly and does not take it from the command
  // table.
  if (a == "help" || CommandTable().count(a)) return "";
  if (!a.empty() && a[0] == '-') {
    args.insert(args.begin() + static_cast<long>(i), kDefaultCommand);
    return "";
  }
  return a;
}

}  // namespace

// Control passes through fixed stages: complete the arguments, build a parser for each command in
// the table, parse once, answer --version and help, apply the global options, then call the runner
// of the command that was parsed.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string unknown = InsertDefaultCommand(args);
  if (!unknown.empty()) {
    std::fprintf(stderr, "forthold: unknown command \"%s\" (see forthold --help)\n", unknown.c_str());
    return kExitUsage;
  }

  CLI::App app{"A strategy game of hexagonal territory, and its tools.", "forthold"};
  app.footer("Run forthold COMMAND --help for a command's own options. Without a command the game opens.");
  GlobalOptions g;
  AddGlobalOptions(app, g);
  // Zero is allowed so that `forthold --version` parses without a command.
  app.require_subcommand(0, 1);

  // Pairs each subcommand with the function to call if the parse selects it.
  std::vector<std::pair<CLI::App*, std::function<int()>>> runners;
  for (auto& [name, info] : CommandTable()) {
    CLI::App* sub = app.add_subcommand(name, info.summary);
    // Commands come in two kinds. One with `define` declares its options to CLI11 and returns its
    // runner; the other gets its leftover arguments as plain strings.
    if (info.define) {
      runners.emplace_back(sub, info.define(*sub));
      // Must follow define(), since the nested subcommands that also receive the global options
      // exist only after it.
      AddGlobalOptions(*sub, g, true);
    } else {
      AddGlobalOptions(*sub, g);
      // Raw: its own parser reads what none of the global options took.
      sub->allow_extras();
      // CLI11 knows nothing of a raw command's options, so its help is replaced by the command's
      // own usage text.
      sub->formatter_fn(
          [usage = info.usage](const CLI::App*, std::string, CLI::AppFormatMode) { return usage + "\n"; });
      // remaining() is called inside the lambda because it has content only after the parse.
      runners.emplace_back(sub, [sub, run = info.run] { return run(sub->remaining()); });
    }
  }
  CLI::App* help = app.add_subcommand("help", "show the help of a command");
  std::string helpFor;
  help->add_option("COMMAND", helpFor, "the command");

  // Both help exceptions derive from ParseError, so their handlers have to come first; otherwise a
  // request for help would be reported as a usage error.
  try {
    std::reverse(args.begin(), args.end());  // CLI11 takes them last first
    app.parse(args);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::string where;
    // At most one subcommand can be selected, so this yields " sim" or nothing, and the message
    // points to the matching help.
    for (CLI::App* sub : app.get_subcommands()) where = " " + sub->get_name();
    std::fprintf(stderr, "forthold%s: %s (see forthold%s --help)\n", where.c_str(), e.what(), where.c_str());
    return kExitUsage;
  }
  // Tested before the runners, so `forthold sim --version` prints the number and starts no battle.
  if (g.version) {
    std::printf("%d\n", FORTHOLD_VERSION_NUMBER);
    return kExitOk;
  }
  if (help->parsed()) {
    if (helpFor.empty()) {
      std::fputs(app.help().c_str(), stdout);
      return kExitOk;
    }
    for (auto& [sub, run] : runners)
      if (sub->get_name() == helpFor) {
        std::fputs(sub->help("forthold").c_str(), stdout);
        return kExitOk;
      }
    std::fprintf(stderr, "forthold: unknown command \"%s\" (see forthold --help)\n", helpFor.c_str());
    return kExitUsage;
  }
  // Set before a runner starts, so that the command already sees the chosen folder and log state.
  if (!g.dataDir.empty()) Paths::SetDataDir(g.dataDir);
  Log::SetEnabled(g.verbose);

  for (auto& [sub, run] : runners) {
    if (!sub->parsed()) continue;
    // Commands that parse arguments themselves report mistakes this late, and they get the same
    // prefix and exit code as CLI11's errors.
    try {
      return run();
    } catch (const ArgError& e) {
      std::fprintf(stderr, "forthold %s: %s\n", sub->get_name().c_str(), e.message.c_str());
      return kExitUsage;
    }
  }
  // Reached when the parse succeeded but selected none of the runners.
  std::fputs(app.help().c_str(), stdout);
  return kExitUsage;
}
