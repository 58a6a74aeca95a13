/*
 * Decrypts records of the older stored format into UTF-8 text. Decrypt runs a fixed chain of
 * Base64 decoding, key derivation, AES decryption and UTF-16 conversion, and stops at the first
 * step that fails with a message for that step. The short overload takes password and salt from
 * the settings in force, so those must be loaded beforehand.
 */
#include "profile/EncryptionHelper.h"

#include <cstdint>

#include "engine/crypto/Crypto.h"
#include "profile/ProfileSettings.h"

namespace fh {

namespace {
// The count is part of the stored format: another value derives a different key and IV, and
// existing texts no longer decrypt.
constexpr int kIterations = 1000;

// Writes one code point as one to four bytes. The caller must pass no surrogates, since they are
// not checked here; U+00E9 becomes C3 A9.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}
}  // namespace

std::optional<std::string> Utf16LeToUtf8(std::string_view bytes) {
  if (bytes.size() % 2 != 0) return std::nullopt;
  std::string out;
  out.reserve(bytes.size() / 2);
  auto unit = [&](size_t i) {
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) |
           (static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + 1])) << 8);
  };
  for (size_t i = 0; i < bytes.size(); i += 2) {
    uint32_t u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF) {
      // A high surrogate needs the two bytes at i + 2 and i + 3 as well, so text ending in half a
      // pair is refused before unit reads past the end.
      if (i + 3 >= bytes.size()) return std::nullopt;
      uint32_t lo = unit(i + 2);
      if (lo < 0xDC00 || lo > 0xDFFF) return std::nullopt;
      // Each half carries ten bits above 0x10000. For D83D DE00 this is 0x10000 + 0xF400 + 0x200 =
      // 0x1F600.
      AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
      // Skips the low half, which would otherwise be met alone in the next round and rejected.
      i += 2;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      return std::nullopt;
    } else {
      AppendUtf8(out, u);
    }
  }
  return out;
}

std::optional<std::string> EncryptionHelper::Decrypt(std::string_view cipherText, std::string* error) {
  const auto& s = ProfileSettings::Current();
  return Decrypt(cipherText, s.LegacyPassword, s.LegacySalt, error);
}

std::optional<std::string> EncryptionHelper::Decrypt(std::string_view cipherText, std::string_view password,
                                                     std::string_view salt, std::string* error) {
  // Blanks stand for plus signs lost in transport.
  std::string text(cipherText);
  for (char& c : text)
    if (c == ' ') c = '+';
  std::string err;
  auto raw = crypto::Base64Decode(text, &err);
  if (!raw) {
    if (error) *error = "older-format record is not Base64: " + err;
    return std::nullopt;
  }
  // One derivation supplies both secrets: bytes 0 to 31 are the AES-256 key and bytes 32 to 47 the
  // IV. The string must outlive the views taken from it below.
  std::string keyIv = crypto::Pbkdf2HmacSha1(password, salt, kIterations, 48);
  auto plain = crypto::Aes256CbcDecrypt(std::string_view(keyIv).substr(0, 32), std::string_view(keyIv).substr(32, 16),
                                        *raw, &err);
  if (!plain) {
    if (error) *error = "older-format record does not decrypt: " + err;
    return std::nullopt;
  }
  auto utf8 = Utf16LeToUtf8(*plain);
  if (!utf8) {
    if (error) *error = "older-format record is not UTF-16 text";
    return std::nullopt;
  }
  return utf8;
}

}  // namespace fh
