#include "app/Commands.h"

#include <cerrno>
#include <cstdlib>

namespace fh::app {

std::map<std::string, CommandInfo>& CommandTable() {
  static std::map<std::string, CommandInfo> table;
  return table;
}

int ParseInt(const std::string& flag, const std::string& value) {
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(value.c_str(), &end, 10);
  if (value.empty() || *end != '\0' || errno == ERANGE || v < -2147483647L || v > 2147483647L)
    throw ArgError{flag + " expects a whole number, got \"" + value + "\""};
  return static_cast<int>(v);
}

double ParseDouble(const std::string& flag, const std::string& value) {
  char* end = nullptr;
  errno = 0;
  double v = std::strtod(value.c_str(), &end);
  if (value.empty() || *end != '\0' || errno == ERANGE)
    throw ArgError{flag + " expects a number, got \"" + value + "\""};
  return v;
}

const std::string& FlagValue(const std::vector<std::string>& args, size_t& i) {
  if (i + 1 >= args.size()) throw ArgError{args[i] + " needs a value"};
  return args[++i];
}

}  // namespace fh::app
