/*
 * Checks how the player's selected weapon, outfit and shield reach the figures of units in battle.
 * The fixture starts the user record before a level is opened, because the look is taken from it
 * when the battle begins. Tests then spawn units, step a frame so that the view gives them
 * figures, and compare the choice, ordered weapon, outfit, shield, and the mesh. Colours owned by
 * one item show which hinge it hangs on. The closing tests need no battle and load the looks' JSON
 * directly, shipped and broken.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "battle/GameController.h"
#include "battle/Level.h"
#include "battle/LevelController.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Window.h"
#include "engine/render/GlBackend.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "players/InputController.h"
#include "tests/profile/ProfileFixture.h"
#include "tests/render/XDisplay.h"
#include "tests/ui/ScreenFixture.h"
#include "ui/battle/BattleLook.h"
#include "ui/battle/UnitFigure.h"
#include "ui/battle/UnitsView.h"
#include "units/Character.h"
#include "units/Spawning.h"
#include "units/UnitTemplates.h"

using namespace fh;

namespace {

// The hinge numbers of the vertices of one colour in a mesh (empty: the colour is absent).
std::set<int> JointsOfColour(const Mesh& m, uint32_t rgb) {
  Color c = Color::Hex(rgb);
  std::set<int> joints;
  // The tolerance of 0.001 is below one 8-bit colour step, 1/255 or about 0.004, so neighbouring
  // colours stay apart. Adding 0.5 before the cast rounds the float joint to the nearest whole
  // number.
  for (const Vertex& v : m.vertices)
    if (std::fabs(v.color.r - c.r) < 1e-3f && std::fabs(v.color.g - c.g) < 1e-3f && std::fabs(v.color.b - c.b) < 1e-3f)
      joints.insert(static_cast<int>(v.joint.x + 0.5f));
  return joints;
}

// Colours only these items have: the spear's tassel (weapon 3), the viking's
// beard (outfit 2) and the dragon shield's face (shield 5).
constexpr uint32_t kSpearTassel = 0xd8343c, kVikingBeard = 0xc8642a, kDragonFace = 0xb3262e;

class UnitSkinsTest : public test::ScreenFixture {
 protected:
  UnitSkinsTest() {
    user = test::StartRecord(engine, store, dir, [] { return int64_t{1'750'000'000}; });
    // Keeps the record alive when OpenLevel replaces the scene, so a test can open a second level
    // with the same user.
    user->gameObject()->MarkPersistent();
  }
  ~UnitSkinsTest() override { Log::SetEnabled(true); }
  // Looked up on each call, since another OpenLevel brings another level. Needs an open level, as
  // do Spawn and view().
  Level* level() { return GameController::Instance->GetLevelController()->CurrentLevel; }
  // Takes the unit from the input controller's pool, so the caller chooses side and place but not
  // the kind.
  Character* Spawn(TeamColor c, Vec3 at) {
    auto* input = engine.scene().FindObjectOfType<InputController>();
    return SpawnUnit(*input->CharacterPool(), *level(), c, at, Quat::Identity());
  }
  UnitsView* view() { return engine.scene().FindObjectOfType<UnitsView>(); }

  TempDir dir;
  PrefsStore store;
  UserController* user = nullptr;
};

TEST_F(UnitSkinsTest, BlueUnitsWearTheSelectedItemsAndOtherSidesStayPlain) {
  user->SetSelectedWeapon(3);
  user->SetSelectedOutfit(2);
  user->SetSelectedShield(5);
  OpenLevel("screen/three_buildings.json");
  Character* blue = Spawn(TeamColor::Blue, {-1, 0, -1});
  Character* red = Spawn(TeamColor::Red, {1, 0, 1});
  // Spawn cannot choose a kind, so the bow unit is built from its template and joined to the level
  // by hand.
  GameObject* bow = BuildUnit(CharacterType::Card2, engine.scene(), level()->transform());
  Character* archer = bow->GetComponent<Character>();
  ASSERT_NE(archer, nullptr);
  JoinLevel(*archer, *level(), TeamColor::Blue, nullptr);
  ASSERT_EQ(archer->Type, CharacterType::Card2);
  ASSERT_TRUE(blue && red && archer);
  // The view picks up newly spawned units during a step; the queries below rely on it.
  engine.Step();

  EXPECT_EQ(view()->PartsOf(blue), (SkinChoice{3, 2, 5}));
  EXPECT_EQ(view()->PartsOf(red), SkinChoice{});
  // The bow kinds keep their bow and carry no shield; the outfit they wear.
  EXPECT_EQ(view()->PartsOf(archer), (SkinChoice{-1, 2, -1}));

  const MeshPtr& dressed = view()->FigureOf(blue)->GetComponent<MeshRenderer>()->mesh;
  const MeshPtr& plain = view()->FigureOf(red)->GetComponent<MeshRenderer>()->mesh;
  // Compares pointers: figures of the same kind, side and choice share one mesh, so asking again
  // must return the very same object.
  EXPECT_EQ(dressed, UnitFigure::Mesh(blue->Type, TeamColor::Blue, {3, 2, 5}));
  EXPECT_EQ(plain, UnitFigure::Mesh(red->Type, TeamColor::Red, {}));
  // The items are in the figure, the weapon on the right arm's hinge and the shield on the left's.
  EXPECT_EQ(JointsOfColour(*dressed, kSpearTassel), std::set<int>{kArmRight});
  EXPECT_EQ(JointsOfColour(*dressed, kDragonFace), std::set<int>{kArmLeft});
  EXPECT_EQ(JointsOfColour(*dressed, kVikingBeard), std::set<int>{0});
  // The counter-check: none of the three colours is on the plain figure, so they do come from the
  // items and not from the body.
  for (uint32_t c : {kSpearTassel, kVikingBeard, kDragonFace}) EXPECT_TRUE(JointsOfColour(*plain, c).empty()) << c;
}

TEST_F(UnitSkinsTest, TheSelectionAtTheStartOfABattleDressesItsUnits) {
  OpenLevel("screen/three_buildings.json");
  Character* before = Spawn(TeamColor::Blue, {-1, 0, -1});
  engine.Step();
  // A new record wears the first weapon and outfit and no shield.
  EXPECT_EQ(view()->PartsOf(before), (SkinChoice{0, 0, -1}));
  EXPECT_EQ(view()->PlayerSkin(), (SkinChoice{0, 0, -1}));

  // The record changes in mid-battle, yet the running battle keeps the choice it read at its
  // start. Only the next OpenLevel takes up weapon 8 and shield 1, and the untouched outfit stays
  // 0, giving {8, 0, 1}.
  user->SetSelectedWeapon(8);
  user->SetSelectedShield(1);
  EXPECT_EQ(view()->PartsOf(before), (SkinChoice{0, 0, -1})) << "this battle's units keep their look";
  OpenLevel("screen/three_buildings.json");
  Character* after = Spawn(TeamColor::Blue, {-1, 0, -1});
  engine.Step();
  EXPECT_EQ(view()->PartsOf(after), (SkinChoice{8, 0, 1}));
}

TEST_F(UnitSkinsTest, AFigureIsOneDrawInstanceWhateverItWears) {
  user->SetSelectedShield(0);
  OpenLevel("screen/three_buildings.json");
  Renderer renderer;
  engine.Step();
  renderer.Render();
  // The level's own instances are the baseline, so only the difference is checked.
  int before = renderer.Stats().instances;
  // Even numbers are Blue with a shield, odd ones plain Red, five of each. Drawn as separate
  // instances, the shields would raise the difference from 10 to 15.
  for (int i = 0; i < 10; ++i) Spawn(i % 2 ? TeamColor::Red : TeamColor::Blue, {-1.0f + 0.2f * i, 0, -1});
  engine.Step();
  renderer.Render();
  EXPECT_EQ(renderer.Stats().instances - before, 10);
}

// In a real window (with FORTHOLD_SHOT_DIR set, skins-battle.png is written there):
// dressed Blue units against plain Red ones.
TEST_F(UnitSkinsTest, DressedUnitsInAWindow) {
  // Declared first, so it is destroyed last, after the window and the display.
  test::DriverLeakScope leaks;
  test::XDisplay display;
  if (!display.ok()) GTEST_SKIP() << "no X server could be started";
  Window window;
  std::string err;
  const char* shots = std::getenv("FORTHOLD_SHOT_DIR");
  if (!test::OpenTestWindow(window, shots ? 1080 : 270, shots ? 1920 : 480, &err)) GTEST_SKIP() << err;
  {
    // The renderer lives in an inner block so that it and its backend are gone before
    // window.Close().
    auto backend = MakeGlBackend(&err);
    ASSERT_TRUE(backend) << err;
    Renderer renderer(std::move(backend));
    user->SetSelectedWeapon(3);
    user->SetSelectedOutfit(2);
    user->SetSelectedShield(5);
    OpenLevel("screen/three_buildings.json");
    // Six Blue units from x = -1.6 to 1.65, in two staggered rows, face four Red ones from x =
    // -1.2 to 1.2.
    for (int i = 0; i < 6; ++i) {
      Spawn(TeamColor::Blue, {-1.6f + 0.65f * static_cast<float>(i), 0, -1.4f - 0.3f * static_cast<float>(i % 2)});
      if (i < 4) Spawn(TeamColor::Red, {-1.2f + 0.8f * static_cast<float>(i), 0, 1.6f});
    }
    for (int i = 0; i < 50; ++i) {
      engine.Step(Engine::kFixedStep);
      renderer.Render();
    }
    // A lower bound, met by the 6 + 4 = 10 units spawned above.
    EXPECT_GE(view()->DressedUnits(), 10);
    EXPECT_GT(renderer.Stats().instances, 10);
    if (shots) {
      std::string e;
      EXPECT_TRUE(renderer.SaveScreenshot(std::filesystem::path(shots) / "skins-battle.png", &e)) << e;
    }
    engine.scene().Clear();
  }
  window.Close();
}

TEST(SkinLooksTest, TheShippedLooksGiveEveryItemItsOwnFigure) {
  Resources::SetRoot(FORTHOLD_ASSET_DIR);
  const SkinLooks& looks = SkinLooks::Get();
  ASSERT_EQ(looks.Weapons.size(), 9u);
  ASSERT_EQ(looks.Outfits.size(), 9u);
  ASSERT_EQ(looks.Shields.size(), 9u);
  // 27 items, 27 different meshes on the same unit (and one more for the plain look).
  std::set<const Mesh*> meshes{UnitFigure::Mesh(CharacterType::Swordman, TeamColor::Blue, {}).get()};
  std::set<size_t> sizes;
  for (int i = 0; i < 9; ++i)
    for (SkinChoice s : {SkinChoice{i, -1, -1}, SkinChoice{-1, i, -1}, SkinChoice{-1, -1, i}}) {
      // Only one slot is filled at a time, so a difference between two meshes comes from that
      // single item.
      MeshPtr m = UnitFigure::Mesh(CharacterType::Swordman, TeamColor::Blue, s);
      meshes.insert(m.get());
      EXPECT_GT(m->TriangleCount(), 0u);
    }
  // 1 plain + 9 * 3 = 28. The set holds bare addresses, so the count also relies on the meshes
  // outliving m: a freed one could pass its address to the next.
  EXPECT_EQ(meshes.size(), 28u);
  Resources::SetRoot({});
}

TEST(SkinLooksTest, BrokenLooksAreRefusedWithThePlaceNamed) {
  // Wraps the given weapon entries in an otherwise valid document, so an error can only come from
  // them. The text may hold several entries, as the case naming Weapons[1] does.
  auto doc = [](const std::string& weapon) {
    return R"({"Wearers": {"Weapon": ["Swordman"], "Outfit": [], "Shield": []}, "Outfits": [], "Shields": [],
              "Weapons": [)" + weapon + "]}";
  };
  struct Case {
    std::string text, expected;
  };
  const Case cases[] = {
      {"[1, 2]", "not a JSON object"},
      {doc(R"({"Shapes": [{"Shape": "Torus"}]})"), "Weapons[0].Shapes[0]: Shape = \"Torus\""},
      {doc(R"({"Shapes": [{"Shape": "Box", "Size": [1, 2]}]})"), "Weapons[0].Shapes[0]: Size = [1,2]: expected 3 numbers"},
      {doc(R"({"Shapes": [{"Shape": "Prism", "Sides": 400}]})"), "Sides = 400"},
      {doc(R"({"Shapes": [{"Shape": "Box", "Color": "#12"}]})"), "Color = \"#12\""},
      {doc(R"({"Shapes": []}, {"Shapes": "none"})"), "Weapons[1]: Shapes: expected a list"},
      {R"({"Wearers": {"Weapon": ["Dragon"], "Outfit": [], "Shield": []}})", "Wearers.Weapon holds \"Dragon\""},
  };
  for (const Case& c : cases) {
    SkinLooks looks;
    // Two empty entries mark the state before loading; a loader that cleared or refilled the list
    // before finding the error would change the count.
    looks.Weapons.resize(2);
    std::string error;
    EXPECT_FALSE(looks.LoadFromJson(c.text, "units/SkinLooks", &error)) << c.text;
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    EXPECT_EQ(looks.Weapons.size(), 2u) << "a refused text leaves the looks as they were";
  }
  SkinLooks ok;
  std::string error;
  ASSERT_TRUE(ok.LoadFromJson(doc(R"({"Shapes": [{"Shape": "Box"}]})"), "t", &error)) << error;
  // Ids without a look, and slots the kind does not wear, are plain.
  EXPECT_EQ(ok.WornBy(CharacterType::Swordman, {0, 0, 0}), (SkinChoice{0, -1, -1}));
  // The list holds one weapon, so id 1 is past its end and becomes -1, like the outfit and shield
  // that Swordman is not listed to wear. Archer is in no wearers list, so even id 0 gives the
  // plain look.
  EXPECT_EQ(ok.WornBy(CharacterType::Swordman, {1, -1, -1}), SkinChoice{});
  EXPECT_EQ(ok.WornBy(CharacterType::Archer, {0, 0, 0}), SkinChoice{});
}

}  // namespace
