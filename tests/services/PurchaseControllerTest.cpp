// Store purchases through the real controller and the desktop store (its
// ledger in a temporary directory); the back-end's conversion doubled.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Ui.h"
#include "services/AnalyticsController.h"
#include "services/BackendLink.h"
#include "services/LocalStore.h"
#include "services/PurchaseController.h"
#include "tests/services/ServicesFixture.h"

namespace fh::test {
namespace {

// Buys products through the real controller and a store whose transactions live in an SQLite
// ledger, then checks the profile, the events raised and the ledger's states. Open builds the
// store and the controller, and Buy clicks a product and confirms it on the sheet. Profile and
// ledger are files in one temporary directory, so calling Open again acts as a restart that finds
// earlier transactions. The crash tests use this by killing a child process in mid-purchase and
// reopening on what it left behind. Before reopening, the scene has to be cleared and user set to
// null.
StoreCatalog ShippedCatalog(const std::string& currency = "") {
  StoreCatalog c;
  std::string err;
  auto text = Resources::LoadText("store/catalog", &err);
  EXPECT_TRUE(text && ParseCatalog(*text, c, &err)) << err;
  if (!currency.empty()) c.Currency = currency;
  return c;
}

// Answers at once, inside the request, and notes what was asked. The result is the amount times
// rate, narrowed to a float, so tests compare it with a tolerance.
class FakeConverter : public ICurrencyConverter {
 public:
  std::vector<std::pair<std::string, double>> asked;
  ConvertCurrencyResponseDTO answer{true, 0};
  double rate = 1.1;
  void ConvertCurrencyRequest(const std::string& currency, double amount,
                              std::function<void(const ConvertCurrencyResponseDTO&)> done) override {
    asked.emplace_back(currency, amount);
    ConvertCurrencyResponseDTO r = answer;
    if (r.success) r.result = static_cast<float>(amount * rate);
    done(r);
  }
};

class PurchaseTest : public ServicesTest {
 protected:
  // The controller points at the store, so the scene goes first. The empty link then removes any
  // converter that belonged to a single test.
  ~PurchaseTest() override {
    engine.scene().Clear();
    shop.reset();
    BackendLink::Install({});
  }
  void Open(const std::string& currency = "", double pendingSeconds = 2) {
    // A user is started only when none is set, so a test can prepare the profile before opening
    // the store.
    if (!user) StartUser();
    LocalStore::Config cfg;
    cfg.InitSeconds = 0;
    cfg.PendingSeconds = pendingSeconds;
    // This destroys the previous store, if any. A controller still in the scene would be left with
    // a dangling pointer, hence the need to clear it beforehand.
    shop = std::make_unique<LocalStore>(cfg, ShippedCatalog(currency), (dir.path() / "ledger.sqlite3").string());
    ASSERT_TRUE(shop->Error().empty()) << shop->Error();
    GameObject* go = engine.scene().CreateObject("controllers");
    purchases = go->AddComponent<PurchaseController>();
    purchases->UseStore(shop.get());
    shop->SetClock([this] { return now; });
    // A second Open would otherwise leave two sets of handlers and count everything twice.
    // Subscribing before the store is ready also catches purchases delivered during the start.
    subs.Clear();
    subs += PurchaseController::PurchaseSuccessful.Subscribe([this](int g) { successful.push_back(g); });
    subs += PurchaseController::PurchaseFailed.Subscribe([this] { ++failed; });
    subs += PurchaseController::IAPRevenueGenerated.Subscribe([this](double r) { revenue.push_back(r); });
    ASSERT_TRUE(engine.RunUntil([this] { return purchases->IsInitialized; }, 5));
    engine.Advance(0.2);
  }
  // Taps a button of the purchase sheet.
  void Tap(const char* button) {
    GameObject* sheet = engine.scene().Find("PurchaseSheetUI");
    ASSERT_NE(sheet, nullptr);
    std::vector<Button*> buttons;
    sheet->GetComponentsInChildren<Button>(buttons);
    for (Button* b : buttons)
      if (b->gameObject()->name() == button) return b->Click();
    FAIL() << "no " << button;
  }
  void Buy(const std::string& id) {
    // Clicking only opens the sheet; nothing is bought until its button is tapped. The short wait
    // then lets payment and delivery finish.
    purchases->OnPurchaseClicked(id);
    Tap("BuyButton");
    engine.Advance(0.2);
  }

  std::unique_ptr<LocalStore> shop;
  PurchaseController* purchases = nullptr;
  std::vector<int> successful;
  std::vector<double> revenue;
  int failed = 0;
  SubscriptionSet subs;
};

// Every row starts from a new profile and an empty ledger, so that one product's contents, or an
// ad removal already owned, cannot affect the next. Amounts are compared with those before the
// purchase: bundle3 adds 2000 gold and 20 of each of the four items.
TEST_F(PurchaseTest, EachProductDeliversItsContents) {
  struct Case {
    const char* id;
    int gold, each;
    bool noAds;
    int reported;
  };
  const Case cases[] = {
      {"forthold.bundle3", 2000, 20, false, 2000}, {"forthold.bundle1", 500, 5, false, 500},
      {"forthold.gold6", 8000, 0, false, 8000},    {"forthold.specialbundle", 200, 0, true, 200},
      {"forthold.noads", 0, 0, true, 0},
  };
  for (const Case& c : cases) {
    engine.scene().Clear();
    user = nullptr;
    std::filesystem::remove_all(dir.path() / "prefs.json");
    std::filesystem::remove(dir.path() / "ledger.sqlite3");
    successful.clear();
    Open();
    int gold = user->GetGold(), army = user->GetPowerUpArmyCount(), freeze = user->GetPowerUpFreezeCount();
    int light = user->GetBoosterLightningCount(), mana = user->GetManaBoosterCount();
    Buy(c.id);
    EXPECT_EQ(user->GetGold(), gold + c.gold) << c.id;
    EXPECT_EQ(user->GetPowerUpArmyCount(), army + c.each) << c.id;
    EXPECT_EQ(user->GetPowerUpFreezeCount(), freeze + c.each) << c.id;
    EXPECT_EQ(user->GetBoosterLightningCount(), light + c.each) << c.id;
    EXPECT_EQ(user->GetManaBoosterCount(), mana + c.each) << c.id;
    EXPECT_EQ(user->IsNoAdsPurchased(), c.noAds) << c.id;
    // The success event carries the gold amount and is raised even when that is 0, as for the ad
    // removal.
    EXPECT_EQ(successful, std::vector<int>{c.reported}) << c.id;
    EXPECT_EQ(shop->Ledger().InState("finished").size(), 1u) << c.id;
  }
}

TEST_F(PurchaseTest, PiggyBankMovesItsGoldAndEmpties) {
  Open();
  user->SetPiggyBankGold(600);
  int gold = user->GetGold();
  Buy("forthold.piggybank");
  EXPECT_EQ(user->GetGold(), gold + 600);
  EXPECT_EQ(user->GetPiggyBankGold(), 0);
  EXPECT_EQ(successful, std::vector<int>{600});
}

// Shows that a pending payment follows the store's clock and not the engine's. The engine runs for
// 5 s while now moves by 2, short of the 3 s needed, so nothing is delivered. One more second on
// the clock completes the payment, and the store notices it within the next 1.5 s of frames.
TEST_F(PurchaseTest, CancelFailsAndPayLaterDeliversOnlyOncePaid) {
  Open("", 3);
  int gold = user->GetGold();
  purchases->OnPurchaseClicked("forthold.gold1");
  Tap("CancelButton");
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(Count("purchase_failed"), 1u);

  purchases->OnPurchaseClicked("forthold.gold1");
  Tap("PendingButton");
  engine.Advance(2.5);
  now += 2;
  engine.Advance(2.5);
  EXPECT_EQ(user->GetGold(), gold) << "nothing while the payment is pending";
  EXPECT_TRUE(successful.empty());
  EXPECT_EQ(Count("purchase_pending"), 1u);
  now += 1;
  ASSERT_TRUE(engine.RunUntil([&] { return !successful.empty(); }, 1.5));
  EXPECT_EQ(user->GetGold(), gold + 150);
  EXPECT_EQ(Count("purchase_delivered"), 1u);
}

// The second click is refused before a sheet opens and counts as a failure, while the first
// purchase stays the single success.
TEST_F(PurchaseTest, NonConsumableIsSoldOncePerAccount) {
  Open();
  Buy("forthold.noads");
  purchases->OnPurchaseClicked("forthold.noads");
  EXPECT_EQ(engine.scene().Find("PurchaseSheetUI"), nullptr);
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(successful.size(), 1u);
}

// The EUR price of 0.99 at a rate of 1.1 is reported as about 1.089 dollars. Delivery does not
// depend on the conversion: when it fails, the revenue event is left out but the player still gets
// the goods.
TEST_F(PurchaseTest, RevenueInUsDollarsConvertsOtherCurrencies) {
  FakeConverter conv;
  BackendLink::Install({&conv, nullptr});
  Open();
  Buy("forthold.gold1");
  ASSERT_EQ(conv.asked.size(), 1u);
  EXPECT_EQ(conv.asked[0].first, "EUR");
  EXPECT_DOUBLE_EQ(conv.asked[0].second, 0.99);
  ASSERT_EQ(revenue.size(), 1u);
  EXPECT_NEAR(revenue[0], 0.99 * 1.1, 1e-5);

  conv.answer = {};  // the back-end could not answer
  Buy("forthold.gold2");
  EXPECT_EQ(revenue.size(), 1u) << "a failed conversion reports no revenue";
  EXPECT_EQ(successful.size(), 2u) << "but the purchase is delivered";
}

TEST_F(PurchaseTest, UsDollarPriceIsReportedWithoutConversion) {
  FakeConverter conv;
  BackendLink::Install({&conv, nullptr});
  Open("USD");
  Buy("forthold.gold3");
  EXPECT_TRUE(conv.asked.empty());
  EXPECT_EQ(revenue, std::vector<double>{4.99});
}

// The paid row is written straight into the ledger, and the reopened store offers it for delivery.
// The controller reports a failure and still finishes the transaction, otherwise it would come
// back at every start.
TEST_F(PurchaseTest, UnknownProductIsRefusedAndItsTransactionClosed) {
  Open();
  // A paid transaction for a product this build does not sell.
  ASSERT_TRUE(shop->Ledger().Insert({"T-1", "forthold.gold99", "EUR", "paid", 1.0, 1, 0}));
  engine.scene().Clear();
  user = nullptr;
  failed = 0;
  Open();
  EXPECT_EQ(failed, 1);
  EXPECT_TRUE(successful.empty());
  EXPECT_EQ(shop->Ledger().Find("T-1")->State, "finished");
}

// The game is killed with SIGKILL at a point of a purchase; the next start
// must deliver it exactly once.
class PurchaseCrashTest : public PurchaseTest {
 protected:
  // Static because Stop is installed as a plain function and has no fixture to reach.
  static inline int pipeFd = -1;
  // The byte tells the parent that the chosen point is reached. Waiting forever afterwards makes
  // sure that no later step of the purchase runs before the kill arrives.
  static void Stop() {
    char c = 'x';
    (void)!write(pipeFd, &c, 1);
    for (;;) pause();
  }
  // Runs a purchase in a forked child and kills it at one of two points: after payment or after
  // delivery. The child shares the temporary directory, so its files remain for the parent, but
  // hooks set in the child do not exist in the parent. Callers must not have a store open, since
  // an SQLite connection must not be carried across a fork.
  void KillDuring(bool afterDelivery) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      pipeFd = fds[1];
      if (afterDelivery) PurchaseController::AfterDelivery = Stop;
      else LocalStore::AfterPayment = Stop;
      Open();
      Buy("forthold.gold2");
      _exit(3);  // not reached
    }
    // With the parent's copy of the write end closed, a child that ends early makes the read
    // return 0 instead of blocking for good.
    close(fds[1]);
    char c = 0;
    ASSERT_EQ(read(fds[0], &c, 1), 1) << "the child did not reach the point";
    close(fds[0]);
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    int status = 0;
    // Collects the dead child, so its files are final before the game is opened again.
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  }
  // The first start has to settle the interrupted purchase, and the second must find nothing left
  // to do. Both see the same gold, the old amount plus 500, and one finished transaction.
  void RestartTwice(int startGold) {
    for (int run = 0; run < 2; ++run) {
      engine.scene().Clear();
      user = nullptr;
      successful.clear();
      Open();
      EXPECT_EQ(user->GetGold(), startGold + 500) << "run " << run;
      EXPECT_EQ(shop->Ledger().InState("paid").size(), 0u);
      EXPECT_EQ(shop->Ledger().InState("finished").size(), 1u);
    }
  }
};

// At the kill the ledger says paid but the profile has no gold yet, so the next start has to
// deliver.
TEST_F(PurchaseCrashTest, KilledAfterPaymentIsDeliveredAtTheNextStartOnce) {
  StartUser();
  int gold = user->GetGold();
  engine.scene().Clear();
  user = nullptr;
  KillDuring(false);
  RestartTwice(gold);
}

// Here the profile already holds the gold while the ledger still says paid. The next start must
// recognise the transaction as delivered and only finish it.
TEST_F(PurchaseCrashTest, KilledAfterDeliveryBeforeTheStoreKnewIsNotDeliveredAgain) {
  StartUser();
  int gold = user->GetGold();
  engine.scene().Clear();
  user = nullptr;
  KillDuring(true);
  RestartTwice(gold);
}

// Each text breaks one catalogue rule, such as a four-letter currency, a negative price or a
// repeated id. The error has to contain the given fragment, so the message points to the actual
// mistake.
TEST(StoreCatalog, BrokenCataloguesAreNamed) {
  struct Case {
    const char* text;
    const char* says;
  };
  const Case cases[] = {
      {"{", "not a JSON object"},
      {R"({"currency": "EURO", "products": []})", "three-letter"},
      {R"({"currency": "EUR", "products": [{"id": "a", "price": -1}]})", "price"},
      {R"({"currency": "EUR", "products": [{"id": "a", "price": 1}, {"id": "a", "price": 2}]})", "twice"},
      {R"({"currency": "EUR", "products": [{"id": "a", "type": "gift", "price": 1}]})", "type"},
  };
  for (const Case& c : cases) {
    StoreCatalog out;
    std::string err;
    EXPECT_FALSE(ParseCatalog(c.text, out, &err)) << c.text;
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
  }
}

}  // namespace
}  // namespace fh::test
