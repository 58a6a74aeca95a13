#pragma once
// A headless battle for tests: engine, local services, a player record, the
// materials registry and a level controller; levels come from fixtures.
#include <array>

#include "battle/Building.h"
#include "battle/GameController.h"
#include "battle/GameMaterials.h"
#include "battle/Grid.h"
#include "battle/Level.h"
#include "battle/LevelController.h"
#include "engine/core/GameObject.h"
#include "engine/resources/Resources.h"
#include "tests/HeadlessFixture.h"
#include "tests/TestUtil.h"

namespace fh {

class BattleTest : public HeadlessTest {
 protected:
  BattleTest() : HeadlessTest(7) {
    materials = engine.scene().CreateObject("GameMaterials")->AddComponent<GameMaterials>();
  }

  LevelController* Controller() {
    if (!controller) controller = engine.scene().CreateObject("LevelController")->AddComponent<LevelController>();
    return controller;
  }
  Level* LoadText(const std::string& text, const std::string& name = "test.json") {
    Level* l = Controller()->LoadLevelFromText(text, name);
    EXPECT_TRUE(l) << Controller()->LoadError();
    return l;
  }
  Level* LoadFixture(const std::string& name) { return LoadText(ReadText(FixturePath("levels/" + name)), name); }
  // Loads and starts earning, as the Playing state does.
  Level* Start(const std::string& name) {
    Level* l = LoadFixture(name);
    if (l) l->StartLevel();
    return l;
  }

  GameMaterials* materials = nullptr;
  LevelController* controller = nullptr;
};

// A temporary resource folder with an empty LevelsJSON, in force while it lives.
class TempResources {
 public:
  TempResources() : saved_(Resources::Root()) {
    std::filesystem::create_directories(dir_.path() / "LevelsJSON");
    Resources::SetRoot(dir_.path());
  }
  ~TempResources() { Resources::SetRoot(saved_); }
  void PutLevel(int n, const std::string& text) const {
    WriteText(dir_.path() / "LevelsJSON" / ("Level" + std::to_string(n) + ".json"), text);
  }
  std::filesystem::path LevelPath(int n) const { return dir_.path() / "LevelsJSON" / ("Level" + std::to_string(n) + ".json"); }
  const std::filesystem::path& Saved() const { return saved_; }

 private:
  TempDir dir_;
  std::filesystem::path saved_;
};

// Colours of LevelWith's buildings: Blue, Red, Yellow, Green, none.
namespace level_colour {
inline constexpr float B = 0, R = 1, Y = 2, G = 3, N = 4;
}  // namespace level_colour

// A level text with buildings given as {colour, level, x, z}.
inline std::string LevelWith(std::initializer_list<std::array<float, 4>> buildings, int width = 4, int height = 4) {
  std::string s = "{\"LevelId\":1,\"GridScale\":1,\"GridWidth\":" + std::to_string(width) +
                  ",\"GridHeight\":" + std::to_string(height) + ",\"GridOffsetX\":1,\"GridOffsetZ\":1,\"Buildings\":[";
  bool first = true;
  for (auto& b : buildings) {
    if (!first) s += ",";
    first = false;
    s += "{\"Color\":" + std::to_string(static_cast<int>(b[0])) + ",\"Level\":" + std::to_string(static_cast<int>(b[1])) +
         ",\"PX\":" + std::to_string(b[2]) + ",\"PZ\":" + std::to_string(b[3]) + "}";
  }
  return s + "]}";
}

}  // namespace fh
