/*
 * Runs the profile tool inside the test process and checks its exit code, its two output texts and
 * the files it leaves. The player data lives in one temporary directory, while settings, exports
 * and import files go to a second one, so the test's own files never mix with the backups being
 * counted. Records are put in and read back through separately opened stores, which makes the
 * checks see what is on disk.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/prefs/Prefs.h"
#include "profile/ProfileSettings.h"
#include "profile/ProfileTool.h"
#include "profile/UserStorage.h"
#include "tests/profile/ProfileTestUtil.h"

using namespace fh;
namespace fs = std::filesystem;

namespace {

class ProfileToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ProfileSettings::Set(ProfileSettings::Defaults());
    Log::SetEnabled(false);
  }
  // The settings and the log switch are process-wide, so a change left behind would reach the
  // tests that run next.
  void TearDown() override {
    ProfileSettings::Set(ProfileSettings::Defaults());
    Log::SetEnabled(true);
  }

  ProfileToolResult Run(std::vector<std::string> args) { return RunProfileTool(args, dir.path(), settings); }
  fs::path Prefs() const { return dir.path() / "prefs.json"; }
  // Opens a new store on each call, so the record comes from the file and not from values an
  // earlier store still held. EXPECT is used because ASSERT cannot stand in a function that
  // returns a value.
  User Stored() {
    PrefsStore s(Prefs());
    UserLoad load = UserStorage::Load(s);
    EXPECT_FALSE(load.rejected) << load.reason;
    return load.user;
  }
  void Store(const User& u) {
    PrefsStore s(Prefs());
    UserStorage::Write(s, u);
    // A failed ASSERT leaves just this helper; the calling test goes on.
    ASSERT_TRUE(s.Flush());
  }
  std::vector<fs::path> Backups() const {
    std::vector<fs::path> out;
    // Calling rfind with position 0 is a prefix test. Directory order is unspecified, so picking a
    // backup by index is sound while there is exactly one.
    for (auto& e : fs::directory_iterator(dir.path()))
      if (e.path().filename().string().rfind("current_user.backup-", 0) == 0) out.push_back(e.path());
    return out;
  }

  TempDir dir;
  TempDir other;
  fs::path settings = other.path() / "profile.json";  // absent: compiled-in defaults
};

TEST_F(ProfileToolTest, ShowOnAFreshDataDirectoryPrintsTheDefaultRecord) {
  auto r = Run({"show"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["Level"], 1);
  EXPECT_EQ(j["Life"], 5);
  EXPECT_EQ(r.out, SerializeUser(User()) + "\n");
  EXPECT_FALSE(fs::exists(Prefs())) << "show writes nothing";
}

TEST_F(ProfileToolTest, ExportResetAndImportKeepEveryOldRecord) {
  User u;
  u.Gold = 77;
  u.Nickname = "Zoë";
  Store(u);
  fs::path file = other.path() / "record.json";
  auto e = Run({"export", file.string()});
  ASSERT_EQ(e.exitCode, 0) << e.err;
  EXPECT_EQ(ReadText(file), SerializeUser(u) + "\n");

  auto reset = Run({"reset"});
  ASSERT_EQ(reset.exitCode, 0) << reset.err;
  EXPECT_EQ(Stored(), User());
  ASSERT_EQ(Backups().size(), 1u);
  auto kept = nlohmann::json::parse(ReadText(Backups()[0]));
  EXPECT_EQ(kept["current_user"], SerializeUser(u));
  EXPECT_NE(reset.out.find(Backups()[0].string()), std::string::npos) << "the backup is named";

  auto imported = Run({"import", file.string()});
  ASSERT_EQ(imported.exitCode, 0) << imported.err;
  EXPECT_EQ(Stored(), u);
  // Import keeps the record it replaces as well, here the default one left by the reset, so the
  // count goes from 1 to 2.
  EXPECT_EQ(Backups().size(), 2u);

  // The older encrypted format imports too and is stored in the current one.
  auto older = Run({"import", FixturePath("profile/older/user_older.txt").string()});
  ASSERT_EQ(older.exitCode, 0) << older.err;
  EXPECT_EQ(Stored().Nickname, "Zoë ✓ 🏰");
  PrefsStore s(Prefs());
  EXPECT_TRUE(s.HasKey("current_user_hash"));
}

TEST_F(ProfileToolTest, BadInputChangesNothingAndSaysWhy) {
  User u;
  u.Gold = 5;
  Store(u);
  std::string before = ReadText(Prefs());
  WriteText(other.path() / "broken.json", R"({"Gold":"lots"})");
  WriteText(other.path() / "noise.txt", "not a record");
  // Code 2 goes with a wrong command line, code 1 with a file that is missing or refused.
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* mentions;
  } cases[] = {
      {{}, 2, "needs an action"},
      {{"shw"}, 2, "unknown action \"shw\""},
      {{"import"}, 2, "import needs a FILE"},
      {{"show", "x"}, 2, "unexpected argument \"x\""},
      {{"import", (other.path() / "missing.json").string()}, 1, "missing.json"},
      {{"import", (other.path() / "broken.json").string()}, 1, "\"Gold\""},
      {{"import", (other.path() / "noise.txt").string()}, 1, "older-format"},
  };
  for (auto& c : cases) {
    auto r = Run(c.args);
    EXPECT_EQ(r.exitCode, c.code) << r.err;
    EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
    EXPECT_EQ(ReadText(Prefs()), before) << r.err;
  }
  EXPECT_TRUE(Backups().empty());
}

TEST_F(ProfileToolTest, RejectedRecordIsReportedShownAsDefaultsAndNotExported) {
  User u;
  u.Gold = 5;
  Store(u);
  {
    PrefsStore s(Prefs());
    std::string text = s.GetString("current_user");
    // The first 5 becomes 6 in whichever field it stands. The hash stored under its own key is not
    // rewritten, so the two no longer agree.
    text[text.find("5")] = '6';  // one character edited
    s.SetString("current_user", text);
    ASSERT_TRUE(s.Flush());
  }
  auto show = Run({"show"});
  EXPECT_EQ(show.exitCode, 0);
  EXPECT_EQ(show.out, SerializeUser(User()) + "\n");
  EXPECT_NE(show.err.find("digest mismatch"), std::string::npos) << show.err;
  fs::path file = other.path() / "out.json";
  auto e = Run({"export", file.string()});
  EXPECT_EQ(e.exitCode, 1);
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(ProfileToolTest, BrokenSettingsFileStopsTheToolWithoutShowingSecrets) {
  WriteText(settings, R"({"record":{"recordSalt":"shorty"}})");
  // An absent settings file lets show succeed; one that exists but is refused stops even show.
  auto r = Run({"show"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("record.recordSalt"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("shorty"), std::string::npos) << "the value is not echoed";
  EXPECT_TRUE(r.out.empty());
}

}  // namespace
