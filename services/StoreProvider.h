#pragma once
// The billing boundary: what PurchaseController (through IAPManager) asks of
// a store and the callbacks it gets back on the main thread. The desktop
// store is LocalStore; tests put a double here.
#include <functional>
#include <string>
#include <vector>

namespace fh {

enum class ProductType { Consumable, NonConsumable };

struct ProductDefinition {
  std::string Id;
  ProductType Type = ProductType::Consumable;
};

struct StoreProduct {
  std::string Id;
  ProductType Type = ProductType::Consumable;
  std::string Title;
  std::string LocalizedPriceString;  // "1,99 €"
  double LocalizedPrice = 0;
  std::string IsoCurrencyCode;       // "EUR"
  std::string TransactionId;         // of the last purchase of it, if any
};

struct StorePurchase {
  std::string ProductId;
  std::string TransactionId;
  double Price = 0;
  std::string Currency;
};

struct StoreListener {
  std::function<void(const std::vector<StoreProduct>&)> OnInitialized;
  std::function<void(const std::string& reason)> OnInitializeFailed;
  // The store reports a purchase (again at every start until it is confirmed).
  std::function<void(const StorePurchase&)> ProcessPurchase;
  std::function<void(const std::string& productId, const std::string& reason)> OnPurchaseFailed;
};

class IStoreProvider {
 public:
  virtual ~IStoreProvider() = default;
  // The service layer the billing service needs is up.
  virtual bool ServicesInitialized() const = 0;
  virtual void Initialize(const std::vector<ProductDefinition>& products, const StoreListener* listener) = 0;
  virtual void InitiatePurchase(const std::string& productId) = 0;
  virtual bool IsAwaitingPayment(const StorePurchase& purchase) const = 0;
  // Finishes (and for consumables consumes) a delivered purchase; it is not reported again.
  virtual void ConfirmPendingPurchase(const StorePurchase& purchase) = 0;
  virtual void Tick() {}
};

}  // namespace fh
