#pragma once
// Reader of the older stored format: Base64 of AES-256-CBC (PKCS#7) over
// UTF-16LE text, key and IV from PBKDF2-HMAC-SHA1 of the legacy password.
#include <optional>
#include <string>
#include <string_view>

namespace fh {

class EncryptionHelper {
 public:
  // The plain text as UTF-8, or nothing with `error` saying which step failed.
  static std::optional<std::string> Decrypt(std::string_view cipherText, std::string* error = nullptr);
  // The same with explicit password and salt (the settings supply the usual ones).
  static std::optional<std::string> Decrypt(std::string_view cipherText, std::string_view password,
                                            std::string_view salt, std::string* error = nullptr);
};

// UTF-16LE bytes to UTF-8; nothing on an odd length or a broken surrogate pair.
std::optional<std::string> Utf16LeToUtf8(std::string_view bytes);

}  // namespace fh
