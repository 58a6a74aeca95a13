// The game installed with `cmake --install` to a fresh prefix runs from there
// with the data installed beside it, not the source tree's.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/app/RunProcess.h"

namespace fh::test {
namespace {

TEST(Install, RunsFromAnyPrefix) {
  TempDir prefix, data;
  ProcessResult install =
      RunProcess({"cmake", "--install", FORTHOLD_BINARY_DIR, "--prefix", prefix.path().string()}, {}, 300);
  ASSERT_EQ(install.exitCode, 0) << install.out << install.err;
  auto exe = prefix.path() / "bin" / "forthold";
  auto assets = prefix.path() / "share" / "forthold" / "assets";
  ASSERT_TRUE(std::filesystem::exists(exe));
  ASSERT_TRUE(std::filesystem::exists(assets / "LevelsJSON" / "Level1.json"));

  const std::map<std::string, std::string> env{{"FORTHOLD_ASSETS", ""}};
  ProcessResult check = RunProcess({exe.string(), "--data-dir", data.path().string(), "selfcheck"}, env, 120, "/");
  EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
  EXPECT_NE(check.out.find("assets: " + assets.string()), std::string::npos) << check.out;

  ProcessResult sim = RunProcess(
      {exe.string(), "--data-dir", data.path().string(), "sim", "--level", "1", "--autoplay", "--json"}, env, 300, "/");
  ASSERT_EQ(sim.exitCode, 0) << sim.err;
  auto summary = nlohmann::json::parse(sim.out, nullptr, false);
  ASSERT_TRUE(summary.is_object()) << sim.out;
  EXPECT_EQ(summary["level"], 1);
  EXPECT_EQ(summary["result"], "Win");

  // The setting still wins over what is found beside the executable.
  ProcessResult elsewhere = RunProcess({exe.string(), "--data-dir", data.path().string(), "selfcheck"},
                                       {{"FORTHOLD_ASSETS", (data.path() / "none").string()}}, 120, "/");
  EXPECT_EQ(elsewhere.exitCode, 1);
  EXPECT_NE(elsewhere.out.find("game data found"), std::string::npos) << elsewhere.out;
}

}  // namespace
}  // namespace fh::test
