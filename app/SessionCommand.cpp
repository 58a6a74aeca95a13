// `forthold session`: the whole game headless, screen by screen, battle after
// battle, on the record of the data directory.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>

#include "app/BattleParts.h"
#include "app/Commands.h"
#include "app/EventsOutput.h"
#include "app/WindowRun.h"
#include "engine/core/Time.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/prefs/Prefs.h"
#include "profile/ProfileSettings.h"
#include "ui/session/SessionDriver.h"
#include "ui/session/SessionScript.h"

namespace fh::app {
namespace {

// Plays the whole game without a window and reports how it went. RunSessionCommand checks the
// arguments, loads the script, settings and preferences, then runs the session on an engine that
// lives only for that call. Afterwards it flushes the preferences, closes the event log and prints
// a summary. Errors found before the engine starts return early, and a failed session still gets
// its summary.
struct SessionArgs {
  int battles = 1;
  uint32_t seed = 1;
  bool autoplay = false;
  // battles has a default of 1, so its value cannot show whether --battles was given.
  bool battlesGiven = false;
  std::string script;
  std::string events;
  bool json = false;
  int width = 1080, height = 1920;
};

int RunSessionCommand(const SessionArgs& a) {
  if (!a.autoplay && a.script.empty())
    throw ArgError{"nothing would play: give --autoplay, --script FILE, or both"};
  if (a.battlesGiven && !a.autoplay) throw ArgError{"--battles counts the battles of --autoplay"};
  // Stays in this scope because the session options hold a pointer to it while the session runs.
  std::optional<SessionScript> script;
  std::string err;
  if (!a.script.empty()) {
    script = SessionScript::LoadFile(a.script, &err);
    if (!script) {
      std::fprintf(stderr, "forthold session: %s\n", err.c_str());
      return kExitUsage;
    }
  }
  EventsOutput events;
  if (!events.Open(a.events, &err)) {
    std::fprintf(stderr, "forthold session: %s\n", err.c_str());
    return kExitUsage;
  }
  // Settings and preferences are loaded before the engine exists, so the game starts with both in
  // place.
  if (!ProfileSettings::LoadCurrent(&err)) {
    std::fprintf(stderr, "forthold session: %s\n", err.c_str());
    return kExitFailure;
  }
  Prefs::Open(Prefs::DefaultFile());
  // A preference file that fails to load is reported but does not stop the session.
  if (!Prefs::Store().LoadError().empty())
    std::fprintf(stderr, "forthold session: warning: %s\n", Prefs::Store().LoadError().c_str());
  InstallBattleParts();
  if (!Log::Enabled()) Log::SetSink([](LogLevel, std::string_view) {});

  SessionOptions so;
  so.battles = a.battles;
  so.seed = a.seed;
  so.autoplay = a.autoplay;
  so.script = script ? &*script : nullptr;
  so.events = events.Sink();
  // Set before the engine is built, so the layout is made for this size from the first scene on.
  Screen::SetSize(a.width, a.height);
  // Declared outside the block so that the result outlives the engine.
  SessionResult r;
  {
    // The block destroys the engine before the preferences are flushed and the events closed, so
    // anything its teardown adds to either is still included.
    Engine engine;
    r = RunSession(engine, so);
  }
  Prefs::Store().Flush(&err);
  events.Close();
  // Pushes out event lines sent to standard output before the summary is written.
  std::cout.flush();
  if (a.json) {
    std::cout << r.ToJson().dump() << '\n';
  } else {
    // With --events - standard output carries the JSON lines, so the readable summary moves to
    // stderr.
    FILE* to = events.ToStdout() ? stderr : stdout;
    int wins = 0;
    for (const SessionBattle& b : r.battles) {
      // The comparison counts as 1 for a win and 0 otherwise.
      wins += b.result == "Win";
      std::fprintf(to, "level %d: %s, %d gold, %d stars (%.0f s)\n", b.level, b.result.c_str(), b.gold, b.stars,
                   b.seconds);
    }
    // value() falls back to 0 for a field the record does not have.
    std::fprintf(to, "%zu battles, %d won, %.0f game seconds; record: level %d, gold %d, lives %d, session %d\n",
                 r.battles.size(), wins, r.gameSeconds, r.record.value("Level", 0), r.record.value("Gold", 0),
                 r.record.value("Life", 0), r.record.value("SessionCount", 0));
  }
  std::cout.flush();
  // Checked after the summary, so the battles played before a failure are still listed.
  if (!r.ok) {
    std::fprintf(stderr, "forthold session: %s\n", r.error.c_str());
    return kExitFailure;
  }
  return kExitOk;
}

const Command kSession(
    "session", "play the whole game headless: start-up, menu, battles, end of level", [](CLI::App& cmd) {
      cmd.description(
          "Runs the game headless from its start-up scene on the record of the data directory. Screens are\n"
          "operated by taps at their buttons; the autoplayer plays the battles (docs/session.md).");
      cmd.footer(
          "Exit codes: 0 the session ran to its end, 1 it got stuck or a script step failed, 2 bad arguments "
          "or script.");
      // Option bindings write into this during parsing. The returned function shares it, so the
      // values are still there when the session runs.
      auto a = std::make_shared<SessionArgs>();
      // 0 is allowed as a count. each() runs when a value is passed, which is how battlesGiven
      // learns that the option was used.
      cmd.add_option("--battles", a->battles, "battles the autoplayed session plays before it stops (default 1)")
          ->type_name("N")
          ->check(Between(0, 10000))
          ->each([a](const std::string&) { a->battlesGiven = true; });
      AddSeedOption(cmd, a->seed, "seed of the random generator (default 1)");
      cmd.add_flag("--autoplay", a->autoplay, "the autoplayer plays the battles and the pilot taps through the screens");
      // A missing script is refused during parsing; one that exists but cannot be loaded is
      // refused later, in RunSessionCommand.
      cmd.add_option("--script", a->script, "timed taps, waits, battle input and clock jumps (docs/session.md)")
          ->type_name("FILE")
          ->check(CLI::ExistingFile);
      cmd.add_option("--events", a->events, "the session's events as JSON lines, to a file or standard output")
          ->type_name("FILE|-")
          ->check(NotEmpty("a file name or -"));
      AddSizeOption(cmd, a->width, a->height, "the screen's size in pixels the layout is made for (default 1080x1920)");
      cmd.add_flag("--json", a->json, "the summary as one JSON object on standard output");
      return [a] { return RunSessionCommand(*a); };
    });

}  // namespace
}  // namespace fh::app
