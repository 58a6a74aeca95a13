#pragma once
// A gameplay screen over a small level, headless: the level file is copied
// into a private asset folder as the level of the player's number.
#include <gtest/gtest.h>

#include <filesystem>

#include "battle/PlayerProgress.h"
#include "battle/Services.h"
#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/resources/Resources.h"
#include "players/PowerUpStock.h"
#include "tests/TestUtil.h"
#include "ui/battle/GameplayScreen.h"

namespace fh::test {

class ScreenFixture : public ::testing::Test {
 protected:
  void OpenLevel(const std::string& fixture, int playerLevel = 1) {
    // The game's own assets, with the fixture as the level of the player's number.
    for (auto& e : std::filesystem::directory_iterator(FORTHOLD_ASSET_DIR))
      if (e.path().filename() != "LevelsJSON" && !std::filesystem::exists(assets.path() / e.path().filename()))
        std::filesystem::copy(e.path(), assets.path() / e.path().filename(), std::filesystem::copy_options::recursive);
    std::filesystem::create_directories(assets.path() / "LevelsJSON");
    std::filesystem::copy_file(FixturePath(fixture),
                               assets.path() / "LevelsJSON" / ("Level" + std::to_string(playerLevel) + ".json"),
                               std::filesystem::copy_options::overwrite_existing);
    Resources::SetRoot(assets.path());
    Open(playerLevel);
  }
  // The game's own level of the player's number.
  void OpenStoredLevel(int playerLevel) {
    Resources::SetRoot(FORTHOLD_ASSET_DIR);
    Open(playerLevel);
  }
  void Open(int playerLevel) {
    progress.Level = playerLevel;
    BattleServices s;
    s.Progress = &progress;
    s.Audio = &local;
    s.Ads = &local;
    BattleServices::Install(s);
    PowerUpServices::Install({&stock, video});
    Random::Seed(seed);
    GameplayScreenOptions o;
    o.openAudio = false;
    screen = OpenGameplayScreen(engine, o);
    ASSERT_TRUE(screen.ok) << screen.error;
  }
  ~ScreenFixture() override {
    engine.scene().Clear();
    Resources::SetRoot({});
    BattleServices::Install({});
    PowerUpServices::Install({});
    Screen::SetSize(1080, 1920);
  }

  TempDir assets;
  InMemoryPlayerProgress progress;
  InMemoryPowerUpStock stock;
  LocalServices local;
  const IRewardedVideoSource* video = nullptr;  // no rewarded video unless a test sets one
  uint32_t seed = 7;
  Engine engine;
  GameplayScreen screen;
};

}  // namespace fh::test
