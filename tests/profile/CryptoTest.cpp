/*
 * Checks the hash, Base64, key derivation, AES and UTF-16 routines against fixed vectors and files
 * made by other tools, then the two helpers built on them. An older record passes through these
 * steps in turn: Base64 text, a key and IV derived from password and salt, AES-256-CBC, and
 * UTF-16LE text turned into UTF-8. Testing the steps first shows which one broke when a helper
 * fails. The helpers use the current ProfileSettings, so their tests set the defaults first.
 */
#include <gtest/gtest.h>

#include "engine/crypto/Crypto.h"
#include "profile/EncryptionHelper.h"
#include "profile/HashStringHelper.h"
#include "profile/ProfileSettings.h"
#include "tests/profile/ProfileTestUtil.h"

using namespace fh;
using namespace fh::crypto;
using fh::test::FromHex;
using fh::test::OlderFixture;

namespace {

TEST(CryptoTest, Sha256AndHexMatchPublishedVectors) {
  Sha256 h;
  EXPECT_EQ(h.HexDigest("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(h.HexDigest(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(h.HexDigest("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad") << "reused context";
}

TEST(CryptoTest, Base64RoundTripsAndRejectsMalformedText) {
  // Lengths 0 to 3 cover each padding case. The last string holds a zero byte, so its length is
  // given explicitly.
  for (std::string s : {std::string(""), std::string("f"), std::string("fo"), std::string("foo"),
                        std::string("\0\xff\x10 binary", 10)}) {
    auto back = Base64Decode(Base64Encode(s));
    ASSERT_TRUE(back.has_value()) << s;
    EXPECT_EQ(*back, s);
  }
  EXPECT_EQ(Base64Encode("fo"), "Zm8=");
  std::string err;
  // The bad texts have a missing padding sign, a space inside, padding in the middle, a foreign
  // character and too much padding.
  for (const char* bad : {"Zm8", "Zm 8=", "Z=m8", "Zm8*", "Z==="}) {
    EXPECT_FALSE(Base64Decode(bad, &err).has_value()) << bad;
    EXPECT_FALSE(err.empty());
  }
}

TEST(CryptoTest, Pbkdf2MatchesPythonDerivedKeys) {
  auto v = test::Vectors();
  // Key and IV come from one run of 48 bytes: the first 32 are the AES-256 key, the other 16 the
  // IV. Two separate runs would give the IV the key's first bytes.
  std::string out = Pbkdf2HmacSha1(v["password"].get<std::string>(), FromHex(v["saltHex"]), 1000, 48);
  EXPECT_EQ(ToHex(out.substr(0, 32)), v["keyHex"]);
  EXPECT_EQ(ToHex(out.substr(32)), v["ivHex"]);
  out = Pbkdf2HmacSha1(v["otherPassword"].get<std::string>(), FromHex(v["otherSaltHex"]), 1000, 48);
  EXPECT_EQ(ToHex(out), v["otherKeyHex"].get<std::string>() + v["otherIvHex"].get<std::string>());
}

TEST(CryptoTest, AesCbcDecryptsOpensslOutputAndRejectsDamage) {
  auto v = test::Vectors();
  std::string key = FromHex(v["otherKeyHex"]), iv = FromHex(v["otherIvHex"]);
  auto raw = Base64Decode(OlderFixture("other_older.txt"));
  ASSERT_TRUE(raw.has_value());
  auto plain = Aes256CbcDecrypt(key, iv, *raw);
  ASSERT_TRUE(plain.has_value());
  auto utf8 = Utf16LeToUtf8(*plain);
  ASSERT_TRUE(utf8.has_value());
  EXPECT_EQ(*utf8, OlderFixture("other_plain.txt"));

  // CBC with the same key, IV and padding is deterministic, so the result can be compared byte for
  // byte.
  auto again = Aes256CbcEncrypt(key, iv, *plain);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(*again, *raw) << "our encryption agrees with openssl's";

  std::string err;
  std::string wrongKey = key;
  wrongKey[0] ^= 1;
  auto bad = Aes256CbcDecrypt(wrongKey, iv, *raw, &err);
  // A wrong key almost always breaks the padding; when it does not, the text differs.
  EXPECT_TRUE(!bad || *bad != *plain);
  // One byte short, the data is no longer a multiple of the 16-byte block and is refused before
  // any padding is looked at.
  EXPECT_FALSE(Aes256CbcDecrypt(key, iv, raw->substr(0, raw->size() - 1), &err).has_value());
  EXPECT_NE(err.find("blocks"), std::string::npos);
  // Dropping the first byte leaves a 31-byte key, which is refused as well.
  EXPECT_FALSE(Aes256CbcDecrypt(key.substr(1), iv, *raw, &err).has_value());
}

TEST(CryptoTest, Utf16DecodingHandlesSurrogatesAndRejectsBrokenText) {
  // Covers one-, two- and four-byte UTF-8. The last four bytes are the pair D83D DE00: 0x10000 +
  // (0x3D << 10) + 0x200 = U+1F600.
  EXPECT_EQ(*Utf16LeToUtf8(std::string("A\0\xe9\0\x3d\xd8\x00\xde", 8)), "A\xc3\xa9\xf0\x9f\x98\x80");
  EXPECT_FALSE(Utf16LeToUtf8(std::string("A\0B", 3)).has_value()) << "odd length";
  // The literal is split because the escape would otherwise take the A as another hex digit.
  EXPECT_FALSE(Utf16LeToUtf8(std::string("\x3d\xd8" "A\0", 4)).has_value()) << "lone high surrogate";
  EXPECT_FALSE(Utf16LeToUtf8(std::string("\x00\xde", 2)).has_value()) << "lone low surrogate";
}

TEST(EncryptionHelperTest, ReadsTheOlderFormatMadeByOpenssl) {
  ProfileSettings::Set(ProfileSettings::Defaults());
  std::string err;
  // Without a password and salt the helper takes both from the current settings; the longer call
  // below passes its own.
  auto plain = EncryptionHelper::Decrypt(OlderFixture("user_older.txt"), &err);
  ASSERT_TRUE(plain.has_value()) << err;
  EXPECT_EQ(*plain, OlderFixture("user_plain.json"));
  auto blanks = EncryptionHelper::Decrypt(OlderFixture("user_older_blanks.txt"), &err);
  ASSERT_TRUE(blanks.has_value()) << err;
  EXPECT_EQ(*blanks, *plain);

  auto v = test::Vectors();
  auto other = EncryptionHelper::Decrypt(OlderFixture("other_older.txt"), v["otherPassword"].get<std::string>(),
                                         FromHex(v["otherSaltHex"]), &err);
  ASSERT_TRUE(other.has_value()) << err;
  EXPECT_EQ(*other, OlderFixture("other_plain.txt"));

  EXPECT_FALSE(EncryptionHelper::Decrypt("not base64!", &err).has_value());
  EXPECT_NE(err.find("Base64"), std::string::npos);
  EXPECT_FALSE(EncryptionHelper::Decrypt(OlderFixture("other_older.txt"), &err).has_value())
      << "another password does not read";
}

TEST(HashStringHelperTest, DigestIsPrefixSaltInputAsSha256sumComputesIt) {
  ProfileSettings::Set(ProfileSettings::Defaults());
  auto v = test::Vectors();
  std::string digest = HashStringHelper::GetSha256Hash(OlderFixture("user_plain.json"), "r3c0Rd!9x");
  EXPECT_EQ(digest, v["userDigest"]);
  EXPECT_EQ(digest.size(), 64u);
  // The salts differ only in their last character, which must be enough to change the digest.
  EXPECT_NE(HashStringHelper::GetSha256Hash(OlderFixture("user_plain.json"), "r3c0Rd!9y"), digest);

  // The salt is drawn anew on each call, so many are sampled. Converting to a number and back must
  // return the same text, which rules out leading zeros, signs and trailing characters.
  for (int i = 0; i < 200; ++i) {
    std::string s = HashStringHelper::GetSalt();
    ASSERT_FALSE(s.empty());
    long long n = std::stoll(s);
    EXPECT_GE(n, 0);
    EXPECT_LE(n, 2147483646LL);
    EXPECT_EQ(std::to_string(n), s);
  }
}

}  // namespace
