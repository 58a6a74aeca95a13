/*
 * Sells catalogue products through a purchase sheet and keeps each sale as a SQLite row that moves
 * from "awaiting_payment" or directly from "paid" to "finished". Initialize only notes the
 * listener and a due time; Tick then completes the start-up, reports paid rows left open and looks
 * for cleared payments. InitiatePurchase opens the sheet, which ends in Buy, PayLater or Cancel,
 * and sheetProduct_ marks the one purchase in progress. A row is committed before the listener
 * hears of it, so a stop between the two leaves it to be reported at the next start.
 */
#include "services/LocalStore.h"
#include "engine/resources/JsonText.h"

#include <chrono>
#include <cstdio>
#include <random>

#include <sqlite3.h>

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Ui.h"
#include "services/OverlayGuard.h"
#include "services/ServiceSettings.h"
#include "ui/shell/PopupWidgets.h"

namespace fh {
namespace {

// Wall time goes on while the game is closed, so a due time stored in the ledger can pass between
// two runs.
int64_t EpochSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// A prepared statement that finalises itself.
struct Stmt {
  sqlite3_stmt* s = nullptr;
  // A failed prepare leaves s null. Later bind and step calls then return an error code, so
  // callers see the failure as a step that gives neither SQLITE_DONE nor SQLITE_ROW.
  Stmt(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &s, nullptr); }
  ~Stmt() { sqlite3_finalize(s); }
  // Parameters count from 1, the columns in Col from 0. SQLITE_TRANSIENT makes SQLite copy the
  // text, so a temporary string may be passed.
  void Text(int i, const std::string& v) { sqlite3_bind_text(s, i, v.c_str(), -1, SQLITE_TRANSIENT); }
  void Int(int i, int64_t v) { sqlite3_bind_int64(s, i, v); }
  void Real(int i, double v) { sqlite3_bind_double(s, i, v); }
  // SQLite's pointer lasts only until the next step or finalise, hence the copy. A NULL column
  // reads as an empty string.
  std::string Col(int i) const {
    auto* t = sqlite3_column_text(s, i);
    return t ? reinterpret_cast<const char*>(t) : "";
  }
};

// Reads by position: indices 0 to 6 must follow the order of kColumns, and the last step must have
// returned SQLITE_ROW.
PurchaseLedger::Row ReadRow(const Stmt& st) {
  PurchaseLedger::Row r;
  r.Id = st.Col(0);
  r.Product = st.Col(1);
  r.Price = sqlite3_column_double(st.s, 2);
  r.Currency = st.Col(3);
  r.State = st.Col(4);
  r.Created = sqlite3_column_int64(st.s, 5);
  r.PayableAt = sqlite3_column_int64(st.s, 6);
  return r;
}

// InState and Find both select this list, so a change here needs the matching change in ReadRow.
constexpr const char* kColumns = "id, product, price, currency, state, created, payable_at";

}  // namespace

// ---- ledger

PurchaseLedger::PurchaseLedger(const std::string& file) {
  // A failed open can still hand back a handle, so its message is read first and the handle closed
  // after. A null db_ is what Ok() reports and what the other methods test before they touch the
  // database.
  if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK) {
    error_ = "purchase ledger " + file + ": " + (db_ ? sqlite3_errmsg(db_) : "cannot open");
    sqlite3_close(db_);
    db_ = nullptr;
    return;
  }
  // Waits up to 2000 ms for a lock held by another connection instead of failing at once.
  sqlite3_busy_timeout(db_, 2000);
  char* msg = nullptr;
  // WAL with synchronous=FULL syncs the log at each commit, so that a recorded payment outlasts a
  // power cut. IF NOT EXISTS lets the same text run on a new and on an existing file.
  const char* schema =
      "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
      "CREATE TABLE IF NOT EXISTS transactions ("
      " id TEXT PRIMARY KEY, product TEXT NOT NULL, price REAL NOT NULL, currency TEXT NOT NULL,"
      " state TEXT NOT NULL, created INTEGER NOT NULL, payable_at INTEGER NOT NULL DEFAULT 0,"
      " updated INTEGER NOT NULL DEFAULT 0);";
  if (sqlite3_exec(db_, schema, nullptr, nullptr, &msg) != SQLITE_OK) {
    error_ = "purchase ledger " + file + ": " + (msg ? msg : "schema failed");
    // SQLite allocated the message, so it goes back through sqlite3_free once error_ holds a copy.
    sqlite3_free(msg);
    sqlite3_close(db_);
    db_ = nullptr;
  }
}

PurchaseLedger::~PurchaseLedger() {
  if (db_) sqlite3_close(db_);
}

// Parameter ?6 is used twice: a new row starts with updated equal to created. The primary key
// refuses a second row with the same id, which returns false and leaves the first one unchanged.
bool PurchaseLedger::Insert(const Row& row) {
  if (!db_) return false;
  Stmt st(db_,
          "INSERT INTO transactions (id, product, price, currency, state, created, payable_at, updated)"
          " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?6)");
  st.Text(1, row.Id);
  st.Text(2, row.Product);
  st.Real(3, row.Price);
  st.Text(4, row.Currency);
  st.Text(5, row.State);
  st.Int(6, row.Created);
  st.Int(7, row.PayableAt);
  bool ok = sqlite3_step(st.s) == SQLITE_DONE;
  if (!ok) Log::Error("purchase ledger: ", sqlite3_errmsg(db_));
  return ok;
}

// An UPDATE that matches nothing still ends in SQLITE_DONE, so the change count is what exposes an
// unknown id. The state the row leaves is not checked here; Tick and ConfirmPendingPurchase see to
// that.
bool PurchaseLedger::SetState(const std::string& id, const std::string& state) {
  if (!db_) return false;
  Stmt st(db_, "UPDATE transactions SET state = ?2, updated = ?3 WHERE id = ?1");
  st.Text(1, id);
  st.Text(2, state);
  st.Int(3, EpochSeconds());
  bool ok = sqlite3_step(st.s) == SQLITE_DONE && sqlite3_changes(db_) == 1;
  if (!ok) Log::Error("purchase ledger: no transaction ", id, " to mark ", state);
  return ok;
}

// Oldest first, the id settling ties within a second. The rows are copies and the statement is
// finalised on return, so callers may change states while they walk the result.
std::vector<PurchaseLedger::Row> PurchaseLedger::InState(const std::string& state) const {
  std::vector<Row> out;
  if (!db_) return out;
  std::string sql = std::string("SELECT ") + kColumns + " FROM transactions WHERE state = ?1 ORDER BY created, id";
  Stmt st(db_, sql.c_str());
  st.Text(1, state);
  while (sqlite3_step(st.s) == SQLITE_ROW) out.push_back(ReadRow(st));
  return out;
}

std::optional<PurchaseLedger::Row> PurchaseLedger::Find(const std::string& id) const {
  if (!db_) return std::nullopt;
  std::string sql = std::string("SELECT ") + kColumns + " FROM transactions WHERE id = ?1";
  Stmt st(db_, sql.c_str());
  st.Text(1, id);
  if (sqlite3_step(st.s) == SQLITE_ROW) return ReadRow(st);
  return std::nullopt;
}

// A payment counts before its delivery is confirmed; a row in "awaiting_payment" does not.
bool PurchaseLedger::Owns(const std::string& product) const {
  if (!db_) return false;
  Stmt st(db_, "SELECT 1 FROM transactions WHERE product = ?1 AND state IN ('paid', 'finished') LIMIT 1");
  st.Text(1, product);
  return sqlite3_step(st.s) == SQLITE_ROW;
}

// ---- catalogue

const CatalogEntry* StoreCatalog::Find(const std::string& id) const {
  // The result points into Products and holds only until that vector changes.
  for (const auto& p : Products)
    if (p.Id == id) return &p;
  return nullptr;
}

// Two decimals, with the symbol in front for USD and GBP and behind a decimal comma otherwise:
// 4.99 gives "$4.99" with USD and "$", but "4,99 €" with EUR and "€".
std::string StoreCatalog::PriceText(double price) const {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", price);
  std::string s = buf;
  if (Currency != "USD" && Currency != "GBP") {
    for (char& c : s)
      if (c == '.') c = ',';
    return s + " " + Symbol;
  }
  return Symbol + s;
}

// Fills a local catalogue and moves it to out at the very end, so a fault found halfway leaves out
// as it was.
bool ParseCatalog(const std::string& text, StoreCatalog& out, std::string* error) {
  auto fail = [&](const std::string& m) {
    if (error) *error = "store/catalog: " + m;
    return false;
  };
  std::string why;
  nlohmann::json j = ParseJsonOrDiscarded(text, &why);
  if (!j.is_object()) return fail(NotAnObject(why));
  StoreCatalog c;
  if (!j.contains("currency") || !j["currency"].is_string() || j["currency"].get<std::string>().size() != 3)
    return fail("\"currency\" must be a three-letter code");
  c.Currency = j["currency"];
  // Without a symbol the currency code takes its place, so 4.99 in CHF reads "4,99 CHF".
  c.Symbol = j.value("symbol", c.Currency);
  if (!j.contains("products") || !j["products"].is_array()) return fail("\"products\" must be an array");
  for (size_t i = 0; i < j["products"].size(); ++i) {
    const auto& p = j["products"][i];
    std::string at = "product " + std::to_string(i);
    if (!p.is_object() || !p.contains("id") || !p["id"].is_string()) return fail(at + ": \"id\" must be a string");
    CatalogEntry e;
    e.Id = p["id"];
    e.Title = p.value("title", e.Id);
    std::string type = p.value("type", std::string("consumable"));
    if (type != "consumable" && type != "nonconsumable") return fail(at + ": \"type\" must be consumable or nonconsumable");
    e.Type = type == "consumable" ? ProductType::Consumable : ProductType::NonConsumable;
    if (!p.contains("price") || !p["price"].is_number() || p["price"].get<double>() < 0)
      return fail(at + ": \"price\" must be a number of at least 0");
    e.Price = p["price"];
    // Searches the products accepted so far, so the message names the later of two entries with
    // the same id.
    if (c.Find(e.Id)) return fail(at + ": \"" + e.Id + "\" is listed twice");
    c.Products.push_back(e);
  }
  out = std::move(c);
  return true;
}

// ---- store

LocalStore::Config LocalStore::Config::FromSettings() {
  Config c;
  // A negative setting counts as 0, which lets the first Tick after Initialize finish the
  // start-up.
  c.InitSeconds = std::max(0.0, ServiceSettings::Get("store", "initSeconds", c.InitSeconds));
  c.PendingSeconds = std::max(0.0, ServiceSettings::Get("store", "pendingSeconds", c.PendingSeconds));
  return c;
}

LocalStore::LocalStore() : config_(Config::FromSettings()) {
  std::string err;
  auto text = Resources::LoadText("store/catalog", &err);
  // On a fault catalog_ keeps its empty product list, which Tick later turns into
  // OnInitializeFailed.
  if (!text || !ParseCatalog(*text, catalog_, &err)) error_ = err;
  // SQLite creates a missing file but not a missing directory, so this comes before the ledger is
  // opened.
  Paths::Ensure(Paths::DataDir());
  ledger_ = std::make_unique<PurchaseLedger>((Paths::DataDir() / "purchases.sqlite3").string());
  // A ledger fault replaces a catalogue fault: error_ holds one message.
  if (!ledger_->Ok()) error_ = ledger_->Error();
  if (!error_.empty()) Log::Error(error_);
}

LocalStore::LocalStore(Config config, StoreCatalog catalog, const std::string& ledgerFile)
    : config_(config), catalog_(std::move(catalog)), ledger_(std::make_unique<PurchaseLedger>(ledgerFile)) {
  if (!ledger_->Ok()) error_ = ledger_->Error();
}

LocalStore::~LocalStore() {
  // The guard's callback captures this store, so it is cleared before the canvas is destroyed and
  // cannot reach a store that is going away.
  if (sheetCanvas_ && Engine::Exists()) {
    if (auto* g = sheetCanvas_->GetComponent<OverlayGuard>()) g->OnGone = nullptr;
    Scene::Current().Destroy(sheetCanvas_);
  }
}

// PayLater sets due times by this clock and Tick compares against it, so both follow a clock given
// to SetClock.
int64_t LocalStore::Now() const { return clock_ ? clock_() : EpochSeconds(); }

bool LocalStore::ServicesInitialized() const { return ledger_ && ledger_->Ok(); }

// Keeps the listener as a bare pointer, so it must outlive its use here. No callback runs before a
// later Tick.
void LocalStore::Initialize(const std::vector<ProductDefinition>& products, const StoreListener* listener) {
  listener_ = listener;
  declared_ = products;
  initializing_ = true;
  initAt_ = Time::GameTime() + config_.InitSeconds;
}

// A paid row is reported once per run. A pending row is not noted in reported_, so the same id
// gets through again when its payment clears. Without a handler nothing is noted either.
void LocalStore::Report(const PurchaseLedger::Row& row) {
  if (!listener_ || !listener_->ProcessPurchase) return;
  if (row.State == "paid") {
    for (const auto& id : reported_)
      if (id == row.Id) return;
    reported_.push_back(row.Id);
  }
  listener_->ProcessPurchase(StorePurchase{row.Product, row.Id, row.Price, row.Currency});
}

void LocalStore::Tick() {
  double now = Time::GameTime();
  if (initializing_ && now >= initAt_) {
    initializing_ = false;
    // On failure initialized_ stays false, so InitiatePurchase goes on answering
    // "PurchasingUnavailable".
    if (!ServicesInitialized() || catalog_.Products.empty()) {
      if (listener_ && listener_->OnInitializeFailed)
        listener_->OnInitializeFailed(error_.empty() ? "no products in the catalogue" : error_);
      return;
    }
    initialized_ = true;
    std::vector<StoreProduct> list;
    for (const auto& d : declared_) {
      const CatalogEntry* e = catalog_.Find(d.Id);
      if (!e) continue;  // not on sale here
      list.push_back({e->Id, d.Type, e->Title, catalog_.PriceText(e->Price), e->Price, catalog_.Currency, ""});
    }
    // The product list goes out before any open purchase, so the listener knows the products when
    // ProcessPurchase arrives.
    if (listener_ && listener_->OnInitialized) listener_->OnInitialized(list);
    // Paid but never confirmed: reported again, as a phone's store does.
    for (const auto& row : ledger_->InState("paid")) Report(row);
    // Makes the poll below run in this same Tick, which picks up payments that cleared while the
    // game was closed.
    nextPoll_ = now;
  }
  if (initialized_ && now >= nextPoll_) {
    // Limits the ledger query to about one a second of game time; the due times themselves are
    // wall time.
    nextPoll_ = now + 1.0;
    int64_t wall = Now();
    for (const auto& row : ledger_->InState("awaiting_payment"))
      if (row.PayableAt <= wall && ledger_->SetState(row.Id, "paid")) {
        // The copy in row still says "awaiting_payment", and Report goes by the state, so the row
        // is read again.
        auto paid = ledger_->Find(row.Id);
        if (paid) Report(*paid);
      }
  }
}

// The generator is seeded once per process. A time of 1700000000 and a draw of 255 give
// "LS.1700000000.00000000000000ff".
std::string LocalStore::NewTransactionId() {
  static std::mt19937_64 rng(std::random_device{}());
  char buf[64];
  std::snprintf(buf, sizeof buf, "LS.%lld.%016llx", static_cast<long long>(EpochSeconds()),
                static_cast<unsigned long long>(rng()));
  return buf;
}

// Refusals reach the listener before this returns. Only a non-consumable is checked for ownership;
// a consumable can be bought repeatedly.
void LocalStore::InitiatePurchase(const std::string& productId) {
  auto failed = [&](const char* reason) {
    if (listener_ && listener_->OnPurchaseFailed) listener_->OnPurchaseFailed(productId, reason);
  };
  if (!initialized_) return failed("PurchasingUnavailable");
  if (sheetProduct_) return failed("ExistingPurchasePending");
  const CatalogEntry* e = catalog_.Find(productId);
  if (!e) return failed("ProductUnavailable");
  if (e->Type == ProductType::NonConsumable && ledger_->Owns(productId)) return failed("DuplicateTransaction");
  // Set before the sheet is built, so the purchase is open even without an engine, and Buy,
  // PayLater and Cancel work with no sheet on screen.
  sheetProduct_ = productId;
  BuildSheet(*e);
}

void LocalStore::Buy() {
  if (!sheetProduct_) return;
  // Looked up before CloseSheet, which clears the id; the entry itself lives in catalog_ and stays
  // valid.
  const CatalogEntry* e = catalog_.Find(*sheetProduct_);
  CloseSheet();
  if (!e) return;
  // Follows the field order of Row, where currency and state precede the price, not the column
  // order of the table.
  PurchaseLedger::Row row{NewTransactionId(), e->Id, catalog_.Currency, "paid", e->Price, EpochSeconds(), 0};
  if (!ledger_->Insert(row)) {
    if (listener_ && listener_->OnPurchaseFailed) listener_->OnPurchaseFailed(e->Id, "PaymentDeclined");
    return;
  }
  // The payment is committed but not yet reported. A process that stops here finds the row in
  // "paid" at its next start.
  if (AfterPayment) AfterPayment();
  Report(row);
}

// Like Buy, but the row waits: at clock 1000 with PendingSeconds 20 it becomes payable at 1020.
// The cast drops fractions, so 20.9 also gives 1020. The listener hears of it now as pending and
// again once Tick marks it paid.
void LocalStore::PayLater() {
  if (!sheetProduct_) return;
  const CatalogEntry* e = catalog_.Find(*sheetProduct_);
  CloseSheet();
  if (!e) return;
  int64_t now = Now();
  PurchaseLedger::Row row{NewTransactionId(), e->Id, catalog_.Currency, "awaiting_payment", e->Price, now,
                          now + static_cast<int64_t>(config_.PendingSeconds)};
  if (!ledger_->Insert(row)) {
    if (listener_ && listener_->OnPurchaseFailed) listener_->OnPurchaseFailed(e->Id, "PaymentDeclined");
    return;
  }
  Report(row);
}

void LocalStore::Cancel() {
  if (!sheetProduct_) return;
  // Copied because CloseSheet clears the optional.
  std::string id = *sheetProduct_;
  CloseSheet();
  if (listener_ && listener_->OnPurchaseFailed) listener_->OnPurchaseFailed(id, "UserCancelled");
}

// Asks the ledger, not the purchase passed in, so the answer turns false once Tick has marked the
// row paid. An unknown id is false too.
bool LocalStore::IsAwaitingPayment(const StorePurchase& purchase) const {
  auto row = ledger_->Find(purchase.TransactionId);
  return row && row->State == "awaiting_payment";
}

// Only "paid" moves on to "finished". Confirming a pending, finished or unknown transaction
// changes nothing.
void LocalStore::ConfirmPendingPurchase(const StorePurchase& purchase) {
  auto row = ledger_->Find(purchase.TransactionId);
  if (row && row->State == "paid") ledger_->SetState(purchase.TransactionId, "finished");
}

// Reached through the guard when something other than this store destroys the canvas. An open
// purchase then counts as cancelled, so the listener still gets an answer. The id is cleared
// before the callback, which may therefore start another purchase.
void LocalStore::ForgetSheet(GameObject* root) {
  if (root == sheetCanvas_) {
    sheetCanvas_ = nullptr;
    if (sheetProduct_) {
      std::string id = *sheetProduct_;
      sheetProduct_.reset();
      if (listener_ && listener_->OnPurchaseFailed) listener_->OnPurchaseFailed(id, "UserCancelled");
    }
  }
}

// Tells the listener nothing; the caller reports the outcome. Detaching the guard first keeps
// ForgetSheet from reporting a cancellation for a sheet closed on purpose.
void LocalStore::CloseSheet() {
  sheetProduct_.reset();
  if (sheetCanvas_ && Engine::Exists()) {
    if (auto* g = sheetCanvas_->GetComponent<OverlayGuard>()) g->OnGone = nullptr;
    Scene::Current().Destroy(sheetCanvas_);
  }
  sheetCanvas_ = nullptr;
}

void LocalStore::BuildSheet(const CatalogEntry& e) {
  if (!Engine::Exists()) return;
  Scene::BuildScope scope(Scene::Current());
  // Order 600 puts the sheet above the full-screen ads, which use 500.
  sheetCanvas_ = UiFactory::CanvasRoot("StoreSheetCanvas", kSortingOrder);
  sheetCanvas_->MarkPersistent();
  sheetCanvas_->AddComponent<OverlayGuard>()->OnGone = [this](GameObject* go) { ForgetSheet(go); };
  GameObject* root = UiFactory::Node("PurchaseSheetUI", sheetCanvas_, {0.5f, 0.5f}, {0, 0}, {0, 0});
  root->GetComponent<RectTransform>()->Stretch();
  root->AddComponent<Image>()->color = Color(0, 0, 0, 0.55f);
  GameObject* sheet = UiFactory::Panel("Sheet", root, {0.5f, 0}, {0, 430}, {1080, 860}, PopupStyle::Card(), 48);
  sheet->GetComponent<Image>()->colorTop = PopupStyle::CardTop();
  UiFactory::Panel("Grabber", sheet, {0.5f, 1}, {0, -40}, {160, 14}, Color::Hex(0xcbbfa8), 7);
  Text* store = UiFactory::Label("StoreName", sheet, {0.5f, 1}, {0, -110}, {960, 70}, "Forthold Store", 44,
                                 PopupStyle::Ink());
  store->bold = false;
  UiFactory::Label("ProductTitle", sheet, {0.5f, 1}, {0, -210}, {960, 90}, e.Title, 64, PopupStyle::Ink());
  UiFactory::Label("PriceText", sheet, {0.5f, 1}, {0, -310}, {960, 90}, catalog_.PriceText(e.Price), 72,
                   PopupStyle::Ribbon());
  Text* note = UiFactory::Label("SheetNote", sheet, {0.5f, 1}, {0, -390}, {960, 60},
                                e.Type == ProductType::NonConsumable ? "One-time purchase" : "Consumable", 36,
                                Color::Hex(0x8a7a66));
  note->bold = false;
  UiFactory::MakeButton("BuyButton", sheet, {0.5f, 0}, {0, 330}, {900, 130}, PopupStyle::Green(), "BUY", 60,
                        [this] { Buy(); })
      ->gameObject()->GetComponent<Image>()->cornerRadius = 40;
  // Measured from their centres, the two 440-wide buttons at -230 and 230 cover -450 to -10 and 10
  // to 450: the width of the BUY button above, with a gap of 20.
  UiFactory::MakeButton("PendingButton", sheet, {0.5f, 0}, {-230, 170}, {440, 110}, PopupStyle::Orange(),
                        "PAY LATER", 44, [this] { PayLater(); })
      ->gameObject()->GetComponent<Image>()->cornerRadius = 36;
  UiFactory::MakeButton("CancelButton", sheet, {0.5f, 0}, {230, 170}, {440, 110}, PopupStyle::Red(), "CANCEL", 44,
                        [this] { Cancel(); })
      ->gameObject()->GetComponent<Image>()->cornerRadius = 36;
}

}  // namespace fh
