// A stand-in for the caller's environment options object: it can offer the
// Edge-view interface, the channel interface, both or neither, and records
// which methods were called.
#pragma once

#include <windows.h>

#include <optional>

#include "webview/com_object.h"
#include "webview/webview_interfaces.h"

namespace quarvelin::testing {

struct FakeOptionsPlan {
  bool Present = false;
  std::optional<INT32> EdgeView{};     // nullopt: interface not offered
  HRESULT EdgeViewResult = S_OK;
  HRESULT EdgeViewQueryResult = S_OK;  // what asking for the Edge-view interface answers
  bool OfferChannels = false;
  INT32 ChannelSearchKind = 0;
  UINT32 ReleaseChannels = 0;
  HRESULT ChannelResult = S_OK;
};

class FakeEnvironmentOptions final : public ComObject<IWebViewEdgeViewOptions, IWebViewChannelOptions> {
 public:
  explicit FakeEnvironmentOptions(const FakeOptionsPlan& plan) : plan_(plan) {}

  // Offers each options interface only as its plan says, and answers the
  // Edge-view one with the planned result (an object even with a failure).
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    *object = nullptr;
    if (iid == __uuidof(IWebViewEdgeViewOptions)) {
      if (!plan_.EdgeView) return E_NOINTERFACE;
      const HRESULT found = ComObject::QueryInterface(iid, object);
      return SUCCEEDED(found) ? plan_.EdgeViewQueryResult : found;
    }
    if (iid == __uuidof(IWebViewChannelOptions) && !plan_.OfferChannels) return E_NOINTERFACE;
    return ComObject::QueryInterface(iid, object);
  }

  HRESULT STDMETHODCALLTYPE get_UseEdgeView(INT32* value) override {
    ++EdgeViewCalls;
    *value = plan_.EdgeView.value_or(0);
    return plan_.EdgeViewResult;
  }
  HRESULT STDMETHODCALLTYPE get_ChannelSearchKind(INT32* value) override {
    ++ChannelSearchKindCalls;
    *value = plan_.ChannelSearchKind;
    return plan_.ChannelResult;
  }
  HRESULT STDMETHODCALLTYPE get_ReleaseChannels(UINT32* value) override {
    ++ReleaseChannelsCalls;
    *value = plan_.ReleaseChannels;
    return plan_.ChannelResult;
  }


  int EdgeViewCalls = 0;
  int ChannelSearchKindCalls = 0;
  int ReleaseChannelsCalls = 0;

 private:
  FakeOptionsPlan plan_;
};

}  // namespace quarvelin::testing
