#pragma once
// `forthold edit`: the level editor window. Dear ImGui panels over the real
// battle view of the level being edited (drawn frozen: no clock runs while
// editing), mouse picking and dragging of buildings, undo and redo, copy and
// paste, the level's faults as you edit, play and come back, save.
#include <filesystem>
#include <functional>
#include <string>

namespace fh {

struct LevelEditorOptions {
  std::filesystem::path file;  // the level file edited (and saved)
  int width = 1400, height = 900;
  // Review runs: a picture after this many frames, then exit.
  std::filesystem::path screenshot;
  int afterFrames = 10;
  int selectBuilding = -1;  // selected at start (for pictures)
  bool play = false;        // start by playing the level
  // Called before each frame's events are read (tests push input here);
  // returning false ends the editor.
  std::function<bool(int frame)> beforeFrame;
};

// Runs the editor until its window closes; 0, or 1 with `error` set.
int RunLevelEditor(const LevelEditorOptions& options, std::string* error);

}  // namespace fh
