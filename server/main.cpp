// forthold-server: the game's back-end.
//   forthold-server --db FILE|postgresql://... --port P [--settings FILE] [--bind ADDR]
#include <csignal>
#include <cstdio>
#include <cstring>
#include <pthread.h>
#include <string>
#include <thread>

#include "server/Database.h"
#include "server/Server.h"
#include "server/ServerSettings.h"

namespace {
// The stream is a parameter because requested help goes to stdout and help after a bad argument
// goes to stderr.
void Usage(FILE* out) {
  std::fprintf(out,
               "usage: forthold-server [--db FILE|postgresql://...] [--port P] [--bind ADDR] [--settings FILE]\n"
               "  --db        SQLite file (default forthold.db) or a PostgreSQL address\n"
               "  --port      TCP port (default 8765; 0 picks a free one and prints it)\n"
               "  --bind      address to listen on (default 127.0.0.1)\n"
               "  --settings  JSON settings file (hash prefix, admin token, limits, tables)\n"
               "Stops cleanly on SIGTERM or SIGINT.\n");
}
}  // namespace

int main(int argc, char** argv) {
  std::string settingsFile, db, bind;
  // -1 means that --port was not given; 0 cannot mark that, as it asks for any free port.
  int port = -1;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the argument after the option and moves the loop's own `i` past it, so the value is
    // not read as an option next time round. A missing value ends the process with status 2, the
    // status used for bad arguments and settings.
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "forthold-server: %s needs a value\n", name);
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--help" || a == "-h") {
      Usage(stdout);
      return 0;
    } else if (a == "--settings") {
      settingsFile = value("--settings");
    } else if (a == "--db") {
      db = value("--db");
    } else if (a == "--bind") {
      bind = value("--bind");
    } else if (a == "--port") {
      const char* v = value("--port");
      char* end = nullptr;
      long p = std::strtol(v, &end, 10);
      // `*v` catches an empty value and `*end` catches trailing text: "80x" stops at "x" and is
      // refused. A number too large for long is clamped by strtol and then fails the range test.
      if (!*v || *end || p < 0 || p > 65535) {
        std::fprintf(stderr, "forthold-server: --port must be a number from 0 to 65535, not \"%s\"\n", v);
        return 2;
      }
      port = int(p);
    } else {
      std::fprintf(stderr, "forthold-server: unknown argument \"%s\"\n", a.c_str());
      Usage(stderr);
      return 2;
    }
  }
  // Later sources win: defaults, then the settings file, then the environment for the admin token,
  // then the command line. The options were held in locals until now so that their position
  // relative to --settings does not matter.
  fhs::ServerSettings settings = fhs::ServerSettings::Defaults();
  if (!settingsFile.empty()) {
    std::string error;
    auto s = fhs::ServerSettings::LoadFile(settingsFile, &error);
    if (!s) {
      std::fprintf(stderr, "forthold-server: %s\n", error.c_str());
      return 2;
    }
    settings = *s;
  }
  // An empty variable counts as unset and leaves the token from the file in place.
  if (const char* token = std::getenv("FORTHOLD_ADMIN_TOKEN"); token && *token) settings.AdminToken = token;
  if (!db.empty()) settings.Db = db;
  if (!bind.empty()) settings.Bind = bind;
  if (port >= 0) settings.Port = port;

  // Signals go to one waiting thread, which stops the server.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  // Must come before any thread is started, since new threads inherit this mask. A thread without
  // it could take SIGTERM with the default action and end the process at once. A signal that
  // arrives during start-up stays pending until sigwait picks it up.
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  // Without this, writing to a connection the client has closed could kill the process instead of
  // returning an error.
  std::signal(SIGPIPE, SIG_IGN);

  try {
    // Declared before the server, which holds a reference to it, so it is destroyed after the
    // server.
    auto database = fhs::Database::Open(settings.Db, settings.Threads);
    fhs::Server server(settings, *database);
    int bound = server.Bind(settings.Port);
    if (bound < 0) {
      std::fprintf(stderr, "forthold-server: cannot listen on %s:%d\n", settings.Bind.c_str(), settings.Port);
      return 1;
    }
    std::fprintf(stderr, "forthold-server: listening on http://%s:%d/ (storage %s)\n", settings.Bind.c_str(), bound,
                 database->Describe().c_str());
    // The bound port goes to stdout alone, apart from the messages on stderr, so a parent process
    // can read it when port 0 was asked for. The flush matters because stdout to a pipe is
    // buffered.
    std::printf("port %d\n", bound);
    std::fflush(stdout);
    std::thread stopper([&] {
      int sig = 0;
      sigwait(&set, &sig);
      std::fprintf(stderr, "forthold-server: %s, stopping\n", sig == SIGTERM ? "SIGTERM" : "SIGINT");
      server.Stop();
    });
    bool ok = server.Serve();
    // Wakes the stopper if serving ended on its own.
    pthread_kill(stopper.native_handle(), SIGTERM);
    // The stopper uses `server` and `set` by reference, so it must finish before either goes out
    // of scope.
    stopper.join();
    std::fprintf(stderr, "forthold-server: stopped\n");
    return ok ? 0 : 1;
  } catch (const fhs::DbError& e) {
    std::fprintf(stderr, "forthold-server: %s\n", e.what());
    return 1;
  }
}
