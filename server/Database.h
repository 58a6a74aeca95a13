#pragma once
// The server's storage connection: SQLite (a file) or PostgreSQL (a
// postgresql:// address). Statements use $1, $2 ... placeholders and every
// value travels as a bound parameter, never inside the SQL text. Safe to use
// from several threads (a small pool of connections).
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace fhs {

using Value = std::optional<std::string>;  // nullopt is SQL NULL
using Row = std::vector<Value>;

struct DbError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Database {
 public:
  virtual ~Database() = default;
  // Runs one statement; throws DbError.
  virtual std::vector<Row> Exec(const std::string& sql, const std::vector<Value>& params = {}) = 0;
  virtual bool IsPostgres() const = 0;
  // What the log may show of the address (no password).
  virtual std::string Describe() const = 0;

  // "postgresql://..." or "postgres://..." opens PostgreSQL, anything else a
  // SQLite file. Creates the tables when missing; throws DbError.
  static std::unique_ptr<Database> Open(const std::string& address, int poolSize = 8);
};

// The first column of the first row as a number (0 when absent or NULL).
long long ScalarInt(const std::vector<Row>& rows);

}  // namespace fhs
