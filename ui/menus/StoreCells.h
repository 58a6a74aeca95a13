#pragma once
// The store's product cells, shared by the store page and the store popup:
// each cell shows a product with its localized price on a button named
// "Product_<product id>", and the shelf runs what both screens do with them
// (prices from the catalogue, buttons locked with a spinner during a
// purchase, the answer of the purchase service).
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/render/Color.h"
#include "services/StoreProvider.h"

namespace fh {

class Button;
class GameObject;
class Image;
class Text;
class UserController;

// The shelves' data (resource "ui/Store"): the page's section order, product
// names and badges, and the cells' colours.
struct StoreLook {
  std::vector<std::string> Sections{"gifts", "special", "gold", "bundles", "noads"};
  std::map<std::string, std::string> Names;
  std::map<std::string, std::string> Badges;
  Color Cell = Color::Hex(0xfff6e5);
  Color CellTop = Color::Hex(0xffffff);
  Color Border = Color::Hex(0xd8b98a);
  Color Special = Color::Hex(0x8b4fd8);
  Color SpecialTop = Color::Hex(0xc08bff);
  Color Bundle = Color::Hex(0x2e5bb8);
  Color BundleTop = Color::Hex(0x5b8ff0);
  Color Badge = Color::Hex(0xe8453c);
  float SectionGap = 36;

  static StoreLook Load();
  // False with `error` naming the field; this look is then unchanged.
  bool LoadFromJson(const std::string& text, std::string* error);
  std::string NameOf(const std::string& id) const;
  std::string BadgeOf(const std::string& id) const;
};

// Turns its button's picture grey while the button cannot be used.
class DimWhenLocked : public Component {
 public:
  Color On, OnTop;

 protected:
  void Start() override;
  void Update() override;

 private:
  Button* _button = nullptr;
  Image* _image = nullptr;
};

// A ring of dots whose bright one goes round: the "please wait" sign.
class StoreSpinnerUI : public Component {
 public:
  static constexpr int kDots = 8;
  static constexpr float kTurnSeconds = 0.9f;
  std::vector<Image*> Dots;

 protected:
  void Update() override;
};

class StoreShelf {
 public:
  static constexpr int kDifficultyAfterGoldPurchase = -5;
  static std::string ButtonName(const std::string& productId) { return "Product_" + productId; }

  struct Cell {
    std::string Id;
    GameObject* Root = nullptr;
    Button* Buy = nullptr;
    Text* Price = nullptr;
  };
  std::vector<Cell> Cells;
  // Every button locked during a purchase (the cells' and the screen's own).
  std::vector<Button*> PurchaseButtons;
  GameObject* Spinner = nullptr;

  Cell* Find(const std::string& id);
  // Writes each listed product's localized price into its cell.
  void FillPrices(const std::vector<StoreProduct>& products);
  // Prices from the purchase service when it is ready; true when it was.
  bool FillPricesFromService();
  bool PricesShown() const { return _pricesShown; }
  // Locks every purchase button and shows the spinner, or the reverse.
  void Lock(bool locked);
  bool Locked() const { return _locked; }
  // Usable: not locked, and for a cell, its price known.
  void RefreshButtons();
  // Whether the purchase service knows its products (and can sell them).
  static bool CanSell();
  // Asks the purchase service to sell; the caller has locked its buttons first.
  // Only the answers to a purchase this shelf started reach its handlers.
  void StartPurchase(const std::string& productId);

  // The purchase service's answers: prices when its products are ready, and
  // the end of a purchase (gold reported, or failed / left pending).
  void Connect(std::function<void()> onProductsReady, std::function<void(int gold)> onSuccess,
               std::function<void()> onEnded);
  void Disconnect() { _subs.Clear(); }

  // The rule of every gold purchase: the opponents go easy for a while.
  static void ApplyGoldPurchase(UserController& user);

 private:
  bool _buying = false;  // a purchase of this shelf awaits its answer
  bool _locked = false;
  bool _pricesShown = false;
  SubscriptionSet _subs;
};

// Cells: a root panel named `name` under `parent`, with the product's price
// button registered in `shelf`; `onBuy` runs on a tap of it.
using BuyHandler = std::function<void(const std::string& productId)>;
GameObject* MakeGoldCell(GameObject* parent, StoreShelf& shelf, const StoreLook& look, const std::string& id,
                         int index, Vec2 pos, Vec2 size, const BuyHandler& onBuy);
GameObject* MakeBundleCell(GameObject* parent, StoreShelf& shelf, const StoreLook& look, const std::string& id,
                           Vec2 pos, Vec2 size, const BuyHandler& onBuy);
// The special offer, with its countdown text returned in `limitedTimeText`.
GameObject* MakeSpecialOfferCell(GameObject* parent, StoreShelf& shelf, const StoreLook& look, Vec2 pos, Vec2 size,
                                 const BuyHandler& onBuy, Text** limitedTimeText);
GameObject* MakeNoAdsCell(GameObject* parent, StoreShelf& shelf, const StoreLook& look, Vec2 pos, Vec2 size,
                          const BuyHandler& onBuy);
// A cell's background panel (taps pass through it to the list).
GameObject* MakeCellPanel(const std::string& name, GameObject* parent, Vec2 pos, Vec2 size, Color bottom, Color top,
                          Color border);
// Greys the button out whenever it cannot be used.
void DimWhenUnusable(Button* button);
// The spinner, hidden; the shelf shows it while locked.
GameObject* MakeStoreSpinner(GameObject* parent, Vec2 anchor, Vec2 pos, float size);
// A coin stack of `coins` coins (1..6) centred at `pos`.
void MakeCoinPile(GameObject* parent, Vec2 pos, int coins, float coinSize);

}  // namespace fh
