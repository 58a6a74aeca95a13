#pragma once
// forthold-server: the game's back-end on cpp-httplib. Every request is
// answered from the database and the files named in the settings, so several
// processes can serve one database.
#include <memory>
#include <string>

#include "server/ServerSettings.h"

namespace fhs {

class Database;

class Server {
 public:
  Server(ServerSettings settings, Database& db);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds to settings.Bind:port (0: any free port); the port, or -1.
  int Bind(int port);
  // Serves until Stop(); returns false when serving failed.
  bool Serve();
  void Stop();
  bool Running() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The lower-case hexadecimal SHA-256 of `text`.
std::string Sha256Hex(const std::string& text);

}  // namespace fhs
