#pragma once
// forthold-server's settings: compiled-in defaults, overridden key by key by
// a JSON file (--settings), then by the command line. Relative table paths
// are read against the settings file's folder.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace fhs {

struct RateLimit {
  double perSecond = 0;  // sustained requests per second; 0 turns the limit off
  double burst = 0;      // requests allowed at once
};

struct ServerSettings {
  std::string Bind = "127.0.0.1";
  int Port = 8765;
  std::string Db = "forthold.db";
  int Threads = 8;
  std::string GameId = "game004";
  // Shared with the game: the "hash" header is SHA-256 of prefix + salt + body.
  std::string HashPrefix = "fH7#q2L";
  // Empty: the admin page is off.
  std::string AdminToken;
  size_t MaxBodyBytes = 64 * 1024;
  int MaxDepth = 16;
  RateLimit PerAddress{200, 400};
  RateLimit PerUser{20, 60};
  // Take the client address from X-Forwarded-For (only behind a trusted proxy).
  bool TrustForwardedFor = false;
  std::filesystem::path RemoteConfig;  // remote configuration answer file
  std::filesystem::path GeoTable;      // address ranges -> country
  std::filesystem::path RatesTable;    // currency -> US dollars per unit
  int LeaderboardTop = 10;
  int LeaderboardAround = 3;  // rows above and below the player (the game shows seven)

  static ServerSettings Defaults();
  // `dir` resolves relative table paths.
  static std::optional<ServerSettings> Parse(const std::string& text, const std::filesystem::path& dir,
                                             std::string* error);
  static std::optional<ServerSettings> LoadFile(const std::filesystem::path& file, std::string* error);
};

}  // namespace fhs
