// `forthold profile`: show, export, import or reset the stored player record.
#include <cstdio>

#include "app/Commands.h"
#include "engine/core/Paths.h"
#include "engine/prefs/Prefs.h"
#include "profile/ProfileSettings.h"
#include "profile/User.h"
#include "profile/UserStorage.h"

namespace fh::app {
namespace {

const char* kUsage =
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

void Fail(const std::string& what) { std::fprintf(stderr, "forthold profile: %s\n", what.c_str()); }

const char* FormatName(StoredFormat f) {
  switch (f) {
    case StoredFormat::None: return "none";
    case StoredFormat::Current: return "current";
    case StoredFormat::Older: return "older encrypted";
  }
  return "?";
}

// Replaces the stored record by `user` after backing up the old one.
int Replace(PrefsStore& store, const User& user, const char* done) {
  std::string err;
  auto backup = UserStorage::Backup(store, Paths::DataDir(), &err);
  if (!backup) {
    Fail("cannot keep a backup of the current record (" + err + "); nothing changed");
    return kExitFailure;
  }
  UserStorage::Write(store, user);
  if (!store.Flush(&err)) {
    Fail("cannot write the record: " + err);
    return kExitFailure;
  }
  std::printf("%s\n", done);
  if (!backup->empty()) std::printf("previous record kept as %s\n", backup->string().c_str());
  return kExitOk;
}

int RunProfile(const std::vector<std::string>& args) {
  if (args.empty()) throw ArgError{"needs an action: show, export FILE, import FILE or reset"};
  const std::string& action = args[0];
  size_t want = (action == "export" || action == "import") ? 2 : 1;
  if (action != "show" && action != "export" && action != "import" && action != "reset")
    throw ArgError{"unknown action \"" + action + "\" (show, export FILE, import FILE, reset)"};
  if (args.size() < want) throw ArgError{action + " needs a FILE"};
  if (args.size() > want) throw ArgError{"unexpected argument \"" + args[want] + "\""};

  std::string err;
  if (!ProfileSettings::LoadCurrent(&err)) {
    Fail(err);
    return kExitFailure;
  }
  PrefsStore store(Prefs::DefaultFile());
  if (!store.LoadError().empty()) Fail("warning: " + store.LoadError());

  if (action == "show" || action == "export") {
    UserLoad load = UserStorage::Load(store);
    if (load.rejected) {
      std::string why = "the stored record (" + std::string(FormatName(load.format)) +
                        " format) is rejected: " + load.reason;
      if (action == "export") {
        Fail(why + "; nothing exported");
        return kExitFailure;
      }
      Fail(why + "; the game would start from the default record shown");
    }
    std::string json = SerializeUser(load.user);
    if (action == "show") {
      std::printf("%s\n", json.c_str());
      return kExitOk;
    }
    if (!WriteFileAtomic(args[1], json + "\n", &err)) {
      Fail(err);
      return kExitFailure;
    }
    return kExitOk;
  }

  if (action == "import") {
    std::string text;
    if (!ReadFile(args[1], text, &err)) {
      Fail(err);
      return kExitFailure;
    }
    auto user = UserStorage::ReadRecordText(text, &err);
    if (!user) {
      Fail(args[1] + ": " + err + "; nothing changed");
      return kExitFailure;
    }
    return Replace(store, *user, ("imported " + args[1]).c_str());
  }

  return Replace(store, User(), "record reset to defaults");
}

Command profile({"profile", "show, export, import or reset the stored player record", kUsage, RunProfile});

}  // namespace
}  // namespace fh::app
