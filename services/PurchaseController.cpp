/*
 * Carries a purchase from the store into the player record and on to the revenue reports. Start
 * picks a store, and a routine waits for its services before creating the IAPManager, which turns
 * store callbacks into static events. The controller subscribes to these in Awake, before the
 * manager is created. OnPurchaseComplete then writes goods and transaction id together, confirms a
 * new delivery only after the flush, and reports the revenue. Without a store or a manager,
 * updates and clicks do nothing.
 */
#include "services/PurchaseController.h"
#include "engine/resources/JsonText.h"

#include <nlohmann/json.hpp>

#include "battle/BattleLog.h"
#include "engine/core/Log.h"
#include "engine/prefs/Prefs.h"
#include "profile/UserController.h"
#include "services/BackendLink.h"
#include "services/LocalStore.h"
#include "services/ServiceSettings.h"
#include "services/TrackingController.h"

namespace fh {

// ---- IAPManager

IAPManager::IAPManager(PurchaseController& owner, IStoreProvider& store) : owner_(owner), store_(store) {
  listener_.OnInitialized = [](const std::vector<StoreProduct>& products) {
    Log::Info("IAPManager: OnInitialized");
    Log::Info("Products length: ", products.size());
    ProductsInitialized.Raise(products);
  };
  listener_.OnInitializeFailed = [this](const std::string& reason) {
    Log::Warning("IAPManager: initialisation failed: ", reason, "; trying again in 3 s");
    // Each failure schedules another attempt, with no limit on their number.
    owner_.Delay(3.0, [this] { Initialize(); });
  };
  listener_.ProcessPurchase = [this](const StorePurchase& p) {
    // An unpaid purchase is announced but neither delivered nor confirmed, so it stays open at the
    // store.
    if (store_.IsAwaitingPayment(p)) {
      Log::Info("IAPManager: purchase pending: ", p.ProductId);
      if (BattleLog::Enabled())
        BattleLog::Emit("purchase_pending", {{"product", p.ProductId}, {"transaction", p.TransactionId}});
      PurchaseController::PurchasePending.Raise(p.ProductId);
      return;
    }
    if (BattleLog::Enabled())
      BattleLog::Emit("purchase_completed", {{"product", p.ProductId}, {"transaction", p.TransactionId},
                                             {"price", p.Price}, {"currency", p.Currency}});
    // The purchase is captured by value: the reference belongs to the store's call, which has
    // returned by the time the delay ends.
    owner_.Delay(0.1, [p] { OnProcessPurchase.Raise(p); });
  };
  listener_.OnPurchaseFailed = [](const std::string& id, const std::string& reason) {
    Log::Info("IAPManager: purchase of ", id, " failed: ", reason);
    if (BattleLog::Enabled()) BattleLog::Emit("purchase_failed", {{"product", id}, {"reason", reason}});
    PurchaseFailed.Raise();
  };
}

// Every id here needs an entry in ContentsOf; one without it could be bought, but would end as an
// unknown product with nothing delivered.
std::vector<ProductDefinition> IAPManager::Catalogue() {
  using P = PurchaseController;
  auto c = ProductType::Consumable;
  auto n = ProductType::NonConsumable;
  return {{P::BUNDLE_ID1, c}, {P::BUNDLE_ID2, c}, {P::BUNDLE_ID3, c},       {P::BUNDLE_ID4, c},
          {P::BUNDLE_ID5, c}, {P::SPECIALBUNDLE_ID, n}, {P::NOADS_ID, n}, {P::GOLD_ID1, c},
          {P::GOLD_ID2, c},   {P::GOLD_ID3, c},   {P::GOLD_ID4, c},         {P::GOLD_ID5, c},
          {P::GOLD_ID6, c},   {P::PIGGY_BANK_ID, c}};
}

// The store receives a pointer to a member, so this manager must stay alive while the store can
// call back.
void IAPManager::Initialize() { store_.Initialize(Catalogue(), &listener_); }

// ---- PurchaseController

void PurchaseController::Awake() {
  Instance = this;
  // The events are static and outlive this component, so OnDestroy has to drop these lambdas, two
  // of which hold this.
  _subs += IAPManager::OnProcessPurchase.Subscribe([this](const StorePurchase& p) { OnPurchaseComplete(p); });
  _subs += IAPManager::ProductsInitialized.Subscribe(
      [this](const std::vector<StoreProduct>& list) { OnProductsInitialized(list); });
  _subs += IAPManager::PurchaseFailed.Subscribe([] { PurchaseFailed.Raise(); });
}

void PurchaseController::OnDestroy() {
  _subs.Clear();
  // Another controller may have taken over Instance in its own Awake; that one must stay
  // registered.
  if (Instance == this) Instance = nullptr;
}

void PurchaseController::Start() {
  // A store given through UseStore wins over the setting. Only the LocalStore made here is owned.
  if (!store_) {
    std::string kind = ServiceSettings::Get<std::string>("store", "provider", "local");
    if (kind == "local") {
      owned_ = std::make_unique<LocalStore>();
      store_ = owned_.get();
    } else {
      Log::Warning("store.provider \"", kind, "\" is not known (\"local\"); no purchases this run");
      return;
    }
  }
  StartRoutine(WaitForServices());
}

void PurchaseController::Update() {
  if (store_) store_->Tick();
}

Routine PurchaseController::WaitForServices() {
  while (!store_->ServicesInitialized()) {
    Log::Info("PurchaseController: waiting for the store's services");
    co_await WaitSeconds(2.0);
  }
  _iapManager = std::make_unique<IAPManager>(*this, *store_);
  _iapManager->Initialize();
}

void PurchaseController::OnProductsInitialized(const std::vector<StoreProduct>& products) {
  // The list and the flag are set before the event, so a handler of ProductsReady already gets the
  // list from GetProductCollection.
  ProductCollection = products;
  IsInitialized = true;
  ProductsReady.Raise();
}

std::optional<ProductContents> PurchaseController::ContentsOf(const std::string& id) {
  // Fields follow ProductContents: {200, 0, true, true} is 200 gold, no power-ups, no ads and the
  // special bundle flag. The piggy bank lists 0 gold because its amount is read at delivery.
  static const std::pair<const char*, ProductContents> kTable[] = {
      {BUNDLE_ID1, {500, 5}},   {BUNDLE_ID2, {1000, 10}}, {BUNDLE_ID3, {2000, 20}},
      {BUNDLE_ID4, {4000, 40}}, {BUNDLE_ID5, {8000, 80}}, {SPECIALBUNDLE_ID, {200, 0, true, true}},
      {NOADS_ID, {0, 0, true}}, {GOLD_ID1, {150}},        {GOLD_ID2, {500}},
      {GOLD_ID3, {1000}},       {GOLD_ID4, {2000}},       {GOLD_ID5, {4000}},
      {GOLD_ID6, {8000}},       {PIGGY_BANK_ID, {0, 0, false, false, true}}};
  for (const auto& [key, contents] : kTable)
    if (id == key) return contents;
  return std::nullopt;
}

void PurchaseController::OnPurchaseClicked(const std::string& productId) {
  if (!_iapManager) return;
  if (BattleLog::Enabled()) BattleLog::Emit("purchase_started", {{"product", productId}});
  _iapManager->InitiatePurchase(productId);
}

// The pointer leads into ProductCollection and is valid only until that list is replaced.
const StoreProduct* PurchaseController::Product(const std::string& id) const {
  for (const auto& p : ProductCollection)
    if (p.Id == id) return &p;
  return nullptr;
}

// Gives an empty set without a user or when the saved text is not a JSON array; entries that are
// not strings are skipped.
std::set<std::string> PurchaseController::LoadDelivered() const {
  std::set<std::string> out;
  if (!UserController::Instance) return out;
  auto j = ParseJsonOrDiscarded(UserController::Instance->Store().GetString(kDeliveredKey, "[]"));
  if (j.is_array())
    for (const auto& v : j)
      if (v.is_string()) out.insert(v.get<std::string>());
  return out;
}

void PurchaseController::OnPurchaseComplete(const StorePurchase& p) {
  UserController* user = UserController::Instance;
  // Returning without a confirmation keeps the purchase open, so it can be reported again once
  // there is a player record.
  if (!user || !store_) return;
  if (LoadDelivered().count(p.TransactionId)) {
    // Delivered before the store heard of it (the game stopped in between).
    Log::Info("PurchaseController: ", p.TransactionId, " was delivered already");
    store_->ConfirmPendingPurchase(p);
    return;
  }
  const std::string& id = p.ProductId;
  std::optional<ProductContents> contents = ContentsOf(id);
  if (!contents) {
    Log::Warning("PurchaseController: unknown product ", id);
    if (BattleLog::Enabled()) BattleLog::Emit("purchase_failed", {{"product", id}, {"reason", "UnknownProduct"}});
    // Confirmed although nothing was delivered; otherwise the store would report the same unknown
    // product at every start.
    store_->ConfirmPendingPurchase(p);
    PurchaseFailed.Raise();
    return;
  }
  // For BUNDLE_ID2 gold is 1000 and each is 10: a player with 300 gold ends with 1300, and each of
  // the four counts below rises by 10.
  int gold = contents->Gold, each = contents->PowerUps;
  bool noAds = contents->NoAds, special = contents->SpecialBundle, piggy = contents->PiggyBank;
  // Must be read before the bank is emptied below. With 350 in the bank, 350 is added to the
  // player's gold and the bank drops to 0.
  if (piggy) gold = user->GetPiggyBankGold();

  // Every field of the delivery and the transaction id reach the disk in one
  // write: the setters save into a scratch store, then the record is saved
  // once into the real one.
  PrefsStore& real = user->Store();
  PrefsStore scratch;
  user->UseStore(&scratch);
  if (gold) user->SetGold(user->GetGold() + gold);
  if (each) {
    user->SetPowerUpArmyCount(user->GetPowerUpArmyCount() + each);
    user->SetPowerUpFreezeCount(user->GetPowerUpFreezeCount() + each);
    user->SetLightningBoosterCount(user->GetBoosterLightningCount() + each);
    user->SetBoosterManaCount(user->GetManaBoosterCount() + each);
  }
  if (piggy) user->SetPiggyBankGold(0);
  if (special) user->SetSpecialBundlePurchased(true);
  if (noAds) user->SetNoAdsPurchased(true);
  // The user must leave the scratch store before it goes out of scope, and before SaveCurrentUser,
  // which has to write the full record into the real store.
  user->UseStore(&real);
  nlohmann::json ids = ParseJsonOrDiscarded(real.GetString(kDeliveredKey, "[]"));
  if (!ids.is_array()) ids = nlohmann::json::array();
  // Newest ids go last and the oldest are cut from the front: with 200 stored, the push makes 201
  // and the first is erased. Repeats are therefore recognised only among the last 200 deliveries.
  ids.push_back(p.TransactionId);
  while (ids.size() > kDeliveredKept) ids.erase(ids.begin());
  real.SetString(kDeliveredKey, ids.dump());
  user->SaveCurrentUser(true);
  // The store hears of the delivery only once it is on disk; otherwise the
  // purchase is reported again at the next start.
  std::string err;
  // A store without a file has nothing on disk, so it counts as not saved and the purchase stays
  // unconfirmed.
  bool saved = !real.File().empty() && real.FlushAndWait(&err);
  if (AfterDelivery) AfterDelivery();
  if (saved) store_->ConfirmPendingPurchase(p);
  else Log::Error("PurchaseController: delivery of ", p.TransactionId, " not saved yet: ", err);

  if (BattleLog::Enabled())
    BattleLog::Emit("purchase_delivered", {{"product", id}, {"transaction", p.TransactionId}, {"gold", gold}});
  PurchaseSuccessful.Raise(gold);

  double price = p.Price;
  std::string currency = p.Currency;
  // The store's product list decides price and currency; the purchase's own values serve only when
  // the product is not in it.
  if (const StoreProduct* sp = Product(id)) {
    price = sp->LocalizedPrice;
    currency = sp->IsoCurrencyCode;
  }
  SendRevenueEvents(price, currency, id, p.TransactionId);
}

// IAPRevenueGenerated carries US dollars. A price of 4.99 USD is raised directly; 4.99 EUR goes to
// the converter first and raises the event only if a positive result comes back. The callback
// captures nothing, so it does not depend on this controller still existing.
void PurchaseController::SendRevenueEvents(double price, const std::string& currency, const std::string& productId,
                                           const std::string& transactionId) {
  if (TrackingController::Instance) TrackingController::Instance->SendPurchaseEvent(price, currency, transactionId);
  PurchaseCompleted.Raise(price, currency, productId);
  if (currency != "USD") {
    Log::Info("Requesting convert: ", price, currency);
    BackendLink::Current().Converter->ConvertCurrencyRequest(
        currency, price, [](const ConvertCurrencyResponseDTO& r) {
          if (r.success && r.result > 0) {
            Log::Info("Currency converted: ", r.result, "USD");
            IAPRevenueGenerated.Raise(r.result);
          }
        });
  } else {
    IAPRevenueGenerated.Raise(price);
  }
  BackendLink::Current().Reporter->SendPurchaseEvent(productId);
}

}  // namespace fh
