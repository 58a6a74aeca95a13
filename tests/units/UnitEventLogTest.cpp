// The units' records in the battle log.
#include "battle/BattleLog.h"
#include "battle/Building.h"
#include "engine/nav/NavMesh.h"
#include "tests/units/UnitFixture.h"
#include "units/UnitsInstall.h"

namespace fh {
namespace {

// Collects the battle log's records through an attached sink and compares them with what the units
// went through. Records of state changes are dropped on arrival, and Of picks the rest by event
// name in the order they came. It returns copies, so a test has to ask again after each new
// action.
class UnitEventLogTest : public UnitTest {
 protected:
  UnitEventLogTest() {
    InstallUnits(materials);
    _sink = BattleLog::Attach([this](const BattleLog::Line& l) {
      if (l["event"] != "unit_state") lines.push_back(l);
    });
  }
  std::vector<BattleLog::Line> Of(const std::string& event) const {
    std::vector<BattleLog::Line> out;
    for (auto& l : lines)
      if (l["event"] == event) out.push_back(l);
    return out;
  }
  std::vector<BattleLog::Line> lines;

 private:
  // Declared after `lines` and so destroyed before it: the sink must not outlive the vector it
  // writes to.
  Subscription _sink;
};

TEST_F(UnitEventLogTest, SpawnsHitsDeathsAndStarsAreLogged) {
  Character* blue = Spawn(CharacterType::Card3, TeamColor::Blue, {1, 0, 2});
  Character* red = Stander(CharacterType::Card5, TeamColor::Red, {3, 0, 4}, 12);
  auto spawned = Of("unit_spawned");
  ASSERT_EQ(spawned.size(), 2u);
  EXPECT_EQ(spawned[0]["unit"], blue->Id);
  EXPECT_EQ(spawned[0]["kind"], "Card3");
  EXPECT_EQ(spawned[0]["color"], "Blue");
  EXPECT_EQ(spawned[0]["x"], 1.0);
  EXPECT_EQ(spawned[0]["z"], 2.0);

  red->Hit(5, TeamColor::Blue);
  // 12 - 5 leaves 7, then 7 - 9 gives -2. The record keeps the negative health and does not clamp
  // it to 0.
  red->Hit(9, TeamColor::Blue);
  auto hits = Of("unit_hit");
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0]["by"], "Blue");
  EXPECT_EQ(hits[0]["health"], 7.0);
  EXPECT_EQ(hits[1]["health"], -2.0);
  auto stars = Of("unit_star");
  ASSERT_EQ(stars.size(), 1u);
  EXPECT_EQ(stars[0]["unit"], red->Id);
  auto died = Of("unit_died");
  ASSERT_EQ(died.size(), 1u);
  EXPECT_EQ(died[0]["unit"], red->Id);
  EXPECT_EQ(died[0]["cause"], "fight");

  // The end of the level kills the others at once.
  Character* yellow = Stander(CharacterType::Swordman, TeamColor::Yellow, {}, 3);
  level->KillAllOtherStickmans(TeamColor::Blue);
  died = Of("unit_died");
  // Red, already dead, is not logged a second time, and blue is spared as the colour passed in.
  // Only yellow is added.
  ASSERT_EQ(died.size(), 2u);
  EXPECT_EQ(died[1]["unit"], yellow->Id);
  EXPECT_EQ(died[1]["cause"], "end_of_level");
}

TEST_F(UnitEventLogTest, AUnitSpentOnABuildingDiesOfTheContact) {
  NavBuildInput ground;
  ground.AddRectangle({0, 0, 0}, 20, 20);
  ASSERT_TRUE(engine.System<NavSystem>().Build(ground).ok);
  AddBuilding(TeamColor::Red, {0, 0, 4});
  Character* c = Spawn(CharacterType::Swordman, TeamColor::Blue, {0, 0, -4});
  ASSERT_TRUE(engine.RunUntil([&] { return c->IsDead; }, 15));
  auto died = Of("unit_died");
  ASSERT_EQ(died.size(), 1u);
  // The cause tells this death apart from "fight" and "end_of_level", though the unit is just as
  // dead.
  EXPECT_EQ(died[0]["cause"], "building");
  auto hits = Of("hit");  // the building's own record
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0]["by"], "Blue");
}

}  // namespace
}  // namespace fh
