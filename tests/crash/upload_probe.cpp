// Drives the crash report upload as the shell does, for the upload test:
//   upload-probe trust CA.der           adds a test authority to this Wine
//                                       prefix's user Root store (tests only)
//   upload-probe upload FOLDER URL sign|plain
//                                       uploads FOLDER's dumps to URL, signed
//                                       with the shell's signer or not; one
//                                       line per dump: "<name> <status> deleted|kept"
//   upload-probe policy                 prints "allowed" or "off"
#include <windows.h>
#include <wincrypt.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/utf_conversion.h"
#include "config/app_constants.h"
#include "crash/crash_upload.h"
#include "host/request_signer.h"

namespace {

int Trust(const wchar_t* file) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<char> der((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const HCERTSTORE root = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"Root");
  if (root == nullptr || der.empty()) return 1;
  const BOOL added = CertAddEncodedCertificateToStore(root, X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()),
                                                      static_cast<DWORD>(der.size()), CERT_STORE_ADD_REPLACE_EXISTING,
                                                      nullptr);
  CertCloseStore(root, 0);
  return added ? 0 : 1;
}

quarvelin::HttpHeaders Signed() {
  const quarvelin::SignedHeaderValues values = quarvelin::MakeSignedHeaderValues(time(nullptr));
  return {{quarvelin::ClientHeaderName, quarvelin::ClientTagWide},
          {quarvelin::TimestampHeaderName, values.Timestamp},
          {quarvelin::SignatureHeaderName, values.Signature}};
}

int Upload(const wchar_t* folder, const wchar_t* url, bool sign) {
  const std::optional<quarvelin::HttpsUrl> target = quarvelin::ParseHttpsUrl(url);
  if (!target) return 2;
  const auto headers = [sign] { return sign ? Signed() : quarvelin::HttpHeaders{}; };
  for (const auto& outcome : quarvelin::UploadPendingDumps(folder, *target, headers, quarvelin::MaxCrashUploadBytes)) {
    const std::wstring name = outcome.Dump.substr(outcome.Dump.find_last_of(L'\\') + 1);
    std::printf("%s %lu %s error=%lu\n", quarvelin::WideToUtf8(name).c_str(), outcome.Status,
                outcome.Deleted ? "deleted" : "kept", outcome.Error);
  }
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring how = argc > 1 ? argv[1] : L"";
  if (how == L"trust" && argc == 3) return Trust(argv[2]);
  if (how == L"upload" && argc == 5) return Upload(argv[2], argv[3], std::wstring(argv[4]) == L"sign");
  if (how == L"policy") {
    std::puts(quarvelin::CrashUploadsAllowedByPolicy() ? "allowed" : "off");
    return 0;
  }
  return 2;
}
