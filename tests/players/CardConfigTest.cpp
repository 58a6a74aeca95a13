/*
 * Checks card statistics, powers, prices and parsing, first on cards built in the test and then on
 * the game's own card data. CardWith fills a card and calculates its powers, while GameCards loads
 * the shipped cards once and shares them between the two design tests. Powers are a stored list
 * with level l at index l - 1, so they reflect the fields as they were when CalculatePowers ran.
 * The last test turns the loaded data into a Markdown table and requires docs/cards.md to contain
 * it exactly.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "players/CardConfig.h"
#include "players/CardModel.h"
#include "tests/TestUtil.h"

using namespace fh;

namespace {

// CalculatePowers has to run last, since it reads the level count, radius and curves set above it
// and stores the result.
CardConfig CardWith(CardCurve damage, CardCurve hp, CardCurve speed, float radius = 0, int maxLevel = 10) {
  CardConfig c;
  c.MaxLevel = maxLevel;
  c.DamageAreaRadius = radius;
  c.DamageCurve = std::move(damage);
  c.HitPointCurve = std::move(hp);
  c.HitSpeedCurve = std::move(speed);
  c.CalculatePowers();
  return c;
}

// The lambda runs on the first call, so a load failure is reported in whichever test asks first.
// Later callers get the same empty list without a second report, which is why a caller must check
// the size before indexing.
const std::vector<CardConfig>& GameCards() {
  static std::vector<CardConfig> cards = [] {
    std::string err;
    auto c = LoadCardConfigs(&err);
    EXPECT_TRUE(c) << err;
    return c ? *c : std::vector<CardConfig>{};
  }();
  return cards;
}

}  // namespace

TEST(CardConfigTest, RoundsHalvesToEven) {
  // The inputs ending in .5 are exact in binary, so they are true ties: 12.5 goes down to 12 and
  // 13.5 up to 14. 12.49 and 12.51 show that anything off the tie rounds to the nearest integer.
  struct Case {
    float in;
    int out;
  } cases[] = {{12.5f, 12}, {13.5f, 14}, {0.5f, 0}, {1.5f, 2}, {12.49f, 12}, {12.51f, 13}, {7.0f, 7}, {-0.5f, 0}};
  for (auto c : cases) EXPECT_EQ(RoundHalfToEven(c.in), c.out) << c.in;
}

TEST(CardConfigTest, CurvesInterpolateBetweenKeysAndHoldOutside) {
  CardCurve curve({{1, 0.10f}, {5, 0.30f}, {10, 0.80f}});
  EXPECT_FLOAT_EQ(curve.Evaluate(1), 0.10f);
  // Level 3 is halfway between keys 1 and 5, so the value is 0.10 + 0.5 * 0.20 = 0.20.
  EXPECT_FLOAT_EQ(curve.Evaluate(3), 0.20f);
  EXPECT_FLOAT_EQ(curve.Evaluate(5), 0.30f);
  // Level 6 is one fifth of the way from key 5 to key 10: 0.30 + 0.2 * 0.50 = 0.40.
  EXPECT_FLOAT_EQ(curve.Evaluate(6), 0.40f);
  EXPECT_FLOAT_EQ(curve.Evaluate(0), 0.10f) << "before the first key";
  EXPECT_FLOAT_EQ(curve.Evaluate(12), 0.80f) << "after the last key";
  // A curve without keys evaluates to zero instead of failing.
  EXPECT_FLOAT_EQ(CardCurve().Evaluate(3), 0.0f);

  // Statistics are the curve times 100, halves to even.
  CardConfig c = CardWith(CardCurve({{1, 0.125f}, {2, 0.135f}}), CardCurve({{1, 0.3f}}), CardCurve({{1, 0.6f}}));
  // 0.125 becomes 12.5 and drops to the even 12, while 0.135 becomes 13.5 and rises to the even
  // 14.
  EXPECT_EQ(c.GetDamage(1), 12);
  EXPECT_EQ(c.GetDamage(2), 14);
  // Level 7 lies past the single key at level 1, so the curve holds 0.3.
  EXPECT_EQ(c.GetHitpoint(7), 30);
  EXPECT_EQ(c.GetHitSpeed(1), 60);
}

TEST(CardConfigTest, PowersFollowTheFormulaForEveryLevel) {
  // The damage curve gives 10 at level 1 and 30 at level 3. The radius of 0.5 is below the
  // formula's floor of 1, so the area term stays at 105.3.
  CardConfig c = CardWith(CardCurve({{1, 0.10f}, {3, 0.30f}}), CardCurve({{1, 0.30f}}), CardCurve({{1, 0.60f}}), 0.5f, 3);
  ASSERT_EQ(c.Powers().size(), 3u);
  // 2.36*10 + 0.31*30 + 5.2*60 + 105.3*max(1, 0.5)
  EXPECT_FLOAT_EQ(c.Powers()[0], 2.36f * 10 + 0.31f * 30 + 5.2f * 60 + 105.3f);
  EXPECT_FLOAT_EQ(c.Powers()[2], 2.36f * 30 + 0.31f * 30 + 5.2f * 60 + 105.3f);
  // A radius above 1 does scale the area term: 105.3 * 2.5 = 263.25.
  CardConfig area = CardWith(CardCurve({{1, 0.10f}}), CardCurve({{1, 0.30f}}), CardCurve({{1, 0.60f}}), 2.5f, 1);
  EXPECT_FLOAT_EQ(area.Powers()[0], 2.36f * 10 + 0.31f * 30 + 5.2f * 60 + 105.3f * 2.5f);
  // Changing the card later does not refresh the stored powers.
  c.MaxLevel = 5;
  EXPECT_EQ(c.Powers().size(), 3u);
}

TEST(CardConfigTest, LevelWithPowerIsTheFirstStrictlyAbove) {
  CardConfig c;
  c.MaxLevel = 3;
  // Setting the powers directly bypasses the formula and gives round thresholds to compare
  // against.
  c.SetPowersForTest({100, 150, 210});
  std::vector<std::string> lines;
  // The sink holds a reference to the local lines, so it must be removed before this test returns.
  // The loop uses EXPECT rather than ASSERT, so a wrong level cannot skip the reset.
  Log::SetSink([&](LogLevel, std::string_view l) { lines.emplace_back(l); });
  // A power equal to a level's own power moves on to the next: 100 is not below 100, so it gives
  // level 2. When no level lies strictly above, as with 210 and 5000, the result stays at
  // MaxLevel.
  struct Case {
    float power;
    int level;
  } cases[] = {{99, 1}, {100, 2}, {149.9f, 2}, {150, 3}, {209.9f, 3}, {210, 3}, {5000, 3}, {-1, 1}};
  for (auto k : cases) EXPECT_EQ(c.GetCardLevelWithPower(k.power), k.level) << k.power;
  Log::SetSink(nullptr);
  ASSERT_GE(lines.size(), 2u);
  // These two lines come from the first case: the power passed in, then the level-1 power it was
  // compared with.
  EXPECT_EQ(lines[0], "Max Power: 99");
  EXPECT_EQ(lines[1], "Compared Power: 100");
}

TEST(CardConfigTest, UnlockAndUpgradePrices) {
  CardConfig c;
  // A default card has the price of Id 0. Both checks fit 100 * (Id + 1), so Id 8 costs 900.
  EXPECT_EQ(c.GetUnlockCost(), 100);
  c.Id = 8;
  EXPECT_EQ(c.GetUnlockCost(), 900);
  int expected[] = {80, 200, 400, 800, 2000, 3000, 4000, 6000, 8000};
  for (int level = 1; level <= 9; ++level) EXPECT_EQ(c.GetUpgradeCost(level), expected[level - 1]) << level;
  // Every level tried outside 1 to 9, zero and negatives included, gets the same price of 40000
  // rather than an error.
  for (int level : {0, 10, -1, 11, 1000}) EXPECT_EQ(c.GetUpgradeCost(level), 40000) << level;
}

TEST(CardConfigTest, BrokenCardFilesNameTheCardAndKey) {
  std::string game = ReadText(std::filesystem::path(FORTHOLD_ASSET_DIR) / "cards.json");
  // Stops here on a missing file, because parsing empty text in edit would throw.
  ASSERT_FALSE(game.empty());
  // Each call parses the game's text afresh, so every broken case carries one fault in an
  // otherwise valid file.
  auto edit = [&](auto change) {
    nlohmann::json j = nlohmann::json::parse(game);
    change(j);
    return j.dump();
  };
  // The expected text is a fragment of the message, which leaves the rest of the wording free.
  struct Case {
    std::string text;
    std::string expected;
  } cases[] = {
      {"{not json", "c.json: not valid JSON"},
      {"[]", "c.json: expected an object with a \"Cards\" list"},
      {edit([](auto& j) { j["Cards"].erase(8); }), "must hold 9 cards, got 8"},
      {edit([](auto& j) { j["Cards"][3].erase("ManaCost"); }), "c.json: card 3: missing key \"ManaCost\""},
      {edit([](auto& j) { j["Cards"][2]["Name"] = 5; }), "card 2: \"Name\" must be a string, got 5"},
      {edit([](auto& j) { j["Cards"][1]["Id"] = 4; }), "card 1: \"Id\" must be 1"},
      {edit([](auto& j) { j["Cards"][0]["MaxLevel"] = 0; }), "card 0: \"MaxLevel\" must be at least 1, got 0"},
      {edit([](auto& j) { j["Cards"][5]["AttackDistance"] = "far"; }), "card 5: \"AttackDistance\" must be a number"},
      {edit([](auto& j) { j["Cards"][4]["DamageCurve"] = nlohmann::json::parse("[[5, 1], [2, 3]]"); }),
       "card 4: \"DamageCurve\" must be a list of [level, value] pairs with rising levels"},
      {edit([](auto& j) { j["Cards"][6]["HitSpeedCurve"] = nlohmann::json::array(); }), "card 6: \"HitSpeedCurve\""},
      {edit([](auto& j) { j["Cards"][7]["HitPointCurve"] = nlohmann::json::parse("[[1, -2]]"); }),
       "card 7: \"HitPointCurve\""},
  };
  for (auto& k : cases) {
    std::string err;
    EXPECT_FALSE(ParseCardConfigs(k.text, "c.json", &err));
    EXPECT_NE(err.find(k.expected), std::string::npos) << "got: " << err;
  }
  std::string err;
  // The unedited text must parse, which shows that the failures above come from the edits.
  EXPECT_TRUE(ParseCardConfigs(game, "c.json", &err)) << err;
}

TEST(CardModelTest, StoresIdAndLevel) {
  // The object's keys are dumped in alphabetical order, so the text can be compared whole.
  nlohmann::json j = CardModel(3, 7);
  EXPECT_EQ(j.dump(), R"({"Id":3,"UpgradeLevel":7})");
  EXPECT_EQ(j.get<CardModel>(), CardModel(3, 7));
  // A missing Id reads as 0 and the unknown key is ignored. In the next check an Id of the wrong
  // type also falls back to 0, and the absent level becomes 1.
  EXPECT_EQ(nlohmann::json::parse(R"({"UpgradeLevel":2,"x":1})").get<CardModel>(), CardModel(0, 2));
  EXPECT_EQ(nlohmann::json::parse(R"({"Id":"a"})").get<CardModel>(), CardModel(0, 1));
}

// The nine designs: a progression of rising prices and power, with no card
// strictly better than a cheaper one for the same gold.
TEST(CardDesignTest, GameCardsFormAProgression) {
  const auto& cards = GameCards();
  ASSERT_EQ(cards.size(), 9u);
  for (size_t i = 0; i < cards.size(); ++i) {
    const CardConfig& c = cards[i];
    SCOPED_TRACE(c.Name);
    // Ids must equal list positions.
    EXPECT_EQ(c.Id, static_cast<int>(i));
    EXPECT_FALSE(c.Name.empty());
    EXPECT_FALSE(c.Target.empty());
    EXPECT_LE(c.UnlocksAtLevel, 80);
    EXPECT_GE(c.MaxLevel, 2);
    EXPECT_GT(c.MovementSpeed, 0);
    // An ASSERT, because the loops below index the list up to MaxLevel.
    ASSERT_EQ(c.Powers().size(), static_cast<size_t>(c.MaxLevel));
    // Power must rise strictly with each level, but a single statistic may stay level, as rounding
    // can give two levels the same integer.
    for (int l = 2; l <= c.MaxLevel; ++l) {
      EXPECT_GT(c.Powers()[l - 1], c.Powers()[l - 2]) << "level " << l;
      EXPECT_GE(c.GetDamage(l), c.GetDamage(l - 1));
      EXPECT_GE(c.GetHitpoint(l), c.GetHitpoint(l - 1));
      EXPECT_GE(c.GetHitSpeed(l), c.GetHitSpeed(l - 1));
    }
    EXPECT_GT(c.GetHitSpeed(1), 0);
    if (i == 0) {
      EXPECT_EQ(c.UnlocksAtLevel, 1) << "the starting card is owned from level 1";
      continue;
    }
    // From here each card is compared with the one before it, which the first card lacks. The
    // level loop stops at the smaller MaxLevel so that neither power list is read past its end.
    const CardConfig& prev = cards[i - 1];
    EXPECT_GT(c.UnlocksAtLevel, prev.UnlocksAtLevel);
    EXPECT_GT(c.ManaCost, prev.ManaCost);
    for (int l = 1; l <= std::min(c.MaxLevel, prev.MaxLevel); ++l)
      EXPECT_GT(c.Powers()[l - 1], prev.Powers()[l - 1]) << "level " << l;
    // A new card lifts the bots little: they match the strongest card owned.
    EXPECT_LE(c.Powers()[0] - prev.Powers()[0], i == 1 ? 5.0f : 100.0f) << "level-1 power over " << prev.Name;
  }
  EXPECT_GE(cards.back().UnlocksAtLevel, 60) << "unlocks spread over the first 80 levels";

  // For the same gold (per unit of ManaCost), a pricier card must fall behind
  // every cheaper card in at least one of: hit points, damage per second
  // (both arrows of the double archer), reach, blow area, running speed.
  auto metrics = [](const CardConfig& c, int level) {
    // Card 6 counts double, since its damage value covers one of its two arrows.
    float targets = c.Id == 6 ? 2.0f : 1.0f;
    float cost = static_cast<float>(c.ManaCost);
    // Hit speed is divided by 60 to get hits per second: 30 damage at hit speed 60 is 30 a second,
    // or 3 per gold at a cost of 10. Reach, area and running speed do not depend on the number of
    // units bought, so they are not divided by cost.
    return std::vector<float>{static_cast<float>(c.GetHitpoint(level)) / cost,
                              static_cast<float>(c.GetDamage(level)) * c.GetHitSpeed(level) / 60.0f * targets / cost,
                              c.AttackDistance, c.DamageAreaRadius, c.MovementSpeed};
  };
  for (int level = 1; level <= 10; ++level)
    for (const auto& cheap : cards)
      for (const auto& dear : cards) {
        // Skips a card paired with itself as well as pairs where the second is not pricier.
        if (dear.ManaCost <= cheap.ManaCost) continue;
        auto a = metrics(cheap, level), b = metrics(dear, level);
        bool behind = false;
        // One strictly lower metric is enough. A pricier card that ties in all five still counts
        // as not behind and fails.
        for (size_t k = 0; k < a.size(); ++k) behind |= b[k] < a[k];
        EXPECT_TRUE(behind) << dear.Name << " is strictly better than " << cheap.Name << " at level " << level;
      }
}

// docs/cards.md carries the per-level table of the data; regenerate it from
// the output below when the data changes.
TEST(CardDesignTest, DocumentTableMatchesTheData) {
  std::ostringstream t;
  t << "<!-- card table: generated from assets/cards.json, checked by CardDesignTest -->\n";
  for (const auto& c : GameCards()) {
    t << "\n### " << c.Id << ". " << c.Name << " (" << c.ManaCost << " gold a unit, unlocks at level "
      << c.UnlocksAtLevel << " for " << c.GetUnlockCost() << " gold)\n\n";
    t << "| Level | Damage | Hit points | Hit speed | Power | Upgrade to next |\n";
    t << "|---:|---:|---:|---:|---:|---:|\n";
    for (int l = 1; l <= c.MaxLevel; ++l) {
      // One fixed decimal keeps the text stable, since the table is compared character by
      // character.
      char power[32];
      std::snprintf(power, sizeof power, "%.1f", c.Powers()[l - 1]);
      t << "| " << l << " | " << c.GetDamage(l) << " | " << c.GetHitpoint(l) << " | " << c.GetHitSpeed(l) << " | "
        << power << " | " << (l < c.MaxLevel ? std::to_string(c.GetUpgradeCost(l)) + " gold" : "top") << " |\n";
    }
  }
  t << "\n<!-- end of card table -->\n";
  std::string doc = ReadText(std::filesystem::path(FORTHOLD_ASSET_DIR) / ".." / "docs" / "cards.md");
  std::string table = t.str();
  // The table may stand anywhere in the document, so prose around it can change freely, but any
  // difference inside it fails.
  if (doc.find(table) == std::string::npos) {
    // The expected table goes to the build directory, so the test does not alter the document
    // itself.
    auto out = std::filesystem::path(FORTHOLD_BINARY_DIR) / "cards-table.md";
    WriteText(out, table);
    ADD_FAILURE() << "docs/cards.md does not hold the current card table; the expected table is in " << out;
  }
}
