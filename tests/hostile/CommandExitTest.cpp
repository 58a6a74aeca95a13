// Hostile files given to the commands that read files: each ends with the
// command's exit code for a bad input and a message naming the file (and the
// key where there is one), never with a signal or a hang.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

#include "tests/TestUtil.h"

namespace fs = std::filesystem;
using namespace fh;

namespace {

struct Outcome {
  // Stays -1 when the command could not be started, which matches no expected code.
  int code = -1;  // exit code, or 128 + signal
  std::string output;
};

Outcome RunCommand(const std::string& command) {
  Outcome o;
  // After 120 seconds the command is killed, so a hang ends as a failed code check and not as a
  // stuck test. Going through env lets the command begin with NAME=value settings, and the
  // redirect collects error messages together with normal output.
  FILE* p = popen(("timeout -s KILL 120 env " + command + " 2>&1").c_str(), "r");
  if (!p) return o;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) o.output.append(buf, n);
  // Called only after reading to the end of the output: a child blocked on a full pipe would never
  // exit, and pclose would wait for it.
  int status = pclose(p);
  o.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return o;
}

// Keeps spaces and shell characters in a path literal. The path must not contain a single quote,
// which would end the quoting.
std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }

TEST(CommandExitTest, HostileFilesGetTheBadInputExitCodeAndAreNamed) {
  fs::path binary = fs::path(FORTHOLD_BINARY_DIR) / "forthold";
  if (!fs::exists(binary)) GTEST_SKIP() << "no " << binary;
  TempDir dir;
  fs::path data = dir.path() / "data", config = dir.path() / "config";
  fs::create_directories(data);
  fs::create_directories(config / "forthold");
  // Writes the file and returns its path, so a table entry can create its own input in place.
  auto file = [&](const std::string& name, const std::string& text) {
    WriteText(dir.path() / name, text);
    return dir.path() / name;
  };
  // Properly closed arrays, 60000 deep: the text is well formed, and only its depth is a reason to
  // refuse it.
  const std::string deep = std::string(60000, '[') + std::string(60000, ']');
  fs::path fifo = dir.path() / "pipe";
  // Nothing ever writes to this pipe. Opening it for reading in the usual way would block, so the
  // command has to look at the file type first.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // A level that passes, so that in the script and record cases the refusal must come from the
  // second file.
  fs::path level = file("ok.json", R"({"GridWidth":8,"GridHeight":8,"GridScale":1,"GridOffsetX":1,"GridOffsetZ":0.866,)"
                                   R"("Buildings":[{"Color":0,"PZ":-2},{"Color":1,"PZ":2}]})");

  // sim answers a bad input with 2, profile with 1. Among the numbers, 1e309 does not fit a double
  // at all, while 1e39 fits a double but not a float, whose limit is about 3.4e38; that case must
  // name its key.
  struct Case {
    std::string args;  // after "forthold --data-dir DATA"
    int code;
    std::vector<std::string> mentions;
  } cases[] = {
      {"sim --level " + Quote(file("deep.json", R"({"Buildings":)" + deep + "}")), 2, {"deep.json", "nested deeper"}},
      {"sim --level " + Quote(file("huge.json", R"({"CameraZoom":1e309})")), 2, {"huge.json", "out of range"}},
      {"sim --level " + Quote(file("zoom.json", R"({"GridWidth":8,"GridHeight":8,"CameraZoom":1e39,"Buildings":[{"Color":0},{"Color":1}]})")),
       2, {"zoom.json", "\"CameraZoom\""}},
      {"sim --level " + Quote(file("grid.json", R"({"GridWidth":100000,"GridHeight":100000,"Buildings":[{"Color":0},{"Color":1}]})")),
       2, {"grid.json", "\"GridHeight\"", "outside 0..64"}},
      {"sim --level " + Quote(file("noblue.json", R"({"GridWidth":8,"GridHeight":8,"Buildings":[{"Color":1},{"Color":2}]})")),
       2, {"noblue.json", "no Blue building"}},
      {"sim --level " + Quote(file("notile.json", R"({"GridWidth":1,"GridHeight":1,"Buildings":[{"Color":0},{"Color":1}]})")),
       2, {"notile.json", "no tile"}},
      {"sim --level " + Quote(dir.path()), 2, {dir.path().string(), "is a directory"}},
      {"sim --level " + Quote(fifo), 2, {fifo.string(), "is a pipe"}},
      {"sim --level /dev/zero", 2, {"/dev/zero", "is a device"}},
      {"sim --level " + Quote(level) + " --script " + Quote(file("hold.json", R"({"steps":[{"at":1e308,"action":"tap","building":0,"hold":1e308}]})")),
       2, {"hold.json", "\"at\""}},
      {"sim --level " + Quote(level) + " --script " + Quote(file("sdeep.json", R"({"steps":)" + deep + "}")), 2,
       {"sdeep.json", "nested deeper"}},
      {"sim --level " + Quote(level) + " --script " + Quote(fifo), 2, {fifo.string(), "is a pipe"}},
      {"sim --level " + Quote(level) + " --record " + Quote(file("rhuge.json", R"({"Gold":1e309})")), 2,
       {"rhuge.json", "out of range"}},
      {"sim --level " + Quote(level) + " --record " + Quote(file("rdeep.json", R"({"Gold":)" + deep + "}")), 2,
       {"rdeep.json", "nested deeper"}},
      {"sim --level " + Quote(level) + " --record " + Quote(file("rtype.json", R"({"Gold":"many"})")), 2,
       {"rtype.json", "\"Gold\""}},
      {"profile import " + Quote(file("ideep.json", R"({"Level":)" + deep + "}")), 1, {"ideep.json", "nested deeper"}},
      {"profile import " + Quote(file("ihuge.json", R"({"Level":1e309})")), 1, {"ihuge.json", "out of range"}},
      {"profile import " + Quote(fifo), 1, {fifo.string(), "is a pipe"}},
      {"profile import " + Quote(dir.path()), 1, {dir.path().string(), "is a directory"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.substr(0, 200));
    // XDG_CONFIG_HOME points into the temporary directory, so the commands neither read nor change
    // the settings of the user who runs the tests.
    Outcome o = RunCommand("XDG_CONFIG_HOME=" + Quote(config) + " " + Quote(binary) + " --data-dir " + Quote(data) + " " +
                    c.args);
    EXPECT_EQ(o.code, c.code) << o.output.substr(0, 500);
    for (const std::string& m : c.mentions) EXPECT_NE(o.output.find(m), std::string::npos) << o.output.substr(0, 500);
    // The deep inputs hold over 120000 characters, so a message that quoted the value would break
    // this limit at once.
    EXPECT_LT(o.output.size(), 2000u) << "values are never dumped whole";
  }

  // A hostile settings file stops every profile command, by name.
  for (const std::string& settings : {R"({"record":)" + deep + "}", std::string(R"({"isAndroid":1e309})")}) {
    // Replaces the file left by the previous pass. The command below is given no file of its own,
    // so these settings are the only bad input.
    WriteText(config / "forthold" / "profile.json", settings);
    Outcome o = RunCommand("XDG_CONFIG_HOME=" + Quote(config) + " " + Quote(binary) + " --data-dir " + Quote(data) +
                    " profile show");
    EXPECT_EQ(o.code, 1) << o.output.substr(0, 500);
    EXPECT_NE(o.output.find("profile.json"), std::string::npos) << o.output.substr(0, 500);
  }
}

}  // namespace
