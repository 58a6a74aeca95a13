/*
 * Checks that PrefsStore keeps typed values across reopening and survives damaged files and killed
 * writers, and that Resources loads text by a path relative to its root. The prefs tests write
 * through one store and read back through a fresh one on the same path, so what they see comes
 * from disk. The kill test forks a child that flushes without end and inspects the file after each
 * SIGKILL.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/core/Paths.h"
#include "engine/prefs/Prefs.h"
#include "engine/resources/Resources.h"
#include "tests/TestUtil.h"

using namespace fh;
namespace fs = std::filesystem;

namespace {

TEST(PrefsTest, TypedKeysPersistOnlyAfterFlush) {
  TempDir dir;
  fs::path file = dir.path() / "prefs.json";
  {
    PrefsStore s(file);
    s.SetString("name", "Ada");
    s.SetInt("level", 12);
    s.SetFloat("volume", 0.25f);
    EXPECT_TRUE(s.HasKey("level"));
    EXPECT_EQ(s.GetInt("name", -1), -1) << "wrong type reads the default";
    EXPECT_FALSE(fs::exists(file));
    ASSERT_TRUE(s.Flush());
    // Destroying the store doesn't write, so the reopened one still reads 12.
    s.SetInt("level", 13);  // not flushed
  }
  PrefsStore s(file);
  EXPECT_EQ(s.GetString("name"), "Ada");
  EXPECT_EQ(s.GetInt("level"), 12);
  EXPECT_FLOAT_EQ(s.GetFloat("volume"), 0.25f);
  s.DeleteKey("name");
  EXPECT_FALSE(s.HasKey("name"));
  EXPECT_EQ(s.GetString("name", "none"), "none");
}

TEST(PrefsTest, CorruptFileIsKeptAsideNotOverwritten) {
  TempDir dir;
  fs::path file = dir.path() / "prefs.json";
  WriteText(file, "{\"broken\":");
  PrefsStore s(file);
  EXPECT_FALSE(s.LoadError().empty());
  EXPECT_FALSE(s.HasKey("broken"));
  int aside = 0;
  // The copy's name carries a suffix that varies, so the search goes by prefix; its bytes must
  // match the damaged input exactly.
  for (auto& e : fs::directory_iterator(dir.path()))
    if (e.path().filename().string().find("prefs.json.corrupt-") == 0) {
      ++aside;
      EXPECT_EQ(ReadText(e.path()), "{\"broken\":");
    }
  EXPECT_EQ(aside, 1);
}

// A writer killed at random moments leaves the old or the new content.
TEST(PrefsTest, KilledWriterNeverLeavesABrokenFile) {
  TempDir dir;
  fs::path file = dir.path() / "prefs.json";
  // The fixed seed repeats the same delays on each run, though where the kill lands in the child's
  // work still varies.
  std::mt19937 rng(42);
  for (int round = 0; round < 12; ++round) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      PrefsStore s(file);
      std::string big(20000, 'x');
      // The child never leaves this loop, so it can't run on into the parent's checks; the signal
      // ends it.
      for (int i = 0;; ++i) {
        s.SetInt("counter", i);
        // The payload ends in the counter, so a file mixing two saves is noticed: counter 7 must
        // come with 20000 x's followed by "7".
        s.SetString("payload", big + std::to_string(i));
        s.Flush();
      }
    }
    // Sleeps between 1000 and 20999 microseconds, to hit different points of a save.
    usleep(1000 + rng() % 20000);
    kill(pid, SIGKILL);
    int status = 0;
    // Reaps the child, so nothing is writing any more when the file is examined.
    waitpid(pid, &status, 0);
    if (!fs::exists(file)) continue;  // killed before the first rename
    PrefsStore check(file);
    ASSERT_TRUE(check.LoadError().empty()) << "round " << round << ": " << check.LoadError();
    int counter = check.GetInt("counter", -1);
    ASSERT_GE(counter, 0);
    EXPECT_EQ(check.GetString("payload"), std::string(20000, 'x') + std::to_string(counter));
  }
}

TEST(ResourcesTest, LoadsByPathWithoutExtensionAndRefusesEscapes) {
  TempDir dir;
  fs::create_directories(dir.path() / "LevelsJSON");
  WriteText(dir.path() / "LevelsJSON" / "Level3.json", "{\"a\":1}");
  Resources::SetRoot(dir.path());
  std::string err;
  auto text = Resources::LoadText("LevelsJSON/Level3", &err);
  ASSERT_TRUE(text.has_value()) << err;
  EXPECT_EQ(*text, "{\"a\":1}");
  EXPECT_FALSE(Resources::LoadText("LevelsJSON/Level4", &err).has_value());
  // The error has to name the path that was asked for, not just report a failure.
  EXPECT_NE(err.find("LevelsJSON/Level4"), std::string::npos);
  EXPECT_FALSE(Resources::LoadText("../etc/passwd", &err).has_value());
  EXPECT_NE(err.find("invalid"), std::string::npos);
  EXPECT_FALSE(Resources::LoadText("/etc/passwd", &err).has_value());
  // The root is set through a static call and would otherwise still name the temporary directory
  // in later tests.
  Resources::SetRoot({});
}

}  // namespace
