/*
 * Checks the autoplayer's decision as a plain function: a view of the field and a set of
 * parameters go in and one gesture comes out, with no engine running. TwoFronts gives a shared
 * position with the gold left open, and the tests change a parameter or a part of the view to move
 * the decision between spawning, upgrading and doing nothing. The last test covers reading the
 * parameters from text.
 */
#include <gtest/gtest.h>

#include "players/AutoplayStrategy.h"

using namespace fh;

namespace {

AutoplayBuilding B(int index, TeamColor c, int health, Vec3 pos, int level = 0) {
  AutoplayBuilding b;
  b.Index = index;
  b.Color = c;
  b.Health = health;
  b.Level = level;
  b.Position = pos;
  b.Upgradable = level < 4;
  // Indexed by level, which must be 0 to 4; the top level has cost 0 and is not upgradable.
  static const int costs[] = {50, 100, 200, 400, 0};
  b.UpgradeCost = costs[level];
  return b;
}

AutoplayView TwoFronts(int gold) {
  AutoplayView v;
  v.Gold = gold;
  v.UnitPrice = 10;
  v.Buildings = {B(0, TeamColor::Blue, 10, {0, 0, 0}, 4), B(1, TeamColor::Gray, 10, {0, 0, 6}),
                 B(2, TeamColor::Red, 3, {0, 0, -6}), B(3, TeamColor::Red, 1, {0, 0, -40})};
  v.OwnTiles = {{{0, 0, 2}}, {{0, 0, -2}}, {{1, 0, 0}}};
  return v;
}

TEST(AutoplayStrategyTest, AttacksTheWeakestReachableBuildingFromTheNearestOwnTile) {
  AutoplayParams p;
  auto g = DecideAutoplay(TwoFronts(200), p);
  ASSERT_EQ(g.What, AutoplayGesture::Kind::Spawn);
  EXPECT_EQ(g.Building, 2);  // health 3 close by beats health 1 far away and the full Gray one
  // From z -2 the target at z -6 is 4 away, against 8 from the first tile and about 6.1 from the
  // third.
  EXPECT_EQ(g.Point, (Vec3{0, 0, -2}));
  EXPECT_EQ(g.Units, 3 + 1 + p.ExtraUnits);

  p.DistanceWeight = 0;  // distance no longer matters: the far one with 1 health wins
  EXPECT_EQ(DecideAutoplay(TwoFronts(200), p).Building, 3);
}

TEST(AutoplayStrategyTest, SavesUpAndCapsTheBurstByTheGold) {
  AutoplayParams p;
  p.SaveUnits = 3;
  EXPECT_EQ(DecideAutoplay(TwoFronts(29), p).What, AutoplayGesture::Kind::None);
  // Three units at 10 make 30, so 29 waits. At 30 the target's health of 3 calls for more than
  // three units, but the gold pays for 3.
  auto g = DecideAutoplay(TwoFronts(30), p);
  ASSERT_EQ(g.What, AutoplayGesture::Kind::Spawn);
  EXPECT_EQ(g.Units, 3);
  p.MaxBurst = 2;
  EXPECT_EQ(DecideAutoplay(TwoFronts(300), p).Units, 2);
}

TEST(AutoplayStrategyTest, UpgradesWhenRichLowestLevelFirst) {
  AutoplayParams p;
  p.UpgradeRichFactor = 2;
  auto v = TwoFronts(99);
  v.Buildings.push_back(B(4, TeamColor::Blue, 10, {3, 0, 0}, 0));
  EXPECT_EQ(DecideAutoplay(v, p).What, AutoplayGesture::Kind::Spawn);  // 99 < 2 x 50
  // Factor 2 times the cost of 50 is 100, and reaching it exactly is enough.
  v.Gold = 100;
  auto g = DecideAutoplay(v, p);
  ASSERT_EQ(g.What, AutoplayGesture::Kind::TapBuilding);
  EXPECT_EQ(g.Building, 4);  // building 0 is at the top level
  p.Upgrades = false;
  EXPECT_EQ(DecideAutoplay(v, p).What, AutoplayGesture::Kind::Spawn);
}

TEST(AutoplayStrategyTest, DoesNothingWithoutOwnBuildingsGroundOrGold) {
  AutoplayParams p;
  auto v = TwoFronts(500);
  // Gold of 500 alone brings nothing: building 0 is at the top level and there is no tile left to
  // spawn on.
  v.OwnTiles.clear();
  EXPECT_EQ(DecideAutoplay(v, p).What, AutoplayGesture::Kind::None);
  v = TwoFronts(5);
  EXPECT_EQ(DecideAutoplay(v, p).What, AutoplayGesture::Kind::None);
  v = TwoFronts(500);
  v.Buildings[0].Color = TeamColor::Red;
  EXPECT_EQ(DecideAutoplay(v, p).What, AutoplayGesture::Kind::None);
}

TEST(AutoplayStrategyTest, ParamsFromFlagsWithClearErrors) {
  AutoplayParams p;
  std::string err;
  EXPECT_TRUE(p.Set("save", "5", &err));
  EXPECT_EQ(p.SaveUnits, 5);
  EXPECT_TRUE(p.Set("rich", "1.5", &err));
  EXPECT_FLOAT_EQ(p.UpgradeRichFactor, 1.5f);
  EXPECT_TRUE(p.Set("upgrades", "off", &err));
  EXPECT_FALSE(p.Upgrades);
  struct Bad { const char* name; const char* value; const char* mention; };
  for (auto b : {Bad{"save", "0", "--ap-save"}, Bad{"save", "3x", "3x"}, Bad{"rich", "0.5", "--ap-rich"},
                 Bad{"think", "nan", "--ap-think"}, Bad{"upgrades", "yes", "on or off"},
                 Bad{"speed", "1", "unknown"}}) {
    err.clear();
    EXPECT_FALSE(p.Set(b.name, b.value, &err)) << b.name;
    EXPECT_NE(err.find(b.mention), std::string::npos) << err;
  }
  EXPECT_EQ(p.SaveUnits, 5);  // refused values change nothing
}

}  // namespace
