/*
 * Checks the decoration of a battle and the settings that steer it. Clouds and flags read the
 * fixture's creative switches, so tests set these before adding a component and then advance the
 * engine to see the effect. The later tests cover lookups by colour, index or name, and the
 * loading of settings from JSON, where a file with a bad value is refused as a whole and leaves
 * earlier values as they were.
 */
#include <gtest/gtest.h>

#include "battle/Scenery.h"
#include "tests/battle/BattleFixture.h"

using namespace fh;

TEST_F(BattleTest, CloudsDriftLeftAndWrapAroundOrAreNeverMade) {
  // Set before the cloud is added, since its speed is picked from this range when it starts.
  creative.CloudSpeedMin = 1.0f;
  creative.CloudSpeedMax = 2.0f;
  creative.CloudRespawnX = 5.0f;
  GameObject* go = engine.scene().CreateObject("Cloud");
  go->transform().SetPosition({-4.5f, 3, 2});
  auto* cloud = go->AddComponent<Cloud>();
  EXPECT_GE(cloud->Speed(), 1.0f);
  EXPECT_LE(cloud->Speed(), 2.0f);
  engine.Advance(0.1);
  EXPECT_LT(go->transform().Position().x, -4.5f) << "along its left axis";
  // At speed 1 the cloud is at -4.6, passes -5 after 0.4 s and ends near 4.4; at speed 2 it ends
  // near 3.3. Both lie between 2 and 5, so the check holds for whichever speed was drawn.
  engine.Advance(1.0);
  Vec3 p = go->transform().Position();
  EXPECT_LE(p.x, 5.0f);
  EXPECT_GT(p.x, 2.0f) << "put back at +5 after passing -5";
  EXPECT_FLOAT_EQ(p.y, 3);
  EXPECT_FLOAT_EQ(p.z, 2);

  creative.EnableCloud = false;
  engine.scene().CreateObject("Cloud2")->AddComponent<Cloud>();
  // The object is gone after the next engine step, so the lookup has to come after it.
  engine.Step();
  EXPECT_EQ(engine.scene().Find("Cloud2"), nullptr);
}

TEST_F(BattleTest, FlagsShowOnlyWhenSwitchedOnAndTakeTheOwnersCloth) {
  GameObject* off = engine.scene().CreateObject("FlagOff");
  auto* hidden = off->AddComponent<Flag>();
  hidden->SetColor(TeamColor::Red, false);
  EXPECT_FALSE(off->activeSelf());
  EXPECT_EQ(hidden->Color(), TeamColor::Gray) << "disabled flags ignore colours";

  creative.EnableFlags = true;
  auto* flag = engine.scene().CreateObject("Flag")->AddComponent<Flag>();
  flag->SetColor(TeamColor::Red, false);
  EXPECT_EQ(flag->MeshRenderers[0].Material.Name, "RedFlagMaterial");
  engine.Advance(0.25);
  EXPECT_TRUE(flag->MeshRenderers[0].Enabled);
  creative.UseCountryFlags = true;
  // With true the new cloth comes after a delay, while the call with false above changed it at
  // once. The name is therefore still the old one here and the new one after 0.25 s.
  flag->SetColor(TeamColor::Yellow, true);
  EXPECT_EQ(flag->MeshRenderers[0].Material.Name, "RedFlagMaterial") << "recoloured 0.2 s later";
  engine.Advance(0.25);
  EXPECT_EQ(flag->MeshRenderers[0].Material.Name, "YellowCountryFlagMaterial");
  // Gray hides the flag by turning its renderer off, and the last material stays assigned.
  flag->SetColor(TeamColor::Gray, false);
  EXPECT_FALSE(flag->MeshRenderers[0].Enabled);
  EXPECT_EQ(flag->MeshRenderers[0].Material.Name, "YellowCountryFlagMaterial") << "Gray keeps the cloth";
  flag->PlayDeployAnimation();
  EXPECT_EQ(flag->DeployTriggers, 1);
}

TEST_F(BattleTest, MaterialRegistryLookupsAndItsSettingsFile) {
  EXPECT_EQ(GameMaterials::Instance, materials);
  EXPECT_EQ(materials->GetCharacterMaterial(TeamColor::Green)->Name, "GreenCharacterMaterial");
  EXPECT_EQ(materials->GetCharacterMaterial(TeamColor::Gray), nullptr);
  EXPECT_EQ(materials->GetBorderMesh(5), nullptr);
  int made = -1;
  // Each template notes its own index, captured by value, and creates nothing. Index 8 is the last
  // one, so 12 falls outside and must reach index 0.
  for (int i = 0; i < 9; ++i) materials->CardTemplates[static_cast<size_t>(i)] = [&made, i](Transform*) {
    made = i;
    return static_cast<GameObject*>(nullptr);
  };
  materials->GetCardTemplate(8)(nullptr);
  EXPECT_EQ(made, 8);
  materials->GetCardTemplate(12)(nullptr);
  EXPECT_EQ(made, 0) << "unknown ids give Card1";

  std::string err;
  EXPECT_TRUE(materials->LoadFromJson(R"({"Materials":{"RedFlagMaterial":[1,0,0]},"Meshes":{"GrayBuildingMesh":"tower_gray"}})",
                                      "m.json", &err)) << err;
  // Three numbers are enough for a colour; alpha is then 1.
  EXPECT_EQ(materials->GetFlagMaterial(TeamColor::Red, false)->Color, (Rgba{1, 0, 0, 1}));
  EXPECT_EQ(materials->GetBuildingMesh(TeamColor::Gray).Name, "tower_gray");
  EXPECT_FALSE(materials->LoadFromJson(R"({"Materials":{"RedFlagMaterial":"red"}})", "m.json", &err));
  EXPECT_EQ(err, R"(m.json: key "Materials"."RedFlagMaterial" = "red": expected [r, g, b] or [r, g, b, a])");
  EXPECT_EQ(materials->GetFlagMaterial(TeamColor::Red, false)->Color, (Rgba{1, 0, 0, 1})) << "a refused file changes nothing";

  MaterialController mc;
  mc.Materials = {{"Emerald", {}}, {"Red", {}}};
  // The key and the material's own name differ on purpose, so the block lookup must go by the
  // dictionary key, whereas GetMaterial finds entries of the list by their name.
  mc.MaterialDictionary["PeterRiver"] = {"Blue-ish", {}};
  EXPECT_EQ(mc.GetMaterial("Red")->Name, "Red");
  EXPECT_EQ(mc.GetMaterial("Pink"), nullptr);
  EXPECT_EQ(mc.GetMaterialForBlocks(MaterialEnum::PeterRiver)->Name, "Blue-ish");
  EXPECT_EQ(mc.GetMaterialForBlocks(MaterialEnum::Bomb), nullptr);
}

TEST_F(BattleTest, CreativeSwitchesAreSettingsWithNormalDefaults) {
  CreativeController c;
  EXPECT_FALSE(c.IsEnabled);
  EXPECT_TRUE(c.EnableCloud);
  EXPECT_FALSE(c.NoGrid);
  std::string err;
  // A key that matches no setting is ignored and does not fail the load.
  EXPECT_TRUE(c.LoadSettings(R"({"NoGrid":true,"GameGold":500,"CloudSpeedMax":2,"Unknown":1})", "c.json", &err)) << err;
  EXPECT_TRUE(c.NoGrid);
  EXPECT_EQ(c.GameGold, 500);
  // GameGold is valid here but must not be taken over, because NoGrid in the same file has the
  // wrong type.
  EXPECT_FALSE(c.LoadSettings(R"({"NoGrid":"yes","GameGold":1})", "c.json", &err));
  EXPECT_EQ(err, R"(c.json: key "NoGrid" = "yes": expected true or false)");
  EXPECT_EQ(c.GameGold, 500) << "a refused file changes nothing";
}
