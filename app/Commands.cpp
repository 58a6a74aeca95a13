/*
 * Holds the table that the static Command objects fill, and the argument parsing the commands
 * share. Raw commands walk their arguments with FlagValue, ParseInt and ParseDouble, which throw
 * ArgError. CLI11 commands attach the validators instead, which refuse a value by returning a
 * message and accept it by returning an empty string.
 */
#include "app/Commands.h"

#include <cerrno>
#include <cstdlib>

namespace fh::app {

// Command objects in several source files call this in an unspecified order during static
// initialisation. The local static is built at the first call, so the table exists for whichever
// comes first.
std::map<std::string, CommandInfo>& CommandTable() {
  static std::map<std::string, CommandInfo> table;
  return table;
}

// strtol stops at the first character it cannot use, so "12x" leaves end at 'x' and is refused.
// The lower bound also refuses -2147483648.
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

// Leaves i on the value, so the caller's own ++i moves on to the next flag.
const std::string& FlagValue(const std::vector<std::string>& args, size_t& i) {
  if (i + 1 >= args.size()) throw ArgError{args[i] + " needs a value"};
  return args[++i];
}

namespace {

std::string Number(double v) {
  std::string s = std::to_string(v);
  // to_string gives six decimals: 10 is "10.000000", then "10." here, and "10" once the bare point
  // goes.
  s.erase(s.find_last_not_of('0') + 1);
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

bool ReadNumber(const std::string& text, double& v) {
  char* end = nullptr;
  errno = 0;
  v = std::strtod(text.c_str(), &end);
  return !text.empty() && *end == '\0' && errno != ERANGE;
}

}  // namespace

CLI::Validator AtLeast(double min) {
  return CLI::Validator(
      [min](std::string& s) -> std::string {
        double v = 0;
        if (!ReadNumber(s, v) || v < min) return "must be " + Number(min) + " or more, got \"" + s + "\"";
        return "";
      },
      ">=" + Number(min));
}

CLI::Validator Between(double min, double max) {
  return CLI::Validator(
      [min, max](std::string& s) -> std::string {
        double v = 0;
        // The negated range test also refuses NaN, which fails both comparisons.
        if (!ReadNumber(s, v) || !(v >= min && v <= max))
          return "must be between " + Number(min) + " and " + Number(max) + ", got \"" + s + "\"";
        return "";
      },
      Number(min) + ".." + Number(max));
}

CLI::Validator NotEmpty(const std::string& what) {
  return CLI::Validator([what](std::string& s) -> std::string { return s.empty() ? "wants " + what : ""; }, "");
}

CLI::Option* AddSeedOption(CLI::App& app, uint32_t& seed, const std::string& help) {
  return app
      .add_option_function<std::string>(
          "--seed", [&seed](const std::string& v) { seed = static_cast<uint32_t>(std::stoull(v)); }, help)
      ->type_name("S")
      ->check(CLI::Validator(
          [](std::string& v) -> std::string {
            // Ten digits at most fit in 64 bits, so stoull cannot overflow here or in the option's
            // callback.
            bool digits = !v.empty() && v.size() <= 10 && v.find_first_not_of("0123456789") == std::string::npos;
            if (!digits || std::stoull(v) > 0xFFFFFFFFull)
              return "expects a whole number from 0 to 4294967295, got \"" + v + "\"";
            return "";
          },
          ""));
}

std::vector<std::string> Extras(const CLI::App& app) { return app.remaining(); }

}  // namespace fh::app
