// A stand-in for the caller's environment options object: it can offer the
// Edge-view interface, the channel interface, both or neither, and records
// which methods were called.
#pragma once

#include <windows.h>

#include <optional>

#include "webview/webview_interfaces.h"

namespace quarvelin::testing {

struct FakeOptionsSpec {
  bool Present = false;
  std::optional<INT32> EdgeView{};     // nullopt: interface not offered
  HRESULT EdgeViewResult = S_OK;
  HRESULT EdgeViewQueryResult = S_OK;  // what asking for the Edge-view interface answers
  bool OfferChannels = false;
  INT32 ChannelSearchKind = 0;
  UINT32 ReleaseChannels = 0;
  HRESULT ChannelResult = S_OK;
};

class FakeEnvironmentOptions final : public IWebViewEdgeViewOptions, public IWebViewChannelOptions {
 public:
  explicit FakeEnvironmentOptions(const FakeOptionsSpec& spec) : spec_(spec) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    *object = nullptr;
    if (iid == __uuidof(IUnknown)) {
      *object = static_cast<IWebViewEdgeViewOptions*>(this);
    } else if (iid == __uuidof(IWebViewEdgeViewOptions) && spec_.EdgeView) {
      *object = static_cast<IWebViewEdgeViewOptions*>(this);
      AddRef();
      return spec_.EdgeViewQueryResult;
    } else if (iid == __uuidof(IWebViewChannelOptions) && spec_.OfferChannels) {
      *object = static_cast<IWebViewChannelOptions*>(this);
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT STDMETHODCALLTYPE get_UseEdgeView(INT32* value) override {
    ++EdgeViewCalls;
    *value = spec_.EdgeView.value_or(0);
    return spec_.EdgeViewResult;
  }
  HRESULT STDMETHODCALLTYPE get_ChannelSearchKind(INT32* value) override {
    ++ChannelSearchKindCalls;
    *value = spec_.ChannelSearchKind;
    return spec_.ChannelResult;
  }
  HRESULT STDMETHODCALLTYPE get_ReleaseChannels(UINT32* value) override {
    ++ReleaseChannelsCalls;
    *value = spec_.ReleaseChannels;
    return spec_.ChannelResult;
  }

  IUnknown* AsUnknown() { return static_cast<IWebViewEdgeViewOptions*>(this); }
  ULONG References() const { return references_; }

  int EdgeViewCalls = 0;
  int ChannelSearchKindCalls = 0;
  int ReleaseChannelsCalls = 0;

 private:
  ~FakeEnvironmentOptions() = default;
  FakeOptionsSpec spec_;
  ULONG references_ = 1;
};

}  // namespace quarvelin::testing
