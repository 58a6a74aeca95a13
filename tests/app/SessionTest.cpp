// `forthold session`: the whole game headless on a data directory, battle
// after battle, screens operated by taps only.
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/app/RunProcess.h"

namespace fh::test {
namespace {

using json = nlohmann::json;

// Runs the game through RunForthold on a temporary data directory and judges it from outside, by
// its exit code, the JSON summary on its output and the event log it writes. Each test has a
// directory of its own, so no record leaks from one test to another, while runs within one test
// share it and so show what is kept between sessions. Scripts are written into that directory as
// JSON, or taken from the documented examples. Scenes reduces a log to the order of its scene
// names, and Summary turns the output into JSON the checks can index.
std::vector<std::string> Scenes(const std::vector<json>& events) {
  std::vector<std::string> out;
  // The elements are const, so operator[] only looks up and needs the key to be there: a log line
  // must carry "event", and a scene change must also carry "scene".
  for (const json& e : events)
    if (e["event"] == "scene_changed") out.push_back(e["scene"]);
  return out;
}

// Parsing with exceptions off gives a discarded value on bad output, which is not an object. That
// records a failure showing both streams and hands back an empty object, so later lookups yield
// null and fail their checks.
json Summary(const ProcessResult& r) {
  json j = json::parse(r.out, nullptr, false);
  EXPECT_TRUE(j.is_object()) << r.out << r.err;
  return j.is_object() ? j : json::object();
}

// From a fresh record: five battles, the record advanced by the wins and paid
// the rewards; a second run goes on from there.
TEST(Session, FiveAutoplayedBattlesThenAnotherSession) {
  TempDir data;
  const std::string d = data.path().string();
  auto events = data.path() / "events.jsonl";
  ProcessResult r = RunForthold({"--data-dir", d, "session", "--autoplay", "--battles", "5", "--seed", "1", "--json",
                                 "--events", events.string()},
                                {}, 600);
  // Fatal, since the checks below read the summary and the log of a finished run.
  ASSERT_EQ(r.exitCode, 0) << r.err;
  json s = Summary(r);
  // The sums below mean something only if all five battles were reported.
  ASSERT_EQ(s["battles"].size(), 5u) << s.dump();
  int wins = 0, gold = 0;
  for (const json& b : s["battles"]) {
    EXPECT_TRUE(b["result"] == "Win" || b["result"] == "Fail") << b.dump();
    // The comparison adds 1 for a win and 0 for a loss.
    wins += b["result"] == "Win";
    gold += b["gold"].get<int>();
    // A lost battle pays too, so zero gold is wrong for either result.
    EXPECT_GT(b["gold"].get<int>(), 0) << b.dump();
  }
  // A fresh record stands at level 1 and a loss leaves it there: three wins and two losses must
  // give 4.
  EXPECT_EQ(s["record"]["Level"], 1 + wins);
  // The record starts without gold and the pilot spends none, so the total is exactly the sum of
  // the payments.
  EXPECT_EQ(s["record"]["Gold"], gold);
  EXPECT_EQ(s["record"]["SessionCount"], 1);

  // The menu comes before each battle and once more at the end: 1 + 5 * 2 + 1 = 12 names. The
  // lists are compared whole, so a scene opened twice fails as well.
  std::vector<std::string> want{"StarterScene"};
  for (int i = 0; i < 5; ++i) {
    want.push_back("MenuScene");
    want.push_back("GameplayScene");
  }
  want.push_back("MenuScene");
  EXPECT_EQ(Scenes(ReadJsonLines(events)), want);
  // The record's changes are in the log, rewards among them.
  bool goldChange = false;
  for (const json& e : ReadJsonLines(events))
    if (e["event"] == "record_changed" && e["fields"].contains("Gold")) goldChange = true;
  EXPECT_TRUE(goldChange);

  // The same directory as before, but here --data-dir follows the subcommand, while the first run
  // puts it in front: both places must be accepted.
  ProcessResult again = RunForthold({"session", "--autoplay", "--battles", "1", "--seed", "2", "--json", "--data-dir", d},
                                    {}, 300);
  ASSERT_EQ(again.exitCode, 0) << again.err;
  json t = Summary(again);
  // A count of 2 shows that the stored record was loaded and not begun anew.
  EXPECT_EQ(t["record"]["SessionCount"], 2);
  ASSERT_EQ(t["battles"].size(), 1u);
  // The battle is fought at the level the first session ended on, for instance 4 after three wins.
  EXPECT_EQ(t["battles"][0]["level"], s["record"]["Level"]);
  EXPECT_GE(t["record"]["Gold"].get<int>(), gold);
}

// With no lives left the play button opens the lives popup instead of a
// battle, until the refill time has passed on the record's clock.
TEST(Session, NoLivesNoBattleUntilTheRefillTime) {
  TempDir data;
  const std::string d = data.path().string();
  // LostTime has to be the present moment in seconds: with a stamp long past, the refill time
  // would already be over and the play button would open a battle at once.
  int64_t now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  WriteText(data.path() / "record.json",
            json{{"Life", 0}, {"LostTime", now}, {"SessionCount", 2}, {"Level", 2}, {"FirstOpenVersion", 70}}.dump());
  // The import is a process of its own that leaves the record in the data directory for the
  // session below. It counts as no session: the count goes from the 2 written here to the 3
  // expected at the end.
  ProcessResult imported = RunForthold({"--data-dir", d, "profile", "import", (data.path() / "record.json").string()});
  ASSERT_EQ(imported.exitCode, 0) << imported.err;

  auto script = data.path() / "lives.json";
  // The play button is tried twice before the clock step, with PlayPopup required to be absent in
  // between, and the menu must still be showing just before the clock moves. Only then does the
  // same button lead through PlayPopup into a battle.
  WriteText(script, R"({"steps": [
    {"scene": "MenuScene", "timeout": 10},
    {"tap": "NicknamePopup/CloseButton"},
    {"after": 0.5, "tap": "MainMenuUI/PlayButton"},
    {"wait": "LifePopup", "timeout": 5},
    {"tap": "LifePopup/CloseButton"},
    {"after": 2, "absent": "PlayPopup"},
    {"tap": "MainMenuUI/PlayButton"},
    {"wait": "LifePopup", "timeout": 5},
    {"tap": "LifePopup/CloseButton"},
    {"after": 1, "scene": "MenuScene", "timeout": 0},
    {"clock": 1800},
    {"after": 2, "tap": "MainMenuUI/PlayButton"},
    {"tap": "PlayPopup/PlayButton", "timeout": 5},
    {"scene": "GameplayScene", "timeout": 10}
  ]})");
  auto events = data.path() / "events.jsonl";
  ProcessResult r = RunForthold(
      {"--data-dir", d, "session", "--script", script.string(), "--json", "--events", events.string()}, {}, 300);
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  // The battle scene opens only after the clock step.
  bool jumped = false, battle = false, battleBeforeJump = false;
  for (const json& e : ReadJsonLines(events)) {
    if (e["event"] == "clock_jump") jumped = true;
    if (e["event"] == "scene_changed" && e["scene"] == "GameplayScene") {
      battle = true;
      // The log is read in order, so this stays set once a battle scene appears while no jump has
      // been seen.
      battleBeforeJump |= !jumped;
    }
  }
  // Without this check the next one would also pass on a log that has no battle at all.
  EXPECT_TRUE(battle);
  EXPECT_FALSE(battleBeforeJump);
  json s = Summary(r);
  // The session ended during the battle: quitting then costs the life just refilled.
  EXPECT_EQ(s["record"]["SessionCount"], 3);
  // Five is the full number of lives: a fresh record that loses one battle ends at 4 in the next
  // test.
  EXPECT_LT(s["record"]["Life"].get<int>(), 5);
}

// A battle lost (nobody plays Blue) costs a life and pays the loser's gold;
// the end page's button leads back to the menu.
TEST(Session, LostBattleCostsALife) {
  TempDir data;
  auto script = data.path() / "lose.json";
  // The raw string leaves the escapes to the JSON parser: "Knight", two backspaces and "ht77" make
  // "Knight77". The newline must close the popup by itself, as no close button is tapped. On a
  // fresh record the play button leads straight to the battle, without the PlayPopup step of the
  // lives test.
  WriteText(script, R"({"steps": [
    {"text": "Knight\b\bht77\n", "into": "NicknamePopup/InputField", "timeout": 10},
    {"absent": "NicknamePopup", "after": 0.5},
    {"tap": "MainMenuUI/PlayButton", "timeout": 10},
    {"scene": "GameplayScene", "timeout": 10},
    {"tap": "EndGamePage/ContinueButton", "timeout": 1500},
    {"scene": "MenuScene", "timeout": 30}
  ]})");
  ProcessResult r =
      RunForthold({"--data-dir", data.path().string(), "session", "--script", script.string(), "--json"}, {}, 300);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  json s = Summary(r);
  ASSERT_EQ(s["battles"].size(), 1u);
  EXPECT_EQ(s["battles"][0]["result"], "Fail");
  EXPECT_EQ(s["record"]["Life"], 4);
  EXPECT_EQ(s["record"]["Level"], 1);
  // The record began with no gold, so the loser's payment is all it holds.
  EXPECT_EQ(s["record"]["Gold"], s["battles"][0]["gold"]);
  EXPECT_EQ(s["record"]["IsUserInGame"], false);
}

// The documented store script: the free gift, a gold pack through the purchase
// sheet, and the gift again after a four-hour clock jump.
TEST(Session, TheStoreScriptBuysGoldAndTakesTheGiftTwice) {
  TempDir data;
  auto events = data.path() / "events.jsonl";
  ProcessResult r = RunForthold({"--data-dir", data.path().string(), "session", "--script",
                                 std::string(FORTHOLD_SOURCE_DIR) + "/docs/sessions/store.json", "--json", "--events",
                                 events.string()},
                                {}, 300);
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  size_t delivered = 0;
  for (const json& e : ReadJsonLines(events)) delivered += e["event"] == "purchase_delivered";
  // Exactly one, so a purchase delivered twice is caught here as well as in the gold.
  EXPECT_EQ(delivered, 1u);
  json s = Summary(r);
  // Gift, pack and second gift: 170 in all.
  EXPECT_EQ(s["record"]["Gold"], 10 + 150 + 10);
  EXPECT_EQ(s["record"]["DifficultyLevel"], -5);
}

// The other documented scripts run to their end with their documented
// arguments from a fresh record (the skin shop's needs 100 gold).
TEST(Session, TheDocumentedExampleScriptsRun) {
  // The args are appended after the script's own arguments. A gold of 0 means that nothing is
  // imported and the record is really fresh.
  struct Example {
    std::string file;
    std::vector<std::string> args;
    int gold;
  };
  const std::vector<Example> examples = {
      {"cards.json", {}, 0},
      {"skin-shop.json", {"--autoplay", "--battles", "1", "--seed", "3"}, 150},
      {"rewarded-multiplier.json", {"--autoplay", "--battles", "1", "--seed", "3"}, 0},
  };
  for (const Example& e : examples) {
    SCOPED_TRACE(e.file);
    // A new directory for each script, since a shared one would carry gold and progress over to
    // the next.
    TempDir data;
    const std::string d = data.path().string();
    if (e.gold > 0) {
      // Only the gold is given: the import must accept a record with the other fields left out.
      WriteText(data.path() / "record.json", json{{"Gold", e.gold}}.dump());
      ProcessResult imported = RunForthold({"--data-dir", d, "profile", "import", (data.path() / "record.json").string()});
      ASSERT_EQ(imported.exitCode, 0) << imported.err;
    }
    std::vector<std::string> args{"--data-dir", d, "session", "--script",
                                  std::string(FORTHOLD_SOURCE_DIR) + "/docs/sessions/" + e.file, "--json"};
    args.insert(args.end(), e.args.begin(), e.args.end());
    ProcessResult r = RunForthold(args, {}, 300);
    // Not fatal, so one failing script does not keep the others from running.
    EXPECT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_TRUE(Summary(r)["ok"] == true) << r.out;
  }
}

// A play step hands the screens to the pilot for its battles, then the script goes on in the menu.
TEST(Session, APlayStepLetsThePilotPlayThenTheScriptGoesOn) {
  TempDir data;
  auto script = data.path() / "play.json";
  WriteText(script, R"({"steps": [
    {"scene": "MenuScene", "timeout": 10},
    {"play": 1},
    {"tap": "MainMenuUI/CardTabButton"}
  ]})");
  auto events = data.path() / "events.jsonl";
  ProcessResult r = RunForthold({"--data-dir", data.path().string(), "session", "--autoplay", "--battles", "1", "--seed",
                                 "1", "--script", script.string(), "--json", "--events", events.string()},
                                {}, 300);
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  EXPECT_EQ(Summary(r)["battles"].size(), 1u);
  // The card tab is tapped after the battle, back in the menu.
  bool battle = false, tappedAfter = false;
  for (const json& e : ReadJsonLines(events)) {
    if (e["event"] == "scene_changed" && e["scene"] == "GameplayScene") battle = true;
    // Assigned and not or-ed: the last tap on the tab decides, and it counts only if a battle had
    // opened before it.
    if (e["event"] == "tap" && e["target"] == "MainMenuUI/CardTabButton") tappedAfter = battle;
  }
  EXPECT_TRUE(tappedAfter);

  // The same script is well formed but cannot be played without the pilot, so the exit code is 1,
  // unlike the 2 that a malformed script gets.
  ProcessResult without = RunForthold({"--data-dir", data.path().string(), "session", "--script", script.string()}, {}, 120);
  EXPECT_EQ(without.exitCode, 1);
  EXPECT_NE(without.err.find("needs --autoplay"), std::string::npos) << without.err;
}

// Each case pairs a script with a fragment the error must contain. Steps are numbered from zero,
// so a bad second step behind a good first one is reported as steps[1]. Fields that belong to
// another kind of step are refused, not ignored, and a play count must be a whole number of at
// least one.
TEST(Session, BadScriptsAreRefusedNamingTheStep) {
  TempDir data;
  struct Bad {
    std::string text;
    std::string mention;
  };
  const std::vector<Bad> cases = {
      {"not json", "not valid JSON"},
      {R"({"steps": [{"tap": "A"}, {"clock": "soon"}]})", "steps[1]: \"clock\""},
      {R"({"steps": [{"tap": "A", "wait": "B"}]})", "steps[0]: has two actions"},
      {R"({"steps": [{"after": 1}]})", "steps[0]: needs one action"},
      {R"({"steps": [{"tap": "A", "speed": 2}]})", "steps[0]: unknown field \"speed\""},
      {R"({"steps": [{"tap": "A//B"}]})", "steps[0]: \"tap\" has an empty part"},
      {R"({"steps": [{"tap": {"x": 3}}]})", "steps[0]: \"tap\" point needs"},
      {R"({"steps": [{"clock": 5, "timeout": 3}]})", "steps[0]: \"timeout\" belongs"},
      {R"({"steps": [{"wait": "A", "after": -1}]})", "steps[0]: \"after\""},
      {R"({"steps": [{"tap": "A"}, {"input": [{"at": 0, "pointer": "down", "x": "left", "y": 3}]}]})",
       "steps[1].input: events[0]"},
      {R"({"stepz": []})", "unknown field \"stepz\""},
      {R"({"steps": [{"text": 3, "into": "A"}]})", "steps[0]: \"text\" must be the text"},
      {R"({"steps": [{"text": "abc"}]})", "steps[0]: a text step needs \"into\""},
      {R"({"steps": [{"tap": "A", "into": "B"}]})", "steps[0]: \"into\" belongs to text steps"},
      {R"({"steps": [{"play": 0}]})", "steps[0]: \"play\" must be a number of battles"},
      {R"({"steps": [{"play": 1.5}]})", "steps[0]: \"play\" must be a number of battles"},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].text);
    auto file = data.path() / ("bad" + std::to_string(i) + ".json");
    WriteText(file, cases[i].text);
    // With --autoplay given, the two play cases can fail only for their number and not for the
    // missing pilot.
    ProcessResult r =
        RunForthold({"--data-dir", data.path().string(), "session", "--script", file.string(), "--autoplay"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find(cases[i].mention), std::string::npos) << r.err;
    // The index in the file name differs for each case, so the message must name the very file
    // that was passed.
    EXPECT_NE(r.err.find(file.string()), std::string::npos) << r.err;
  }
  // Nothing ran: no record was written.
  EXPECT_FALSE(std::filesystem::exists(data.path() / "prefs.json"));
}

}  // namespace
}  // namespace fh::test
