#pragma once
// Thin wrappers over OpenSSL. Byte strings are carried in std::string.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace fh::crypto {

// Lower-case hexadecimal of a byte string.
std::string ToHex(std::string_view bytes);

// SHA-256 with one reusable digest context (not thread-safe; one per user).
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  std::string Digest(std::string_view data);  // 32 raw bytes
  std::string HexDigest(std::string_view data) { return ToHex(Digest(data)); }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Standard Base64 with padding.
std::string Base64Encode(std::string_view bytes);
// Decodes standard Base64; nothing (with `error`) on a character outside the
// alphabet, a bad length or bad padding.
std::optional<std::string> Base64Decode(std::string_view text, std::string* error = nullptr);

// PBKDF2 with HMAC-SHA1; `length` bytes of derived key.
std::string Pbkdf2HmacSha1(std::string_view password, std::string_view salt, int iterations, size_t length);

// AES-256 in CBC mode with PKCS#7 padding. key: 32 bytes, iv: 16 bytes.
std::optional<std::string> Aes256CbcEncrypt(std::string_view key, std::string_view iv, std::string_view plain,
                                            std::string* error = nullptr);
// Nothing (with `error`) when the key or IV has the wrong size, the input is
// not a whole number of blocks, or the padding is wrong.
std::optional<std::string> Aes256CbcDecrypt(std::string_view key, std::string_view iv, std::string_view cipher,
                                            std::string* error = nullptr);

}  // namespace fh::crypto
