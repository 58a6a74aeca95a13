/*
 * Hands raw bytes to the game's parsers and aborts the process when a result breaks a rule, which
 * is how the fuzzer learns of a failure. An entry typically copies its input into a string, parses
 * it, checks how a refusal is worded and stops there if nothing was accepted. Accepted levels,
 * records and prefs are written and read back, scripts are walked in time order, and remote
 * settings are installed and their values checked. Stores and holders are built anew on each call,
 * so no input sees what an earlier one left in them.
 */
#include "fuzz/FuzzEntries.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "backend/Messages.h"
#include "battle/BattleSim.h"
#include "battle/RemoteConfig.h"
#include "engine/input/InputScript.h"
#include "engine/prefs/Prefs.h"
#include "engine/resources/JsonText.h"
#include "leveldata/LevelDTO.h"
#include "players/GameConfig.h"
#include "profile/EncryptionHelper.h"
#include "profile/ProfileSettings.h"
#include "profile/RemoteConfigAnswer.h"
#include "profile/User.h"
#include "profile/UserStorage.h"

namespace fh::fuzz {
namespace {

// Messages name the source and the key and show values cut short.
constexpr size_t kMaxMessage = 4096;

// Being noreturn, it lets callers use an optional straight after the check that it holds a value.
// The detail is cut to 300 characters because it can be a whole written level or record.
[[noreturn]] void Broken(const char* what, const std::string& detail = "") {
  std::fprintf(stderr, "fuzz: %s %s\n", what, detail.substr(0, 300).c_str());
  std::abort();
}

std::string Text(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

void CheckRefusal(bool ok, const std::string& error) {
  if (ok) return;
  if (error.empty()) Broken("refused without a message");
  if (error.size() > kMaxMessage) Broken("message too long:", error);
}

}  // namespace

const std::vector<Target>& Targets() {
  static const std::vector<Target> targets = {
      {"level", Level},         {"record_json", RecordJson},   {"record_older", RecordOlder},
      {"prefs", Prefs},         {"input_script", InputScript}, {"sim_script", SimScript},
      {"settings", Settings},   {"remote_config", RemoteConfig}, {"backend_answer", BackendAnswer},
  };
  return targets;
}

int Level(const uint8_t* data, size_t size) {
  std::string text = Text(data, size), error;
  auto level = ParseLevelDTO(text, "fuzz.json", &error);
  CheckRefusal(level.has_value(), error);
  if (!level) return 0;
  // Cleared so that a validator refusing in silence is not covered by text left from parsing.
  error.clear();
  // The verdict does not end the test: a level that parses but fails validation must still survive
  // the round trip below.
  CheckRefusal(ValidateLevelDTO(*level, 5, "fuzz.json", &error), error);
  // What the writer writes, the reader reads back unchanged.
  std::string written = WriteLevelDTO(*level);
  auto back = ParseLevelDTO(written, "written", &error);
  if (!back) Broken("the writer's level is refused:", error);
  // The comparison is exact, floats included, so a digit lost in writing aborts, and so would a
  // NaN, which never equals itself.
  if (!(*back == *level)) Broken("the level changed on writing:", written);
  return 0;
}

int RecordJson(const uint8_t* data, size_t size) {
  std::string text = Text(data, size), error;
  auto user = ParseUser(text, &error);
  CheckRefusal(user.has_value(), error);
  if (!user) return 0;
  std::string written = SerializeUser(*user);
  auto back = ParseUser(written, &error);
  if (!back) Broken("the written record is refused:", error);
  if (!(*back == *user)) Broken("the record changed on writing:", written);
  // Through the store as the game keeps it.
  PrefsStore store;
  UserStorage::Write(store, *user);
  UserLoad load = UserStorage::Load(store);
  if (load.rejected || !(load.user == *user)) Broken("the stored record does not load back:", load.reason);
  return 0;
}

int RecordOlder(const uint8_t* data, size_t size) {
  std::string text = Text(data, size), error;
  if (!text.empty() && text[0] == '{') text[0] = ' ';  // the older format's path
  auto user = UserStorage::ReadRecordText(text, &error);
  CheckRefusal(user.has_value(), error);
  // Runs whether or not the record was accepted, on the text with a leading brace already blanked;
  // the result is dropped, as only the conversion itself is exercised.
  Utf16LeToUtf8(text);
  return 0;
}

int Prefs(const uint8_t* data, size_t size) {
  std::string text = Text(data, size), error;
  PrefsStore store;
  bool ok = store.Deserialize(text, &error);
  CheckRefusal(ok, error);
  if (!ok) return 0;
  // A store that was read is written so that the next start reads it again.
  std::string written = store.Serialize();
  PrefsStore again;
  if (!again.Deserialize(written, &error)) Broken("the written store is refused:", error);
  // Compares the two written texts and not the input, which may be laid out differently; this
  // needs Serialize to write equal stores in the same order.
  if (again.Serialize() != written) Broken("the store changed on writing:", written);
  return 0;
}

int InputScript(const uint8_t* data, size_t size) {
  std::string text = Text(data, size), error;
  // The fh:: is needed, since the plain name means this function here.
  auto script = fh::InputScript::Parse(text, "fuzz.json", &error);
  CheckRefusal(script.has_value(), error);
  if (!script) return 0;
  double last = 0;
  for (const InputStep& s : script->steps()) {
    // isfinite comes first because comparisons with NaN are false and would let it through.
    // Starting from 0, times 0, 1, 1 pass, while -1, or 1 followed by 0.5, aborts.
    if (!std::isfinite(s.at) || s.at < last || s.at > 2 * kMaxScriptSeconds) Broken("a step out of time order");
    if (!std::isfinite(s.pos.x) || !std::isfinite(s.pos.y)) Broken("a point beyond float range");
    last = s.at;
  }
  return 0;
}

int SimScript(const uint8_t* data, size_t size) {
  std::string text = Text(data, size), error;
  auto script = fh::SimScript::Parse(text, "fuzz.json", &error);
  CheckRefusal(script.has_value(), error);
  if (!script) return 0;
  double last = 0;
  for (const SimStep& s : script->Steps()) {
    if (!std::isfinite(s.At) || s.At < last) Broken("a step out of time order");
    if (!std::isfinite(s.Point.x) || !std::isfinite(s.Point.z)) Broken("a point beyond float range");
    last = s.At;
  }
  return 0;
}

int Settings(const uint8_t* data, size_t size) {
  std::string text = Text(data, size), error;
  auto settings = ProfileSettings::Parse(text, &error);
  CheckRefusal(settings.has_value(), error);
  return 0;
}

int RemoteConfig(const uint8_t* data, size_t size) {
  std::string text = Text(data, size), error;
  // The flag is the lowest bit of the last byte, which also stays in the text: a closing brace
  // (125) gives true, a newline (10) false.
  bool ab = size > 0 && (data[size - 1] & 1);
  RemoteConfigHolder holder;
  ApplyRemoteConfigAnswer(&text, ab, holder, &error);
  if (error.size() > kMaxMessage) Broken("message too long:", error);
  GameConfig config;
  // Installed even when the answer was refused, so the checks below must hold for whatever the
  // holder then contains.
  config.Install(&holder, nullptr);
  for (int income : config.BuildingGoldIncomes)
    if (income < 0) Broken("a negative income installed");
  for (int health : config.BuildingHealth)
    if (health <= 0) Broken("a building health of 0 or less installed");
  for (const LevelDTO& l : holder.RemoteConfig.levels) {
    error.clear();
    // Runs after Install because the number of building levels comes from the installed config. A
    // level may be refused here, but only with a message.
    CheckRefusal(ValidateLevelDTO(l, config.BuildingLevels(), "remote", &error), error);
  }
  return 0;
}

namespace {
template <typename T>
bool ReadChecked(const std::string& body, T& out) {
  std::string why;
  bool ok = ReadAnswer(body, kMaxJsonDepth, out, &why);
  if (!ok && why.empty()) Broken("an answer refused without a reason");
  if (why.size() > kMaxMessage) Broken("message too long:", why);
  return ok;
}

void CheckRows(const std::vector<PlayerDTO>& rows) {
  if (rows.size() > kMaxAnswerRows) Broken("a table longer than the row limit");
  for (const PlayerDTO& p : rows)
    if (p._id.size() > kMaxAnswerText || p.nickname.size() > kMaxAnswerText || p.country.size() > kMaxAnswerText)
      Broken("a row text longer than the limit");
}
}  // namespace

// The first byte picks the answer record; the rest is the body.
int BackendAnswer(const uint8_t* data, size_t size) {
  // Without this, data[0] would be read from an empty input and size - 1 would wrap round.
  if (size == 0) return 0;
  std::string body = Text(data + 1, size - 1);
  // Remainders 0 to 4 pick the named cases and 5 the default: byte 7 picks the currency
  // conversion, 11 the base record.
  switch (data[0] % 6) {
    case 0: {
      GetLeaderboardResponseDTO r;
      if (ReadChecked(body, r)) {
        CheckRows(r.topLeaderboard);
        CheckRows(r.userLeaderboard);
      }
      break;
    }
    case 1: {
      ConvertCurrencyResponseDTO r;
      if (ReadChecked(body, r) && (!std::isfinite(r.result) || r.result < 0))
        Broken("a conversion result that is not a finite amount");
      break;
    }
    case 2: {
      SetNicknameResponseDTO r;
      ReadChecked(body, r);
      break;
    }
    case 3: {
      SetCountryResponseDTO r;
      ReadChecked(body, r);
      break;
    }
    case 4: {
      FindCountryResponseDTO r;
      ReadChecked(body, r);
      break;
    }
    default: {
      BaseResponseDTO r;
      ReadChecked(body, r);
      break;
    }
  }
  return 0;
}

}  // namespace fh::fuzz
