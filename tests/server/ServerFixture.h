#pragma once
// A forthold-server running in the test process on 127.0.0.1 at a free port,
// over SQLite in a temporary folder or over the PostgreSQL named by
// FORTHOLD_TEST_PG (a fresh schema per test), and a client that signs its
// requests as the game does.
#include <gtest/gtest.h>
#include <httplib.h>
#include <libpq-fe.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "tests/TestUtil.h"
#include "server/Database.h"
#include "server/Server.h"
#include "server/ServerSettings.h"

namespace fh::test {

enum class Storage { Sqlite, Postgres };

inline const char* PgAddress() {
  const char* pg = std::getenv("FORTHOLD_TEST_PG");
  return pg && *pg ? pg : nullptr;
}

// A schema of its own in the test database, dropped at the end.
class PgSchema {
 public:
  explicit PgSchema(const std::string& base) {
    std::random_device rd;
    name_ = "t" + std::to_string(rd()) + std::to_string(rd());
    conn_ = PQconnectdb(base.c_str());
    PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
    if (PQstatus(conn_) == CONNECTION_OK) Run("CREATE SCHEMA " + name_);
    std::string sep = base.find('?') == std::string::npos ? "?" : "&";
    address_ = base + sep + "options=-csearch_path%3D" + name_;
  }
  ~PgSchema() {
    if (PQstatus(conn_) == CONNECTION_OK) Run("DROP SCHEMA " + name_ + " CASCADE");
    PQfinish(conn_);
  }
  bool Ok() const { return PQstatus(conn_) == CONNECTION_OK; }
  std::string Error() const { return PQerrorMessage(conn_); }
  const std::string& Address() const { return address_; }

 private:
  void Run(const std::string& sql) { PQclear(PQexec(conn_, sql.c_str())); }
  PGconn* conn_ = nullptr;
  std::string name_, address_;
};

class RunningServer {
 public:
  // Returns false (with a skip message in `why`) when the storage is missing.
  bool Start(Storage storage, fhs::ServerSettings settings, std::string* why) {
    settings_ = settings;
    if (storage == Storage::Postgres) {
      if (!PgAddress()) {
        *why = "FORTHOLD_TEST_PG is not set (scripts/test.sh starts a PostgreSQL and sets it)";
        return false;
      }
      schema_ = std::make_unique<PgSchema>(PgAddress());
      if (!schema_->Ok()) {
        *why = "cannot reach FORTHOLD_TEST_PG: " + schema_->Error();
        ADD_FAILURE() << *why;
        return false;
      }
      address_ = schema_->Address();
    } else {
      address_ = (dir_.path() / "server.db").string();
    }
    db_ = fhs::Database::Open(address_, 4);
    Listen();
    return true;
  }
  void Listen(int port = 0) {
    server_ = std::make_unique<fhs::Server>(settings_, *db_);
    port_ = server_->Bind(port);
    thread_ = std::thread([this] { server_->Serve(); });
    for (int i = 0; i < 200 && !server_->Running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  void Stop() {
    if (!server_) return;
    server_->Stop();
    if (thread_.joinable()) thread_.join();
    server_.reset();
  }
  ~RunningServer() { Stop(); }

  int Port() const { return port_; }
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  fhs::Database& Db() { return *db_; }
  long long Count(const std::string& sql, const std::vector<fhs::Value>& params = {}) {
    return fhs::ScalarInt(db_->Exec(sql, params));
  }
  const std::filesystem::path& Dir() const { return dir_.path(); }

 private:
  TempDir dir_;
  fhs::ServerSettings settings_;
  std::unique_ptr<PgSchema> schema_;
  std::string address_;
  std::unique_ptr<fhs::Database> db_;
  std::unique_ptr<fhs::Server> server_;
  std::thread thread_;
  int port_ = -1;
};

// The game's signature of a request body.
inline std::string Sign(const std::string& prefix, const std::string& salt, const std::string& body) {
  return fhs::Sha256Hex(prefix + salt + body);
}

inline httplib::Result SignedPost(httplib::Client& client, const std::string& path, nlohmann::ordered_json body,
                                  const std::string& prefix = "fH7#q2L") {
  if (!body.contains("salt")) body["salt"] = "12345";
  std::string text = body.dump();
  httplib::Headers headers = {{"hash", Sign(prefix, body["salt"].get<std::string>(), text)}};
  return client.Post(path, headers, text, "application/json; charset=UTF-8");
}

}  // namespace fh::test
