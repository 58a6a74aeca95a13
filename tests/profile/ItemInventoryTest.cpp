/*
 * Checks which part objects of an item inventory are active after each selection. One model gets
 * three child objects in each of four lists, and after a call the names of the active parts are
 * joined into one string, so a part left visible by mistake fails the comparison just as a missing
 * part does.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "profile/ItemInventory.h"

using namespace fh;

namespace {

class ItemInventoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Scene& s = engine.scene();
    // The lists are filled while this scope is open; it closes at the end of SetUp, before the
    // first check that the parts start hidden.
    Scene::BuildScope build(s);
    GameObject* model = s.CreateObject("model");
    items = model->AddComponent<ItemInventory>();
    auto parts = [&](const char* kind, std::vector<GameObject*>& list) {
      for (int i = 0; i < 3; ++i) list.push_back(s.CreateObject(kind + std::to_string(i), &model->transform()));
    };
    parts("weapon", items->WeaponInventory);
    parts("outfit", items->OutfitInventory);
    parts("shield", items->ShieldInventory);
    parts("head", items->HeadInventory);
  }

  // The names of the parts shown, in list order.
  std::string Shown() const {
    std::string out;
    for (auto* list : {&items->WeaponInventory, &items->OutfitInventory, &items->ShieldInventory, &items->HeadInventory})
      for (GameObject* p : *list)
        if (p->activeSelf()) out += (out.empty() ? "" : " ") + p->name();
    return out;
  }

  Engine engine;
  ItemInventory* items = nullptr;
};

TEST_F(ItemInventoryTest, ShowsOnlyTheChosenPart) {
  EXPECT_EQ(Shown(), "") << "all hidden on creation";
  items->SetOutfit(2);
  EXPECT_EQ(Shown(), "outfit2 head2") << "an outfit comes with its head";
  EXPECT_EQ(items->SelectedOutfit(), 2);
  items->SetWeapon(1);
  EXPECT_EQ(Shown(), "weapon1") << "each choice hides everything first";
  EXPECT_EQ(items->SelectedWeapon(), 1);
  items->SetShield(0);
  EXPECT_EQ(Shown(), "shield0");
  items->SetShield(-1);
  EXPECT_EQ(Shown(), "");
  items->SetOutfit(-1);
  EXPECT_EQ(Shown(), "");
  // Three parts give the indices 0 to 2, so 7 lies past the end of the list.
  items->SetWeapon(7);
  EXPECT_EQ(Shown(), "") << "an index without a part shows nothing";
}

}  // namespace
