// The meta-game acceptance session: docs/sessions/meta-game.json played by
// `forthold session` from a fresh record against a local forthold-server,
// checked in the summary, the event log and the server's database.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

#include "tests/app/RunProcess.h"
#include "tests/server/ServerFixture.h"

namespace fh::test {
namespace {

using json = nlohmann::json;

// Players already on the server, so both tables have a full top ten.
void SeedPlayers(RunningServer& server, const std::string& gameId) {
  for (int i = 0; i < 14; ++i)
    server.Db().Exec(
        "INSERT INTO users (id, game_id, nickname, country, level, created_at, last_seen) VALUES ($1, $2, $3, $4, "
        "CAST($5 AS INTEGER), 0, 0)",
        {"seed" + std::to_string(i), gameId, "Rival" + std::to_string(i), i % 7 == 0 ? "fr" : "de",
         std::to_string(3 + i * 2)});
}

std::vector<json> Named(const std::vector<json>& events, const std::string& name) {
  std::vector<json> out;
  for (const json& e : events)
    if (e.value("event", "") == name) out.push_back(e);
  return out;
}

TEST(MetaGameSession, TheWholeMetaGameAgainstALocalServer) {
  fhs::ServerSettings settings = fhs::ServerSettings::Defaults();
  RunningServer server;
  std::string why;
  ASSERT_TRUE(server.Start(Storage::Sqlite, settings, &why)) << why;
  SeedPlayers(server, settings.GameId);

  TempDir home;
  const auto data = home.path() / "data", config = home.path() / "config";
  std::filesystem::create_directories(config / "forthold");
  WriteText(config / "forthold" / "backend.json",
            json{{"serverUrl", server.Base() + "/quillanalytics/"}, {"geoUrl", server.Base() + "/json"},
                 {"convertUrl", server.Base() + "/convert"}}
                .dump());
  const auto events = home.path() / "events.jsonl";
  const std::string script = std::string(FORTHOLD_SOURCE_DIR) + "/docs/sessions/meta-game.json";
  ProcessResult r = RunForthold({"--data-dir", data.string(), "session", "--autoplay", "--battles", "1", "--seed",
                                 "1", "--script", script, "--json", "--events", events.string()},
                                {{"XDG_CONFIG_HOME", config.string()}}, 900);
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  json s = json::parse(r.out, nullptr, false);
  ASSERT_TRUE(s.is_object()) << r.out;
  ASSERT_TRUE(s["ok"].get<bool>()) << s.dump();
  std::vector<json> log = ReadJsonLines(events);

  // Six battles, all won: levels 1 to 6.
  ASSERT_EQ(s["battles"].size(), 6u) << s["battles"].dump();
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(s["battles"][i]["result"], "Win") << i;
    EXPECT_EQ(s["battles"][i]["level"], static_cast<int>(i) + 1);
  }
  const json& rec = s["record"];
  EXPECT_EQ(rec["Level"], 7);

  // The name went to the server, and the record took it once it was accepted.
  EXPECT_EQ(rec["Nickname"], "Knight77");
  const std::string userId = rec["UserId"];
  ASSERT_FALSE(userId.empty()) << "the player registered";
  auto rows = server.Db().Exec("SELECT nickname, country FROM users WHERE id = $1", {userId});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(*rows[0][0], "Knight77");
  EXPECT_EQ(server.Count("SELECT COUNT(*) FROM events WHERE kind = 'set-nickname' AND user_id = $1 AND payload = $2",
                         {userId, std::string("Knight77")}),
            1);

  // The support message, as typed.
  auto support = server.Db().Exec("SELECT payload FROM events WHERE kind = 'support' AND user_id = $1", {userId});
  ASSERT_EQ(support.size(), 1u);
  json payload = json::parse(*support[0][0]);
  EXPECT_EQ(payload["email"], "knight77@example.org");
  EXPECT_EQ(payload["message"], "The wheel stopped on gold twice");
  ASSERT_EQ(Named(log, "support_answer").size(), 1u);
  EXPECT_TRUE(Named(log, "support_answer")[0]["success"].get<bool>());

  // Both tables were read from the server, full.
  std::set<std::string> tabs;
  for (const json& e : Named(log, "leaderboard_answer"))
    if (e["success"].get<bool>() && e["top"].get<int>() >= 10) tabs.insert(e["tab"].dump());
  EXPECT_EQ(tabs.size(), 2u) << "answers: " << json(Named(log, "leaderboard_answer")).dump();

  // The free wheel after the third level.
  std::vector<json> spins = Named(log, "lucky_spin");
  ASSERT_FALSE(spins.empty());
  EXPECT_EQ(spins[0]["level"], 3);
  EXPECT_EQ(Named(log, "roulette_reward").size(), 1u);

  // The level chest, opened full at level 5 and claimed (back to 5 mod 5), then two more wins.
  EXPECT_EQ(rec["LevelChest"], 2);

  // The bowman: unlocked, one level up, chosen; the last battle's player units are bowmen.
  bool bowman = false;
  for (const json& c : rec["CardInventory"])
    if (c["Id"] == 1) bowman = c["UpgradeLevel"] == 2;
  EXPECT_TRUE(bowman) << rec["CardInventory"].dump();
  EXPECT_EQ(rec["SelectedCardId"], 1);
  std::vector<std::string> lastBattleKinds;
  bool inLast = false;
  int battles = 0;
  std::vector<json> dressed;
  for (const json& e : log) {
    if (e.value("event", "") == "scene_changed") inLast = e["scene"] == "GameplayScene" && ++battles == 6;
    if (!inLast) continue;
    if (e.value("event", "") == "unit_spawned" && e["color"] == "Blue") lastBattleKinds.push_back(e["kind"]);
    if (e.value("event", "") == "player_unit_dressed") dressed.push_back(e);
  }
  ASSERT_FALSE(lastBattleKinds.empty());
  for (const std::string& k : lastBattleKinds) EXPECT_EQ(k, "Card2");

  // The skin bought in the shop is the one the units wore.
  ASSERT_EQ(Named(log, "skin_unlocked").size(), 1u);
  json skin = Named(log, "skin_unlocked")[0];
  EXPECT_EQ(skin["tab"], 1);  // an outfit: bowmen wear no weapon
  EXPECT_EQ(rec["SelectedOutfit"], skin["item"]);
  EXPECT_NE(rec["SelectedOutfit"], 0);
  ASSERT_EQ(dressed.size(), 1u);
  EXPECT_EQ(dressed[0]["kind"], "Card2");
  EXPECT_EQ(dressed[0]["outfit"], rec["SelectedOutfit"]);

  // The piggy bank broken by a purchase; the gold packs delivered.
  EXPECT_EQ(rec["PiggyBankGold"], 0);
  std::multiset<std::string> delivered;
  for (const json& e : Named(log, "purchase_delivered")) delivered.insert(e["product"]);
  EXPECT_EQ(delivered.count("forthold.gold2"), 1u);
  EXPECT_EQ(delivered.count("forthold.piggybank"), 1u);

  // The four-hour gift, taken at the start and again after the clock step.
  // (Each take sets the time of the next gift.)
  std::vector<long long> gifts;
  bool jumped = false, takenAfterJump = false;
  for (const json& e : log) {
    if (e.value("event", "") == "clock_jump") jumped = true;
    if (e.value("event", "") == "record_changed" && e["fields"].contains("FreeGoldTime") &&
        e["fields"]["FreeGoldTime"].get<long long>() > 0) {
      gifts.push_back(e["fields"]["FreeGoldTime"].get<long long>());
      takenAfterJump |= jumped;
    }
  }
  ASSERT_EQ(gifts.size(), 2u);
  EXPECT_GE(gifts[1] - gifts[0], 4 * 3600);
  EXPECT_TRUE(takenAfterJump);
  EXPECT_EQ(rec["FreeGoldTime"], gifts[1]);
}

}  // namespace
}  // namespace fh::test
