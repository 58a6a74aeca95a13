#pragma once
// The base of the battle and unit fixtures: an engine and local services (a
// player record in memory, the game config, creative mode, remote config and
// the local ads, audio, notification, popup and report services), installed
// while the test lives. The random generator is seeded first.
#include <gtest/gtest.h>

#include <cstdint>

#include "battle/CreativeController.h"
#include "battle/PlayerProgress.h"
#include "battle/RemoteConfig.h"
#include "battle/Services.h"
#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "players/GameConfig.h"

namespace fh {

class HeadlessTest : public ::testing::Test {
 protected:
  explicit HeadlessTest(uint32_t seed) {
    Random::Seed(seed);
    BattleServices s;
    s.Progress = &progress;
    s.Config = &config;
    s.Creative = &creative;
    s.Remote = &remote;
    s.Ads = &services;
    s.Audio = &services;
    s.Notifications = &services;
    s.Popups = &services;
    s.Reporter = &services;
    BattleServices::Install(s);
  }
  ~HeadlessTest() override {
    engine.scene().Clear();
    BattleServices::Install({});
  }

  Engine engine;
  InMemoryPlayerProgress progress;
  GameConfig config;
  CreativeController creative;
  RemoteConfigHolder remote;
  LocalServices services;
};

}  // namespace fh
