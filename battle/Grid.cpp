/*
 * Ties a territory tile to its nearest building and shows the owner's colour. SetLevel picks the
 * building and shows its colour at once; UpdateColor later compares the owner with the committed
 * colour and starts a hop when they differ. The colour on show, the colour the hop will commit and
 * the committed colour are separate and agree again when the hop ends.
 */
#include "battle/Grid.h"

#include <limits>

#include "battle/Building.h"
#include "battle/CreativeController.h"
#include "battle/Level.h"
#include "battle/Motion.h"
#include "battle/Services.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"

namespace fh {

void Grid::Awake() { _creativeController = BattleServices::Current().Creative; }

void Grid::Start() {
  _closestBuilding = GetClosestBuilding();
  if (_closestBuilding) _color = _closestBuilding->Color;
  if (_creativeController->NoGrid) RenderersEnabled = false;
}

void Grid::SetScale(float scale) { transform()->SetLocalScale({scale, 1, scale}); }

void Grid::SetLevel(Level* level) {
  _level = level;
  _closestBuilding = GetClosestBuilding();
  if (_closestBuilding) _color = _closestBuilding->Color;
  SetColor();
}

Building* Grid::GetClosestBuilding() const {
  // Without a level or buildings the tile has no building and keeps the colour it has.
  if (!_level || _level->BuildingList.empty()) return nullptr;
  Building* best = _level->BuildingList.front();
  float bestDistance = std::numeric_limits<float>::infinity();
  Vec3 here = transform()->Position();
  for (Building* b : _level->BuildingList) {
    float d = SqrDistance(b->transform()->Position(), here);
    // Squared distances suffice for comparing. On a tie the earlier building in the list wins: 9,
    // 4, 4 picks the second.
    if (d < bestDistance) {
      bestDistance = d;
      best = b;
    }
  }
  return best;
}

TeamColor Grid::GetClosestBuildingsColor() const {
  return _closestBuilding ? _closestBuilding->Color : _color;
}

void Grid::Show(int colorIndex) {
  // Unset variants are skipped; an index outside 0..4 hides them all.
  for (int i = 0; i < 5; ++i)
    if (ColorGrids[static_cast<size_t>(i)]) ColorGrids[static_cast<size_t>(i)]->SetActive(i == colorIndex);
}

int Grid::ShownColor() const {
  for (int i = 0; i < 5; ++i)
    if (ColorGrids[static_cast<size_t>(i)] && ColorGrids[static_cast<size_t>(i)]->activeSelf()) return i;
  return -1;
}

void Grid::SetColor() { Show(static_cast<int>(GetClosestBuildingsColor())); }

void Grid::UpdateColor(bool isEditor) {
  TeamColor target = GetClosestBuildingsColor();
  if (_hopping) {
    // A hop under way commits the newest owner, also one equal to the colour
    // still committed (the building was taken back before the hop ended).
    _hopColor = target;
    // The editor shows the new owner at once, ahead of the hop.
    if (isEditor) Show(static_cast<int>(target));
    return;
  }
  if (target == _color) return;
  _hopColor = target;
  _hopping = true;
  StartRoutine(PlayColorChangeAnimation());
  if (isEditor) Show(static_cast<int>(target));
}

GameObject* Grid::GetActiveRendererObject() const {
  // Uses the committed colour, so during a hop this can differ from ShownColor().
  int i = static_cast<int>(_color);
  return i >= 0 && i < 5 ? ColorGrids[static_cast<size_t>(i)] : nullptr;
}

Routine Grid::PlayColorChangeAnimation() {
  // The random delay keeps tiles that change together from moving in step. Delay, rise and fall
  // take about 0.4 to 0.5 seconds in total.
  co_await WaitSeconds(Random::Range(0.0f, kMaxHopDelay));
  co_await MoveY(transform(), kHopHeight, kHopSeconds);
  Show(static_cast<int>(_hopColor));
  co_await MoveY(transform(), 0.0f, kHopSeconds);
  // Repeated because the owner may change during the fall: a tile that turned Red at the top lands
  // Blue if Blue retook the building meanwhile.
  Show(static_cast<int>(_hopColor));
  _color = _hopColor;
  _hopping = false;
}

}  // namespace fh
