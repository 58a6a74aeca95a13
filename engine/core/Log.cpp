/*
 * Sends each log line to the custom sink if one is set, otherwise to stderr; switching the log off
 * still lets errors through.
 */
#include "engine/core/Log.h"

#include <cstdio>

namespace fh {

void Log::Write(LogLevel level, std::string_view line) {
  if (!enabled_ && level != LogLevel::Error) return;
  if (sink_) {
    sink_(level, line);
    return;
  }
  const char* tag = level == LogLevel::Info ? "" : level == LogLevel::Warning ? "warning: " : "error: ";
  // The explicit length is needed because a string_view need not end in a null character.
  std::fprintf(stderr, "%s%.*s\n", tag, static_cast<int>(line.size()), line.data());
}

}  // namespace fh
