#pragma once
// Where a command writes the event log (--events FILE|-): JSON lines to a
// file or to standard output, each line flushed so a watcher sees it at once.
#include <fstream>
#include <functional>
#include <iostream>
#include <string>

#include "battle/BattleLog.h"

namespace fh::app {

class EventsOutput {
 public:
  // False with `error` when the file cannot be written; an empty name writes nothing.
  bool Open(const std::string& where, std::string* error) {
    where_ = where;
    if (where.empty() || where == "-") return true;
    file_.open(where, std::ios::binary | std::ios::trunc);
    if (!file_) {
      if (error) *error = where + ": cannot be written";
      return false;
    }
    return true;
  }
  bool ToStdout() const { return where_ == "-"; }
  // The sink to attach to the log, or none when no --events was given;
  // `flushEach` for a watcher that reads the lines while the game runs.
  std::function<void(const BattleLog::Line&)> Sink(bool flushEach = false) {
    if (where_.empty()) return {};
    std::ostream* out = ToStdout() ? &std::cout : &file_;
    return [out, flushEach](const BattleLog::Line& line) {
      *out << line.dump() << '\n';
      if (flushEach) out->flush();
    };
  }
  void Close() {
    if (file_.is_open()) file_.close();
  }

 private:
  std::string where_;
  std::ofstream file_;
};

}  // namespace fh::app
