// Every slot in webview_slots, called through the raw vtable of an object that
// implements the interface: the method the table names must answer, with the
// arguments given. (The interface identifiers are checked on the header itself
// by check_interface_ids.py: both compilers' copies of each must agree.)
#include <gtest/gtest.h>

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "webview/webview_interfaces.h"

namespace quarvelin {
namespace {

// Records the one call it receives as text.
template <typename Interface>
class Recorder : public Interface {
 public:
  // Refuses every interface and nulls the out pointer; the test reaches methods only through raw
  // slots, never through QueryInterface.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // Fixed counts suffice because each object lives on the stack for a single call, so nothing is
  // reference-counted or deleted.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  // Text of the one recorded call; it stays empty if the slot lands on a method that returns
  // without calling Record.
  std::string call;

 protected:
  // Every overriding method ends here, so each answers S_OK; Call treats any other result as
  // coming from a method these fakes do not override.
  HRESULT Record(std::string text) {
    call = std::move(text);
    return S_OK;
  }
};

// Keeps the low byte of each wchar_t, which is enough for the ASCII arguments used here; a null
// pointer yields an empty string.
std::string Narrow(const wchar_t* text) {
  std::string narrow;
  for (; text != nullptr && *text != L'\0'; ++text) narrow += static_cast<char>(*text);
  return narrow;
}
// The text %p gives is implementation-defined, but the expected strings are built by this same
// function, so both sides agree.
std::string Hex(const void* pointer) {
  char text[32];
  std::snprintf(text, sizeof text, "%p", pointer);
  return text;
}

// Calls the function at the given vtable slot with the object as its first
// argument, as a COM client does.
template <typename... Args>
HRESULT CallSlot(void* object, int slot, Args... args) {
  using AnyFunction = void (*)();
  using Method = HRESULT(STDMETHODCALLTYPE*)(void*, Args...);
  // Under the COM binary layout an object starts with a pointer to its function table, so the
  // object's first pointer-size word is read as that table. Slots count from the table's start,
  // with IUnknown's three methods first.
  const AnyFunction* vtable = *static_cast<const AnyFunction* const*>(object);
  // The entry is cast to a free function whose first parameter is the object, the way COM's C
  // binding calls it. Arguments go by value, so structs such as RECT and COREWEBVIEW2_COLOR are
  // passed whole.
  return reinterpret_cast<Method>(vtable[slot])(object, args...);
}

// Each fake overrides only the methods the slot table names for its interface and records the
// method name with every argument. A call landing on a different method, or with arguments out of
// order, therefore gives different text.
struct EnvironmentCompleted final : Recorder<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> {
  HRESULT STDMETHODCALLTYPE Invoke(HRESULT code, ICoreWebView2Environment* e) override {
    // to_string prints the code in decimal on the signed HRESULT, so S_OK arrives as 0 and a
    // failure such as E_ABORT as a negative number.
    return Record("EnvironmentCompleted.Invoke(" + std::to_string(code) + "," + Hex(e) + ")");
  }
};
struct ControllerCompleted final : Recorder<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> {
  HRESULT STDMETHODCALLTYPE Invoke(HRESULT code, ICoreWebView2Controller* c) override {
    return Record("ControllerCompleted.Invoke(" + std::to_string(code) + "," + Hex(c) + ")");
  }
};
struct WebResourceRequested final : Recorder<ICoreWebView2WebResourceRequestedEventHandler> {
  HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* s, ICoreWebView2WebResourceRequestedEventArgs* a) override {
    return Record("WebResourceRequested.Invoke(" + Hex(s) + "," + Hex(a) + ")");
  }
};
struct NavigationStarting final : Recorder<ICoreWebView2NavigationStartingEventHandler> {
  HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* s, ICoreWebView2NavigationStartingEventArgs* a) override {
    return Record("NavigationStarting.Invoke(" + Hex(s) + "," + Hex(a) + ")");
  }
};
struct NavigationCompleted final : Recorder<ICoreWebView2NavigationCompletedEventHandler> {
  HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* s, ICoreWebView2NavigationCompletedEventArgs* a) override {
    return Record("NavigationCompleted.Invoke(" + Hex(s) + "," + Hex(a) + ")");
  }
};
struct ProcessFailed final : Recorder<ICoreWebView2ProcessFailedEventHandler> {
  HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* s, ICoreWebView2ProcessFailedEventArgs* a) override {
    return Record("ProcessFailed.Invoke(" + Hex(s) + "," + Hex(a) + ")");
  }
};
struct WebMessageReceived final : Recorder<ICoreWebView2WebMessageReceivedEventHandler> {
  HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* s, ICoreWebView2WebMessageReceivedEventArgs* a) override {
    return Record("WebMessageReceived.Invoke(" + Hex(s) + "," + Hex(a) + ")");
  }
};
struct NewWindowRequested final : Recorder<ICoreWebView2NewWindowRequestedEventHandler> {
  HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* s, ICoreWebView2NewWindowRequestedEventArgs* a) override {
    return Record("NewWindowRequested.Invoke(" + Hex(s) + "," + Hex(a) + ")");
  }
};
// This handler's second argument is plain IUnknown, so its case passes P2 as IUnknown.
struct FullScreenChanged final : Recorder<ICoreWebView2ContainsFullScreenElementChangedEventHandler> {
  HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* s, IUnknown* a) override {
    return Record("ContainsFullScreenElementChanged.Invoke(" + Hex(s) + "," + Hex(a) + ")");
  }
};
// The sender here is a controller, not a webview, so the case passes P1 as
// ICoreWebView2Controller.
struct AcceleratorKeyPressed final : Recorder<ICoreWebView2AcceleratorKeyPressedEventHandler> {
  HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2Controller* s, ICoreWebView2AcceleratorKeyPressedEventArgs* a) override {
    return Record("AcceleratorKeyPressed.Invoke(" + Hex(s) + "," + Hex(a) + ")");
  }
};

// Only CreateCoreWebView2Controller is overridden; its parent HWND is formatted like the other
// pointers.
struct Environment final : Recorder<ICoreWebView2Environment> {
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
    return Record("CreateCoreWebView2Controller(" + Hex(parent) + "," + Hex(handler) + ")");
  }
};

// Shared by Controller and Controller2 so the same slot constants are checked against both tables;
// the derived interface has to keep its base's methods at the same positions.
template <typename Interface>
struct ControllerBase : Recorder<Interface> {
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT r) override {
    return this->Record("put_Bounds(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                        std::to_string(r.right) + "," + std::to_string(r.bottom) + ")");
  }
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** webView) override {
    return this->Record("get_CoreWebView2(" + Hex(webView) + ")");
  }
  HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) override {
    return this->Record("MoveFocus(" + std::to_string(reason) + ")");
  }
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override {
    return this->Record("NotifyParentWindowPositionChanged()");
  }
  HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventHandler* h,
                                                      EventRegistrationToken* t) override {
    return this->Record("add_AcceleratorKeyPressed(" + Hex(h) + "," + Hex(t) + ")");
  }
};
// Adds nothing to the base; it exists to check the base interface's own table.
struct Controller final : ControllerBase<ICoreWebView2Controller> {};
struct Controller2 final : ControllerBase<ICoreWebView2Controller2> {
  // The colour fields are recorded in A, R, G, B order, the layout the PlainTypes test checks.
  HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR c) override {
    return Record("put_DefaultBackgroundColor(" + std::to_string(c.A) + "," + std::to_string(c.R) + "," +
                  std::to_string(c.G) + "," + std::to_string(c.B) + ")");
  }
};

// Pointer arguments are only formatted, never written through, because the cases pass made-up
// addresses.
struct WebView final : Recorder<ICoreWebView2> {
  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** s) override { return Record("get_Settings(" + Hex(s) + ")"); }
  // The URI is copied through Narrow, so the case checks that the characters arrived and not just
  // that some pointer did.
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override { return Record("Navigate(" + Narrow(uri) + ")"); }
  HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR html) override {
    return Record("NavigateToString(" + Narrow(html) + ")");
  }
  HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* h,
                                                   EventRegistrationToken* t) override {
    return Record("add_NavigationStarting(" + Hex(h) + "," + Hex(t) + ")");
  }
  HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* h,
                                                    EventRegistrationToken* t) override {
    return Record("add_NavigationCompleted(" + Hex(h) + "," + Hex(t) + ")");
  }
  HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* h,
                                                   EventRegistrationToken* t) override {
    return Record("add_WebMessageReceived(" + Hex(h) + "," + Hex(t) + ")");
  }
  HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* h,
                                              EventRegistrationToken* t) override {
    return Record("add_ProcessFailed(" + Hex(h) + "," + Hex(t) + ")");
  }
  // Stop takes no arguments, so only its recorded name shows that the slot reached it.
  HRESULT STDMETHODCALLTYPE Stop() override { return Record("Stop()"); }
  HRESULT STDMETHODCALLTYPE add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* h,
                                                     EventRegistrationToken* t) override {
    return Record("add_WebResourceRequested(" + Hex(h) + "," + Hex(t) + ")");
  }
  HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* h,
                                                   EventRegistrationToken* t) override {
    return Record("add_NewWindowRequested(" + Hex(h) + "," + Hex(t) + ")");
  }
  HRESULT STDMETHODCALLTYPE add_ContainsFullScreenElementChanged(
      ICoreWebView2ContainsFullScreenElementChangedEventHandler* h, EventRegistrationToken* t) override {
    return Record("add_ContainsFullScreenElementChanged(" + Hex(h) + "," + Hex(t) + ")");
  }
  HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL* f) override {
    return Record("get_ContainsFullScreenElement(" + Hex(f) + ")");
  }
  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri,
                                                          COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override {
    // The context enum goes by value and prints as its number, so
    // COREWEBVIEW2_WEB_RESOURCE_CONTEXT_IMAGE shows as 3.
    return Record("AddWebResourceRequestedFilter(" + Narrow(uri) + "," + std::to_string(context) + ")");
  }
};

// Same pattern as ControllerBase: Settings3 inherits these overrides, so its table is checked at
// the base interface's slots.
template <typename Interface>
struct SettingsBase : Recorder<Interface> {
  HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL v) override {
    return this->Record("put_AreDevToolsEnabled(" + std::to_string(v) + ")");
  }
  HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL v) override {
    return this->Record("put_AreDefaultContextMenusEnabled(" + std::to_string(v) + ")");
  }
};
struct Settings final : SettingsBase<ICoreWebView2Settings> {};
// Adds the one derived method named in the table on top of the two inherited ones.
struct Settings3 final : SettingsBase<ICoreWebView2Settings3> {
  HRESULT STDMETHODCALLTYPE put_AreBrowserAcceleratorKeysEnabled(BOOL v) override {
    return Record("put_AreBrowserAcceleratorKeysEnabled(" + std::to_string(v) + ")");
  }
};

// Argument fakes: each getter records the address of its out pointer without writing to it.
struct NavigationStartingArgs final : Recorder<ICoreWebView2NavigationStartingEventArgs> {
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return Record("get_Uri(" + Hex(uri) + ")"); }
};
struct NavigationCompletedArgs final : Recorder<ICoreWebView2NavigationCompletedEventArgs> {
  HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* s) override { return Record("get_IsSuccess(" + Hex(s) + ")"); }
  HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* s) override {
    return Record("get_WebErrorStatus(" + Hex(s) + ")");
  }
};
struct ProcessFailedArgs final : Recorder<ICoreWebView2ProcessFailedEventArgs> {
  HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* k) override {
    return Record("get_ProcessFailedKind(" + Hex(k) + ")");
  }
};
// Three string getters on one fake, so a slot constant pointing at a neighbour records that
// neighbour's name instead.
struct WebMessageArgs final : Recorder<ICoreWebView2WebMessageReceivedEventArgs> {
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* s) override { return Record("get_Source(" + Hex(s) + ")"); }
  HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* j) override {
    return Record("get_WebMessageAsJson(" + Hex(j) + ")");
  }
  HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* m) override {
    return Record("TryGetWebMessageAsString(" + Hex(m) + ")");
  }
};
struct WebResourceRequestedArgs final : Recorder<ICoreWebView2WebResourceRequestedEventArgs> {
  HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** r) override {
    return Record("get_Request(" + Hex(r) + ")");
  }
};
struct NewWindowRequestedArgs final : Recorder<ICoreWebView2NewWindowRequestedEventArgs> {
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return Record("get_Uri(" + Hex(uri) + ")"); }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL h) override { return Record("put_Handled(" + std::to_string(h) + ")"); }
};
// Four methods on one interface, mixing getters recorded by address with put_Handled recorded by
// value.
struct AcceleratorKeyArgs final : Recorder<ICoreWebView2AcceleratorKeyPressedEventArgs> {
  HRESULT STDMETHODCALLTYPE get_KeyEventKind(COREWEBVIEW2_KEY_EVENT_KIND* k) override {
    return Record("get_KeyEventKind(" + Hex(k) + ")");
  }
  HRESULT STDMETHODCALLTYPE get_VirtualKey(UINT* k) override { return Record("get_VirtualKey(" + Hex(k) + ")"); }
  HRESULT STDMETHODCALLTYPE get_KeyEventLParam(INT* l) override {
    return Record("get_KeyEventLParam(" + Hex(l) + ")");
  }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL h) override { return Record("put_Handled(" + std::to_string(h) + ")"); }
};
struct WebResourceRequest final : Recorder<ICoreWebView2WebResourceRequest> {
  HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders** h) override {
    return Record("get_Headers(" + Hex(h) + ")");
  }
};
// Both name and value are recorded, so a swapped pair of string arguments would show.
struct HttpRequestHeaders final : Recorder<ICoreWebView2HttpRequestHeaders> {
  HRESULT STDMETHODCALLTYPE SetHeader(LPCWSTR name, LPCWSTR value) override {
    return Record("SetHeader(" + Narrow(name) + "," + Narrow(value) + ")");
  }
};
struct EdgeViewOptions final : Recorder<IWebViewEdgeViewOptions> {
  HRESULT STDMETHODCALLTYPE get_UseEdgeView(INT32* v) override { return Record("get_UseEdgeView(" + Hex(v) + ")"); }
};
struct ChannelOptions final : Recorder<IWebViewChannelOptions> {
  HRESULT STDMETHODCALLTYPE get_ChannelSearchKind(INT32* v) override {
    return Record("get_ChannelSearchKind(" + Hex(v) + ")");
  }
  HRESULT STDMETHODCALLTYPE get_ReleaseChannels(UINT32* v) override {
    return Record("get_ReleaseChannels(" + Hex(v) + ")");
  }
};

// Distinct, recognisable argument values.
void* const P1 = reinterpret_cast<void*>(std::uintptr_t{0x1111});
// P2 differs from P1 so that the order of two pointer arguments shows in the recorded text;
// neither is ever dereferenced.
void* const P2 = reinterpret_cast<void*>(std::uintptr_t{0x2222});
// static_cast from void* keeps the address, so As<T>(P1) formats as p1. With a pointer type as T
// it gives the double pointer an out parameter takes: As<ICoreWebView2*>(P1) is an
// ICoreWebView2**.
template <typename T>
T* As(void* p) {
  return static_cast<T*>(p);
}

// One case: the name printed for it, the slot constant from webview_slots, a function that calls
// that slot on a fresh object, and the text the intended method records.
struct SlotCase {
  const char* name;
  int slot;
  std::function<std::string(int slot)> callThroughVtable;  // returns what the object recorded
  std::string expected;
};

// Lets gtest name each instantiation by interface, method and slot in its output.
void PrintTo(const SlotCase& c, std::ostream* out) { *out << c.name << " at slot " << c.slot; }

// Builds an object of type Object, calls the slot with the arguments, and
// returns what answered.
template <typename Object, typename... Args>
std::function<std::string(int)> Call(Args... args) {
  // The arguments are captured by copy and each run builds a new object, so call starts empty and
  // no case sees another's record.
  return [=](int slot) {
    Object object;
    const HRESULT result = CallSlot(static_cast<void*>(&object), slot, args...);
    // Only overridden methods return S_OK through Record; any other result is reported as a fixed
    // text that fails against every expected string.
    return result == S_OK ? object.call : std::string("(placeholder answered)");
  };
}

namespace slots = webview_slots;
// Built once with Hex so the expected texts match the recorders' formatting exactly.
const std::string p1 = Hex(P1);
const std::string p2 = Hex(P2);

// Plain fixture whose parameter is one SlotCase.
class WebViewSlotTest : public ::testing::TestWithParam<SlotCase> {};

// The slot comes from the case rather than being baked into the function, so the printed name and
// the call use the same value.
TEST_P(WebViewSlotTest, TheIntendedMethodAnswersWithItsArguments) {
  EXPECT_EQ(GetParam().callThroughVtable(GetParam().slot), GetParam().expected);
}

// Every handler case uses HandlerInvoke, so every handler interface is expected to have Invoke at
// the same slot. The MoveFocus reasons PREVIOUS and PROGRAMMATIC show as 2 and 0 through
// to_string. The BOOL values 7, 9, 3 and 5 differ from TRUE, so a callee that normalised them
// would show. Controller2.add_AcceleratorKeyPressed swaps P1 and P2 to catch crossed arguments.
INSTANTIATE_TEST_SUITE_P(
    Table, WebViewSlotTest,
    ::testing::Values(
        SlotCase{"EnvironmentCompletedHandler", slots::HandlerInvoke,
                 Call<EnvironmentCompleted>(HRESULT{E_ABORT}, As<ICoreWebView2Environment>(P1)),
                 "EnvironmentCompleted.Invoke(" + std::to_string(E_ABORT) + "," + p1 + ")"},
        SlotCase{"ControllerCompletedHandler", slots::HandlerInvoke,
                 Call<ControllerCompleted>(HRESULT{S_OK}, As<ICoreWebView2Controller>(P1)),
                 "ControllerCompleted.Invoke(0," + p1 + ")"},
        SlotCase{"WebResourceRequestedEventHandler", slots::HandlerInvoke,
                 Call<WebResourceRequested>(As<ICoreWebView2>(P1), As<ICoreWebView2WebResourceRequestedEventArgs>(P2)),
                 "WebResourceRequested.Invoke(" + p1 + "," + p2 + ")"},
        SlotCase{"NavigationStartingEventHandler", slots::HandlerInvoke,
                 Call<NavigationStarting>(As<ICoreWebView2>(P1), As<ICoreWebView2NavigationStartingEventArgs>(P2)),
                 "NavigationStarting.Invoke(" + p1 + "," + p2 + ")"},
        SlotCase{"NavigationCompletedEventHandler", slots::HandlerInvoke,
                 Call<NavigationCompleted>(As<ICoreWebView2>(P1), As<ICoreWebView2NavigationCompletedEventArgs>(P2)),
                 "NavigationCompleted.Invoke(" + p1 + "," + p2 + ")"},
        SlotCase{"WebMessageReceivedEventHandler", slots::HandlerInvoke,
                 Call<WebMessageReceived>(As<ICoreWebView2>(P1), As<ICoreWebView2WebMessageReceivedEventArgs>(P2)),
                 "WebMessageReceived.Invoke(" + p1 + "," + p2 + ")"},
        SlotCase{"ProcessFailedEventHandler", slots::HandlerInvoke,
                 Call<ProcessFailed>(As<ICoreWebView2>(P1), As<ICoreWebView2ProcessFailedEventArgs>(P2)),
                 "ProcessFailed.Invoke(" + p1 + "," + p2 + ")"},
        SlotCase{"NewWindowRequestedEventHandler", slots::HandlerInvoke,
                 Call<NewWindowRequested>(As<ICoreWebView2>(P1), As<ICoreWebView2NewWindowRequestedEventArgs>(P2)),
                 "NewWindowRequested.Invoke(" + p1 + "," + p2 + ")"},
        SlotCase{"ContainsFullScreenElementChangedEventHandler", slots::HandlerInvoke,
                 Call<FullScreenChanged>(As<ICoreWebView2>(P1), As<IUnknown>(P2)),
                 "ContainsFullScreenElementChanged.Invoke(" + p1 + "," + p2 + ")"},
        SlotCase{"AcceleratorKeyPressedEventHandler", slots::HandlerInvoke,
                 Call<AcceleratorKeyPressed>(As<ICoreWebView2Controller>(P1),
                                             As<ICoreWebView2AcceleratorKeyPressedEventArgs>(P2)),
                 "AcceleratorKeyPressed.Invoke(" + p1 + "," + p2 + ")"},
        SlotCase{"Environment.CreateCoreWebView2Controller", slots::EnvironmentCreateCoreWebView2Controller,
                 Call<Environment>(static_cast<HWND>(P1),
                                   As<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(P2)),
                 "CreateCoreWebView2Controller(" + p1 + "," + p2 + ")"},
        SlotCase{"Controller.put_Bounds", slots::ControllerPutBounds, Call<Controller>(RECT{1, 2, 1025, 722}),
                 "put_Bounds(1,2,1025,722)"},
        SlotCase{"Controller2.put_Bounds", slots::ControllerPutBounds, Call<Controller2>(RECT{-5, 0, 7, 9}),
                 "put_Bounds(-5,0,7,9)"},
        SlotCase{"Controller.MoveFocus", slots::ControllerMoveFocus,
                 Call<Controller>(COREWEBVIEW2_MOVE_FOCUS_REASON_PREVIOUS), "MoveFocus(2)"},
        SlotCase{"Controller2.MoveFocus", slots::ControllerMoveFocus,
                 Call<Controller2>(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC), "MoveFocus(0)"},
        SlotCase{"Controller.NotifyParentWindowPositionChanged", slots::ControllerNotifyParentWindowPositionChanged,
                 Call<Controller>(), "NotifyParentWindowPositionChanged()"},
        SlotCase{"Controller2.NotifyParentWindowPositionChanged", slots::ControllerNotifyParentWindowPositionChanged,
                 Call<Controller2>(), "NotifyParentWindowPositionChanged()"},
        SlotCase{"Controller.add_AcceleratorKeyPressed", slots::ControllerAddAcceleratorKeyPressed,
                 Call<Controller>(As<ICoreWebView2AcceleratorKeyPressedEventHandler>(P1), As<EventRegistrationToken>(P2)),
                 "add_AcceleratorKeyPressed(" + p1 + "," + p2 + ")"},
        SlotCase{"Controller2.add_AcceleratorKeyPressed", slots::ControllerAddAcceleratorKeyPressed,
                 Call<Controller2>(As<ICoreWebView2AcceleratorKeyPressedEventHandler>(P2), As<EventRegistrationToken>(P1)),
                 "add_AcceleratorKeyPressed(" + p2 + "," + p1 + ")"},
        SlotCase{"Controller.get_CoreWebView2", slots::ControllerGetCoreWebView2,
                 Call<Controller>(As<ICoreWebView2*>(P1)), "get_CoreWebView2(" + p1 + ")"},
        SlotCase{"Controller2.put_DefaultBackgroundColor", slots::Controller2PutDefaultBackgroundColor,
                 Call<Controller2>(COREWEBVIEW2_COLOR{255, 16, 16, 20}), "put_DefaultBackgroundColor(255,16,16,20)"},
        SlotCase{"WebView.get_Settings", slots::WebViewGetSettings, Call<WebView>(As<ICoreWebView2Settings*>(P1)),
                 "get_Settings(" + p1 + ")"},
        SlotCase{"WebView.Navigate", slots::WebViewNavigate, Call<WebView>(L"https://a.example/"),
                 "Navigate(https://a.example/)"},
        SlotCase{"WebView.NavigateToString", slots::WebViewNavigateToString, Call<WebView>(L"<p>hi</p>"),
                 "NavigateToString(<p>hi</p>)"},
        SlotCase{"WebView.add_NavigationStarting", slots::WebViewAddNavigationStarting,
                 Call<WebView>(As<ICoreWebView2NavigationStartingEventHandler>(P1), As<EventRegistrationToken>(P2)),
                 "add_NavigationStarting(" + p1 + "," + p2 + ")"},
        SlotCase{"WebView.add_NavigationCompleted", slots::WebViewAddNavigationCompleted,
                 Call<WebView>(As<ICoreWebView2NavigationCompletedEventHandler>(P1), As<EventRegistrationToken>(P2)),
                 "add_NavigationCompleted(" + p1 + "," + p2 + ")"},
        SlotCase{"WebView.add_ProcessFailed", slots::WebViewAddProcessFailed,
                 Call<WebView>(As<ICoreWebView2ProcessFailedEventHandler>(P1), As<EventRegistrationToken>(P2)),
                 "add_ProcessFailed(" + p1 + "," + p2 + ")"},
        SlotCase{"WebView.Stop", slots::WebViewStop, Call<WebView>(), "Stop()"},
        SlotCase{"WebView.add_WebMessageReceived", slots::WebViewAddWebMessageReceived,
                 Call<WebView>(As<ICoreWebView2WebMessageReceivedEventHandler>(P1), As<EventRegistrationToken>(P2)),
                 "add_WebMessageReceived(" + p1 + "," + p2 + ")"},
        SlotCase{"WebView.add_WebResourceRequested", slots::WebViewAddWebResourceRequested,
                 Call<WebView>(As<ICoreWebView2WebResourceRequestedEventHandler>(P1), As<EventRegistrationToken>(P2)),
                 "add_WebResourceRequested(" + p1 + "," + p2 + ")"},
        SlotCase{"WebView.add_NewWindowRequested", slots::WebViewAddNewWindowRequested,
                 Call<WebView>(As<ICoreWebView2NewWindowRequestedEventHandler>(P1), As<EventRegistrationToken>(P2)),
                 "add_NewWindowRequested(" + p1 + "," + p2 + ")"},
        SlotCase{"WebView.add_ContainsFullScreenElementChanged", slots::WebViewAddContainsFullScreenElementChanged,
                 Call<WebView>(As<ICoreWebView2ContainsFullScreenElementChangedEventHandler>(P1),
                               As<EventRegistrationToken>(P2)),
                 "add_ContainsFullScreenElementChanged(" + p1 + "," + p2 + ")"},
        SlotCase{"WebView.get_ContainsFullScreenElement", slots::WebViewGetContainsFullScreenElement,
                 Call<WebView>(As<BOOL>(P1)), "get_ContainsFullScreenElement(" + p1 + ")"},
        SlotCase{"WebView.AddWebResourceRequestedFilter", slots::WebViewAddWebResourceRequestedFilter,
                 Call<WebView>(L"https://a.example/*", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_IMAGE),
                 "AddWebResourceRequestedFilter(https://a.example/*,3)"},
        SlotCase{"Settings.put_AreDevToolsEnabled", slots::SettingsPutAreDevToolsEnabled, Call<Settings>(BOOL{7}),
                 "put_AreDevToolsEnabled(7)"},
        SlotCase{"Settings.put_AreDefaultContextMenusEnabled", slots::SettingsPutAreDefaultContextMenusEnabled,
                 Call<Settings>(BOOL{9}), "put_AreDefaultContextMenusEnabled(9)"},
        SlotCase{"Settings3.put_AreDevToolsEnabled", slots::SettingsPutAreDevToolsEnabled, Call<Settings3>(BOOL{3}),
                 "put_AreDevToolsEnabled(3)"},
        SlotCase{"Settings3.put_AreBrowserAcceleratorKeysEnabled", slots::Settings3PutAreBrowserAcceleratorKeysEnabled,
                 Call<Settings3>(BOOL{5}), "put_AreBrowserAcceleratorKeysEnabled(5)"},
        SlotCase{"NavigationStartingEventArgs.get_Uri", slots::NavigationStartingArgsGetUri,
                 Call<NavigationStartingArgs>(As<LPWSTR>(P1)), "get_Uri(" + p1 + ")"},
        SlotCase{"NavigationCompletedEventArgs.get_IsSuccess", slots::NavigationCompletedArgsGetIsSuccess,
                 Call<NavigationCompletedArgs>(As<BOOL>(P1)), "get_IsSuccess(" + p1 + ")"},
        SlotCase{"NavigationCompletedEventArgs.get_WebErrorStatus", slots::NavigationCompletedArgsGetWebErrorStatus,
                 Call<NavigationCompletedArgs>(As<COREWEBVIEW2_WEB_ERROR_STATUS>(P1)), "get_WebErrorStatus(" + p1 + ")"},
        SlotCase{"ProcessFailedEventArgs.get_ProcessFailedKind", slots::ProcessFailedArgsGetProcessFailedKind,
                 Call<ProcessFailedArgs>(As<COREWEBVIEW2_PROCESS_FAILED_KIND>(P1)),
                 "get_ProcessFailedKind(" + p1 + ")"},
        SlotCase{"WebMessageReceivedEventArgs.get_Source", slots::WebMessageArgsGetSource,
                 Call<WebMessageArgs>(As<LPWSTR>(P1)), "get_Source(" + p1 + ")"},
        SlotCase{"WebMessageReceivedEventArgs.get_WebMessageAsJson", slots::WebMessageArgsGetWebMessageAsJson,
                 Call<WebMessageArgs>(As<LPWSTR>(P1)), "get_WebMessageAsJson(" + p1 + ")"},
        SlotCase{"WebMessageReceivedEventArgs.TryGetWebMessageAsString", slots::WebMessageArgsTryGetWebMessageAsString,
                 Call<WebMessageArgs>(As<LPWSTR>(P1)), "TryGetWebMessageAsString(" + p1 + ")"},
        SlotCase{"WebResourceRequestedEventArgs.get_Request", slots::WebResourceRequestedArgsGetRequest,
                 Call<WebResourceRequestedArgs>(As<ICoreWebView2WebResourceRequest*>(P1)), "get_Request(" + p1 + ")"},
        SlotCase{"NewWindowRequestedEventArgs.get_Uri", slots::NewWindowRequestedArgsGetUri,
                 Call<NewWindowRequestedArgs>(As<LPWSTR>(P1)), "get_Uri(" + p1 + ")"},
        SlotCase{"NewWindowRequestedEventArgs.put_Handled", slots::NewWindowRequestedArgsPutHandled,
                 Call<NewWindowRequestedArgs>(BOOL{TRUE}), "put_Handled(1)"},
        SlotCase{"AcceleratorKeyPressedEventArgs.get_KeyEventKind", slots::AcceleratorKeyArgsGetKeyEventKind,
                 Call<AcceleratorKeyArgs>(As<COREWEBVIEW2_KEY_EVENT_KIND>(P1)), "get_KeyEventKind(" + p1 + ")"},
        SlotCase{"AcceleratorKeyPressedEventArgs.get_VirtualKey", slots::AcceleratorKeyArgsGetVirtualKey,
                 Call<AcceleratorKeyArgs>(As<UINT>(P1)), "get_VirtualKey(" + p1 + ")"},
        SlotCase{"AcceleratorKeyPressedEventArgs.get_KeyEventLParam", slots::AcceleratorKeyArgsGetKeyEventLParam,
                 Call<AcceleratorKeyArgs>(As<INT>(P2)), "get_KeyEventLParam(" + p2 + ")"},
        SlotCase{"AcceleratorKeyPressedEventArgs.put_Handled", slots::AcceleratorKeyArgsPutHandled,
                 Call<AcceleratorKeyArgs>(BOOL{TRUE}), "put_Handled(1)"},
        SlotCase{"WebResourceRequest.get_Headers", slots::WebResourceRequestGetHeaders,
                 Call<WebResourceRequest>(As<ICoreWebView2HttpRequestHeaders*>(P1)), "get_Headers(" + p1 + ")"},
        SlotCase{"HttpRequestHeaders.SetHeader", slots::HttpRequestHeadersSetHeader,
                 Call<HttpRequestHeaders>(L"X-Quarvelin-Client", L"desktop-app"),
                 "SetHeader(X-Quarvelin-Client,desktop-app)"},
        SlotCase{"EdgeViewOptions first method", slots::EdgeViewOptionsGetUseEdgeView,
                 Call<EdgeViewOptions>(As<INT32>(P1)), "get_UseEdgeView(" + p1 + ")"},
        SlotCase{"ChannelOptions first method", slots::ChannelOptionsGetChannelSearchKind,
                 Call<ChannelOptions>(As<INT32>(P1)), "get_ChannelSearchKind(" + p1 + ")"},
        SlotCase{"ChannelOptions third method", slots::ChannelOptionsGetReleaseChannels,
                 Call<ChannelOptions>(As<UINT32>(P1)), "get_ReleaseChannels(" + p1 + ")"}));

// Checks the sizes, field offsets and enum values that the interface header gives these plain
// types against the public definitions: an 8-byte token, a 4-byte colour with A, R, G, B at
// offsets 0 to 3 (so COREWEBVIEW2_COLOR{255,16,16,20} has alpha 255), and 4-byte enums with fixed
// constants.
TEST(PlainTypes, HaveThePublicLayout) {
  EXPECT_EQ(sizeof(EventRegistrationToken), 8u);
  EXPECT_EQ(sizeof(COREWEBVIEW2_COLOR), 4u);
  EXPECT_EQ(offsetof(COREWEBVIEW2_COLOR, A), 0u);
  EXPECT_EQ(offsetof(COREWEBVIEW2_COLOR, R), 1u);
  EXPECT_EQ(offsetof(COREWEBVIEW2_COLOR, G), 2u);
  EXPECT_EQ(offsetof(COREWEBVIEW2_COLOR, B), 3u);
  EXPECT_EQ(sizeof(COREWEBVIEW2_WEB_RESOURCE_CONTEXT), 4u);
  EXPECT_EQ(COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL, 0);
  EXPECT_EQ(COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FETCH, 8);
  EXPECT_EQ(COREWEBVIEW2_WEB_RESOURCE_CONTEXT_OTHER, 16);
  EXPECT_EQ(sizeof(COREWEBVIEW2_KEY_EVENT_KIND), 4u);
  EXPECT_EQ(COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN, 0);
  EXPECT_EQ(COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN, 2);
}

}  // namespace
}  // namespace quarvelin
