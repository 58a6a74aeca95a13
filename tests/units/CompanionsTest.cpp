// The skin-shop preview model, the particle sets and the skin sprite lists.
#include "engine/resources/Resources.h"
#include "tests/units/UnitFixture.h"
#include "units/Companions.h"

namespace fh {
namespace {

class CompanionsTest : public UnitTest {
 protected:
  // Builds n child objects named name0, name1 and so on. They start with default material data, so
  // a part that SetColor has painted can be told from one it has left alone.
  std::vector<GameObject*> Parts(const char* name, int n, GameObject* parent) {
    std::vector<GameObject*> out;
    for (int i = 0; i < n; ++i) {
      GameObject* go = engine.scene().CreateObject(name + std::to_string(i), &parent->transform());
      go->AddComponent<UnitRenderer>(name, MaterialData{}, Vec3{1, 1, 1});
      out.push_back(go);
    }
    return out;
  }
  // Reads each part's own active flag, in list order, so one comparison checks both the chosen
  // part and the hidden ones.
  static std::vector<bool> Shown(const std::vector<GameObject*>& parts) {
    std::vector<bool> v;
    for (GameObject* p : parts) v.push_back(p->activeSelf());
    return v;
  }
};

TEST_F(CompanionsTest, InventoryShowsTheChosenPartsInTheSideColour) {
  GameObject* model = engine.scene().CreateObject("Preview");
  auto* inv = model->AddComponent<CharacterInventory>();
  inv->WeaponInventory = Parts("Weapon", 3, model);
  inv->OutfitInventory = Parts("Outfit", 3, model);
  inv->HeadInventory = Parts("Head", 3, model);
  inv->ShieldInventory = Parts("Shield", 2, model);

  inv->SetWeapon(2);
  EXPECT_EQ(Shown(inv->WeaponInventory), (std::vector<bool>{false, false, true}));
  // The head has no setter call of its own here: choosing outfit 1 also shows head 1, so both
  // lists need matching indices.
  inv->SetOutfit(1);
  EXPECT_EQ(Shown(inv->OutfitInventory), (std::vector<bool>{false, true, false}));
  EXPECT_EQ(Shown(inv->HeadInventory), (std::vector<bool>{false, true, false}));
  inv->SetOutfit(-1);  // remembered, nothing else changes
  EXPECT_EQ(inv->OutfitId(), -1);
  EXPECT_EQ(Shown(inv->OutfitInventory), (std::vector<bool>{false, true, false}));
  // Makes index 1 the current choice again, since the colour and skin checks below look at outfit
  // 1 and head 1.
  inv->SetOutfit(1);
  inv->SetShield(0);
  EXPECT_EQ(Shown(inv->ShieldInventory), (std::vector<bool>{true, false}));
  // Unlike the outfit, a shield index of -1 takes effect: it hides the whole list, which stands
  // for carrying no shield.
  inv->SetShield(-1);
  EXPECT_EQ(Shown(inv->ShieldInventory), (std::vector<bool>{false, false}));

  // Paints the chosen parts. Weapon 0 is not chosen and keeps its old material, so a part picked
  // later does not have the side's colour from this call.
  inv->SetColor(TeamColor::Green);
  const MaterialData& green = *materials->GetCharacterMaterial(TeamColor::Green);
  EXPECT_EQ(inv->WeaponInventory[2]->GetComponent<UnitRenderer>()->Material, green);
  EXPECT_EQ(inv->HeadInventory[1]->GetComponent<UnitRenderer>()->Material, green);
  EXPECT_NE(inv->WeaponInventory[0]->GetComponent<UnitRenderer>()->Material, green);
  // With no material to apply, the call leaves the previous colour in place instead of clearing
  // it.
  inv->SetColor(TeamColor::Gray);  // none for Gray
  EXPECT_EQ(inv->WeaponInventory[2]->GetComponent<UnitRenderer>()->Material, green);

  // Hides the chosen parts without forgetting the choice, so enabling the skin again shows the
  // same ones.
  inv->EnableSkin(false);
  EXPECT_FALSE(inv->WeaponInventory[2]->activeSelf());
  EXPECT_FALSE(inv->OutfitInventory[1]->activeSelf());
  EXPECT_FALSE(inv->HeadInventory[1]->activeSelf());
  inv->EnableSkin(true);
  EXPECT_TRUE(inv->HeadInventory[1]->activeSelf());
}

TEST_F(CompanionsTest, EffectsShowTheSidesListOnly) {
  GameObject* unit = engine.scene().CreateObject("Unit");
  auto* fx = unit->AddComponent<StickmanEffects>();
  fx->_blueParticleSystems = Parts("Blue", 2, unit);
  fx->_redParticleSystems = Parts("Red", 1, unit);
  fx->_yellowParticleSystems = Parts("Yellow", 1, unit);
  fx->_greenParticleSystems = Parts("Green", 1, unit);
  fx->SetColor(TeamColor::Red);
  EXPECT_EQ(Shown(fx->_redParticleSystems), (std::vector<bool>{true}));
  EXPECT_EQ(Shown(fx->_blueParticleSystems), (std::vector<bool>{false, false}));
  // A side without a list of its own still hides the one shown before, so no earlier colour stays
  // visible.
  fx->SetColor(TeamColor::Gray);
  EXPECT_EQ(Shown(fx->_redParticleSystems), (std::vector<bool>{false}));
  // Kept apart from the side lists: it plays even though the current colour, Gray, shows none of
  // them.
  fx->_deadParticleSystem = engine.scene().CreateObject("Dead", &unit->transform())->AddComponent<UnitEffect>("Dead");
  fx->PlayDeadParticleSystem();
  EXPECT_EQ(fx->_deadParticleSystem->Plays, 1);
}

TEST_F(CompanionsTest, SkinSpritesComeFromDataAndBadDataIsNamed) {
  // Adding the component is enough to fill the three lists; no load call is made here.
  auto* skins = engine.scene().CreateObject("Skins")->AddComponent<SkinController>();
  EXPECT_EQ(skins->WeaponSprites.size(), 9u);
  EXPECT_EQ(skins->OutfitSprites.size(), 9u);
  EXPECT_EQ(skins->ShieldSprites.size(), 9u);
  std::string error;
  // The empty weapon list is accepted and the number in the outfit list is what fails. The nine
  // weapon sprites must survive this, so the new lists may replace the old ones only once the
  // whole text has been read. The message carries the source name, the key and the offending
  // value.
  EXPECT_FALSE(skins->LoadFromJson(R"({"WeaponSprites": [], "OutfitSprites": [1]})", "units/Skins", &error));
  EXPECT_EQ(error, "units/Skins: key \"OutfitSprites\" holds 1: expected a sprite name");
  EXPECT_EQ(skins->WeaponSprites.size(), 9u);  // a failed load keeps the lists
  // Empty lists are valid, so reading gets past the first two keys and stops at the absent third
  // one. A missing key is an error, not an empty list.
  EXPECT_FALSE(skins->LoadFromJson(R"({"WeaponSprites": [], "OutfitSprites": []})", "units/Skins", &error));
  EXPECT_EQ(error, "units/Skins: key \"ShieldSprites\" is missing");
}

}  // namespace
}  // namespace fh
