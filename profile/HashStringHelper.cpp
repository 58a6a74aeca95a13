/*
 * Builds salted SHA-256 digests and draws random salts for them.
 */
#include "profile/HashStringHelper.h"

#include "engine/core/Random.h"
#include "engine/crypto/Crypto.h"
#include "profile/ProfileSettings.h"

namespace fh {

std::string HashStringHelper::GetSha256Hash(std::string_view input, std::string_view salt) {
  static crypto::Sha256 hasher;  // created once, reused
  const std::string& prefix = ProfileSettings::Current().DigestPrefix;
  std::string text;
  text.reserve(prefix.size() + salt.size() + input.size());
  // The parts are joined in this order with no separator, so changing the order or the prefix
  // changes every digest and stored ones no longer match.
  text.append(prefix).append(salt).append(input);
  return hasher.HexDigest(text);
}

std::string HashStringHelper::GetSalt() { return std::to_string(Random::Range(0, 2147483647)); }

}  // namespace fh
