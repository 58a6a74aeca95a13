/*
 * Carries out one command on the stored player record and reports the outcome as text and an exit
 * code. Tool::Run checks the arguments, puts the settings in force, opens the store and passes on
 * to ShowOrExport, Import or Replace. Import and reset both end in Replace, which makes a backup
 * before it writes. Messages gather in a single result object that every path returns.
 */
#include "profile/ProfileTool.h"

#include "engine/core/Paths.h"
#include "engine/prefs/Prefs.h"
#include "profile/ProfileSettings.h"
#include "profile/User.h"
#include "profile/UserStorage.h"

namespace fh {

namespace fs = std::filesystem;

// The action names and exit codes given here repeat what Tool::Run accepts and returns, so both
// must change together.
const char* const kProfileToolUsage =
    "usage: forthold [--data-dir DIR] profile show|export FILE|import FILE|reset\n"
    "  show         print the stored player record as JSON (the default record when none is\n"
    "               stored; a record that fails its check is reported and the default shown)\n"
    "  export FILE  write the stored record's JSON to FILE\n"
    "  import FILE  replace the record by FILE (a record's JSON, or a text of the older\n"
    "               encrypted format) after checking it; the old record is kept as a\n"
    "               backup file in the data directory\n"
    "  reset        replace the record by a default one, keeping the old one as a backup\n"
    "  The record lives in DIR/prefs.json; settings come from the config directory's\n"
    "  profile.json. Exit codes: 0 done, 1 failed (nothing changed), 2 bad arguments.";

namespace {

const char* FormatName(StoredFormat f) {
  switch (f) {
    case StoredFormat::None: return "none";
    case StoredFormat::Current: return "current";
    case StoredFormat::Older: return "older encrypted";
  }
  return "?";
}

class Tool {
 public:
  Tool(const fs::path& dataDir) : dataDir_(dataDir) {}

  ProfileToolResult Run(const std::vector<std::string>& args, const fs::path& settingsFile) {
    // All argument checks come before any file is touched, so exit code 2 means that neither
    // settings nor store were opened.
    if (args.empty()) return Usage("needs an action: show, export FILE, import FILE or reset");
    const std::string& action = args[0];
    if (action != "show" && action != "export" && action != "import" && action != "reset")
      return Usage("unknown action \"" + action + "\" (show, export FILE, import FILE, reset)");
    // Counts the action itself. With "show x", want is 1 and args[1], the first surplus word, is
    // named in the message.
    size_t want = (action == "export" || action == "import") ? 2 : 1;
    if (args.size() < want) return Usage(action + " needs a FILE");
    if (args.size() > want) return Usage("unexpected argument \"" + args[want] + "\"");

    std::string err;
    auto settings = ProfileSettings::LoadFile(settingsFile, &err);
    if (!settings) return Fail(err);
    // Must precede any reading of the record: its digest and the older decryption use the secrets
    // in these settings. They stay in force for the whole process after the tool returns.
    ProfileSettings::Set(std::move(*settings));
    // Looking never changes the data directory: a store that does not parse
    // is left where it is by show and export.
    bool looks = action == "show" || action == "export";
    PrefsStore store(dataDir_ / "prefs.json", looks ? PrefsStore::Mode::ReadOnly : PrefsStore::Mode::ReadWrite);
    // An unreadable store stops export, since there is no record worth writing out. The other
    // actions go on with a warning, and the warning alone leaves the exit code at 0.
    if (!store.LoadError().empty()) {
      if (action == "export") return Fail(store.LoadError() + "; nothing exported");
      Note("warning: " + store.LoadError());
    }

    // A null file pointer selects show; for export the count check above guarantees that args[1]
    // exists.
    if (action == "show" || action == "export") return ShowOrExport(store, action == "export" ? &args[1] : nullptr);
    if (action == "import") return Import(store, args[1]);
    return Replace(store, User(), "record reset to defaults");
  }

 private:
  ProfileToolResult ShowOrExport(const PrefsStore& store, const std::string* file) {
    UserLoad load = UserStorage::Load(store);
    if (load.rejected) {
      std::string why = "the stored record (" + std::string(FormatName(load.format)) +
                        " format) is rejected: " + load.reason;
      // Export refuses a rejected record so that defaults cannot pass for the player's data. Show
      // goes on, with its note on the error stream, so standard output still holds plain JSON.
      if (file) return Fail(why + "; nothing exported");
      Note(why + "; the game would start from the default record shown");
    }
    std::string json = SerializeUser(load.user);
    if (!file) {
      r_.out = json + "\n";
      return r_;
    }
    std::string err;
    if (!WriteFileAtomic(*file, json + "\n", &err)) return Fail(err);
    return r_;
  }

  ProfileToolResult Import(PrefsStore& store, const std::string& file) {
    std::string text, err;
    if (!ReadFile(file, text, &err)) return Fail(err);
    // The text is checked in full before Replace is called, so a bad file leaves the store and its
    // backups alone.
    auto user = UserStorage::ReadRecordText(text, &err);
    if (!user) return Fail(file + ": " + err + "; nothing changed");
    return Replace(store, *user, "imported " + file);
  }

  // Replaces the stored record by `user` after backing up the old one.
  ProfileToolResult Replace(PrefsStore& store, const User& user, const std::string& done) {
    std::string err;
    // The order is the safeguard: backup first, then the write into the store, then the flush. If
    // no backup can be made, the method returns before the record is altered.
    auto backup = UserStorage::Backup(store, dataDir_, &err);
    if (!backup) return Fail("cannot keep a backup of the current record (" + err + "); nothing changed");
    UserStorage::Write(store, user);
    if (!store.Flush(&err)) return Fail("cannot write the record: " + err);
    r_.out = done + "\n";
    // An empty path is still a success, with no backup file to mention.
    if (!backup->empty()) r_.out += "previous record kept as " + backup->string() + "\n";
    return r_;
  }

  // Appends, so an earlier warning remains in front of a later failure message.
  void Note(const std::string& line) { r_.err += "forthold profile: " + line + "\n"; }
  ProfileToolResult Fail(const std::string& what, int code = 1) {
    Note(what);
    r_.exitCode = code;
    return r_;
  }
  ProfileToolResult Usage(const std::string& what) { return Fail(what, 2); }

  fs::path dataDir_;
  ProfileToolResult r_;
};

}  // namespace

ProfileToolResult RunProfileTool(const std::vector<std::string>& args, const fs::path& dataDir,
                                 const fs::path& settingsFile) {
  // A new Tool for each call keeps messages and exit code of one run out of the next.
  return Tool(dataDir).Run(args, settingsFile);
}

}  // namespace fh
