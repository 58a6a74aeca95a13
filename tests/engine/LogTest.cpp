/*
 * Swaps in a sink that records level and text, then compares the records with logging switched on
 * and off.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/core/Log.h"

using namespace fh;

namespace {

struct LogCapture {
  std::vector<std::pair<LogLevel, std::string>> lines;
  bool wasEnabled = Log::Enabled();
  LogCapture() {
    // The sink keeps this object's address, so the capture must not be copied or moved while
    // installed.
    Log::SetSink([this](LogLevel l, std::string_view line) { lines.emplace_back(l, std::string(line)); });
  }
  ~LogCapture() {
    Log::SetSink(nullptr);
    Log::SetEnabled(wasEnabled);
  }
};

}  // namespace

// A line of one literal or string is passed as it is; others are joined.
TEST(LogLines, OneTextOrManyPartsGiveTheSameLines) {
  LogCapture cap;
  Log::SetEnabled(true);
  const std::string owned = "owned text";
  // The view ends inside a longer literal, so reading on to the terminator would log more than "a
  // view".
  const std::string_view view = std::string_view("a view of more").substr(0, 6);
  // Nine bytes with a NUL at index 3: the expected line ends there, as "cut".
  const char withNul[] = "cut\0here";
  Log::Info("a literal");
  Log::Info(owned);
  Log::Warning(view);
  Log::Info(withNul);
  Log::Info("unit ", 7, " at ", 1.5f);
  Log::Error(std::string());
  const std::vector<std::pair<LogLevel, std::string>> want = {
      {LogLevel::Info, "a literal"}, {LogLevel::Info, "owned text"}, {LogLevel::Warning, "a view"},
      {LogLevel::Info, "cut"},       {LogLevel::Info, "unit 7 at 1.5"}, {LogLevel::Error, ""}};
  EXPECT_EQ(cap.lines, want);

  // Switched off, only errors are written.
  cap.lines.clear();
  Log::SetEnabled(false);
  Log::Info("dropped");
  Log::Warning(owned);
  Log::Error("kept ", 1);
  // Asserted, because indexing an empty vector below would be undefined.
  ASSERT_EQ(cap.lines.size(), 1u);
  EXPECT_EQ(cap.lines[0].second, "kept 1");
}
