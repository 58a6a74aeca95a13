#pragma once
// Reading JSON that comes from outside (files, answers): nesting is capped
// before parsing, every parser fault is caught, and values are shown in
// messages in a bounded form.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace fh {

// Deeper documents are refused before they are parsed. Recursive code
// (dumping, copying, comparing) then stays far from the stack's limit.
inline constexpr int kMaxJsonDepth = 64;

// The document, or nothing with `why` = "not JSON (byte N)", "a number is out
// of range (byte N)" or "nested deeper than 64 levels (byte N)".
// `detail` gets the parser's own message (with line and column) when it has one.
std::optional<nlohmann::json> ParseJsonSafe(const std::string& text, std::string* why, std::string* detail = nullptr);

// ParseJsonSafe for readers that only ask whether they got an object or an
// array: a refused text comes back as a discarded value, with `why` set.
nlohmann::json ParseJsonOrDiscarded(const std::string& text, std::string* why = nullptr);
// "not a JSON object", with the parser's reason when there is one.
inline std::string NotAnObject(const std::string& why) {
  return why.empty() ? "not a JSON object" : "not a JSON object: " + why;
}

// The depth of the deepest bracket in `text` (strings skipped), stopping
// early once it passes `limit`; `at` gets the byte where it passed.
// Header-only, so that the server, which does not link the engine, checks bodies with it too.
inline int JsonNestingDepth(const std::string& text, int limit, size_t* at = nullptr) {
  int depth = 0, deepest = 0;
  bool inString = false, escaped = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > deepest) deepest = depth;
      if (deepest > limit) {
        if (at) *at = i;
        return deepest;
      }
    } else if (c == ']' || c == '}') {
      if (depth > 0) --depth;
    }
  }
  return deepest;
}

// At most `max` characters of the value: scalars and small containers as
// JSON, larger containers as "an array of N elements" / "an object of N keys".
std::string JsonShown(const nlohmann::json& v, size_t max = 40);

}  // namespace fh
