/*
 * Turns byte strings into digests, hex, Base64, derived keys and AES-CBC cipher text by handing
 * them to OpenSSL. Each function sizes its output string first, lets the library write into it
 * and, where the length can vary, cuts it to what was written. Base64 decoding and the AES calls
 * report failure by an empty optional and an optional error text, while hashing and key derivation
 * throw. Encryption and decryption share one routine that differs by a flag.
 */
#include "engine/crypto/Crypto.h"

#include <openssl/evp.h>

#include <cstdint>
#include <stdexcept>

namespace fh::crypto {

namespace {
const unsigned char* U(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }
unsigned char* U(std::string& s) { return reinterpret_cast<unsigned char*>(s.data()); }
// Callers may pass a null error when they don't need the text.
bool Fail(std::string* error, const char* what) {
  if (error) *error = what;
  return false;
}
}  // namespace

std::string ToHex(std::string_view bytes) {
  static const char* kDigits = "0123456789abcdef";
  std::string out(bytes.size() * 2, '0');
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Plain char may be signed, and a negative value would index outside the digit table. Byte
    // 0xAF gives 10 and 15, so "af".
    auto b = static_cast<uint8_t>(bytes[i]);
    out[2 * i] = kDigits[b >> 4];
    out[2 * i + 1] = kDigits[b & 15];
  }
  return out;
}

// Both handles may be null after a failed allocation or fetch. The constructor then throws, and
// the free calls accept null, so a half-built Impl is still released properly.
struct Sha256::Impl {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  EVP_MD* md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  ~Impl() {
    EVP_MD_free(md);
    EVP_MD_CTX_free(ctx);
  }
};

Sha256::Sha256() : impl_(std::make_unique<Impl>()) {
  if (!impl_->ctx || !impl_->md) throw std::runtime_error("OpenSSL SHA-256 is unavailable");
}
Sha256::~Sha256() = default;

std::string Sha256::Digest(std::string_view data) {
  std::string out(32, '\0');
  unsigned int len = 0;
  // Initialising again on each call drops the state of the previous digest, which is what lets one
  // context serve many calls.
  if (EVP_DigestInit_ex(impl_->ctx, impl_->md, nullptr) != 1 ||
      EVP_DigestUpdate(impl_->ctx, data.data(), data.size()) != 1 ||
      EVP_DigestFinal_ex(impl_->ctx, U(out), &len) != 1 || len != 32)
    throw std::runtime_error("SHA-256 failed");
  return out;
}

std::string Base64Encode(std::string_view bytes) {
  // Each started group of 3 bytes takes 4 characters, and EVP_EncodeBlock also writes a
  // terminating zero, hence the extra byte. For 4 input bytes that is 8 + 1, and the resize drops
  // the zero.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(U(out), U(bytes), static_cast<int>(bytes.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

std::optional<std::string> Base64Decode(std::string_view text, std::string* error) {
  // EVP_DecodeBlock neither checks padding nor strips it, so the shape is
  // checked here and the padding bytes are removed from its output.
  if (text.size() % 4 != 0) {
    Fail(error, "Base64 text length is not a multiple of 4");
    return std::nullopt;
  }
  // At most two '=' count as padding. A third one, or one further forward, is left for the
  // alphabet check below to refuse.
  size_t pad = 0;
  while (pad < 2 && pad < text.size() && text[text.size() - 1 - pad] == '=') ++pad;
  for (size_t i = 0; i < text.size() - pad; ++i) {
    char c = text[i];
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
    if (!ok) {
      Fail(error, "Base64 text holds a character outside the alphabet");
      return std::nullopt;
    }
  }
  // Sized for full groups: "TQ==" decodes to 3 bytes, of which the 2 padding bytes are cut off,
  // leaving 1.
  std::string out(text.size() / 4 * 3, '\0');
  int n = EVP_DecodeBlock(U(out), U(text), static_cast<int>(text.size()));
  if (n < 0 || static_cast<size_t>(n) < pad) {
    Fail(error, "Base64 text does not decode");
    return std::nullopt;
  }
  out.resize(static_cast<size_t>(n) - pad);
  return out;
}

std::string Pbkdf2HmacSha1(std::string_view password, std::string_view salt, int iterations, size_t length) {
  std::string out(length, '\0');
  if (PKCS5_PBKDF2_HMAC_SHA1(password.data(), static_cast<int>(password.size()), U(salt),
                             static_cast<int>(salt.size()), iterations, static_cast<int>(length), U(out)) != 1)
    throw std::runtime_error("PBKDF2 failed");
  return out;
}

namespace {
std::optional<std::string> Cipher(bool encrypt, std::string_view key, std::string_view iv, std::string_view in,
                                  std::string* error) {
  // OpenSSL gets bare pointers and reads 32 and 16 bytes from them whatever the strings hold, so
  // the sizes must be right before the call.
  if (key.size() != 32 || iv.size() != 16) {
    Fail(error, "AES-256-CBC needs a 32-byte key and a 16-byte IV");
    return std::nullopt;
  }
  // Padding adds at least one byte, so even an empty plain text encrypts to a full block and valid
  // cipher text can't be empty.
  if (!encrypt && (in.empty() || in.size() % 16 != 0)) {
    Fail(error, "cipher text is not a whole number of 16-byte blocks");
    return std::nullopt;
  }
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, U(key), U(iv), encrypt ? 1 : 0) != 1) {
    Fail(error, "AES-256-CBC is unavailable");
    return std::nullopt;
  }
  // Padding adds 1 to 16 bytes: 16 bytes of plain text become 32, and 5 become 16.
  std::string out(in.size() + 16, '\0');
  int n1 = 0, n2 = 0;
  // The final call writes the last block behind the n1 bytes already there. On decryption it also
  // checks and removes the padding.
  if (EVP_CipherUpdate(ctx.get(), U(out), &n1, U(in), static_cast<int>(in.size())) != 1 ||
      EVP_CipherFinal_ex(ctx.get(), U(out) + n1, &n2) != 1) {
    Fail(error, encrypt ? "encryption failed" : "wrong key or damaged cipher text (bad padding)");
    return std::nullopt;
  }
  out.resize(static_cast<size_t>(n1 + n2));
  return out;
}
}  // namespace

std::optional<std::string> Aes256CbcEncrypt(std::string_view key, std::string_view iv, std::string_view plain,
                                            std::string* error) {
  return Cipher(true, key, iv, plain, error);
}

std::optional<std::string> Aes256CbcDecrypt(std::string_view key, std::string_view iv, std::string_view cipher,
                                            std::string* error) {
  return Cipher(false, key, iv, cipher, error);
}

}  // namespace fh::crypto
