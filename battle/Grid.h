#pragma once
// A territory tile. It belongs to its nearest building for the whole battle
// and shows that building's owner; a change of owner plays a short hop and is
// committed only when the hop ends, to the owner at that moment.
#include <array>

#include "battle/Types.h"
#include "engine/core/Component.h"

namespace fh {

class Level;
class Building;
class CreativeController;

class Grid : public Component {
 public:
  static constexpr float kHopHeight = 0.98f;
  static constexpr float kHopSeconds = 0.2f;
  static constexpr float kMaxHopDelay = 0.1f;

  // One coloured variant per TeamColor; exactly one is active.
  std::array<GameObject*, 5> ColorGrids{};
  bool RenderersEnabled = true;  // off with the NoGrid switch

  void SetScale(float scale);
  void SetLevel(Level* level);
  void SetColor();
  void UpdateColor(bool isEditor);
  TeamColor GetColor() const { return _color; }
  Building* GetClosestBuilding() const;
  TeamColor GetClosestBuildingsColor() const;
  GameObject* GetActiveRendererObject() const;
  Building* ClosestBuilding() const { return _closestBuilding; }
  // The variant shown now (may run ahead of GetColor during a hop).
  int ShownColor() const;

 protected:
  void Awake() override;
  void Start() override;

 private:
  Routine PlayColorChangeAnimation();
  void Show(int colorIndex);

  Level* _level = nullptr;
  Building* _closestBuilding = nullptr;
  TeamColor _color = TeamColor::Gray;
  // While a hop runs: the colour it commits, the latest owner's even when the
  // building changed hands again mid-hop.
  TeamColor _hopColor = TeamColor::Gray;
  bool _hopping = false;
  CreativeController* _creativeController = nullptr;
};

}  // namespace fh
