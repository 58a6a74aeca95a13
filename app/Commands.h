#pragma once
// Subcommands of the `forthold` executable. Each lives in its own file and
// registers itself with a static Command object (docs/cli.md).
#include <CLI/CLI.hpp>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace fh::app {

// Exit codes shared by every subcommand.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// A command either declares its options on its own CLI11 subcommand
// (`define`, which returns the function to run once they are parsed) or takes
// its arguments raw (`run`, given everything after its name except the global
// options; `usage` is then its --help text).
struct CommandInfo {
  using RawRun = std::function<int(const std::vector<std::string>& args)>;
  CommandInfo() = default;
  CommandInfo(std::string name, std::string summary, std::string usage, RawRun run)
      : name(std::move(name)), summary(std::move(summary)), usage(std::move(usage)), run(std::move(run)) {}

  std::string name;
  std::string summary;  // one line for --help
  std::string usage;    // full help of a raw command
  RawRun run;
  std::function<std::function<int()>(CLI::App&)> define;
};

std::map<std::string, CommandInfo>& CommandTable();

using DefineCommand = std::function<std::function<int()>(CLI::App&)>;

struct Command {
  // A raw command.
  explicit Command(CommandInfo info) {
    std::string name = info.name;
    CommandTable()[name] = std::move(info);
  }
  // A command with its options on a CLI11 subcommand.
  Command(std::string name, std::string summary, DefineCommand define) {
    CommandInfo& info = CommandTable()[name];
    info.name = std::move(name);
    info.summary = std::move(summary);
    info.define = std::move(define);
  }
};

// Thrown by a command for an argument that parsed but makes no sense; main
// prints it after the command's name and exits with kExitUsage.
struct ArgError {
  std::string message;
};
int ParseInt(const std::string& flag, const std::string& value);  // throws ArgError
double ParseDouble(const std::string& flag, const std::string& value);
// Fetches the value after a flag at args[i] (advancing i); throws ArgError if missing.
const std::string& FlagValue(const std::vector<std::string>& args, size_t& i);

// Validators with messages that say what the option wants.
CLI::Validator AtLeast(double min);
CLI::Validator Between(double min, double max);
CLI::Validator NotEmpty(const std::string& what);  // "wants WHAT"
// A seed: a whole number from 0 to 4294967295.
CLI::Option* AddSeedOption(CLI::App& app, uint32_t& seed, const std::string& help);

// The arguments of `app` that none of its options took, in order (for
// commands that hand some flags on to a subsystem's own parser).
std::vector<std::string> Extras(const CLI::App& app);

}  // namespace fh::app
