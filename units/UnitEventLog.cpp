#include "units/UnitEventLog.h"

#include "engine/core/Time.h"
#include "units/Character.h"

namespace fh {

namespace {
nlohmann::ordered_json Record(const char* event) {
  nlohmann::ordered_json j;
  j["t"] = Time::GameTime();
  j["event"] = event;
  return j;
}
}  // namespace

UnitEventLog::UnitEventLog(Sink sink, bool states) : _sink(std::move(sink)) {
  _subs += Character::Spawned.Subscribe([this](Character& c) {
    auto j = Record("unit_spawned");
    Vec3 p = c.Position();
    j["id"] = c.Id;
    j["kind"] = ToString(c.Type);
    j["color"] = ToString(c.Color);
    j["x"] = p.x;
    j["y"] = p.y;
    j["z"] = p.z;
    _sink(j);
  });
  if (states)
    _subs += Character::StateChanged.Subscribe([this](Character& c, CharacterState s) {
      auto j = Record("unit_state");
      j["id"] = c.Id;
      j["state"] = ToString(s);
      _sink(j);
    });
  _subs += Character::Damaged.Subscribe([this](Character& c, float damage, TeamColor by) {
    _lastHitId = c.Id;
    auto j = Record("unit_hit");
    j["id"] = c.Id;
    j["damage"] = damage;
    j["by"] = by == TeamColor::Gray ? "none" : ToString(by);
    j["health"] = c.Health - damage;
    _sink(j);
  });
  _subs += Character::Died.Subscribe([this](Character& c, DeathCause cause) {
    auto j = Record("unit_died");
    j["id"] = c.Id;
    j["kind"] = ToString(c.Type);
    j["color"] = ToString(c.Color);
    j["cause"] = ToString(cause);
    _sink(j);
  });
  // The star is raised inside the killing blow, right after its hit record.
  _subs += Character::IncreaseStar.Subscribe([this] {
    auto j = Record("star");
    j["reason"] = "card_kill";
    j["victim"] = _lastHitId;
    _sink(j);
  });
}

}  // namespace fh
