/*
 * Tests signature checking of update manifests against a list of public keys, using fixtures: two
 * manifests, signatures by two carried keys and one stranger key, and bad-length signatures. Each
 * table case expects one verdict. A Verified verdict must also name the index of the key that
 * verified and give no Problem, while every other verdict must give a reason. Further tests flip
 * bits of a real signature and re-encode it, pin which base64 forms the decoder accepts, and
 * compare CarriedUpdateKeys with keys read outside the build.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "update/manifest_signature.h"
#include "update_fixtures.h"

namespace quarvelin {
namespace {

using namespace fixtures;

// Flips the lowest bit of the middle byte. For a 10-byte text, that is byte 5.
std::string OneByteChanged(std::string_view text) {
  std::string changed(text);
  changed[changed.size() / 2] ^= 0x01;
  return changed;
}

// KeyIndex is compared only when Verdict is Verified.
struct SignatureCase {
  const char* Name;
  std::string Manifest;
  std::string Signature;
  std::vector<UpdatePublicKey> Keys;
  SignatureVerdict Verdict;
  std::size_t KeyIndex;
};
void PrintTo(const SignatureCase& c, std::ostream* out) { *out << c.Name; }

class ManifestSignature : public testing::TestWithParam<SignatureCase> {};
TEST_P(ManifestSignature, VerifiesOnlyTheExactBytesUnderACarriedKey) {
  const SignatureCase& c = GetParam();
  const SignatureCheck check = VerifyManifestSignature(c.Manifest, c.Signature, c.Keys);
  EXPECT_EQ(check.Verdict, c.Verdict) << check.Problem;
  if (c.Verdict == SignatureVerdict::Verified) {
    EXPECT_EQ(check.KeyIndex, c.KeyIndex);
    EXPECT_TRUE(check.Problem.empty());
  } else {
    EXPECT_FALSE(check.Problem.empty());
  }
}
// Whitespace around the base64 is accepted, but a space inside it is not. A signature that decodes
// to 63 or 65 bytes is WrongLength rather than a failed check. An empty key list gives NoKeys even
// for a genuine signature.
INSTANTIATE_TEST_SUITE_P(
    Cases, ManifestSignature,
    testing::Values(
        SignatureCase{"genuine under the first of two keys", std::string(OlderManifest), std::string(OlderSignedByDev),
                      {DevKey, SecondKey}, SignatureVerdict::Verified, 0},
        SignatureCase{"genuine under the second of two keys", std::string(OlderManifest),
                      std::string(OlderSignedBySecond), {DevKey, SecondKey}, SignatureVerdict::Verified, 1},
        SignatureCase{"whitespace around the base64", std::string(OlderManifest),
                      " \r\n" + std::string(OlderSignedByDev) + "\r\n\n", {DevKey}, SignatureVerdict::Verified, 0},
        SignatureCase{"one changed manifest byte", OneByteChanged(OlderManifest), std::string(OlderSignedByDev),
                      {DevKey, SecondKey}, SignatureVerdict::NoKeyVerifies, 0},
        SignatureCase{"another manifest's signature", std::string(NewerManifest), std::string(OlderSignedByDev),
                      {DevKey}, SignatureVerdict::NoKeyVerifies, 0},
        SignatureCase{"signed with a key not carried", std::string(OlderManifest),
                      std::string(OlderSignedByStranger), {DevKey, SecondKey}, SignatureVerdict::NoKeyVerifies, 0},
        SignatureCase{"the second key's signature where only the first is carried", std::string(OlderManifest),
                      std::string(OlderSignedBySecond), {DevKey}, SignatureVerdict::NoKeyVerifies, 0},
        SignatureCase{"63 bytes", std::string(OlderManifest), std::string(OlderSignature63), {DevKey},
                      SignatureVerdict::WrongLength, 0},
        SignatureCase{"65 bytes", std::string(OlderManifest), std::string(OlderSignature65), {DevKey},
                      SignatureVerdict::WrongLength, 0},
        SignatureCase{"not base64", std::string(OlderManifest), "this is not a signature!", {DevKey},
                      SignatureVerdict::NotBase64, 0},
        SignatureCase{"base64 broken by a space inside", std::string(OlderManifest),
                      std::string(OlderSignedByDev).insert(10, " "), {DevKey}, SignatureVerdict::NotBase64, 0},
        SignatureCase{"empty", std::string(OlderManifest), "", {DevKey}, SignatureVerdict::NotBase64, 0},
        SignatureCase{"no keys", std::string(OlderManifest), std::string(OlderSignedByDev), {},
                      SignatureVerdict::NoKeys, 0}),
    [](const auto& info) {
      // Same name cleaning as gtest requires: anything not a letter or digit becomes '_'.
      std::string name = info.param.Name;
      for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

TEST(ManifestSignature, AChangedSignatureByteDoesNotVerify) {
  std::vector<unsigned char> raw = *DecodeBase64(OlderSignedByDev);
  const std::vector<UpdatePublicKey> keys = {DevKey};
  // Flips the top bit of the first and last bytes and of bytes 31 and 32, on each side of the
  // middle of the 64 bytes.
  for (const std::size_t at : {std::size_t{0}, std::size_t{31}, std::size_t{32}, std::size_t{63}}) {
    std::vector<unsigned char> changed = raw;
    changed[at] ^= 0x80;
    static constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Re-encodes as standard padded base64 so the text still decodes. That way the refusal must
    // come from the key check, not from decoding or length.
    std::string text;
    // Each group of 3 bytes packs into 24 bits and gives four 6-bit characters. Missing bytes
    // count as zero and their characters become '='. For 64 bytes there are 21 full groups and one
    // lone byte, which ends in "==", for 88 characters.
    for (std::size_t i = 0; i < changed.size(); i += 3) {
      const unsigned group = (changed[i] << 16) | ((i + 1 < changed.size() ? changed[i + 1] : 0) << 8) |
                             (i + 2 < changed.size() ? changed[i + 2] : 0);
      text += Alphabet[(group >> 18) & 63];
      text += Alphabet[(group >> 12) & 63];
      text += i + 1 < changed.size() ? Alphabet[(group >> 6) & 63] : '=';
      text += i + 2 < changed.size() ? Alphabet[group & 63] : '=';
    }
    EXPECT_EQ(VerifyManifestSignature(OlderManifest, text, keys).Verdict, SignatureVerdict::NoKeyVerifies) << at;
  }
}

// Bytes is only compared when Valid is true.
struct Base64Case {
  const char* Text;
  bool Valid;
  const char* Bytes;
};
class Base64Decoding : public testing::TestWithParam<Base64Case> {};
TEST_P(Base64Decoding, TakesStandardPaddedBase64Only) {
  const Base64Case& c = GetParam();
  const std::optional<std::vector<unsigned char>> decoded = DecodeBase64(c.Text);
  ASSERT_EQ(decoded.has_value(), c.Valid) << c.Text;
  if (c.Valid) {
    EXPECT_EQ(std::string(decoded->begin(), decoded->end()), c.Bytes);
  }
}
// The decoder refuses padding whose leftover bits are not zero. "TR==" and "TWF=" fail because R
// (17) and F (5) leave set bits past the last byte. It also refuses lengths that are not a
// multiple of 4, padding before the end, and the URL-safe '-' and '_'. "+/+/" decodes to fb ff bf.
INSTANTIATE_TEST_SUITE_P(Texts, Base64Decoding,
                         testing::Values(Base64Case{"TWFu", true, "Man"}, Base64Case{"TWE=", true, "Ma"},
                                         Base64Case{"TQ==", true, "M"}, Base64Case{" TWFu\r\n", true, "Man"},
                                         Base64Case{"TWFuTWE=", true, "ManMa"}, Base64Case{"+/+/", true, "\xfb\xff\xbf"},
                                         Base64Case{"", false, ""}, Base64Case{"TQ=", false, ""},
                                         Base64Case{"TR==", false, ""}, Base64Case{"TWF=", false, ""},
                                         Base64Case{"TW Fu", false, ""}, Base64Case{"TQ==TWFu", false, ""},
                                         Base64Case{"====", false, ""}, Base64Case{"T=Fu", false, ""},
                                         Base64Case{"TWF-", false, ""}, Base64Case{"TWF_", false, ""}));

TEST(CarriedUpdateKeys, AreTheKeysTheBuildWasConfiguredWithInTheirOrder) {
  // ConfiguredKeys is read from QUARVELIN_UPDATE_PUBLIC_KEY_FILE by the
  // fixture script with openssl, apart from the build's own reading.
  const std::span<const UpdatePublicKey> keys = CarriedUpdateKeys();
  // Both the count and the order must match, since a verdict reports a key by its index.
  ASSERT_EQ(keys.size(), std::size(ConfiguredKeys));
  for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(keys[i], ConfiguredKeys[i]) << i;
}

}  // namespace
}  // namespace quarvelin
