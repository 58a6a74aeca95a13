#pragma once
// The plain swordman: coloured by swapping its body mesh; trades blows on contact.
#include "units/Character.h"

namespace fh {

class Stickman : public Character {
 public:
  UnitRenderer* BodyRenderer = nullptr;

  void Init(TeamColor color, Level* level) override;
  void UpdateColor() override;
  void UpdateSkin(bool isMe) { (void)isMe; UpdateColor(); }
  void FreezeCharacter() override;
  void UnFreezeCharacter() override;
  void OnLevelPaused(bool isPaused) override;
  void Hit(float damage) override;
};

}  // namespace fh
