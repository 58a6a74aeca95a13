/*
 * Turns command-line flags into a process-wide setup and copies that setup into the services a
 * battle reads. It also provides two script actions that imitate the power-up buttons by changing
 * the stock, writing to the battle log and raising HUD events. Flags have to be parsed before the
 * setup is applied, and applied before the battle's objects look up their services. Script steps
 * are checked separately, so the actions themselves fall back to defaults instead of reporting
 * errors.
 */
#include "players/PlayersSim.h"

#include <charconv>

#include "battle/BattleLog.h"
#include "battle/BattleSim.h"
#include "battle/Services.h"
#include "engine/core/Engine.h"
#include "players/Autoplayer.h"
#include "players/HudEvents.h"

namespace fh {

namespace {

// The whole text has to be one number within the range: "", "12x", "+3" and overflowing values all
// fail. `out` may already be overwritten when the range test fails, so use it only on success.
bool ParseInt(const std::string& v, int& out, int min, int max) {
  auto r = std::from_chars(v.data(), v.data() + v.size(), out);
  return r.ec == std::errc() && r.ptr == v.data() + v.size() && out >= min && out <= max;
}

std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  // Running one step past the end emits the last part. Empty parts are kept: "a,,b" gives three
  // and "" gives one, which lets the callers reject them.
  for (size_t i = 0; i <= s.size(); ++i)
    if (i == s.size() || s[i] == sep) {
      out.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  return out;
}

std::optional<PowerUpType> TypeOf(const nlohmann::json& step) {
  auto it = step.find("type");
  if (it == step.end() || !it->is_string()) return std::nullopt;
  if (*it == "freeze") return PowerUpType::Freeze;
  if (*it == "army") return PowerUpType::Army;
  return std::nullopt;
}

const char* NameOf(PowerUpType t) { return t == PowerUpType::Freeze ? "freeze" : "army"; }

}  // namespace

// One setup for the whole process; flags stay in force for every later battle until Reset.
PlayersSimSetup& PlayersSimSetup::Current() {
  static PlayersSimSetup setup;
  return setup;
}

const char* PlayersSimSetup::Help() {
  return "  --autoplay              the Blue side is played by the autoplayer, through touches\n"
         "  --ap-NAME VALUE         an autoplayer parameter (below)\n"
         "  --cards ID:LEVEL,...    the player's cards (default 0:1)\n"
         "  --selected-card ID      the card the player spawns (default 0)\n"
         "  --freeze N, --army N    power-up stocks (default 0)\n"
         "  --lightning N, --mana N booster stocks (default 0)\n"
         "  --boosters LIST         boosters chosen before the battle: lightning, mana or both (comma separated)\n";
}

int PlayersSimSetup::ParseFlag(const std::vector<std::string>& args, size_t i, std::string* error) {
  const std::string& f = args[i];
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return -1;
  };
  if (f == "--autoplay") {
    Autoplay = true;
    return 1;
  }
  // Unknown flags are turned away before the value is looked for, so another module's flag in last
  // place returns 0 and not a missing-value error.
  bool known = f == "--cards" || f == "--selected-card" || f == "--freeze" || f == "--army" ||
               f == "--lightning" || f == "--mana" || f == "--boosters" || f.rfind("--ap-", 0) == 0;
  if (!known) return 0;
  if (i + 1 >= args.size()) return fail(f + " needs a value");
  const std::string& v = args[i + 1];
  if (f.rfind("--ap-", 0) == 0) return Params.Set(f.substr(5), v, error) ? 2 : -1;
  if (f == "--cards") {
    // Collected in a local list, so a bad pair leaves the cards from an earlier flag as they were.
    // "0:1,3:12" gives card 0 at level 1 and card 3 at level 12.
    std::vector<OwnedCard> cards;
    for (const std::string& part : Split(v, ',')) {
      auto colon = part.find(':');
      OwnedCard c;
      // The missing colon is tested first, because npos + 1 wraps to 0 and the level would then be
      // read from the whole part.
      if (colon == std::string::npos || !ParseInt(part.substr(0, colon), c.Id, 0, 8) ||
          !ParseInt(part.substr(colon + 1), c.UpgradeLevel, 1, 1000))
        return fail("--cards wants ID:LEVEL pairs (ID 0-8, LEVEL from 1), got \"" + part + "\"");
      for (const OwnedCard& o : cards)
        if (o.Id == c.Id) return fail("--cards names card " + std::to_string(c.Id) + " twice");
      cards.push_back(c);
    }
    Cards = cards;
    return 2;
  }
  if (f == "--selected-card") {
    int id = 0;
    if (!ParseInt(v, id, 0, 8)) return fail("--selected-card wants a card id from 0 to 8, got \"" + v + "\"");
    SelectedCard = id;
    return 2;
  }
  // Any flag that gets this far concerns the stock. Counts that are never given stay 0.
  if (!Stock) Stock.emplace();
  if (f == "--boosters") {
    // This only selects boosters. Recompute also wants a positive count, so "--boosters mana"
    // without "--mana 1" or more spends nothing.
    for (const std::string& b : Split(v, ',')) {
      if (b == "lightning") Stock->LightningBoosterSelected = true;
      else if (b == "mana") Stock->ManaBoosterSelected = true;
      else return fail("--boosters wants lightning, mana or both, got \"" + b + "\"");
    }
    return 2;
  }
  // The four count flags share this parse, and exactly one of the assignments below matches.
  int n = 0;
  if (!ParseInt(v, n, 0, 100000)) return fail(f + " wants a count from 0 to 100000, got \"" + v + "\"");
  if (f == "--freeze") Stock->FreezeCount = n;
  if (f == "--army") Stock->ArmyCount = n;
  if (f == "--lightning") Stock->LightningBoosterCount = n;
  if (f == "--mana") Stock->ManaBoosterCount = n;
  return 2;
}

void PlayersSimSetup::Apply(Scene&) {
  // Cards can be written only to the in-memory record; with no record or another kind, the cast
  // gives null and both card flags have no effect.
  if (auto* record = dynamic_cast<InMemoryPlayerProgress*>(BattleServices::Current().Progress)) {
    if (Cards) record->Cards = *Cards;
    if (SelectedCard) record->SelectedCardId = *SelectedCard;
  }
  if (Stock) {
    // The services receive a pointer into this setup, not a copy. Counts spent in a battle
    // therefore stay spent for the next one, and Stock must not be reset while the pointer is in
    // use. The advertising source already installed is kept.
    PowerUpServices::Install({&*Stock, PowerUpServices::Current().Ads});
    BoosterChoice::Recompute(*Stock);
  }
  // The parameters reach the autoplayer only if an engine exists at this point.
  if (Autoplay && Engine::Exists()) Engine::Current().System<Autoplayer>().Params = Params;
}

std::vector<std::pair<std::string, std::function<void(const nlohmann::json&)>>> PlayersSimActions() {
  return {
      {"power_up",
       [](const nlohmann::json& step) {
         PowerUpType type = TypeOf(step).value_or(PowerUpType::Freeze);
         IPowerUpStock* stock = PowerUpServices::Current().Stock;
         // A missing stock counts as empty, so the press is refused.
         int count = !stock ? 0 : type == PowerUpType::Freeze ? stock->GetFreezeCount() : stock->GetArmyCount();
         if (count <= 0) {
           // The button would open the gold purchase popup instead.
           BattleLog::Emit("power_up_refused", {{"type", NameOf(type)}});
           return;
         }
         // The stock is reduced before the event is raised, so listeners already see the new
         // count: with 3 freezes, they read 2 and the log says "left" 2.
         if (type == PowerUpType::Freeze) stock->SetFreezeCount(count - 1);
         else stock->SetArmyCount(count - 1);
         BattleLog::Emit("power_up", {{"type", NameOf(type)}, {"left", count - 1}});
         HudEvents::PowerUpUsed.Raise(type);
       }},
      {"rewarded",
       [](const nlohmann::json& step) {
         PowerUpType type = TypeOf(step).value_or(PowerUpType::Freeze);
         auto it = step.find("watched");
         // The video counts as watched unless the step says false.
         bool watched = it == step.end() || !it->is_boolean() || it->get<bool>();
         BattleLog::Emit("rewarded", {{"type", NameOf(type)}, {"watched", watched}});
         // Started and ended are raised as a pair even for an unwatched video; the flag on the
         // second event tells listeners which case it was.
         HudEvents::PowerUpRewardedStarted.Raise();
         HudEvents::PowerUpRewardedEnded.Raise(watched, type);
       }},
  };
}

bool CheckPlayersSimStep(const std::string& action, const nlohmann::json& step, std::string* error) {
  if (action != "power_up" && action != "rewarded") return true;
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  // Misspelt fields are rejected first, since the actions would silently ignore them. "watched" on
  // a power_up step fails here, so the boolean check further down matters only for "rewarded".
  for (auto& [key, value] : step.items()) {
    bool known = key == "at" || key == "action" || key == "comment" || key == "type" ||
                 (action == "rewarded" && key == "watched");
    if (!known) return fail("\"" + key + "\" is not a field of \"" + action + "\"");
  }
  if (!TypeOf(step)) {
    auto it = step.find("type");
    return fail("\"type\" must be \"freeze\" or \"army\"" + (it == step.end() ? std::string(", and is missing") : ", got " + it->dump()));
  }
  if (auto it = step.find("watched"); it != step.end() && !it->is_boolean())
    return fail("\"watched\" must be true or false, got " + it->dump());
  return true;
}

bool CheckPlayersSimScript(const SimScript& script, std::string* error) {
  for (const SimStep& s : script.Steps()) {
    // Only custom steps can carry these actions. Checking stops at the first bad step, so one
    // error is reported at a time.
    if (s.What != SimStep::Kind::Custom) continue;
    std::string why;
    if (!CheckPlayersSimStep(s.Action, s.Raw, &why)) {
      if (error) *error = script.Source() + ": step " + std::to_string(s.Index) + " (\"" + s.Action + "\"): " + why;
      return false;
    }
  }
  return true;
}

}  // namespace fh
