// `forthold edit`: the level editor in a window.
#include <cstdio>
#include <filesystem>

#include "app/Commands.h"
#include "engine/platform/Window.h"
#include "ui/editor/LevelEditor.h"
#include "ui/editor/LevelSaver.h"

namespace fh::app {
namespace {

// Opens the level editor on one level file. The loop turns the raw arguments into
// LevelEditorOptions, the checks after it refuse combinations that make no sense, and
// RunLevelEditor then does the work. A bad argument leaves as an ArgError for the caller to
// report, while a missing file or an editor error is printed here.
int RunEdit(const std::vector<std::string>& args) {
  LevelEditorOptions o;
  bool afterGiven = false;
  for (size_t i = 0; i < args.size(); ++i) {
    // This reference stays on the flag while FlagValue moves i to the value, so the messages below
    // still name the flag.
    const std::string& a = args[i];
    if (a == "--level") {
      int n = ParseInt(a, FlagValue(args, i));
      if (n < 1) throw ArgError{"--level must be 1 or more, got " + std::to_string(n)};
      o.file = LevelSaver::StandardPath(n);
    } else if (a == "--size") {
      const std::string& v = FlagValue(args, i);
      if (!ParseWindowSize(v, o.width, o.height))
        throw ArgError{"--size wants WIDTHxHEIGHT between 64 and 8192, got \"" + v + "\""};
    } else if (a == "--screenshot") {
      o.screenshot = FlagValue(args, i);
    } else if (a == "--after") {
      o.afterFrames = ParseInt(a, FlagValue(args, i));
      if (o.afterFrames < 1 || o.afterFrames > 100000) throw ArgError{"--after wants frames from 1 to 100000"};
      // afterFrames alone cannot tell whether the flag was given, so this is kept for the
      // --screenshot check after the loop, which lets the two flags come in either order.
      afterGiven = true;
    } else if (a == "--play") {
      o.play = true;
    } else if (a == "--select") {
      // The command line counts buildings from 1 and the editor option from 0: --select 3 stores
      // 2. ParseInt never returns less than -2147483647, so the subtraction cannot overflow.
      o.selectBuilding = ParseInt(a, FlagValue(args, i)) - 1;
    } else if (!a.empty() && a[0] != '-' && o.file.empty()) {
      // A bare word is the file only while none is set. A second one, or one after --level, ends
      // in the unknown-argument error, as does an empty argument.
      o.file = a;
    } else {
      throw ArgError{"unknown argument \"" + a + "\" (see forthold help edit)"};
    }
  }
  if (o.file.empty()) throw ArgError{"which level? give --level N or a level FILE"};
  if (afterGiven && o.screenshot.empty()) throw ArgError{"--after needs --screenshot FILE"};
  std::error_code ec;
  // False for a directory as well as for a missing path; the error_code keeps it from throwing.
  if (!std::filesystem::is_regular_file(o.file, ec)) {
    std::fprintf(stderr, "forthold edit: no level file \"%s\"\n", o.file.string().c_str());
    return kExitUsage;
  }
  std::string err;
  int rc = RunLevelEditor(o, &err);
  if (rc != 0) std::fprintf(stderr, "forthold edit: %s\n", err.c_str());
  return rc == 0 ? kExitOk : kExitFailure;
}

const Command kEdit{{
    "edit",
    "the level editor in a window",
    "usage: forthold edit (--level N | FILE) [--size WxH] [--screenshot FILE --after FRAMES] [--select N] [--play]\n"
    "\n"
    "Opens a level file (--level N: the stored level N) over the battle view. Panels edit the level's\n"
    "ground, camera, bots, buildings, walls and posts; the mouse picks and drags buildings.\n"
    "Keys: Ctrl+Z undo, Ctrl+Y (or Ctrl+Shift+Z) redo, Ctrl+C / Ctrl+V copy and paste the selection,\n"
    "Delete removes it, Ctrl+S saves, F5 plays the level and comes back. The Faults panel lists what\n"
    "the game would refuse or what looks wrong (buildings on walls or off the ground).\n"
    "  --screenshot FILE   writes a PNG after --after FRAMES (default 10) and exits\n"
    "  --select N          building N selected at start\n"
    "  --play              start by playing the level",
    RunEdit,
}};

}  // namespace
}  // namespace fh::app
