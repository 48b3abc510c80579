// Figures for the request signer: signed requests per second through
// OnWebResourceRequested (fake request objects), next to a bare CNG
// HMAC-SHA256 of the same message with the same six calls (open, create, hash,
// finish, destroy, close), measured in the same run, and what the handler adds
// beyond CNG. Target: under 10 % of the bare CNG cost.
//
// Under Wine that target is out of reach by design. Wine's CNG is user-mode
// code with no provider lookup, so the six calls cost only about 1.1-1.3 us,
// and the handler's own work per request is about 0.5 us of it: the signed
// message, the hex text and the two UTF-16 header values are each one small
// heap allocation (about 60 ns each), Utf8ToWide asks MultiByteToWideChar
// twice (about 30 ns each), the clock is read once (about 30 ns), and the
// request objects and three SetHeader calls take the rest. Every one of these
// is data the request needs, in the string forms the signer hands on. Fixed
// stack buffers for the message and the timestamp text would save about
// 0.15 us; the rest goes only by caching between requests, which the signer
// must not do.
#include <windows.h>
#include <bcrypt.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/compute_signature.h"
#include "host/request_signer.h"
#include "host/signing_secret.h"
#include "webview/com_object.h"

namespace quarvelin {
namespace {

// Keeps the last value of each header, reusing its storage, as a web view's
// header collection would copy them.
class KeepingHeaders final : public ComObject<ICoreWebView2HttpRequestHeaders> {
 public:
  HRESULT STDMETHODCALLTYPE SetHeader(LPCWSTR name, LPCWSTR value) override {
    last_[count_++ % 3].assign(value);
    (void)name;
    return S_OK;
  }
  std::uint64_t count_ = 0;
  std::wstring last_[3];
};

class Request final : public ComObject<ICoreWebView2WebResourceRequest> {
 public:
  explicit Request(ICoreWebView2HttpRequestHeaders* headers) : headers_(headers) {}
  HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders** headers) override {
    headers_->AddRef();
    *headers = headers_;
    return S_OK;
  }

 private:
  ICoreWebView2HttpRequestHeaders* headers_;
};

class RequestedArgs final : public ComObject<ICoreWebView2WebResourceRequestedEventArgs> {
 public:
  explicit RequestedArgs(ICoreWebView2WebResourceRequest* request) : request_(request) {}
  HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) override {
    request_->AddRef();
    *request = request_;
    return S_OK;
  }

 private:
  ICoreWebView2WebResourceRequest* request_;
};

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

double TimeHandler(int requests, KeepingHeaders& headers, RequestedArgs& args) {
  LARGE_INTEGER start, end;
  QueryPerformanceCounter(&start);
  for (int i = 0; i < requests; ++i) OnWebResourceRequested(nullptr, &args);
  QueryPerformanceCounter(&end);
  if (headers.count_ != static_cast<std::uint64_t>(requests) * 3) std::fputs("warning: a request went unsigned\n", stderr);
  headers.count_ = 0;
  return Seconds(start, end);
}

// The same CNG work the signer does, with the message and key prepared once.
double TimeBareCng(int requests, const std::string& message, unsigned char* key, unsigned char& sink) {
  auto* bytes = reinterpret_cast<PUCHAR>(const_cast<char*>(message.data()));
  unsigned char digest[32];
  LARGE_INTEGER start, end;
  QueryPerformanceCounter(&start);
  for (int i = 0; i < requests; ++i) {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, BCRYPT_ALG_HANDLE_HMAC_FLAG);
    BCryptCreateHash(algorithm, &hash, nullptr, 0, key, static_cast<ULONG>(SigningSecretSize), 0);
    BCryptHashData(hash, bytes, static_cast<ULONG>(message.size()), 0);
    BCryptFinishHash(hash, digest, sizeof digest, 0);
    BCryptDestroyHash(hash);
    BCryptCloseAlgorithmProvider(algorithm, 0);
    sink ^= digest[i % 32];
  }
  QueryPerformanceCounter(&end);
  return Seconds(start, end);
}

// The signer alone: message, key, CNG and hex, without the request objects.
double TimeComputeSignature(int requests, std::int64_t second, unsigned char& sink) {
  LARGE_INTEGER start, end;
  QueryPerformanceCounter(&start);
  for (int i = 0; i < requests; ++i) sink ^= static_cast<unsigned char>(ComputeSignature(ClientTag, second)[i % 64]);
  QueryPerformanceCounter(&end);
  return Seconds(start, end);
}

// The signer plus the UTF-16 header values, without the request objects.
double TimeHeaderValues(int requests, std::int64_t second, unsigned char& sink) {
  LARGE_INTEGER start, end;
  QueryPerformanceCounter(&start);
  for (int i = 0; i < requests; ++i) {
    sink ^= static_cast<unsigned char>(MakeSignedHeaderValues(second).Signature[i % 64]);
  }
  QueryPerformanceCounter(&end);
  return Seconds(start, end);
}

}  // namespace
}  // namespace quarvelin

int main(int argc, char** argv) {
  using namespace quarvelin;
  const int requests = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5000;
  constexpr int Rounds = 7;

  const auto keepingHeaders = MakeComObject<KeepingHeaders>();
  const auto request = MakeComObject<Request>(keepingHeaders.Get());
  const auto requestedArgs = MakeComObject<RequestedArgs>(request.Get());
  KeepingHeaders& headers = *keepingHeaders.Get();
  RequestedArgs& args = *requestedArgs.Get();
  const std::string message = BuildSignedMessage(ClientTag, TimestampFromUnixTicks(ReadUnixClockTicks()));
  RestoredSigningSecret key;
  unsigned char sink = 0;

  // Warm both paths up, then alternate them so that both see the same machine.
  TimeHandler(requests / 10 + 1, headers, args);
  TimeBareCng(requests / 10 + 1, message, key.Data(), sink);
  double bestHandler = 1e300;
  double bestCng = 1e300;
  double bestSigner = 1e300;
  double bestValues = 1e300;
  const std::int64_t second = TimestampFromUnixTicks(ReadUnixClockTicks());
  for (int round = 0; round < Rounds; ++round) {
    bestHandler = std::min(bestHandler, TimeHandler(requests, headers, args));
    bestCng = std::min(bestCng, TimeBareCng(requests, message, key.Data(), sink));
    bestSigner = std::min(bestSigner, TimeComputeSignature(requests, second, sink));
    bestValues = std::min(bestValues, TimeHeaderValues(requests, second, sink));
  }

  const double handlerEach = bestHandler / requests;
  const double cngEach = bestCng / requests;
  std::printf("Request signing: %d requests per round, best of %d rounds\n", requests, Rounds);
  std::printf("  OnWebResourceRequested (fake request objects): %10.0f requests/s  %8.2f us each\n", 1 / handlerEach,
              handlerEach * 1e6);
  std::printf("  bare CNG HMAC-SHA256 (open..close, 6 calls):   %10.0f HMACs/s     %8.2f us each\n", 1 / cngEach,
              cngEach * 1e6);
  std::printf("  of which ComputeSignature alone:               %10.0f signatures/s %7.2f us each\n",
              requests / bestSigner, bestSigner / requests * 1e6);
  std::printf("  of which the signature and UTF-16 values:       %10.0f sets/s       %7.2f us each\n",
              requests / bestValues, bestValues / requests * 1e6);
  std::printf("  handler overhead beyond CNG: %.1f %% (target: under 10 %%)%s\n",
              (handlerEach - cngEach) / cngEach * 100.0, sink == 0xFF ? " " : "");
  return 0;
}
