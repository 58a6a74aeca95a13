#pragma once
// Salted SHA-256 digests of records and requests.
#include <string>
#include <string_view>

namespace fh {

class HashStringHelper {
 public:
  // Lower-case hex SHA-256 of prefix + salt + input (UTF-8), prefix from the
  // profile settings.
  static std::string GetSha256Hash(std::string_view input, std::string_view salt);
  // Uniform 0..2147483646 from the engine's generator, as decimal text.
  static std::string GetSalt();
};

}  // namespace fh
