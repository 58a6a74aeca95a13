#pragma once
// The desktop store: a catalogue with prices in a local currency (resource
// "store/catalog"), a purchase sheet above everything (buy, cancel, or pay
// later: pending until the payment clears), and a transaction ledger in
// SQLite (<data dir>/purchases.sqlite3). A paid transaction stays open
// until the game confirms its delivery and is reported again at every start
// until then.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "services/StoreProvider.h"

struct sqlite3;

namespace fh {

class GameObject;

// The ledger: one row per transaction, states "awaiting_payment", "paid",
// "finished". Every change is one committed SQL statement.
class PurchaseLedger {
 public:
  struct Row {
    std::string Id, Product, Currency, State;
    double Price = 0;
    int64_t Created = 0, PayableAt = 0;
  };
  // Opens (creating) the database; Ok() false with Error() naming the file.
  explicit PurchaseLedger(const std::string& file);
  ~PurchaseLedger();
  bool Ok() const { return db_ != nullptr; }
  const std::string& Error() const { return error_; }

  bool Insert(const Row& row);
  bool SetState(const std::string& id, const std::string& state);
  std::vector<Row> InState(const std::string& state) const;
  std::optional<Row> Find(const std::string& id) const;
  bool Owns(const std::string& product) const;  // a non-finished-or-finished row that is paid

 private:
  sqlite3* db_ = nullptr;
  std::string error_;
};

struct CatalogEntry {
  std::string Id, Title;
  ProductType Type = ProductType::Consumable;
  double Price = 0;
};

struct StoreCatalog {
  std::string Currency = "EUR";
  std::string Symbol = "€";
  std::vector<CatalogEntry> Products;
  const CatalogEntry* Find(const std::string& id) const;
  std::string PriceText(double price) const;
};

bool ParseCatalog(const std::string& text, StoreCatalog& out, std::string* error);

class LocalStore : public IStoreProvider {
 public:
  struct Config {
    double InitSeconds = 0.3;
    double PendingSeconds = 20;  // wall seconds until a "pay later" purchase clears
    static Config FromSettings();
  };
  // Opens the ledger under Paths::DataDir() and the catalogue resource.
  LocalStore();
  LocalStore(Config config, StoreCatalog catalog, const std::string& ledgerFile);
  ~LocalStore() override;

  const std::string& Error() const { return error_; }
  // Wall clock in epoch seconds (when a "pay later" purchase clears).
  void SetClock(std::function<int64_t()> clock) { clock_ = std::move(clock); }
  PurchaseLedger& Ledger() { return *ledger_; }
  const StoreCatalog& Catalog() const { return catalog_; }

  bool ServicesInitialized() const override;
  void Initialize(const std::vector<ProductDefinition>& products, const StoreListener* listener) override;
  void InitiatePurchase(const std::string& productId) override;
  bool IsAwaitingPayment(const StorePurchase& purchase) const override;
  void ConfirmPendingPurchase(const StorePurchase& purchase) override;
  void Tick() override;

  // The sheet's three choices, as its buttons do.
  void Buy();
  void Cancel();
  void PayLater();
  bool SheetOpen() const { return sheetProduct_.has_value(); }
  void ForgetSheet(GameObject* root);

  // Called right after a payment is committed to the ledger (tests stop the process here).
  static inline void (*AfterPayment)() = nullptr;

  static constexpr int kSortingOrder = 600;

 private:
  void Report(const PurchaseLedger::Row& row);
  void BuildSheet(const CatalogEntry& entry);
  void CloseSheet();
  std::string NewTransactionId();

  Config config_;
  StoreCatalog catalog_;
  std::unique_ptr<PurchaseLedger> ledger_;
  std::string error_;
  const StoreListener* listener_ = nullptr;
  bool initializing_ = false, initialized_ = false;
  double initAt_ = 0, nextPoll_ = 0;
  std::vector<ProductDefinition> declared_;
  std::optional<std::string> sheetProduct_;
  GameObject* sheetCanvas_ = nullptr;
  std::vector<std::string> reported_;  // open transactions reported in this run
  std::function<int64_t()> clock_;
  int64_t Now() const;
};

}  // namespace fh
