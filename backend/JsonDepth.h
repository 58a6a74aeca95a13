#pragma once
// How deep a JSON text nests, found without parsing it, so that a hostile
// answer or request cannot drive the parser's recursion.
#include <string_view>

namespace fh {

// Whether `text` nests arrays and objects no deeper than `maxDepth`.
inline bool JsonDepthWithin(std::string_view text, int maxDepth) {
  int depth = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') inString = true;
    else if (c == '[' || c == '{') {
      if (++depth > maxDepth) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

}  // namespace fh
