// A libFuzzer harness for the manifest reader and the strict JSON reader
// under it: whatever bytes a server sends, the readers end, never read out of
// bounds, and agree with themselves. Built natively, not under Wine:
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined \
//     -I. -Ibuild/generated tests/update/fuzz/manifest_fuzz.cpp \
//     update/strict_json.cpp update/update_manifest.cpp update/four_part_version.cpp -o manifest_fuzz
//   ./manifest_fuzz -max_len=4096 -max_total_time=300 tests/update/fuzz/corpus
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "update/four_part_version.h"
#include "update/strict_json.h"
#include "update/update_manifest.h"

namespace {

void Require(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const quarvelin::JsonParse json = quarvelin::ParseStrictJson(bytes);
  // A value, or a reason: never both, never neither.
  Require(json.Value.has_value() != !json.Problem.empty());
  // Whatever a string holds after its escapes are read is UTF-8 again.
  if (json.Value && json.Value->Type == quarvelin::JsonValue::Kind::Object) {
    for (const auto& [name, member] : json.Value->Members) {
      Require(quarvelin::IsValidUtf8(name));
      if (member.Type == quarvelin::JsonValue::Kind::String) Require(quarvelin::IsValidUtf8(member.Text));
    }
  }
  const quarvelin::ManifestParse manifest = quarvelin::ParseUpdateManifest(bytes);
  Require(manifest.Manifest.has_value() != !manifest.Problem.empty());
  if (manifest.Manifest) {
    Require(json.Value.has_value());
    Require(manifest.Manifest->Size >= 1);
    Require(manifest.Manifest->Rollout <= 100);
    Require(manifest.Manifest->Sha256.size() == 64);
    // The version reads back to the text it came from: one spelling each.
    const std::string text = quarvelin::FormatFourPartVersion(manifest.Manifest->Version);
    Require(json.Value->Find("version")->Text == text);
  }
  const auto version = quarvelin::ParseFourPartVersion(bytes);
  if (version) Require(quarvelin::FormatFourPartVersion(*version) == bytes);
  return 0;
}
