// `forthold profile`: show, export, import or reset the stored player record.
#include <cstdio>
#include <memory>

#include "app/Commands.h"
#include "engine/core/Paths.h"
#include "profile/ProfileSettings.h"
#include "profile/ProfileTool.h"

namespace fh::app {
namespace {

// Passes the profile actions on to RunProfileTool, together with the data directory and the
// settings file. The command definition lets CLI11 check the syntax, and the chosen subcommand's
// callback rebuilds a plain argument list from it. RunProfile then runs the tool on that list,
// prints its two output texts and returns its exit code unchanged.
int RunProfile(const std::vector<std::string>& args) {
  ProfileToolResult r = RunProfileTool(args, Paths::DataDir(), ProfileSettings::DefaultFile());
  std::fputs(r.out.c_str(), stdout);
  std::fputs(r.err.c_str(), stderr);
  return r.exitCode;
}

const Command kProfile("profile", "show, export, import or reset the stored player record", [](CLI::App& cmd) {
  cmd.description(
      "The record lives in DIR/prefs.json of the data directory; settings come from the config\n"
      "directory's profile.json.");
  cmd.footer("Exit codes: 0 done, 1 failed (nothing changed), 2 bad arguments.");
  // Exactly one action per call. That is also why export and import can share one file string.
  cmd.require_subcommand(1, 1);
  // Filled during parsing and read afterwards, so the callbacks and the returned function share
  // ownership.
  auto args = std::make_shared<std::vector<std::string>>();
  auto file = std::make_shared<std::string>();
  struct Action {
    const char* name;
    const char* help;
    bool wantsFile;
  };
  for (const Action& a : {
           Action{"show", "print the stored player record as JSON (the default record when none is stored)", false},
           Action{"export", "write the stored record's JSON to FILE", true},
           Action{"import",
                  "replace the record by FILE (a record's JSON, or a text of the older encrypted format) "
                  "after checking it; the old record is kept as a backup",
                  true},
           Action{"reset", "replace the record by a default one, keeping the old one as a backup", false},
       }) {
    CLI::App* sub = cmd.add_subcommand(a.name, a.help);
    if (a.wantsFile) sub->add_option("FILE", *file, "the record's file")->required();
    // Runs only for the action that was named: "export me.json" leaves {"export", "me.json"}. The
    // action is captured by value because the list it comes from is gone by then.
    sub->callback([args, file, a] {
      *args = {a.name};
      if (a.wantsFile) args->push_back(*file);
    });
  }
  return [args] { return RunProfile(*args); };
});

}  // namespace
}  // namespace fh::app
