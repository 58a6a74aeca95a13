/*
 * Builds the store's product cells and runs the buying state behind their price buttons. StoreLook
 * supplies texts and colours, the Make...Cell functions lay out a cell from them, and PriceButton
 * registers each price button with the StoreShelf. The shelf then fills in prices by product id
 * and decides which buttons can be pressed. A purchase passes through StartPurchase, and its
 * outcome comes back through the events that Connect subscribes to, so Connect has to run before
 * the first purchase. The lock, the shown prices and the purchase in progress are state shared by
 * all cells of one shelf.
 */
#include "ui/menus/StoreCells.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/resources/JsonText.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Ui.h"
#include "profile/UserController.h"
#include "services/PurchaseController.h"
#include "ui/shell/PopupWidgets.h"
#include "ui/shell/UiBits.h"

namespace fh {

namespace {

// Accepts exactly '#' and six hex digits, and leaves `out` untouched otherwise.
bool ReadColour(const nlohmann::json& v, Color& out) {
  if (!v.is_string()) return false;
  std::string s = v.get<std::string>();
  // These checks also keep std::stoul from throwing: after them, "#1f7a2a" always leaves six valid
  // digits to convert.
  if (s.size() != 7 || s[0] != '#' || s.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
    return false;
  out = Color::Hex(static_cast<uint32_t>(std::stoul(s.substr(1), nullptr, 16)));
  return true;
}

// The cells' labels: the width first, then the colour (a shade bluer than the menus' default).
Text* OutlinedBy(Text* t, float width = 4, Color c = Color(0.05f, 0.1f, 0.25f, 0.85f)) { return Outlined(t, c, width); }

// The green price button of a cell, registered with the shelf.
Button* PriceButton(GameObject* cell, StoreShelf& shelf, const std::string& id, Vec2 anchor, Vec2 pos, Vec2 size,
                    const BuyHandler& onBuy) {
  // The button's own label stays empty because the price gets a separate outlined label below. The
  // handler copies `onBuy` and `id`, so it does not depend on the caller's variables living on; an
  // empty handler makes the tap do nothing.
  Button* b = UiFactory::MakeButton(StoreShelf::ButtonName(id), cell, anchor, pos, size, PopupStyle::Green(), "", 56,
                                    [onBuy, id] {
                                      if (onBuy) onBuy(id);
                                    });
  auto* img = b->gameObject()->GetComponent<Image>();
  img->cornerRadius = size.y * 0.4f;
  img->borderColor = Color::Hex(0x1f7a2a);
  img->borderWidth = 5;
  // This comes after the button has its colours, since they are recorded at this moment as the
  // usable look.
  DimWhenUnusable(b);
  // The "..." is more than decoration: RefreshButtons compares against this exact text to tell
  // that a cell has no price yet.
  Text* price = OutlinedBy(UiFactory::Label("PriceText", b->gameObject(), {0.5f, 0.5f}, {0, 0}, size, "...", size.y * 0.5f),
                         4, Color(0, 0.2f, 0, 0.6f));
  // The button goes into both lists. Cells ties it to its product and price, while PurchaseButtons
  // takes part in the plain lock.
  shelf.Cells.push_back({id, cell, b, price});
  shelf.PurchaseButtons.push_back(b);
  return b;
}

void Badge(GameObject* cell, const StoreLook& look, const std::string& id) {
  // An empty text means no badge, so the settings can remove a built-in one by mapping its id to
  // "".
  std::string text = look.BadgeOf(id);
  if (text.empty()) return;
  // Half above the cell's top-left corner, clear of the coins.
  GameObject* tag = UiFactory::Panel("Badge", cell, {0, 1}, {120, 4}, {220, 56}, look.Badge, 24);
  tag->GetComponent<Image>()->colorTop = Lerp(look.Badge, Color::White(), 0.3f);
  Unclickable(tag);
  OutlinedBy(UiFactory::Label("BadgeText", tag, {0.5f, 0.5f}, {0, 0}, {210, 52}, text, 30), 3);
}

// One power-up of a bundle: a round icon with its glyph and the count.
void PowerUpIcon(GameObject* parent, Vec2 pos, Color c, const char* glyph, int count) {
  GameObject* disc = UiFactory::Panel("PowerUp", parent, {0.5f, 0.5f}, pos, {96, 96}, c, 48);
  disc->GetComponent<Image>()->colorTop = Lerp(c, Color::White(), 0.45f);
  disc->GetComponent<Image>()->borderColor = Color(1, 1, 1, 0.85f);
  disc->GetComponent<Image>()->borderWidth = 4;
  Unclickable(disc);
  OutlinedBy(UiFactory::Label("Glyph", disc, {0.5f, 0.5f}, {0, 4}, {96, 96}, glyph, 64), 4);
  OutlinedBy(UiFactory::Label("Count", disc, {0.5f, 0}, {0, -24}, {120, 50}, "x" + std::to_string(count), 40), 4);
}

}  // namespace

// ---- look

StoreLook StoreLook::Load() {
  StoreLook look;
  std::string err;
  auto text = Resources::LoadText("ui/Store", &err);
  if (!text) {
    Log::Error(err, "; the store uses its built-in shelves");
    return look;
  }
  // A rejected text leaves `look` at its built-in values, so it can be returned either way.
  if (!look.LoadFromJson(*text, &err)) Log::Error("ui/Store.json: ", err, "; the store uses its built-in shelves");
  return look;
}

bool StoreLook::LoadFromJson(const std::string& text, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  std::string why;
  auto j = ParseJsonSafe(text, &why);
  if (!j) return fail(why);
  if (!j->is_object()) return fail("not a JSON object");
  // Everything is read into a copy that replaces *this at the very end, so any failure on the way
  // keeps the old look whole.
  StoreLook next = *this;
  // A name added here also belongs in the error text below, which spells the list out by hand.
  static const std::vector<std::string> kKnown{"gifts", "special", "gold", "bundles", "noads"};
  if (j->contains("sections")) {
    const auto& s = (*j)["sections"];
    if (!s.is_array()) return fail("\"sections\" must be a list of section names");
    // A given list replaces the old one instead of adding to it. Its order is kept, and an empty
    // list leaves no sections.
    next.Sections.clear();
    for (const auto& v : s) {
      if (!v.is_string() || std::find(kKnown.begin(), kKnown.end(), v.get<std::string>()) == kKnown.end())
        return fail("\"sections\": " + JsonShown(v) + " is not one of gifts, special, gold, bundles, noads");
      next.Sections.push_back(v.get<std::string>());
    }
  }
  // Unlike the sections, these maps are merged: an id in the text overrides its entry, and ids it
  // does not mention keep theirs.
  for (auto [key, dst] : {std::pair{"names", &next.Names}, std::pair{"badges", &next.Badges}}) {
    if (!j->contains(key)) continue;
    const auto& m = (*j)[key];
    if (!m.is_object()) return fail(std::string("\"") + key + "\" must map product ids to texts");
    for (auto it = m.begin(); it != m.end(); ++it) {
      if (!it.value().is_string()) return fail(std::string("\"") + key + "\": \"" + it.key() + "\" must be a text");
      (*dst)[it.key()] = it.value().get<std::string>();
    }
  }
  std::pair<const char*, Color*> colours[] = {{"cell", &next.Cell},       {"cellTop", &next.CellTop},
                                              {"border", &next.Border},   {"special", &next.Special},
                                              {"specialTop", &next.SpecialTop}, {"bundle", &next.Bundle},
                                              {"bundleTop", &next.BundleTop},   {"badge", &next.Badge}};
  // Colours are optional one by one; a missing key keeps the current colour, while a malformed one
  // rejects the whole text.
  for (auto& [key, dst] : colours)
    if (j->contains(key) && !ReadColour((*j)[key], *dst))
      return fail(std::string("\"") + key + "\" is not a colour like \"#rrggbb\"");
  if (j->contains("sectionGap")) {
    const auto& g = (*j)["sectionGap"];
    if (!g.is_number() || g.get<double>() < 0 || g.get<double>() > 400)
      return fail("\"sectionGap\" must be a number from 0 to 400, got " + JsonShown(g));
    next.SectionGap = g.get<float>();
  }
  *this = std::move(next);
  return true;
}

std::string StoreLook::NameOf(const std::string& id) const {
  // A product without a configured name shows its raw id, so a gap in the names is visible on the
  // cell.
  auto it = Names.find(id);
  return it != Names.end() ? it->second : id;
}

std::string StoreLook::BadgeOf(const std::string& id) const {
  auto it = Badges.find(id);
  return it != Badges.end() ? it->second : std::string();
}

// ---- widgets

GameObject* MakeCellPanel(const std::string& name, GameObject* parent, Vec2 pos, Vec2 size, Color bottom, Color top,
                          Color border) {
  GameObject* cell = UiFactory::Panel(name, parent, {0.5f, 1}, pos, size, bottom, 44);
  auto* img = cell->GetComponent<Image>();
  img->colorTop = top;
  img->borderColor = border;
  img->borderWidth = 6;
  img->raycastTarget = false;  // taps fall through to the list, which scrolls
  return cell;
}

// Records the button's present colours as its usable look. Call it after styling the image: a
// colour set later is overwritten by DimWhenLocked's Update.
void DimWhenUnusable(Button* button) {
  auto* img = button->gameObject()->GetComponent<Image>();
  auto* dim = button->gameObject()->AddComponent<DimWhenLocked>();
  dim->On = img ? img->color : Color::White();
  dim->OnTop = img ? img->colorTop : Color::White();
}

void DimWhenLocked::Start() {
  _button = GetComponent<Button>();
  _image = GetComponent<Image>();
}

// Polls the button and rewrites both colours on every update, so whoever changes `interactable`
// need not touch the look. Blending starts from the stored colours, not the current ones, so
// repeated updates do not grey the button further.
void DimWhenLocked::Update() {
  if (!_button || !_image) return;
  bool usable = _button->IsClickable();
  _image->color = usable ? On : Lerp(On, Color::Hex(0x9a9a9a), 0.75f);
  _image->colorTop = usable ? OnTop : Lerp(OnTop, Color::Hex(0xc8c8c8), 0.75f);
}

void StoreSpinnerUI::Update() {
  // Besides having nothing to draw, an empty list would make the remainder below divide by zero.
  if (Dots.empty()) return;
  double turn = std::fmod(Time::RealTime() / kTurnSeconds, 1.0);
  int lead = static_cast<int>(turn * static_cast<double>(Dots.size()));
  for (size_t i = 0; i < Dots.size(); ++i) {
    // Counts how many steps dot i trails the leading one. Adding the size keeps the left side
    // positive before the remainder: with 8 dots and lead 2, dot 7 gives (2 - 7 + 8) % 8 = 3, so
    // its alpha is 1 - 0.36 = 0.64. The floor of 0.2 keeps the last dots faintly visible.
    int behind = (lead - static_cast<int>(i) + static_cast<int>(Dots.size())) % static_cast<int>(Dots.size());
    Dots[i]->color.a = std::max(0.2f, 1.0f - 0.12f * static_cast<float>(behind));
  }
}

GameObject* MakeStoreSpinner(GameObject* parent, Vec2 anchor, Vec2 pos, float size) {
  GameObject* go = UiFactory::Panel("LoadingRotate", parent, anchor, pos, {size, size}, Color(0.05f, 0.1f, 0.25f, 0.75f),
                                    size * 0.5f);
  auto* spin = go->AddComponent<StoreSpinnerUI>();
  float r = size * 0.32f, dot = size * 0.16f;
  for (int i = 0; i < StoreSpinnerUI::kDots; ++i) {
    // Starts at a quarter turn, which is the top, and subtracts from there, so the dots follow
    // each other clockwise and the bright one travels that way.
    float a = 3.14159265f * 0.5f - 2.0f * 3.14159265f * static_cast<float>(i) / StoreSpinnerUI::kDots;
    GameObject* d = UiFactory::Panel("Dot", go, {0.5f, 0.5f}, {r * std::cos(a), r * std::sin(a)}, {dot, dot},
                                     Color::White(), dot);
    Unclickable(d);
    spin->Dots.push_back(d->GetComponent<Image>());
  }
  // Starts hidden; StoreShelf::Lock shows and hides it once it is set as the shelf's Spinner.
  go->SetActive(false);
  return go;
}

void MakeCoinPile(GameObject* parent, Vec2 pos, int coins, float coinSize) {
  // The count picks a row of kOrder below, so anything outside 1 to 6 has to be pulled in first.
  coins = std::clamp(coins, 1, 6);
  // Rows from the bottom: 3, 2, 1 coins, overlapping.
  static const Vec2 kSpots[] = {{0, 0}, {-0.55f, -0.1f}, {0.55f, -0.1f}, {-0.28f, 0.42f}, {0.28f, 0.42f}, {0, 0.84f}};
  // Row n - 1 lists the spots for n coins in the order they are made. The middle coin of the
  // bottom row comes after its two neighbours so that it overlaps them. The zeros that fill up the
  // short rows are not read, because the loop stops at `coins`.
  static const int kOrder[6][6] = {{0}, {1, 2}, {1, 2, 0}, {1, 2, 0, 3}, {1, 2, 0, 3, 4}, {1, 2, 0, 3, 4, 5}};
  for (int i = 0; i < coins; ++i) {
    Vec2 s = kSpots[kOrder[coins - 1][i]];
    // Spots are in units of coin size, with heights squeezed to 0.8 and the pile lowered by a
    // fifth of a coin. For size 62 the top coin sits at 0.84 * 62 * 0.8 - 12.4, about 29 above
    // `pos`.
    MakeCoin(parent, {0.5f, 0.5f}, {pos.x + s.x * coinSize, pos.y + s.y * coinSize * 0.8f - coinSize * 0.2f}, coinSize);
  }
}

// ---- cells

GameObject* MakeGoldCell(GameObject* parent, StoreShelf& shelf, const StoreLook& look, const std::string& id, int index,
                         Vec2 pos, Vec2 size, const BuyHandler& onBuy) {
  GameObject* cell = MakeCellPanel("Cell_" + id, parent, pos, size, look.Cell, look.CellTop, look.Border);
  auto contents = PurchaseController::ContentsOf(id);
  // From the bottom: the price, the name, the amount, the coins.
  MakeCoinPile(cell, {0, 290 - size.y * 0.5f}, index + 1, 62);
  Text* amount = UiFactory::Label("AmountText", cell, {0.5f, 0}, {0, 205}, {size.x - 20, 76},
                                  std::to_string(contents ? contents->Gold : 0), 66, PopupStyle::Gold());
  OutlinedBy(amount, 5, Color::Hex(0x8a5a10));
  Text* name = UiFactory::Label("NameText", cell, {0.5f, 0}, {0, 150}, {size.x - 20, 44}, look.NameOf(id), 34,
                                PopupStyle::Ink());
  name->bold = false;
  PriceButton(cell, shelf, id, {0.5f, 0}, {0, 70}, {size.x - 70, 110}, onBuy);
  Badge(cell, look, id);
  return cell;
}

GameObject* MakeBundleCell(GameObject* parent, StoreShelf& shelf, const StoreLook& look, const std::string& id,
                           Vec2 pos, Vec2 size, const BuyHandler& onBuy) {
  GameObject* cell = MakeCellPanel("Cell_" + id, parent, pos, size, look.Bundle, look.BundleTop, Color::Hex(0x1d3a78));
  auto contents = PurchaseController::ContentsOf(id);
  // A product without known contents shows zeros instead of failing.
  int gold = contents ? contents->Gold : 0, each = contents ? contents->PowerUps : 0;
  Text* title = OutlinedBy(UiFactory::Label("NameText", cell, {0, 1}, {230, -50}, {420, 70}, look.NameOf(id), 50), 4);
  title->alignment = TextAlign::Left;
  // Adds a coin for each doubling of the gold from 250: 250 gives 1, 500 gives 2, 1000 gives 3 and
  // 8000 gives 6. The division is in whole numbers, so less than 250 yields 0, which max lifts to
  // 1 because the logarithm of 0 is not finite.
  int coins = std::clamp(static_cast<int>(std::lround(std::log2(std::max(1, gold / 250)))) + 1, 1, 6);
  MakeCoinPile(cell, {-size.x * 0.5f + 120, -15}, coins, 62);
  OutlinedBy(UiFactory::Label("AmountText", cell, {0, 0.5f}, {120, -95}, {220, 70}, std::to_string(gold), 60,
                            PopupStyle::Gold()),
           5, Color::Hex(0x5a3a08));
  // The four icons share one count, since the contents hold a single number for all the power-ups.
  PowerUpIcon(cell, {-80, -5}, Color::Hex(0x2f7dff), "\u2694", each);
  PowerUpIcon(cell, {30, -5}, Color::Hex(0x5fc8ff), "\u2744", each);
  PowerUpIcon(cell, {140, -5}, Color::Hex(0xffb21f), "\u26a1", each);
  PowerUpIcon(cell, {250, -5}, Color::Hex(0xb05cff), "\u2726", each);
  PriceButton(cell, shelf, id, {1, 0.5f}, {-150, -20}, {240, 120}, onBuy);
  Badge(cell, look, id);
  return cell;
}

GameObject* MakeSpecialOfferCell(GameObject* parent, StoreShelf& shelf, const StoreLook& look, Vec2 pos, Vec2 size,
                                 const BuyHandler& onBuy, Text** limitedTimeText) {
  const std::string id = PurchaseController::SPECIALBUNDLE_ID;
  GameObject* cell = MakeCellPanel("Cell_" + id, parent, pos, size, look.Special, look.SpecialTop, Color::Hex(0x4a2280));
  GameObject* ribbon = UiFactory::Panel("Ribbon", cell, {0.5f, 1}, {0, -56}, {560, 92}, PopupStyle::Gold(), 36);
  ribbon->GetComponent<Image>()->colorTop = Color::Hex(0xffe487);
  Unclickable(ribbon);
  OutlinedBy(UiFactory::Label("Title", ribbon, {0.5f, 0.5f}, {0, 0}, {540, 90}, "SPECIAL OFFER", 58), 5,
           Color::Hex(0x8a5a10));
  // No ads: a banner sign with a red ring.
  GameObject* sign = UiFactory::Panel("NoAdsSign", cell, {0.5f, 0.5f}, {-320, -10}, {170, 170}, Color::White(), 85);
  sign->GetComponent<Image>()->borderColor = PopupStyle::Red();
  sign->GetComponent<Image>()->borderWidth = 16;
  Unclickable(sign);
  UiFactory::Label("Ad", sign, {0.5f, 0.5f}, {0, 0}, {150, 90}, "ADS", 54, PopupStyle::Red());
  OutlinedBy(UiFactory::Label("Plus", cell, {0.5f, 0.5f}, {-175, -10}, {80, 90}, "+", 90), 5);
  MakeCoinPile(cell, {-40, -10}, 3, 70);
  OutlinedBy(UiFactory::Label("AmountText", cell, {0.5f, 0.5f}, {-40, -110}, {220, 70}, "200", 60, PopupStyle::Gold()), 5,
           Color::Hex(0x5a3a08));
  Text* name = OutlinedBy(UiFactory::Label("NameText", cell, {0.5f, 0.5f}, {250, 55}, {420, 60}, look.NameOf(id), 40), 3);
  name->bold = false;
  GameObject* clock = UiFactory::Panel("TimerBack", cell, {0.5f, 0.5f}, {250, -20}, {380, 80}, Color(0, 0, 0, 0.3f), 40);
  Unclickable(clock);
  Text* time = OutlinedBy(UiFactory::Label("LimitedTimeText", clock, {0.5f, 0.5f}, {0, 0}, {370, 76}, "48:00:00", 56), 4);
  // Hands the label to the caller, who has to write the remaining time into it; until then it
  // shows its starting text. Null is accepted when the caller has no use for it.
  if (limitedTimeText) *limitedTimeText = time;
  PriceButton(cell, shelf, id, {0.5f, 0}, {250, 80}, {380, 120}, onBuy);
  return cell;
}

GameObject* MakeNoAdsCell(GameObject* parent, StoreShelf& shelf, const StoreLook& look, Vec2 pos, Vec2 size,
                          const BuyHandler& onBuy) {
  const std::string id = PurchaseController::NOADS_ID;
  GameObject* cell = MakeCellPanel("Cell_" + id, parent, pos, size, look.Cell, look.CellTop, look.Border);
  GameObject* sign = UiFactory::Panel("NoAdsSign", cell, {0, 0.5f}, {130, 0}, {160, 160}, Color::White(), 80);
  sign->GetComponent<Image>()->borderColor = PopupStyle::Red();
  sign->GetComponent<Image>()->borderWidth = 14;
  Unclickable(sign);
  UiFactory::Label("Ad", sign, {0.5f, 0.5f}, {0, 0}, {140, 80}, "ADS", 50, PopupStyle::Red());
  Text* title = UiFactory::Label("NameText", cell, {0, 0.5f}, {450, 30}, {420, 70}, look.NameOf(id), 54, PopupStyle::Ink());
  title->alignment = TextAlign::Left;
  Text* line = UiFactory::Label("Line", cell, {0, 0.5f}, {450, -35}, {420, 50}, "No breaks between battles", 34,
                                Color::Hex(0x8a7a66));
  line->alignment = TextAlign::Left;
  line->bold = false;
  // Registering here is what lets the shelf price, lock and sell this cell like the others.
  PriceButton(cell, shelf, id, {1, 0.5f}, {-150, 0}, {240, 120}, onBuy);
  return cell;
}

// ---- shelf

StoreShelf::Cell* StoreShelf::Find(const std::string& id) {
  // Returns the first cell with this id, or null. If two cells carried the same id, the second
  // would never receive a price.
  for (auto& c : Cells)
    if (c.Id == id) return &c;
  return nullptr;
}

void StoreShelf::FillPrices(const std::vector<StoreProduct>& products) {
  Log::Info("PurchaseController: Retrieving product information");
  // Products without a cell are skipped. A cell without a product keeps its "..." and so stays
  // disabled in RefreshButtons.
  for (const auto& p : products)
    if (Cell* c = Find(p.Id); c && c->Price) c->Price->text = p.LocalizedPriceString;
  // Set before the refresh, which would otherwise keep the newly priced cells disabled.
  _pricesShown = true;
  RefreshButtons();
}

bool StoreShelf::FillPricesFromService() {
  PurchaseController* pc = PurchaseController::Instance;
  const auto* products = pc ? pc->GetProductCollection() : nullptr;
  // False means the service or its product list is not there yet. Nothing has changed in that
  // case, so the caller can try again, for example when ProductsReady fires.
  if (!products) return false;
  FillPrices(*products);
  return true;
}

// Unlocking does not simply enable everything: RefreshButtons works the state out again, so a cell
// still without a price stays off.
void StoreShelf::Lock(bool locked) {
  _locked = locked;
  if (Spinner) Spinner->SetActive(locked);
  RefreshButtons();
}

void StoreShelf::RefreshButtons() {
  // The order of the two passes matters. This one applies the lock alone to every registered
  // button, and the next tightens the result for cells that also need a price. Swapped, it would
  // enable cells that still show "...".
  for (Button* b : PurchaseButtons)
    if (b) b->interactable = !_locked;
  for (auto& c : Cells)
    if (c.Buy) c.Buy->interactable = !_locked && _pricesShown && c.Price && c.Price->text != "...";
}

bool StoreShelf::CanSell() {
  PurchaseController* pc = PurchaseController::Instance;
  return pc && pc->GetProductCollection();
}

void StoreShelf::StartPurchase(const std::string& productId) {
  // Returns without raising any outcome, so neither `onSuccess` nor `onEnded` follows. A caller
  // that locks the shelf for a purchase should ask CanSell first, or the lock has nothing to
  // release it.
  if (!CanSell()) return;
  // Marked before the call, so that an outcome raised while the call is still running is
  // recognised as this shelf's.
  _buying = true;
  PurchaseController::Instance->OnPurchaseClicked(productId);
}

void StoreShelf::Connect(std::function<void()> onProductsReady, std::function<void(int)> onSuccess,
                         std::function<void()> onEnded) {
  // Dropping the earlier subscriptions lets Connect be called again without answering each event
  // twice. The handlers keep `this`, so the shelf must not move while connected.
  _subs.Clear();
  _subs += PurchaseController::ProductsReady.Subscribe(std::move(onProductsReady));
  // Another screen's purchase (the piggy bank's, say) is not this shelf's to answer.
  auto mine = [this] { return std::exchange(_buying, false); };
  _subs += PurchaseController::PurchaseSuccessful.Subscribe([mine, onSuccess = std::move(onSuccess)](int gold) {
    if (mine()) onSuccess(gold);
  });
  // `onEnded` serves both failure and pending, so it should only restore the screen and not assume
  // that the purchase was refused. It is called without a check for emptiness, as is `onSuccess`,
  // so both must be real functions.
  _subs += PurchaseController::PurchaseFailed.Subscribe([mine, onEnded] {
    if (mine()) onEnded();
  });
  _subs += PurchaseController::PurchasePending.Subscribe([mine, onEnded](const std::string&) {
    if (mine()) onEnded();
  });
}

void StoreShelf::ApplyGoldPurchase(UserController& user) { user.SetDifficultyLevel(kDifficultyAfterGoldPurchase); }

}  // namespace fh
