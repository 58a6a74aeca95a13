/*
 * Loads the wording and layout of the battle hints, builds their views under the HUD, and keeps
 * them in place while the battle runs. AddBattleHints reads the settings once, creates the views
 * hidden, hands the hint objects to the tutorial and the start and end points to the power-up
 * controller. From then on control runs the other way: the battle code switches hints on or moves
 * picture data, and the two LateUpdate methods copy that state to the screen. Hint pieces are
 * found again by child name, so the names used when building and when placing must agree.
 */
#include "ui/battle/BattleHints.h"

#include <algorithm>
#include <cmath>

#include "battle/Building.h"
#include "battle/GameController.h"
#include "battle/Level.h"
#include "battle/LevelController.h"
#include "battle/SettingsJson.h"
#include "battle/TutorialController.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/render/MeshRenderer.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Ui.h"
#include "players/PowerUpController.h"
#include "ui/battle/GameplayUI.h"
#include "ui/battle/GoldLabels.h"
#include "ui/shell/PopupWidgets.h"
#include "ui/shell/UiBits.h"

namespace fh {

// ---- Settings

bool BattleHintsSettings::LoadFromJson(const std::string& text, const std::string& source, std::string* error) {
  using nlohmann::json;
  SettingsFault fail{source, error};
  auto parsed = ParseSettingsObject(text, fail);
  if (!parsed) return false;
  // All reading goes into a copy that replaces this object at the end. A fault halfway through
  // therefore leaves the current settings untouched, and a key that is absent keeps its present
  // value.
  BattleHintsSettings next = *this;
  std::string where;
  // A section that is missing or is not an object comes back as null, and the readers below take
  // null as nothing to read. So "Gold": 5 is skipped quietly, while a wrong value inside a proper
  // section is reported as a fault.
  auto object = [&](const json& parent, const char* key) -> const json* {
    auto it = parent.find(key);
    return it != parent.end() && it->is_object() ? &*it : nullptr;
  };
  // Fills n floats starting at out. Callers pass the address of a vector's x, which relies on its
  // components lying next to each other in memory.
  auto numbers = [&](const json* o, const char* key, float* out, size_t n) -> bool {
    if (!o) return true;
    auto it = o->find(key);
    if (it == o->end()) return true;
    // The size test comes first and stops the loop when it fails, so no index runs past the array.
    // Nothing is written until every entry has passed: [105] for a pair is refused and leaves both
    // components alone.
    bool ok = it->is_array() && it->size() == n;
    for (size_t i = 0; ok && i < n; ++i) ok = (*it)[i].is_number();
    if (!ok) return fail(where + "\"" + key + "\" = " + it->dump() + ": expected " + std::to_string(n) + " numbers");
    for (size_t i = 0; i < n; ++i) out[i] = (*it)[i].get<float>();
    return true;
  };
  auto number = [&](const json* o, const char* key, float* out) -> bool {
    if (!o) return true;
    auto it = o->find(key);
    if (it == o->end()) return true;
    if (!it->is_number()) return fail(where + "\"" + key + "\" = " + it->dump() + ": expected a number");
    *out = it->get<float>();
    return true;
  };
  auto lines = [&](const json* o, const char* key, std::vector<std::string>& out) -> bool {
    if (!o) return true;
    auto it = o->find(key);
    if (it == o->end()) return true;
    // An empty list is refused, so the file can change a hint's wording but not remove it. An
    // accepted list replaces the old lines as a whole.
    bool ok = it->is_array() && !it->empty();
    for (size_t i = 0; ok && i < it->size(); ++i) ok = (*it)[i].is_string();
    if (!ok) return fail(where + "\"" + key + "\" = " + it->dump() + ": expected a list of text lines");
    out.clear();
    for (const json& l : *it) out.push_back(l.get<std::string>());
    return true;
  };
  const json* tutorial = object(*parsed, "Tutorial");
  const json* upgrade = tutorial ? object(*tutorial, "Upgrade") : nullptr;
  const json* gold = tutorial ? object(*tutorial, "Gold") : nullptr;
  const json* spawn = tutorial ? object(*tutorial, "Spawn") : nullptr;
  const json* ann = object(*parsed, "Announcements");
  where = "Tutorial.Upgrade: ";
  // The readers see `where` by reference, so it has to be set before each group for a message to
  // name the right section. The chain of || stops at the first fault, and later keys are not
  // looked at.
  if (!lines(upgrade, "Lines", next.Upgrade.Lines) || !number(upgrade, "HandBelowLabel", &next.HandBelowLabel) ||
      !number(upgrade, "BubbleBelowHand", &next.BubbleBelowHand))
    return false;
  where = "Tutorial.Gold: ";
  if (!lines(gold, "Lines", next.Gold.Lines) || !numbers(gold, "Hand", &next.GoldHand.x, 2) ||
      !numbers(gold, "Bubble", &next.GoldBubble.x, 2))
    return false;
  where = "Tutorial.Spawn: ";
  if (!lines(spawn, "Lines", next.Spawn.Lines) || !numbers(spawn, "WorldOffset", &next.SpawnWorldOffset.x, 3) ||
      !number(spawn, "HandAboveGround", &next.HandAboveGround) ||
      !number(spawn, "BubbleBelowGround", &next.BubbleBelowGround))
    return false;
  where = "Tutorial: ";
  if (!numbers(tutorial, "BubbleSize", &next.BubbleSize.x, 2) || !number(tutorial, "FontSize", &next.FontSize) ||
      !numbers(upgrade, "Ring", &next.UpgradeRing.x, 2) || !numbers(spawn, "Ring", &next.SpawnRing.x, 2) ||
      !number(tutorial, "HandSize", &next.HandSize) || !number(tutorial, "BobHeight", &next.BobHeight) ||
      !number(tutorial, "BobPerSecond", &next.BobPerSecond))
    return false;
  where = "Announcements: ";
  if (!numbers(ann, "Start", &next.AnnouncementStart.x, 2) || !numbers(ann, "Size", &next.AnnouncementSize.x, 2) ||
      !lines(ann, "LightningLines", next.LightningLines) || !lines(ann, "ManaLines", next.ManaLines))
    return false;
  *this = next;
  return true;
}

BattleHintsSettings BattleHintsSettings::Load() { return LoadSettingsResource<BattleHintsSettings>("Battle/Hints", "hints"); }

// ---- Widgets

namespace {

constexpr const char* kHandUp = "\u261D";    // a hand pointing up
constexpr const char* kHandDown = "\u261F";  // a hand pointing down

Text* Shadowed(Text* t, float width) { return Outlined(t, Color(0, 0, 0, 0.75f), width); }

// A rounded card of the popups' look with one label per line.
GameObject* Bubble(GameObject* parent, Vec2 size, const std::vector<std::string>& lines, float fontSize, Color ink,
                   Color card) {
  GameObject* b = UiFactory::Panel("Bubble", parent, {0.5f, 0.5f}, {0, 0}, size, card, 36);
  auto* img = b->GetComponent<Image>();
  img->colorTop = PopupStyle::CardTop();
  img->borderColor = PopupStyle::Gold();
  img->borderWidth = 8;
  img->raycastTarget = false;
  float lineHeight = fontSize * 1.15f;
  // Centres the block of lines on the card. Two lines at font size 44 are 50.6 apart and sit at
  // 25.3 and -25.3; a single line sits at 0. The cast comes before the subtraction so that an
  // empty list gives -1 instead of a wrapped size, and the loop then adds no label.
  float top = (static_cast<float>(lines.size()) - 1) * lineHeight / 2;
  for (size_t i = 0; i < lines.size(); ++i)
    UiFactory::Label("Line" + std::to_string(i), b, {0.5f, 0.5f}, {0, top - static_cast<float>(i) * lineHeight},
                     {size.x - 30, lineHeight}, lines[i], fontSize, ink);
  return b;
}

// Builds one hidden hint as a root of zero size with its ring, bubble and hand as children, so
// moving the root carries them all. The children start at the centre; the view's LateUpdate gives
// hand and bubble their real offsets.
GameObject* Hint(const char* name, GameObject* hud, Vec2 anchor, const BattleHintsSettings& s,
                 const std::vector<std::string>& lines, const char* hand, Vec2 ring) {
  GameObject* root = UiFactory::Node(name, hud, anchor, {0, 0}, {0, 0});
  // A ring width of zero means no ring, as for the gold hint. The corner radius is half the
  // shorter side: 250 by 96 gives a pill with radius 48, 130 by 130 a circle.
  if (ring.x > 0) {
    // A soft ring round the point the hand shows.
    GameObject* r = UiFactory::Panel("Ring", root, {0.5f, 0.5f}, {0, 0}, ring, Color(1, 1, 1, 0.28f),
                                     std::min(ring.x, ring.y) / 2);
    r->GetComponent<Image>()->borderColor = PopupStyle::Gold();
    r->GetComponent<Image>()->borderWidth = 6;
    r->GetComponent<Image>()->raycastTarget = false;
  }
  Bubble(root, s.BubbleSize, lines, s.FontSize, PopupStyle::Ink(), PopupStyle::Card());
  Text* h = UiFactory::Label("Hand", root, {0.5f, 0.5f}, {0, 0}, {s.HandSize, s.HandSize}, hand, s.HandSize,
                             PopupStyle::Gold());
  Shadowed(h, 8);
  root->SetActive(false);
  return root;
}

// Moves the direct children that carry this name and does nothing when there is none. The names
// passed in must match those given in Hint and Bubble.
void Place(GameObject* parent, const char* child, Vec2 at) {
  for (Transform* t : parent->transform().Children())
    if (t->gameObject()->name() == child) t->gameObject()->GetComponent<RectTransform>()->anchoredPosition = at;
}

// Gives the first blue building in list order, or null when the controller, the level or such a
// building is missing. It is looked up anew each frame, so the hints move on when that building
// changes colour.
Building* FirstPlayerBuilding() {
  GameController* g = GameController::Instance;
  Level* level = g && g->GetLevelController() ? g->GetLevelController()->CurrentLevel : nullptr;
  if (!level) return nullptr;
  for (Building* b : level->BuildingList)
    if (b->Color == TeamColor::Blue) return b;
  return nullptr;
}

// Where the building's upgrade label stands in the world (its base when it has no look).
Vec3 UpgradeLabelPoint(Building* b) {
  std::vector<WorldText*> labels;
  b->gameObject()->GetComponentsInChildren<WorldText>(labels, true);
  for (WorldText* t : labels)
    if (t->gameObject()->name() == "UpgradeText") return t->transform()->Position() + t->offset;
  return b->transform()->Position();
}

}  // namespace

// ---- TutorialHintsUI

void TutorialHintsUI::PlaceWorldHint(GameObject* hint, Vec3 world, float hand, float bubble) {
  const BattleHintsSettings& s = Settings;
  RectTransform* hudRect = Hud ? Hud->HudRect : nullptr;
  Vec2 at = WorldToHud(hudRect, world);
  hint->GetComponent<RectTransform>()->anchoredPosition = at;
  // The bubble keeps inside the screen's width; the hand stays on its target.
  float halfWidth = (hudRect ? hudRect->Size().x : 1080.0f) / 2;
  // Limits the bubble's centre so that its edge stays 12 units inside the HUD. With a 680 wide
  // bubble on a 1080 wide HUD the centre may lie between -188 and 188; a target at -400 shifts the
  // bubble 212 to the right of the hand. BubbleSize must leave room for this, because std::clamp
  // needs its lower bound no greater than its upper one.
  float margin = s.BubbleSize.x / 2 + 12;
  float bx = std::clamp(at.x, -halfWidth + margin, halfWidth - margin) - at.x;
  Place(hint, "Hand", {0, hand});
  Place(hint, "Bubble", {bx, bubble});
}

void TutorialHintsUI::Start() {
  // Battles other than the first level remove their tutorial on creation.
  if (!scene().FindObjectOfType<TutorialController>()) {
    Tutorial = nullptr;
    scene().Destroy(gameObject());
  }
}

void TutorialHintsUI::LateUpdate() {
  _clock += Time::DeltaTime();
  // With the defaults this swings between -16 and 16, one full cycle in about 0.7 seconds. The
  // clock also runs while the hints are hidden.
  float bob = Settings.BobHeight * static_cast<float>(std::sin(_clock * Settings.BobPerSecond * 2 * kPi));
  Building* home = FirstPlayerBuilding();
  const BattleHintsSettings& s = Settings;
  // Without a blue building the hint keeps its last place. Only the hand gets the bob, so the text
  // stays still and readable: the hand moves around -110 and the bubble rests at -285.
  if (UpgradeHint && UpgradeHint->activeSelf() && home)
    PlaceWorldHint(UpgradeHint, UpgradeLabelPoint(home), -(s.HandBelowLabel + bob), -(s.HandBelowLabel + s.BubbleBelowHand));
  // Half the hand's size is added so that its lower edge, not its centre, floats 90 above the
  // ground point: 90 + 95 = 185 before the bob.
  if (SpawnHint && SpawnHint->activeSelf() && home)
    PlaceWorldHint(SpawnHint, home->transform()->Position() + s.SpawnWorldOffset, s.HandAboveGround + s.HandSize / 2 + bob,
                   -s.BubbleBelowGround);
  // This hint hangs on a corner of the HUD rather than on a point in the world, so it needs no
  // building and its root is not moved.
  if (GoldHint && GoldHint->activeSelf()) {
    Place(GoldHint, "Hand", Settings.GoldHand + Vec2{0, -bob});
    Place(GoldHint, "Bubble", Settings.GoldBubble);
  }
}

// ---- BoosterAnnouncementsUI

void BoosterAnnouncementsUI::LateUpdate() {
  if (!PowerUps) return;
  // Copies one picture's state to its view. A hidden picture needs no position or scale, since
  // both are written in the same call that shows it again.
  auto mirror = [](GameObject* view, const AnnouncementPicture& p) {
    if (!view) return;
    view->SetActive(p.Visible);
    if (!p.Visible) return;
    view->GetComponent<RectTransform>()->anchoredPosition = p.AnchoredPosition();
    view->transform().SetLocalScale({p.Scale, p.Scale, 1});
  };
  mirror(Lightning, PowerUps->LightningImage);
  mirror(Mana, PowerUps->ManaImage);
}

// ---- Building the views

void AddBattleHints(Scene& scene, GameplayUI* hud) {
  // Without a HUD nothing is built and the tutorial keeps the hint objects it came with.
  if (!hud || !hud->HudRect) return;
  Scene::BuildScope scope(scene);
  GameObject* hudObject = hud->HudRect->gameObject();
  BattleHintsSettings s = BattleHintsSettings::Load();

  auto* tutorial = scene.FindObjectOfType<TutorialController>();
  // The search can still find a tutorial that is already marked as destroyed, and that one must
  // not get a view.
  if (tutorial && !tutorial->gameObject()->Destroyed()) {
    GameObject* layer = UiFactory::Node("TutorialHints", hudObject, {0.5f, 0.5f}, {0, 0}, {0, 0});
    layer->GetComponent<RectTransform>()->Stretch();
    auto* view = layer->AddComponent<TutorialHintsUI>();
    view->Settings = s;
    view->Tutorial = tutorial;
    view->Hud = hud;
    view->UpgradeHint = Hint("UpgradeInfo", layer, {0.5f, 0.5f}, s, s.Upgrade.Lines, kHandUp, s.UpgradeRing);
    view->GoldHint = Hint("GoldInfo", layer, {0, 1}, s, s.Gold.Lines, kHandUp, {0, 0});
    view->SpawnHint = Hint("SpawnInfo", layer, {0.5f, 0.5f}, s, s.Spawn.Lines, kHandDown, s.SpawnRing);
    // The drawn hints replace the tutorial's bare ones.
    for (GameObject* old : {tutorial->UpgradeInfoTransform, tutorial->GoldInfoTransform, tutorial->SpawnInfoTransform})
      if (old) scene.Destroy(old);
    // The pointers are replaced after the loop above has destroyed the old objects. In the other
    // order the loop would destroy the new hints.
    tutorial->UpgradeInfoTransform = view->UpgradeHint;
    tutorial->GoldInfoTransform = view->GoldHint;
    tutorial->SpawnInfoTransform = view->SpawnHint;
  }

  if (auto* powerUps = scene.FindObjectOfType<PowerUpController>()) {
    GameObject* layer = UiFactory::Node("BoosterAnnouncements", hudObject, {0.5f, 0.5f}, {0, 0}, {0, 0});
    layer->GetComponent<RectTransform>()->Stretch();
    auto* view = layer->AddComponent<BoosterAnnouncementsUI>();
    view->PowerUps = powerUps;
    powerUps->LightningImage.Position = s.AnnouncementStart;
    powerUps->ManaImage.Position = s.AnnouncementStart;
    // The mana picture ends in the HUD's gold coin.
    if (hud->ManaIcon) {
      // Turns the coin's centre from screen units into HUD units measured from the HUD's centre.
      // If the HUD is 1080 units wide and covers 2160 on screen, k is 0.5, and a coin 800 to the
      // right of the centre ends up at 400. A HUD of zero width uses 1 to avoid dividing by zero.
      Rect coin = hud->ManaIcon->ScreenRect(), whole = hud->HudRect->ScreenRect();
      float k = whole.w > 0 ? hud->HudRect->Size().x / whole.w : 1.0f;
      powerUps->ManaIconPosition = {(coin.x + coin.w / 2 - (whole.x + whole.w / 2)) * k,
                                    (coin.y + coin.h / 2 - (whole.y + whole.h / 2)) * k};
    }
    auto picture = [&](const char* name, Color color, const char* glyph, const std::vector<std::string>& lines) {
      GameObject* root = UiFactory::Node(name, layer, {0.5f, 0.5f}, s.AnnouncementStart, s.AnnouncementSize);
      // The card is made without lines because the labels below have sizes of their own, which
      // Bubble's even spacing cannot give.
      GameObject* card = Bubble(root, s.AnnouncementSize, {}, s.FontSize, Color::White(), color);
      card->GetComponent<Image>()->colorTop = Lerp(color, Color::White(), 0.35f);
      card->GetComponent<Image>()->borderColor = Color::White();
      float h = s.AnnouncementSize.y;
      if (glyph)
        Shadowed(UiFactory::Label("Glyph", card, {0.5f, 0.5f}, {0, h * 0.17f}, {h * 0.5f, h * 0.5f}, glyph, h * 0.42f,
                                  PopupStyle::Gold()),
                 6);
      else
        MakeCoin(card, {0.5f, 0.5f}, {0, h * 0.17f}, h * 0.36f);
      // Two lines are the limit because the card has no room for more. At height 300 they sit at
      // -48 and -108 with font sizes 57 and 42; a third would land at -168, below the card's edge
      // at -150.
      for (size_t i = 0; i < lines.size() && i < 2; ++i)
        Shadowed(UiFactory::Label("Line" + std::to_string(i), card, {0.5f, 0.5f}, {0, -h * (0.16f + 0.2f * i)},
                                  {s.AnnouncementSize.x - 30, h * 0.2f}, lines[i], i == 0 ? h * 0.19f : h * 0.14f),
                 5);
      root->SetActive(false);
      return root;
    };
    view->Lightning = picture("LightningImage", Color::Hex(0x6a4fd8), "\u26A1", s.LightningLines);
    view->Mana = picture("ManaImage", Color::Hex(0x2f8f4e), nullptr, s.ManaLines);
  }
}

}  // namespace fh
