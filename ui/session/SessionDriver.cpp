/*
 * Runs the whole game for one session, scripted, on autoplay or both, and gathers a report. Run
 * starts the game and then loops: a script step acts, the engine takes one fixed frame, the
 * network gets a moment, the player's record is compared with its last copy, and stalls are looked
 * for. Scene and state events mark where battles begin, how they went and when they end, while log
 * lines add gold and stars. The first error set by Fail ends the loop; the closing steps run in
 * both cases and the result is returned.
 */
#include "ui/session/SessionDriver.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "backend/NetworkController.h"
#include "battle/GameController.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/prefs/SaveWriter.h"
#include "engine/input/Input.h"
#include "engine/input/InputScript.h"
#include "engine/ui/InputField.h"
#include "players/Autoplayer.h"
#include "profile/User.h"
#include "profile/UserController.h"
#include "ui/session/ScreenPilot.h"
#include "ui/session/SessionScript.h"
#include "ui/shell/ControllerManager.h"
#include "ui/shell/GameScenes.h"

namespace fh {

using ojson = nlohmann::ordered_json;

ojson SessionResult::ToJson() const {
  ojson j;
  j["ok"] = ok;
  if (!ok) j["error"] = error;
  ojson list = ojson::array();
  for (const SessionBattle& b : battles)
    list.push_back({{"level", b.level}, {"result", b.result}, {"gold", b.gold}, {"stars", b.stars},
                    {"seconds", std::round(b.seconds * 1000) / 1000}});
  j["battles"] = list;
  int wins = 0;
  for (const SessionBattle& b : battles) wins += b.result == "Win";
  j["wins"] = wins;
  j["game_seconds"] = std::round(gameSeconds * 1000) / 1000;
  j["taps"] = taps;
  j["record"] = record;
  return j;
}

namespace {

// Goes through the save format, so the fields compared and reported are those SerializeUser
// writes. Without a user the record is an empty object.
ojson RecordFields(const UserController* user) {
  if (!user) return ojson::object();
  return ojson::parse(SerializeUser(user->CurrentUser()));
}

class Session {
 public:
  Session(Engine& engine, const SessionOptions& o) : engine_(engine), o_(o) {}

  SessionResult Run() {
    if (o_.events) sink_ = BattleLog::Attach(o_.events);
    // The driver's own bookkeeping reads the log too.
    watch_ = BattleLog::Attach([this](const BattleLog::Line& line) { Watch(line); });
    start_ = o_.startClock.value_or(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
    // The seed and the subscriptions below come before StartGame, so that they are in place for
    // its first scene.
    ControllerManager::FixedSeed = o_.seed;
    engine_.System<TapFeeder>();
    sceneSub_ = ControllerManager::SceneActivated.Subscribe([this](const std::string& name) { OnScene(name); });
    stateSub_ = GameController::StateChanged.Subscribe([this](GameState s, int level) { OnState(s, level); });
    GameScenesOptions so;
    so.openAudio = false;
    StartGame(engine_, so);
    SaveWriter::Instance().Start();  // forced saves leave the frame; scene changes and the end wait for them
    if (ControllerManager::Instance && ControllerManager::Instance->UserController)
      ControllerManager::Instance->UserController->SetClock([this] { return Clock(); });
    if (o_.autoplay) {
      engine_.System<Autoplayer>();
      auto& pilot = engine_.System<ScreenPilot>();
      // With a script the pilot starts switched off, so that it does not tap against the script's
      // steps; a play step or the script's end switches it on.
      pilot.SetEnabled(!o_.script);
      pilot.MayStartBattle = [this] {
        // Inside a play step its own count applies, outside one the session's total. A battle
        // counts from the moment it starts, so with a limit of 3 the third one still begins and a
        // fourth does not.
        return static_cast<int>(r_.battles.size()) < (playUntil_ > 0 ? playUntil_ : o_.battles);
      };
      pilot.OnTap = [this](const PilotTap&) {
        ++r_.taps;
        lastPilotTap_ = Time::GameTime();
      };
    }
    lastProgress_ = Time::GameTime();
    while (r_.error.empty() && !Done()) {
      if (o_.script && step_ < o_.script->steps().size()) RunScript();
      if (!r_.error.empty()) break;
      engine_.Step(Engine::kFixedStep);
      LetTheNetworkAnswer();
      // Once per game second; nextDiff_ starts at 0, so the first frame already takes the copy
      // that later ones are compared with.
      if (Time::GameTime() >= nextDiff_) {
        DiffRecord();
        nextDiff_ = Time::GameTime() + 1.0;
      }
      CheckStalled();
    }
    if (inBattle_) EndBattle("Left");  // the session ends during a battle
    DrainNetwork();
    // The record is compared before and after quitting, so changes made on quitting are logged
    // apart from those that late answers brought.
    DiffRecord();
    if (ControllerManager::Instance) ControllerManager::Instance->OnApplicationQuit();
    SaveWriter::Instance().Stop();
    DiffRecord();
    r_.record = RecordFields(User());
    r_.gameSeconds = Time::GameTime();
    r_.ok = r_.error.empty();
    // Its callbacks point into this Session, which ends when RunSession returns; switched off, its
    // Tick returns before it reaches them.
    if (auto* pilot = engine_.FindSystem<ScreenPilot>()) pilot->SetEnabled(false);
    engine_.scene().Clear();
    ControllerManager::FixedSeed.reset();
    return r_;
  }

 private:
  // Moves with game time, not real time. Started at 1000, after 12.7 game seconds and a jump of
  // 3600 it reads 4612; a jump leaves GameTime, and with it the step and battle limits, untouched.
  int64_t Clock() const { return start_ + static_cast<int64_t>(Time::GameTime()) + jumped_; }

  NetworkController* Network() const {
    return ControllerManager::Instance ? static_cast<NetworkController*>(ControllerManager::Instance->NetworkController)
                                       : nullptr;
  }

  // Headless frames run far faster than an HTTP answer takes: while a request
  // is on its way each frame waits a little real time, so an answer from a
  // local server lands within a few game frames, as in a window.
  void LetTheNetworkAnswer() {
    NetworkController* net = Network();
    if (net && net->InFlight() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  // At the end, the answers still on their way (a name just sent) get up to
  // kDrainSeconds of real time, frames running, before the record is read.
  void DrainNetwork() {
    constexpr double kDrainSeconds = 5;
    NetworkController* net = Network();
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(kDrainSeconds);
    while (net && net->InFlight() > 0 && std::chrono::steady_clock::now() < until) {
      engine_.Step(Engine::kFixedStep);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  UserController* User() const {
    return ControllerManager::Instance ? ControllerManager::Instance->UserController : UserController::Instance;
  }

  bool ScriptDone() const { return !o_.script || step_ >= o_.script->steps().size(); }

  // Not a plain question: with autoplay it also switches the pilot on once the script is through.
  // Battles played by the script count towards the total, and an autoplay session is done just in
  // the menu, with no tap or scene load under way.
  bool Done() {
    if (!ScriptDone()) return false;
    if (!o_.autoplay) return true;
    if (auto* pilot = engine_.FindSystem<ScreenPilot>(); pilot && !pilot->Enabled()) pilot->SetEnabled(true);
    return static_cast<int>(r_.battles.size()) >= o_.battles && !inBattle_ &&
           engine_.scene().Name() == "MenuScene" && !engine_.scene().HasPendingLoad() &&
           !engine_.System<TapFeeder>().Busy();
  }

  void OnScene(const std::string& name) {
    r_.scenes.push_back(name);
    lastProgress_ = Time::GameTime();
    // Leaving the scene without a known result leaves it empty, and EndBattle then fills in
    // "Left".
    if (inBattle_ && name != "GameplayScene") EndBattle("Left");
    if (name == "GameplayScene") {
      if (inBattle_) EndBattle("Left");  // a restart from the pause popup
      inBattle_ = true;
      SessionBattle b;
      b.level = User() ? User()->GetLevel() : 0;
      r_.battles.push_back(b);
      battleStart_ = Time::GameTime();
      resultSeen_ = false;
    }
    diffNow_ = true;
  }

  void OnState(GameState s, int level) {
    // The first win or fail stands; later state changes of the same battle are ignored. It ranks
    // above the "won" field of the reward line, which does no more than fill in an empty result.
    if (!inBattle_ || r_.battles.empty() || resultSeen_) return;
    if (s != GameState::Win && s != GameState::Fail) return;
    SessionBattle& b = r_.battles.back();
    b.result = s == GameState::Win ? "Win" : "Fail";
    if (level > 0) b.level = level;
    resultSeen_ = true;
  }

  void EndBattle(const char* ifUnknown) {
    SessionBattle& b = r_.battles.back();
    if (b.result.empty()) b.result = ifUnknown;
    b.seconds = Time::GameTime() - battleStart_;
    inBattle_ = false;
  }

  void Watch(const BattleLog::Line& line) {
    const std::string event = line.value("event", "");
    if (r_.battles.empty()) return;
    // Rewards belong to the latest battle even after it has ended, so a lucky spin back in the
    // menu still adds to its gold. Gold adds up, stars are overwritten.
    SessionBattle& b = r_.battles.back();
    if (event == "level_reward") {
      b.gold += line.value("gold", 0);
      b.stars = line.value("stars", 0);
      if (line.contains("won") && b.result.empty()) b.result = line.value("won", false) ? "Win" : "Fail";
    } else if (event == "multiplier_reward") {
      b.gold += line.value("gold", 0);
    } else if (event == "roulette_reward" && line.value("type", -1) == 0) {  // a gold prize of the lucky spin
      b.gold += line.value("amount", 0);
    }
  }

  void DiffRecord() {
    ojson now = RecordFields(User());
    if (!record_.is_null() && BattleLog::Enabled()) {
      ojson changed = ojson::object();
      // Changed and new fields are reported with their new values; a field that has vanished is
      // not.
      for (auto& [key, value] : now.items())
        if (!record_.contains(key) || record_[key] != value) changed[key] = value;
      if (!changed.empty()) BattleLog::Emit("record_changed", {{"fields", changed}});
    }
    record_ = std::move(now);
    diffNow_ = false;
  }

  void CheckStalled() {
    double now = Time::GameTime();
    if (diffNow_) DiffRecord();
    // Two separate limits: a battle is measured from its start, a screen from the last scene
    // change or finished step. The screen limit rests while the script runs, where a step that
    // waits for a target or a scene has its own timeout.
    if (inBattle_ && now - battleStart_ > o_.battleLimit) {
      Fail("the battle of level " + std::to_string(r_.battles.back().level) + " did not end within " +
           std::to_string(static_cast<int>(o_.battleLimit)) + " game seconds");
    } else if (!inBattle_ && ScriptDone() && now - lastProgress_ > o_.screenLimit) {
      Fail("stuck on " + engine_.scene().Name() + ": no scene change for " +
           std::to_string(static_cast<int>(o_.screenLimit)) + " game seconds (no button the pilot taps" +
           std::string(User() && User()->GetLife() == 0 ? ", no lives left" : "") + ")");
    }
  }

  void Fail(const std::string& why) {
    if (r_.error.empty()) r_.error = why;
  }

  // One script step at a time, checked before each frame.
  void RunScript() {
    const SessionStep& s = o_.script->steps()[step_];
    double now = Time::GameTime();
    if (now + 1e-9 < stepStart_ + s.after) return;
    // Seconds since the step was allowed to act. With the last step done at 5, after 2 and timeout
    // 10, it first acts at 7 and times out at 17.
    double acting = now - (stepStart_ + s.after);
    auto& taps = engine_.System<TapFeeder>();
    Scene& scene = engine_.scene();
    // Until the timeout it does nothing, so a case that returns it is tried again in the next
    // frame.
    auto timedOut = [&](const std::string& what) {
      if (acting + 1e-9 < s.timeout) return;
      char secs[32];
      std::snprintf(secs, sizeof secs, "%g", s.timeout);
      Fail(s.label + " (" + ToString(s.kind) + "): " + what + " within " + secs + " game seconds (scene " +
           scene.Name() + ")");
    };
    switch (s.kind) {
      case SessionStep::Kind::Play: {
        // The pilot plays the battles; done back in the menu once nothing covers its play button (a popup,
        // an advertisement) and the pilot has had nothing to tap for a while.
        auto* pilot = engine_.FindSystem<ScreenPilot>();
        if (!pilot) return Fail(s.label + " (play): needs --autoplay (the screen pilot plays the battles)");
        // 0 marks the first pass through the step. With 1 battle behind it and 2 asked for, the
        // step aims at 3.
        if (playUntil_ == 0) {
          playUntil_ = static_cast<int>(r_.battles.size()) + s.battles;
          pilot->SetEnabled(true);
          lastPilotTap_ = now;
        }
        constexpr double kSettle = 1.5;
        bool back = static_cast<int>(r_.battles.size()) >= playUntil_ && !inBattle_ && scene.Name() == "MenuScene" &&
                    !scene.HasPendingLoad() && !taps.Busy() && now - lastPilotTap_ >= kSettle &&
                    TappablePoint(scene, "MainMenuUI/PlayButton");
        if (!back) return timedOut("the pilot did not play " + std::to_string(s.battles) + " battles back to the menu");
        pilot->SetEnabled(false);
        playUntil_ = 0;
        break;
      }
      case SessionStep::Kind::Tap: {
        if (taps.Busy()) return;
        std::optional<Vec2> p = s.point;
        if (!p && !scene.HasPendingLoad()) p = steady_.Ready(scene, s.target, now);
        // The reason can read "tappable" when the button was there but its point had not yet kept
        // still.
        if (!p) return timedOut("\"" + s.target + "\" could not be tapped (" + WhyNotTappable(scene, s.target) + ")");
        taps.Tap(*p);
        ++r_.taps;
        if (BattleLog::Enabled())
          BattleLog::Emit("tap", {{"target", s.point ? std::string() : s.target}, {"x", p->x}, {"y", p->y}});
        break;
      }
      case SessionStep::Kind::Text: {
        // A tap on the field first; the text follows once the tap's release has landed.
        if (taps.Busy()) return;
        GameObject* go = FindUiObject(scene, s.target);
        // The step takes two passes, with textTapped_ telling them apart. The target needs a
        // Button as well as the InputField, since the steady point is found through TappablePoint.
        if (!textTapped_) {
          if (go && !go->GetComponent<InputField>()) return Fail(s.label + " (text): \"" + s.target + "\" is not a text field");
          std::optional<Vec2> p;
          if (!scene.HasPendingLoad()) p = steady_.Ready(scene, s.target, now);
          if (!p) return timedOut("\"" + s.target + "\" could not be tapped (" + WhyNotTappable(scene, s.target) + ")");
          taps.Tap(*p);
          ++r_.taps;
          textTapped_ = true;
          if (BattleLog::Enabled()) BattleLog::Emit("tap", {{"target", s.target}, {"x", p->x}, {"y", p->y}});
          return;
        }
        textTapped_ = false;
        auto* field = go ? go->GetComponent<InputField>() : nullptr;
        // Checked because TypeText is given the text alone: without the focus it would not reach
        // this field.
        if (!field || !field->IsFocused()) return Fail(s.label + " (text): \"" + s.target + "\" did not take the focus");
        Input::TypeText(s.text);
        if (BattleLog::Enabled()) BattleLog::Emit("text_typed", {{"into", s.target}, {"characters", s.text.size()}});
        break;
      }
      case SessionStep::Kind::Wait:
        if (!FindUiObject(scene, s.target)) return timedOut("\"" + s.target + "\" did not appear");
        break;
      case SessionStep::Kind::Absent:
        // Tested once, when the step's delay is over; there is no waiting for the object to go
        // away.
        if (FindUiObject(scene, s.target)) return Fail(s.label + " (absent): \"" + s.target + "\" is on screen");
        break;
      case SessionStep::Kind::Scene:
        if (scene.Name() != s.target || scene.HasPendingLoad())
          return timedOut("the scene did not become \"" + s.target + "\"");
        break;
      case SessionStep::Kind::Clock:
        jumped_ += static_cast<int64_t>(s.clockSeconds);
        if (BattleLog::Enabled()) BattleLog::Emit("clock_jump", {{"seconds", s.clockSeconds}});
        diffNow_ = true;
        break;
      case SessionStep::Kind::Input: {
        auto& player = engine_.System<InputScriptPlayer>();
        if (!inputStarted_) {
          player.Play(s.input);
          inputStarted_ = true;
          return;
        }
        if (!player.Finished()) return;
        inputStarted_ = false;
        break;
      }
    }
    // Finished steps alone get here, as the waiting and failing ones return above. The next step's
    // delay counts from this moment.
    if (BattleLog::Enabled()) BattleLog::Emit("script_step", {{"step", step_}, {"action", ToString(s.kind)}});
    ++step_;
    stepStart_ = now;
    lastProgress_ = now;
  }

  Engine& engine_;
  // Not a copy: the caller's options must outlive this object, as they do in RunSession.
  const SessionOptions& o_;
  SessionResult r_;
  Subscription sink_, watch_, sceneSub_, stateSub_;
  int64_t start_ = 0, jumped_ = 0;
  int playUntil_ = 0;  // a play step's battle count, 0 outside one
  double lastPilotTap_ = 0;
  ojson record_;
  double nextDiff_ = 0, battleStart_ = 0, lastProgress_ = 0, stepStart_ = 0;
  bool inBattle_ = false, resultSeen_ = false, diffNow_ = false, inputStarted_ = false, textTapped_ = false;
  size_t step_ = 0;
  SteadyPoint steady_;
};

}  // namespace

SessionResult RunSession(Engine& engine, const SessionOptions& options) { return Session(engine, options).Run(); }

}  // namespace fh
