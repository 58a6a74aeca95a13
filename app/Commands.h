#pragma once
// Subcommands of the `forthold` executable. Each lives in its own file and
// registers itself with a static Command object.
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace fh::app {

// Exit codes shared by every subcommand.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

struct CommandInfo {
  std::string name;
  std::string summary;  // one line for --help
  std::string usage;    // full text for `forthold help NAME`
  std::function<int(const std::vector<std::string>& args)> run;
};

std::map<std::string, CommandInfo>& CommandTable();

struct Command {
  explicit Command(CommandInfo info) {
    std::string name = info.name;
    CommandTable()[name] = std::move(info);
  }
};

// Small helpers for argument parsing with clear errors.
struct ArgError {
  std::string message;
};
int ParseInt(const std::string& flag, const std::string& value);  // throws ArgError
double ParseDouble(const std::string& flag, const std::string& value);
// Fetches the value after a flag at args[i] (advancing i); throws ArgError if missing.
const std::string& FlagValue(const std::vector<std::string>& args, size_t& i);

}  // namespace fh::app
