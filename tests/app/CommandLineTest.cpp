// The forthold command line, run as a child process: help everywhere, the
// global options on either side of the command, wrong arguments refused with
// exit code 2 and a message naming them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/app/RunProcess.h"

namespace fh::test {
namespace {

// One run of the program. The expected exit code also selects the stream that is searched for the
// mention.
struct Case {
  std::vector<std::string> args;
  int exitCode;
  std::string mention;  // in standard output (exit 0) or standard error
};

// Runs every row as its own child process. Help and version rows expect 0, even beside other
// options; refused rows expect 2 and the name of the offending argument.
TEST(CommandLine, HelpAndWrongArgumentsTable) {
  TempDir data;
  const std::string d = data.path().string();
  // Several rows sit just past an edge: 4294967296 is 2^32, one more than 32 unsigned bits hold,
  // "3-1" is a range running backwards, and "0:1,0:2" repeats the number before the colon.
  const std::vector<Case> cases = {
      {{"--help"}, 0, "selfcheck"},
      {{"sim", "--help"}, 0, "--level"},
      {{"--data-dir", d, "sim", "--level", "2", "--help"}, 0, "--until"},
      {{"play", "--help"}, 0, "--screenshot"},
      {{"session", "--help"}, 0, "--battles"},
      {{"profile", "--help"}, 0, "export"},
      {{"levelcheck", "--help"}, 0, "--selected-card"},
      {{"help", "levelcheck"}, 0, "--difficulties"},
      {{"help", "sim"}, 0, "--events"},
      {{"--version"}, 0, std::to_string(FORTHOLD_VERSION_NUMBER)},
      {{"sim", "--version"}, 0, std::to_string(FORTHOLD_VERSION_NUMBER)},
      {{"sim", "--level", "0"}, 2, "--level"},
      {{"sim", "--level"}, 2, "--level"},
      {{"sim", "--bogus"}, 2, "--bogus"},
      {{"sim", "--seed", "-1"}, 2, "--seed"},
      {{"sim", "--seed", "4294967296"}, 2, "--seed"},
      {{"sim", "--difficulty", "101"}, 2, "--difficulty"},
      {{"sim", "--cards", "9:1"}, 2, "--cards"},
      {{"sim", "--record", "r.json", "--difficulty", "2"}, 2, "--record"},
      {{"play", "--level", "x"}, 2, "--level"},
      {{"play", "--after", "3"}, 2, "--after"},
      {{"play", "--size", "3x3"}, 2, "--size"},
      {{"session", "--battles", "-1"}, 2, "--battles"},
      {{"session", "--script", (data.path() / "missing.json").string()}, 2, "missing.json"},
      {{"selfcheck", "extra"}, 2, "extra"},
      // levelcheck refuses before it plays anything.
      {{"levelcheck", "--levels", "0"}, 2, "--levels"},
      {{"levelcheck", "--levels", "3-1"}, 2, "--levels"},
      {{"levelcheck", "--levels", "1,x"}, 2, "--levels"},
      {{"levelcheck", "--levels"}, 2, "--levels"},
      {{"levelcheck", "--difficulties", "101"}, 2, "--difficulties"},
      {{"levelcheck", "--seeds", "0"}, 2, "--seeds"},
      {{"levelcheck", "--seeds", "many"}, 2, "--seeds"},
      {{"levelcheck", "--jobs", "0"}, 2, "--jobs"},
      {{"levelcheck", "--until", "0"}, 2, "--until"},
      {{"levelcheck", "--cards", "0:1,9:1"}, 2, "--cards"},
      {{"levelcheck", "--cards", "0:1,0:2"}, 2, "--cards"},
      {{"levelcheck", "--selected-card", "1"}, 2, "--selected-card"},
      {{"levelcheck", "--cards", "0:1", "--selected-card", "2"}, 2, "--selected-card"},
      {{"levelcheck", "--cards", "0:1", "--selected-card", "9"}, 2, "--selected-card"},
      {{"levelcheck", "--ap-save", "0"}, 2, "--ap-save"},
      {{"levelcheck", "--ap-bogus", "1"}, 2, "--ap-bogus"},
      {{"levelcheck", "--bogus"}, 2, "--bogus"},
      {{"profile"}, 2, "profile"},
      {{"profile", "export"}, 2, "FILE"},
      {{"bogus"}, 2, "bogus"},
      {{"--data-dir"}, 2, "--data-dir"},
      {{"--bogus"}, 2, "--bogus"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (auto& a : c.args) shown += a + " ";
    // Puts the row's arguments into each failure message, since all rows fail at the same source
    // lines.
    SCOPED_TRACE(shown);
    // The data home points into the temporary directory, so rows without --data-dir are kept away
    // from the real one.
    ProcessResult r = RunForthold(c.args, {{"XDG_DATA_HOME", d}});
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    // Both streams are printed on failure, which shows text that went to the wrong one.
    EXPECT_NE((c.exitCode == 0 ? r.out : r.err).find(c.mention), std::string::npos) << r.out << r.err;
  }
}

TEST(CommandLine, GlobalOptionsBeforeOrAfterTheCommand) {
  // Three separate directories tell the cases apart: one for the option before the command, one
  // for after it, and home for the default that should stay unused.
  TempDir before, after, home;
  const std::map<std::string, std::string> env{{"XDG_DATA_HOME", home.path().string()}};
  ProcessResult a = RunForthold({"--data-dir", before.path().string(), "profile", "reset"}, env);
  ProcessResult b = RunForthold({"profile", "reset", "--data-dir", after.path().string(), "--verbose"}, env);
  EXPECT_EQ(a.exitCode, 0) << a.err;
  EXPECT_EQ(b.exitCode, 0) << b.err;
  EXPECT_TRUE(std::filesystem::exists(before.path() / "prefs.json"));
  EXPECT_TRUE(std::filesystem::exists(after.path() / "prefs.json"));
  // The default place must stay empty; a file here would mean that --data-dir was ignored in one
  // of the two runs.
  EXPECT_FALSE(std::filesystem::exists(home.path() / "forthold" / "prefs.json"));

  // The global options mix with the command's own and the autoplayer's.
  ProcessResult lc = RunForthold({"levelcheck", "--levels", "1", "--data-dir", before.path().string(), "--seeds",
                                  "1", "--difficulties", "0", "--ap-save", "3", "--until", "3"},
                                 env);
  // Only exit code 2, refused arguments, counts as a failure here; how the battle itself ends does
  // not matter to this test.
  EXPECT_NE(lc.exitCode, 2) << lc.err;
  // One level, one seed and one difficulty make 1 x 1 x 1 = 1 battle.
  EXPECT_NE(lc.out.find("1 battles"), std::string::npos) << lc.out << lc.err;
}

TEST(CommandLine, SimHandsThePlayersFlagsOn) {
  TempDir data;
  ProcessResult r = RunForthold({"sim", "--level", "1", "--autoplay", "--freeze", "2", "--until", "2", "--json",
                                 "--data-dir", data.path().string()});
  // Stops the test here, as the output of a failed run is not worth parsing.
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The false turns parse exceptions off: bad text gives a discarded value, which the next check
  // reports together with the output.
  auto j = nlohmann::json::parse(r.out, nullptr, false);
  ASSERT_TRUE(j.is_object()) << r.out;
  EXPECT_EQ(j["level"], 1);
  // The battle is expected to be still undecided when --until 2 cuts it off.
  EXPECT_EQ(j["result"], "Timeout");
}

// Without a display a window would run unseen for ever: the command says so
// and fails at once instead.
TEST(CommandLine, WindowWithoutDisplayFails) {
  TempDir data;
  // The display variables are set to empty so that a desktop running the tests does not lend the
  // child its own display.
  const std::map<std::string, std::string> noDisplay{
      {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}, {"XDG_DATA_HOME", data.path().string()}};
  // Three ways to ask for a window: the play command, no command at all, and an option without a
  // command.
  for (std::vector<std::string> args : {std::vector<std::string>{"play", "--level", "1"}, std::vector<std::string>{},
                                        std::vector<std::string>{"--autoplay"}}) {
    // The loop holds each list by value, so it can be extended here. The empty list becomes a run
    // with nothing but the global option.
    args.insert(args.begin(), {"--data-dir", data.path().string()});
    ProcessResult r = RunForthold(args, noDisplay, 60);
    // A child that kept running instead of giving up would show here as timed out.
    EXPECT_FALSE(r.timedOut);
    // Exit code 1 sets this apart from wrong arguments, which give 2: the command line is valid,
    // but it cannot be carried out.
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("no display"), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace fh::test
