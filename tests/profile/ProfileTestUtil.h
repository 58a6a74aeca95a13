/*
 * Reads the older-format fixtures and decodes hex text to raw bytes for the tests.
 */
#pragma once
// Shared set-up of the player-record tests.
#include <nlohmann/json.hpp>
#include <string>

#include "tests/TestUtil.h"

namespace fh::test {

inline std::string FromHex(const std::string& hex) {
  std::string out;
  // Two digits make one byte and an odd last digit is dropped, so "414" gives "A".
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

inline std::string OlderFixture(const std::string& name) { return ReadText(FixturePath("profile/older/" + name)); }

inline nlohmann::json Vectors() { return nlohmann::json::parse(OlderFixture("vectors.json")); }

}  // namespace fh::test
