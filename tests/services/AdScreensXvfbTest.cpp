// The ad overlays and the purchase sheet drawn in a real window over a
// battle. With FORTHOLD_SHOT_DIR set, each picture is also saved there.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/platform/Window.h"
#include "engine/render/GlBackend.h"
#include "engine/render/Png.h"
#include "engine/render/Renderer.h"
#include "services/AdvertisementController.h"
#include "services/HouseAdNetwork.h"
#include "services/LocalStore.h"
#include "services/PurchaseController.h"
#include "tests/render/XDisplay.h"
#include "tests/services/ServicesFixture.h"
#include "tests/ui/ScreenFixture.h"

namespace fh::test {
namespace {

// Runs one scripted pass over a real window: banner, interstitial, rewarded video and purchase
// sheet are opened in turn above a stored level, and the texts of each rendered frame are checked.
// Draw renders the scene and returns the overlay texts of that last frame, and Has looks for an
// exact match among them. The engine clock is advanced by hand between steps, so the countdown
// texts are predictable. Controllers live in the engine's scene but use a network and a store
// owned by the test body, so the scene has to be cleared before those two go.
class AdScreensXvfbTest : public ScreenFixture {
 protected:
  AdScreensXvfbTest() { Paths::SetDataDir(data.path()); }
  ~AdScreensXvfbTest() override { engine.scene().Clear(); }
  std::vector<std::string> Draw(Renderer& r, const char* shot) {
    r.Render();
    if (const char* dir = std::getenv("FORTHOLD_SHOT_DIR")) {
      std::string err;
      EXPECT_TRUE(r.SaveScreenshot(std::filesystem::path(dir) / shot, &err)) << err;
    }
    return r.LastFrame().overlay.Texts();
  }
  static bool Has(const std::vector<std::string>& texts, const std::string& t) {
    return std::find(texts.begin(), texts.end(), t) != texts.end();
  }
  TempDir data;
};

TEST_F(AdScreensXvfbTest, OverlaysAndPurchaseSheetAreDrawnAboveTheBattle) {
  DriverLeakScope leaks;
  XDisplay display;
  if (!display.ok()) GTEST_SKIP() << "no X server could be started";
  Window window;
  std::string err;
  if (!OpenTestWindow(window, 540, 960, &err)) GTEST_SKIP() << err;
  {
    // This inner block destroys the renderer, the ad network and the store at its end, while the
    // window they draw into is still open.
    OpenStoredLevel(3);
    auto backend = MakeGlBackend(&err);
    ASSERT_TRUE(backend) << err;
    Renderer renderer(std::move(backend));
    HouseAdNetwork::Config c;
    c.InitSeconds = 0.1;
    c.LatencySeconds = 0.2;
    c.CountdownInterstitial = 5;
    c.CountdownRewarded = 15;
    HouseAdNetwork network(c);
    ASSERT_TRUE(network.LoadCreatives(&err)) << err;
    auto* go = engine.scene().CreateObject("controllers");
    auto* ads = go->AddComponent<AdvertisementController>();
    ads->UseProvider(&network);
    ads->Init();
    // Three seconds cover the controller's own start delay, the 0.1 s initialisation and the 0.2 s
    // load latency.
    engine.Advance(3);

    ads->ShowBanner();
    auto texts = Draw(renderer, "ad-banner.png");
    // The modulo keeps index 2 in range for a small set of creatives: with two of them, 2 % 2
    // picks the first.
    EXPECT_TRUE(Has(texts, network.Creatives()[2 % network.Creatives().size()].Headline)) << "the banner's creative";

    ads->ShowInterstitial();
    engine.Advance(1.5);
    texts = Draw(renderer, "ad-interstitial.png");
    EXPECT_TRUE(Has(texts, "AD"));
    // Of the 5 s countdown 3.5 s are left after 1.5 s, and the text rounds up to 4.
    EXPECT_TRUE(Has(texts, "Close in 4")) << "the countdown";
    network.CloseFullscreen();
    engine.Advance(4.5);  // the next loads
    ads->HideBanner();

    ads->ShowRewardedVideo(RewardedType::Freeze);
    engine.Advance(3.5);
    texts = Draw(renderer, "ad-rewarded.png");
    // 15 s less 3.5 s leaves 11.5 s, shown rounded up as 12.
    EXPECT_TRUE(Has(texts, "Reward in 12"));
    network.CloseFullscreen();
    engine.Step();

    LocalStore::Config sc;
    sc.InitSeconds = 0;
    StoreCatalog catalog;
    ASSERT_TRUE(ParseCatalog(*Resources::LoadText("store/catalog"), catalog, &err)) << err;
    LocalStore shop(sc, catalog, (data.path() / "ledger.sqlite3").string());
    auto* purchases = go->AddComponent<PurchaseController>();
    purchases->UseStore(&shop);
    ASSERT_TRUE(engine.RunUntil([&] { return purchases->IsInitialized; }, 3));
    purchases->OnPurchaseClicked("forthold.bundle2");
    engine.Step();
    texts = Draw(renderer, "purchase-sheet.png");
    EXPECT_TRUE(Has(texts, "Knight Bundle"));
    EXPECT_TRUE(Has(texts, "4,99 €"));
    EXPECT_TRUE(Has(texts, "PAY LATER"));
    shop.Cancel();
    // The fixture's destructor would clear the scene too late: network and shop are locals of this
    // block and the controllers still point at them.
    engine.scene().Clear();
  }
  window.Close();
}

}  // namespace
}  // namespace fh::test
