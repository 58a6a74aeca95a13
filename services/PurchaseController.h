#pragma once
// Store purchases: starts the billing service, starts purchases for the
// store screens, delivers each paid product into the player record exactly
// once and reports its revenue. A purchase stays open at the store until its
// delivery is saved; the ids of delivered transactions are saved with the
// record (one atomic write), so a purchase reported again after a crash is
// confirmed without a second delivery.
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "services/StoreProvider.h"

namespace fh {

class PurchaseController;

// Talks to the billing service: declares the catalogue and forwards its callbacks.
class IAPManager {
 public:
  static inline Event<const std::vector<StoreProduct>&> ProductsInitialized;
  static inline Event<const StorePurchase&> OnProcessPurchase;
  static inline Event<> PurchaseFailed;

  IAPManager(PurchaseController& owner, IStoreProvider& store);
  void Initialize();
  void InitiatePurchase(const std::string& productId) { store_.InitiatePurchase(productId); }
  IStoreProvider& Store() { return store_; }
  static std::vector<ProductDefinition> Catalogue();

 private:
  PurchaseController& owner_;
  IStoreProvider& store_;
  StoreListener listener_;
};

// What one product puts into the player record (the piggy bank's gold is its current content).
struct ProductContents {
  int Gold = 0;
  int PowerUps = 0;  // each of army, freeze, lightning and mana
  bool NoAds = false;
  bool SpecialBundle = false;
  bool PiggyBank = false;
};

class PurchaseController : public Component {
 public:
  static inline PurchaseController* Instance = nullptr;

  static constexpr const char* BUNDLE_ID1 = "forthold.bundle1";
  static constexpr const char* BUNDLE_ID2 = "forthold.bundle2";
  static constexpr const char* BUNDLE_ID3 = "forthold.bundle3";
  static constexpr const char* BUNDLE_ID4 = "forthold.bundle4";
  static constexpr const char* BUNDLE_ID5 = "forthold.bundle5";
  static constexpr const char* SPECIALBUNDLE_ID = "forthold.specialbundle";
  static constexpr const char* NOADS_ID = "forthold.noads";
  static constexpr const char* GOLD_ID1 = "forthold.gold1";
  static constexpr const char* GOLD_ID2 = "forthold.gold2";
  static constexpr const char* GOLD_ID3 = "forthold.gold3";
  static constexpr const char* GOLD_ID4 = "forthold.gold4";
  static constexpr const char* GOLD_ID5 = "forthold.gold5";
  static constexpr const char* GOLD_ID6 = "forthold.gold6";
  static constexpr const char* PIGGY_BANK_ID = "forthold.piggybank";
  // Preference key of the delivered transaction ids (saved with the record).
  static constexpr const char* kDeliveredKey = "iap_delivered_transactions";
  static constexpr size_t kDeliveredKept = 200;

  static inline Event<> ProductsReady;
  static inline Event<> PurchaseFailed;
  // The store took a purchase that is still awaiting payment (nothing is delivered yet).
  static inline Event<const std::string&> PurchasePending;
  static inline Event<int> PurchaseSuccessful;
  static inline Event<double> IAPRevenueGenerated;
  static inline Event<double, const std::string&, const std::string&> PurchaseCompleted;

  // Before the first frame: the store to use (not owned); default from the
  // setting store.provider ("local": LocalStore).
  void UseStore(IStoreProvider* store) { store_ = store; }
  IStoreProvider* Store() const { return store_; }

  // The catalogue's contents of a product id; nothing for an id outside it.
  static std::optional<ProductContents> ContentsOf(const std::string& productId);

  bool IsInitialized = false;
  void OnPurchaseClicked(const std::string& productId);
  const std::vector<StoreProduct>* GetProductCollection() const {
    return IsInitialized ? &ProductCollection : nullptr;
  }
  std::vector<StoreProduct> ProductCollection;

  // Called right after a delivery is saved, before the store is told (tests stop the process here).
  static inline void (*AfterDelivery)() = nullptr;

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  friend class IAPManager;
  Routine WaitForServices();
  void OnProductsInitialized(const std::vector<StoreProduct>& products);
  void OnStorePurchase(const StorePurchase& p);
  void OnPurchaseComplete(const StorePurchase& p);
  void SendRevenueEvents(double price, const std::string& currency, const std::string& productId,
                         const std::string& transactionId);
  std::set<std::string> LoadDelivered() const;
  const StoreProduct* Product(const std::string& id) const;

  std::unique_ptr<IStoreProvider> owned_;
  IStoreProvider* store_ = nullptr;
  std::unique_ptr<IAPManager> _iapManager;
  std::set<std::string> inFlight_;
  SubscriptionSet _subs;
};

}  // namespace fh
