// Replays the fuzz regression corpus through the fuzz programs' entries:
// every input that once broke a reader stays fixed.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/Log.h"
#include "fuzz/FuzzEntries.h"
#include "tests/TestUtil.h"

using namespace fh;
namespace fs = std::filesystem;

TEST(FuzzCorpusTest, EveryRegressionInputIsHandled) {
  // The inputs are malformed on purpose, so the readers' messages would flood the test output.
  Log::SetEnabled(false);
  fs::path root = FixturePath("fuzz");
  size_t replayed = 0;
  for (const fuzz::Target& t : fuzz::Targets()) {
    fs::path dir = root / t.name;
    // Each target needs its own corpus directory, named after it; adding a target without one
    // fails here.
    ASSERT_TRUE(fs::is_directory(dir)) << "no regression corpus for " << t.name;
    for (const auto& e : fs::directory_iterator(dir)) {
      SCOPED_TRACE(e.path().string());
      std::string data = ReadText(e.path());
      EXPECT_EQ(t.entry(reinterpret_cast<const uint8_t*>(data.data()), data.size()), 0);
      ++replayed;
    }
  }
  // Directories that exist but are all empty would otherwise pass without replaying anything.
  EXPECT_GT(replayed, 0u);
  Log::SetEnabled(true);
}

TEST(FuzzCorpusTest, TheShippedLevelsAndFixturesPassTheLevelEntry) {
  for (const fs::path& dir : {fs::path(FORTHOLD_ASSET_DIR) / "LevelsJSON", FixturePath("levels")})
    for (const auto& e : fs::directory_iterator(dir)) {
      SCOPED_TRACE(e.path().string());
      std::string data = ReadText(e.path());
      // Real level files go through the same entry as the broken ones; the result is not compared,
      // so the check is that the call returns.
      fuzz::Level(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    }
}
