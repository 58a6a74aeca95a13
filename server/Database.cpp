#include "server/Database.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace fhs {

namespace {

const char* kSchema[] = {
    "CREATE TABLE IF NOT EXISTS users ("
    " id TEXT PRIMARY KEY, game_id TEXT NOT NULL, nickname TEXT NOT NULL DEFAULT '',"
    " country TEXT NOT NULL DEFAULT '', level INTEGER NOT NULL DEFAULT 0, ab_group INTEGER NOT NULL DEFAULT -1,"
    " version INTEGER NOT NULL DEFAULT 0, created_at BIGINT NOT NULL, last_seen BIGINT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS events ("
    " id @SERIAL@, user_id TEXT NOT NULL, game_id TEXT NOT NULL, kind TEXT NOT NULL,"
    " version INTEGER, ab_group INTEGER, level INTEGER, success INTEGER, revenue DOUBLE PRECISION,"
    " purchase_id TEXT, payload TEXT, received_at BIGINT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS events_kind_time ON events (kind, received_at)",
    "CREATE INDEX IF NOT EXISTS events_user ON events (user_id)",
    "CREATE INDEX IF NOT EXISTS users_rank ON users (game_id, level DESC, created_at, id)",
    "CREATE INDEX IF NOT EXISTS users_country_rank ON users (game_id, country, level DESC, created_at, id)",
};

std::string SchemaSql(const char* sql, bool pg) {
  std::string s = sql;
  auto at = s.find("@SERIAL@");
  if (at != std::string::npos) s.replace(at, 8, pg ? "BIGSERIAL PRIMARY KEY" : "INTEGER PRIMARY KEY AUTOINCREMENT");
  return s;
}

// A fixed set of connections handed out one per statement.
template <typename Conn>
class Pool {
 public:
  void Add(Conn c) { free_.push_back(c); all_.push_back(c); }
  Conn Take() {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait(lock, [&] { return !free_.empty(); });
    Conn c = free_.back();
    free_.pop_back();
    return c;
  }
  void Give(Conn c) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      free_.push_back(c);
    }
    cv_.notify_one();
  }
  const std::vector<Conn>& All() const { return all_; }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<Conn> free_, all_;
};

template <typename P, typename C>
struct Lease {
  P& pool;
  C conn;
  Lease(P& p) : pool(p), conn(p.Take()) {}
  ~Lease() { pool.Give(conn); }
};

// $N placeholders become ?N for SQLite.
std::string ToSqlite(const std::string& sql) {
  std::string out = sql;
  for (size_t i = 0; i < out.size(); ++i)
    if (out[i] == '$' && i + 1 < out.size() && std::isdigit(static_cast<unsigned char>(out[i + 1]))) out[i] = '?';
  return out;
}

class SqliteDatabase : public Database {
 public:
  SqliteDatabase(const std::string& file, int poolSize) : file_(file) {
    for (int i = 0; i < poolSize; ++i) {
      sqlite3* db = nullptr;
      if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                          nullptr) != SQLITE_OK) {
        std::string why = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        Close();
        throw DbError("cannot open database " + file + ": " + why);
      }
      sqlite3_busy_timeout(db, 10000);
      pool_.Add(db);
      if (i == 0) {
        Run(db, "PRAGMA journal_mode=WAL", {});
        for (const char* s : kSchema) Run(db, SchemaSql(s, false), {});
      }
      // With the write-ahead log a commit survives a crash of the process;
      // the last commits may be lost only when the machine loses power.
      Run(db, "PRAGMA synchronous=NORMAL", {});
    }
  }
  ~SqliteDatabase() override { Close(); }

  std::vector<Row> Exec(const std::string& sql, const std::vector<Value>& params) override {
    Lease<Pool<sqlite3*>, sqlite3*> lease(pool_);
    return Run(lease.conn, ToSqlite(sql), params);
  }
  bool IsPostgres() const override { return false; }
  std::string Describe() const override { return "sqlite:" + file_; }

 private:
  void Close() {
    for (sqlite3* db : pool_.All()) sqlite3_close(db);
  }
  static std::vector<Row> Run(sqlite3* db, const std::string& sql, const std::vector<Value>& params) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
      throw DbError(std::string("sqlite prepare: ") + sqlite3_errmsg(db));
    for (size_t i = 0; i < params.size(); ++i) {
      if (params[i]) sqlite3_bind_text(st, int(i + 1), params[i]->c_str(), int(params[i]->size()), SQLITE_TRANSIENT);
      else sqlite3_bind_null(st, int(i + 1));
    }
    std::vector<Row> rows;
    for (;;) {
      int rc = sqlite3_step(st);
      if (rc == SQLITE_ROW) {
        Row row;
        int n = sqlite3_column_count(st);
        for (int c = 0; c < n; ++c) {
          if (sqlite3_column_type(st, c) == SQLITE_NULL) row.emplace_back(std::nullopt);
          else row.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, c)));
        }
        rows.push_back(std::move(row));
      } else if (rc == SQLITE_DONE) {
        break;
      } else {
        std::string why = sqlite3_errmsg(db);
        sqlite3_finalize(st);
        throw DbError("sqlite: " + why);
      }
    }
    sqlite3_finalize(st);
    return rows;
  }
  std::string file_;
  Pool<sqlite3*> pool_;
};

class PostgresDatabase : public Database {
 public:
  PostgresDatabase(const std::string& url, int poolSize) : url_(url) {
    for (int i = 0; i < poolSize; ++i) {
      PGconn* c = PQconnectdb(url.c_str());
      if (PQstatus(c) != CONNECTION_OK) {
        std::string why = PQerrorMessage(c);
        PQfinish(c);
        Close();
        throw DbError("cannot connect to PostgreSQL " + Describe() + ": " + why);
      }
      PQsetNoticeProcessor(c, [](void*, const char*) {}, nullptr);
      pool_.Add(c);
    }
    // Several processes may start at once: one creates the tables at a time.
    PGconn* c = pool_.All().front();
    Run(c, "SELECT pg_advisory_lock(70210013)", {});
    try {
      for (const char* s : kSchema) Run(c, SchemaSql(s, true), {});
    } catch (...) {
      Run(c, "SELECT pg_advisory_unlock(70210013)", {});
      throw;
    }
    Run(c, "SELECT pg_advisory_unlock(70210013)", {});
  }
  ~PostgresDatabase() override { Close(); }

  std::vector<Row> Exec(const std::string& sql, const std::vector<Value>& params) override {
    Lease<Pool<PGconn*>, PGconn*> lease(pool_);
    if (PQstatus(lease.conn) != CONNECTION_OK) PQreset(lease.conn);
    return Run(lease.conn, sql, params);
  }
  bool IsPostgres() const override { return true; }
  std::string Describe() const override {
    // postgresql://user:password@host/db -> postgresql://user@host/db
    std::string s = url_;
    auto scheme = s.find("://");
    auto at = s.find('@');
    if (scheme != std::string::npos && at != std::string::npos) {
      auto colon = s.find(':', scheme + 3);
      if (colon != std::string::npos && colon < at) s.erase(colon, at - colon);
    }
    auto q = s.find('?');
    if (q != std::string::npos) s.erase(q);
    return s;
  }

 private:
  void Close() {
    for (PGconn* c : pool_.All()) PQfinish(c);
  }
  static std::vector<Row> Run(PGconn* c, const std::string& sql, const std::vector<Value>& params) {
    std::vector<const char*> values;
    for (auto& p : params) values.push_back(p ? p->c_str() : nullptr);
    PGresult* r = PQexecParams(c, sql.c_str(), int(values.size()), nullptr, values.data(), nullptr, nullptr, 0);
    auto status = PQresultStatus(r);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
      std::string why = PQresultErrorMessage(r);
      PQclear(r);
      throw DbError("postgresql: " + why);
    }
    std::vector<Row> rows;
    int n = PQntuples(r), m = PQnfields(r);
    for (int i = 0; i < n; ++i) {
      Row row;
      for (int k = 0; k < m; ++k) {
        if (PQgetisnull(r, i, k)) row.emplace_back(std::nullopt);
        else row.emplace_back(std::string(PQgetvalue(r, i, k), PQgetlength(r, i, k)));
      }
      rows.push_back(std::move(row));
    }
    PQclear(r);
    return rows;
  }
  std::string url_;
  Pool<PGconn*> pool_;
};

}  // namespace

std::unique_ptr<Database> Database::Open(const std::string& address, int poolSize) {
  if (poolSize < 1) poolSize = 1;
  if (address.rfind("postgresql://", 0) == 0 || address.rfind("postgres://", 0) == 0)
    return std::make_unique<PostgresDatabase>(address, poolSize);
  if (address.empty()) throw DbError("no database given");
  return std::make_unique<SqliteDatabase>(address, poolSize);
}

long long ScalarInt(const std::vector<Row>& rows) {
  if (rows.empty() || rows[0].empty() || !rows[0][0]) return 0;
  try {
    return std::stoll(*rows[0][0]);
  } catch (...) {
    return static_cast<long long>(std::stod(*rows[0][0]));
  }
}

}  // namespace fhs
