// Declarations of the web view runtime's COM interfaces that this program
// calls or implements, binary compatible with the public runtime.
//
// The runtime on a player's machine answers these calls, so every method we
// call sits in its public vtable slot and every slot we never call is kept as a
// placeholder ("Slot<N>") so that the layout stays exact. The slot numbers we
// rely on are listed once, in webview_slots below, and a test calls through the
// raw vtable at each of them.
//
// Placeholders have a default body so that fakes and the stand-in runtime only
// implement what they use; they are never called by this program.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <cstdint>

// Interface identifiers: MIDL_INTERFACE gives MSVC its __uuidof; MinGW needs the
// same GUID again through __CRT_UUID_DECL.
#if defined(__CRT_UUID_DECL)
#define QUARVELIN_UUID_DECL(type, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
  __CRT_UUID_DECL(type, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8)
#else
#define QUARVELIN_UUID_DECL(type, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8)
#endif

#define QUARVELIN_PLACEHOLDER(n) \
  virtual HRESULT STDMETHODCALLTYPE Slot##n() { return E_NOTIMPL; }

// Plain types -----------------------------------------------------------------

struct EventRegistrationToken {
  std::int64_t value;
};

struct COREWEBVIEW2_COLOR {
  BYTE A;
  BYTE R;
  BYTE G;
  BYTE B;
};

enum COREWEBVIEW2_WEB_RESOURCE_CONTEXT {
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL = 0,
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT,
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT_STYLESHEET,
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT_IMAGE,
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT_MEDIA,
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FONT,
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT_SCRIPT,
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT_XML_HTTP_REQUEST,
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FETCH,
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT_TEXT_TRACK,
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT_EVENT_SOURCE,
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT_WEBSOCKET,
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT_MANIFEST,
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT_SIGNED_EXCHANGE,
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT_PING,
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT_CSP_VIOLATION_REPORT,
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT_OTHER,
};

// Why the focus moves into the web view: the shell moves it by program, never
// as a tab through its own controls.
enum COREWEBVIEW2_MOVE_FOCUS_REASON {
  COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC = 0,
  COREWEBVIEW2_MOVE_FOCUS_REASON_NEXT,
  COREWEBVIEW2_MOVE_FOCUS_REASON_PREVIOUS,
};

// Which of the runtime's processes failed. The runtime brings a failed GPU,
// utility or sandbox helper process back by itself; a renderer or the browser
// process it does not.
enum COREWEBVIEW2_PROCESS_FAILED_KIND {
  COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED = 0,
  COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED,
  COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE,
  COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED,
  COREWEBVIEW2_PROCESS_FAILED_KIND_UTILITY_PROCESS_EXITED,
  COREWEBVIEW2_PROCESS_FAILED_KIND_SANDBOX_HELPER_PROCESS_EXITED,
  COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED,
  COREWEBVIEW2_PROCESS_FAILED_KIND_PPAPI_PLUGIN_PROCESS_EXITED,
  COREWEBVIEW2_PROCESS_FAILED_KIND_PPAPI_BROKER_PROCESS_EXITED,
  COREWEBVIEW2_PROCESS_FAILED_KIND_UNKNOWN_PROCESS_EXITED,
};

// Why a navigation failed. The shell only tells a cancelled one (superseded
// or stopped) from the rest.
enum COREWEBVIEW2_WEB_ERROR_STATUS {
  COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN = 0,
  COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_COMMON_NAME_IS_INCORRECT,
  COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED,
  COREWEBVIEW2_WEB_ERROR_STATUS_CLIENT_CERTIFICATE_CONTAINS_ERRORS,
  COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_REVOKED,
  COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID,
  COREWEBVIEW2_WEB_ERROR_STATUS_SERVER_UNREACHABLE,
  COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT,
  COREWEBVIEW2_WEB_ERROR_STATUS_ERROR_HTTP_INVALID_SERVER_RESPONSE,
  COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED,
  COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_RESET,
  COREWEBVIEW2_WEB_ERROR_STATUS_DISCONNECTED,
  COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT,
  COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED,
  COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED,
  COREWEBVIEW2_WEB_ERROR_STATUS_REDIRECT_FAILED,
  COREWEBVIEW2_WEB_ERROR_STATUS_UNEXPECTED_ERROR,
};

// How a key reached the web view: a system key is one pressed with Alt held
// (Alt+Enter arrives as a system key down with VK_RETURN).
enum COREWEBVIEW2_KEY_EVENT_KIND {
  COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN = 0,
  COREWEBVIEW2_KEY_EVENT_KIND_KEY_UP,
  COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN,
  COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_UP,
};

// Forward declarations --------------------------------------------------------

struct ICoreWebView2;
struct ICoreWebView2Controller;
struct ICoreWebView2Environment;
struct ICoreWebView2Settings;
struct ICoreWebView2HttpRequestHeaders;
struct ICoreWebView2WebResourceRequest;
struct ICoreWebView2NavigationStartingEventArgs;
struct ICoreWebView2NavigationCompletedEventArgs;
struct ICoreWebView2WebMessageReceivedEventArgs;
struct ICoreWebView2WebResourceRequestedEventArgs;
struct ICoreWebView2ProcessFailedEventArgs;
struct ICoreWebView2NewWindowRequestedEventArgs;
struct ICoreWebView2AcceleratorKeyPressedEventArgs;

// Handlers (implemented by this program, called by the runtime) -------------

MIDL_INTERFACE("4e8a3389-c9d8-4bd2-b6b5-124fee6cc14d")
ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, ICoreWebView2Environment* result) = 0;
};
QUARVELIN_UUID_DECL(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, 0x4e8a3389, 0xc9d8, 0x4bd2,
                    0xb6, 0xb5, 0x12, 0x4f, 0xee, 0x6c, 0xc1, 0x4d)

MIDL_INTERFACE("6c4819f3-c9b7-4260-8127-c9f5bde7f68c")
ICoreWebView2CreateCoreWebView2ControllerCompletedHandler : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, ICoreWebView2Controller* result) = 0;
};
QUARVELIN_UUID_DECL(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, 0x6c4819f3, 0xc9b7, 0x4260,
                    0x81, 0x27, 0xc9, 0xf5, 0xbd, 0xe7, 0xf6, 0x8c)

MIDL_INTERFACE("ab00b74c-15f1-4646-80e8-e76341d25d71")
ICoreWebView2WebResourceRequestedEventHandler : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                           ICoreWebView2WebResourceRequestedEventArgs* args) = 0;
};
QUARVELIN_UUID_DECL(ICoreWebView2WebResourceRequestedEventHandler, 0xab00b74c, 0x15f1, 0x4646,
                    0x80, 0xe8, 0xe7, 0x63, 0x41, 0xd2, 0x5d, 0x71)

MIDL_INTERFACE("9adbe429-f36d-432b-9ddc-f8881fbd76e3")
ICoreWebView2NavigationStartingEventHandler : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2NavigationStartingEventArgs* args) = 0;
};
QUARVELIN_UUID_DECL(ICoreWebView2NavigationStartingEventHandler, 0x9adbe429, 0xf36d, 0x432b,
                    0x9d, 0xdc, 0xf8, 0x88, 0x1f, 0xbd, 0x76, 0xe3)

MIDL_INTERFACE("d33a35bf-1c49-4f98-93ab-006e0533fe1c")
ICoreWebView2NavigationCompletedEventHandler : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2NavigationCompletedEventArgs* args) = 0;
};
QUARVELIN_UUID_DECL(ICoreWebView2NavigationCompletedEventHandler, 0xd33a35bf, 0x1c49, 0x4f98,
                    0x93, 0xab, 0x00, 0x6e, 0x05, 0x33, 0xfe, 0x1c)

MIDL_INTERFACE("57213f19-00e6-49fa-8e07-898ea01ecbd2")
ICoreWebView2WebMessageReceivedEventHandler : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2WebMessageReceivedEventArgs* args) = 0;
};
QUARVELIN_UUID_DECL(ICoreWebView2WebMessageReceivedEventHandler, 0x57213f19, 0x00e6, 0x49fa,
                    0x8e, 0x07, 0x89, 0x8e, 0xa0, 0x1e, 0xcb, 0xd2)

MIDL_INTERFACE("79e0aea4-990b-42d9-aa1d-0fcc2e5bc7f1")
ICoreWebView2ProcessFailedEventHandler : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2ProcessFailedEventArgs* args) = 0;
};
QUARVELIN_UUID_DECL(ICoreWebView2ProcessFailedEventHandler, 0x79e0aea4, 0x990b, 0x42d9,
                    0xaa, 0x1d, 0x0f, 0xcc, 0x2e, 0x5b, 0xc7, 0xf1)

MIDL_INTERFACE("d4c185fe-c81c-4989-97af-2d3fa7ab5651")
ICoreWebView2NewWindowRequestedEventHandler : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2NewWindowRequestedEventArgs* args) = 0;
};
QUARVELIN_UUID_DECL(ICoreWebView2NewWindowRequestedEventHandler, 0xd4c185fe, 0xc81c, 0x4989,
                    0x97, 0xaf, 0x2d, 0x3f, 0xa7, 0xab, 0x56, 0x51)

// The event carries no arguments of its own (args is null); the state is read
// from the sender's get_ContainsFullScreenElement.
MIDL_INTERFACE("e45d98b1-afef-45be-8baf-6c7728867f73")
ICoreWebView2ContainsFullScreenElementChangedEventHandler : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, IUnknown* args) = 0;
};
QUARVELIN_UUID_DECL(ICoreWebView2ContainsFullScreenElementChangedEventHandler, 0xe45d98b1, 0xafef, 0x45be,
                    0x8b, 0xaf, 0x6c, 0x77, 0x28, 0x86, 0x7f, 0x73)

MIDL_INTERFACE("b29c7e28-fa79-41a8-8e44-65811c76dcb2")
ICoreWebView2AcceleratorKeyPressedEventHandler : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2Controller* sender,
                                           ICoreWebView2AcceleratorKeyPressedEventArgs* args) = 0;
};
QUARVELIN_UUID_DECL(ICoreWebView2AcceleratorKeyPressedEventHandler, 0xb29c7e28, 0xfa79, 0x41a8,
                    0x8e, 0x44, 0x65, 0x81, 0x1c, 0x76, 0xdc, 0xb2)

// Event arguments, requests and headers (implemented by the runtime) --------

MIDL_INTERFACE("34acb11c-fc37-4418-9132-f9c21d1eafb9")
ICoreWebView2NewWindowRequestedEventArgs : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;  // slot 3
  QUARVELIN_PLACEHOLDER(4)  // put_NewWindow
  QUARVELIN_PLACEHOLDER(5)  // get_NewWindow
  virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;  // slot 6
  QUARVELIN_PLACEHOLDER(7)   // get_Handled
  QUARVELIN_PLACEHOLDER(8)   // get_IsUserInitiated
  QUARVELIN_PLACEHOLDER(9)   // GetDeferral
  QUARVELIN_PLACEHOLDER(10)  // get_WindowFeatures
};
QUARVELIN_UUID_DECL(ICoreWebView2NewWindowRequestedEventArgs, 0x34acb11c, 0xfc37, 0x4418,
                    0x91, 0x32, 0xf9, 0xc2, 0x1d, 0x1e, 0xaf, 0xb9)

MIDL_INTERFACE("9f760f8a-fb79-42be-9990-7b56900fa9c7")
ICoreWebView2AcceleratorKeyPressedEventArgs : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_KeyEventKind(COREWEBVIEW2_KEY_EVENT_KIND* keyEventKind) = 0;  // slot 3
  virtual HRESULT STDMETHODCALLTYPE get_VirtualKey(UINT* virtualKey) = 0;                             // slot 4
  // The key message's lParam: bit 30 is set on an auto-repeat of a held key.
  virtual HRESULT STDMETHODCALLTYPE get_KeyEventLParam(INT* lParam) = 0;  // slot 5
  QUARVELIN_PLACEHOLDER(6)  // get_PhysicalKeyStatus
  QUARVELIN_PLACEHOLDER(7)  // get_Handled
  virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;  // slot 8
};
QUARVELIN_UUID_DECL(ICoreWebView2AcceleratorKeyPressedEventArgs, 0x9f760f8a, 0xfb79, 0x42be,
                    0x99, 0x90, 0x7b, 0x56, 0x90, 0x0f, 0xa9, 0xc7)

MIDL_INTERFACE("5b495469-e119-438a-9b18-7604f25f2e49")
ICoreWebView2NavigationStartingEventArgs : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;  // slot 3
  QUARVELIN_PLACEHOLDER(4)  // get_IsUserInitiated
  QUARVELIN_PLACEHOLDER(5)  // get_IsRedirected
  QUARVELIN_PLACEHOLDER(6)  // get_RequestHeaders
  QUARVELIN_PLACEHOLDER(7)  // get_Cancel
  QUARVELIN_PLACEHOLDER(8)  // put_Cancel
  QUARVELIN_PLACEHOLDER(9)  // get_NavigationId
};
QUARVELIN_UUID_DECL(ICoreWebView2NavigationStartingEventArgs, 0x5b495469, 0xe119, 0x438a,
                    0x9b, 0x18, 0x76, 0x04, 0xf2, 0x5f, 0x2e, 0x49)

MIDL_INTERFACE("30d68b7d-20d9-4752-a9ca-ec8448fbb5c1")
ICoreWebView2NavigationCompletedEventArgs : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* isSuccess) = 0;  // slot 3
  // Default body: a fake that never fails a navigation need not give a reason.
  virtual HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS*) { return E_NOTIMPL; }  // slot 4
  QUARVELIN_PLACEHOLDER(5)  // get_NavigationId
};
QUARVELIN_UUID_DECL(ICoreWebView2NavigationCompletedEventArgs, 0x30d68b7d, 0x20d9, 0x4752,
                    0xa9, 0xca, 0xec, 0x84, 0x48, 0xfb, 0xb5, 0xc1)

MIDL_INTERFACE("8155a9a4-1474-4a86-8cae-151b0fa6b8ca")
ICoreWebView2ProcessFailedEventArgs : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* kind) = 0;  // slot 3
};
QUARVELIN_UUID_DECL(ICoreWebView2ProcessFailedEventArgs, 0x8155a9a4, 0x1474, 0x4a86,
                    0x8c, 0xae, 0x15, 0x1b, 0x0f, 0xa6, 0xb8, 0xca)

MIDL_INTERFACE("0f99a40c-e962-4207-9e92-e3d542eff849")
ICoreWebView2WebMessageReceivedEventArgs : public IUnknown {
  // The URI of the document that posted the message, as the runtime saw it
  // when the message was posted.
  virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) = 0;  // slot 3
  // The message as JSON: a posted string comes quoted, with every character
  // the string form cannot carry (an embedded NUL among them) escaped.
  virtual HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* webMessageAsJson) = 0;  // slot 4
  virtual HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* webMessageAsString) = 0;  // slot 5
};
QUARVELIN_UUID_DECL(ICoreWebView2WebMessageReceivedEventArgs, 0x0f99a40c, 0xe962, 0x4207,
                    0x9e, 0x92, 0xe3, 0xd5, 0x42, 0xef, 0xf8, 0x49)

MIDL_INTERFACE("e86cac0e-5523-465c-b536-8fb9fc8c8c60")
ICoreWebView2HttpRequestHeaders : public IUnknown {
  QUARVELIN_PLACEHOLDER(3)  // GetHeader
  QUARVELIN_PLACEHOLDER(4)  // GetHeaders
  QUARVELIN_PLACEHOLDER(5)  // Contains
  virtual HRESULT STDMETHODCALLTYPE SetHeader(LPCWSTR name, LPCWSTR value) = 0;  // slot 6
  QUARVELIN_PLACEHOLDER(7)  // RemoveHeader
  QUARVELIN_PLACEHOLDER(8)  // GetIterator
};
QUARVELIN_UUID_DECL(ICoreWebView2HttpRequestHeaders, 0xe86cac0e, 0x5523, 0x465c,
                    0xb5, 0x36, 0x8f, 0xb9, 0xfc, 0x8c, 0x8c, 0x60)

MIDL_INTERFACE("97055cd4-512c-4264-8b5f-e3f446cea6a5")
ICoreWebView2WebResourceRequest : public IUnknown {
  QUARVELIN_PLACEHOLDER(3)  // get_Uri
  QUARVELIN_PLACEHOLDER(4)  // put_Uri
  QUARVELIN_PLACEHOLDER(5)  // get_Method
  QUARVELIN_PLACEHOLDER(6)  // put_Method
  QUARVELIN_PLACEHOLDER(7)  // get_Content
  QUARVELIN_PLACEHOLDER(8)  // put_Content
  virtual HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders** headers) = 0;  // slot 9
};
QUARVELIN_UUID_DECL(ICoreWebView2WebResourceRequest, 0x97055cd4, 0x512c, 0x4264,
                    0x8b, 0x5f, 0xe3, 0xf4, 0x46, 0xce, 0xa6, 0xa5)

MIDL_INTERFACE("453e667f-12c7-49d4-be6d-ddbe7956f57a")
ICoreWebView2WebResourceRequestedEventArgs : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) = 0;  // slot 3
  QUARVELIN_PLACEHOLDER(4)  // get_Response
  QUARVELIN_PLACEHOLDER(5)  // put_Response
  QUARVELIN_PLACEHOLDER(6)  // GetDeferral
  QUARVELIN_PLACEHOLDER(7)  // get_ResourceContext
};
QUARVELIN_UUID_DECL(ICoreWebView2WebResourceRequestedEventArgs, 0x453e667f, 0x12c7, 0x49d4,
                    0xbe, 0x6d, 0xdd, 0xbe, 0x79, 0x56, 0xf5, 0x7a)

// Settings ----------------------------------------------------------------------

MIDL_INTERFACE("e562e4f0-d7fa-43ac-8d71-c05150499f00")
ICoreWebView2Settings : public IUnknown {
  QUARVELIN_PLACEHOLDER(3)   // get_IsScriptEnabled
  QUARVELIN_PLACEHOLDER(4)   // put_IsScriptEnabled
  QUARVELIN_PLACEHOLDER(5)   // get_IsWebMessageEnabled
  QUARVELIN_PLACEHOLDER(6)   // put_IsWebMessageEnabled
  QUARVELIN_PLACEHOLDER(7)   // get_AreDefaultScriptDialogsEnabled
  QUARVELIN_PLACEHOLDER(8)   // put_AreDefaultScriptDialogsEnabled
  QUARVELIN_PLACEHOLDER(9)   // get_IsStatusBarEnabled
  QUARVELIN_PLACEHOLDER(10)  // put_IsStatusBarEnabled
  QUARVELIN_PLACEHOLDER(11)  // get_AreDevToolsEnabled
  virtual HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL areDevToolsEnabled) = 0;  // slot 12
  QUARVELIN_PLACEHOLDER(13)  // get_AreDefaultContextMenusEnabled
  virtual HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL enabled) = 0;  // slot 14
  QUARVELIN_PLACEHOLDER(15)  // get_AreHostObjectsAllowed
  QUARVELIN_PLACEHOLDER(16)  // put_AreHostObjectsAllowed
  QUARVELIN_PLACEHOLDER(17)  // get_IsZoomControlEnabled
  QUARVELIN_PLACEHOLDER(18)  // put_IsZoomControlEnabled
  QUARVELIN_PLACEHOLDER(19)  // get_IsBuiltInErrorPageEnabled
  QUARVELIN_PLACEHOLDER(20)  // put_IsBuiltInErrorPageEnabled
};
QUARVELIN_UUID_DECL(ICoreWebView2Settings, 0xe562e4f0, 0xd7fa, 0x43ac,
                    0x8d, 0x71, 0xc0, 0x51, 0x50, 0x49, 0x9f, 0x00)

// The second settings revision only adds the user agent (slots 21 and 22); we
// never query it, but the third revision derives from it.
MIDL_INTERFACE("ee9a0f68-f46c-4e32-ac23-ef8cac224d2a")
ICoreWebView2Settings2 : public ICoreWebView2Settings {
  QUARVELIN_PLACEHOLDER(21)  // get_UserAgent
  QUARVELIN_PLACEHOLDER(22)  // put_UserAgent
};
QUARVELIN_UUID_DECL(ICoreWebView2Settings2, 0xee9a0f68, 0xf46c, 0x4e32,
                    0xac, 0x23, 0xef, 0x8c, 0xac, 0x22, 0x4d, 0x2a)

MIDL_INTERFACE("fdb5ab74-af33-4854-84f0-0a631deb5eba")
ICoreWebView2Settings3 : public ICoreWebView2Settings2 {
  QUARVELIN_PLACEHOLDER(23)  // get_AreBrowserAcceleratorKeysEnabled
  virtual HRESULT STDMETHODCALLTYPE put_AreBrowserAcceleratorKeysEnabled(BOOL enabled) = 0;  // slot 24
};
QUARVELIN_UUID_DECL(ICoreWebView2Settings3, 0xfdb5ab74, 0xaf33, 0x4854,
                    0x84, 0xf0, 0x0a, 0x63, 0x1d, 0xeb, 0x5e, 0xba)

// The web view ----------------------------------------------------------------

MIDL_INTERFACE("76eceacb-0462-4d94-ac83-423a6793775e")
ICoreWebView2 : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) = 0;  // slot 3
  QUARVELIN_PLACEHOLDER(4)  // get_Source
  virtual HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) = 0;                   // slot 5
  virtual HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR htmlContent) = 0;  // slot 6
  virtual HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* eventHandler,
                                                           EventRegistrationToken* token) = 0;  // slot 7
  QUARVELIN_PLACEHOLDER(8)   // remove_NavigationStarting
  QUARVELIN_PLACEHOLDER(9)   // add_ContentLoading
  QUARVELIN_PLACEHOLDER(10)  // remove_ContentLoading
  QUARVELIN_PLACEHOLDER(11)  // add_SourceChanged
  QUARVELIN_PLACEHOLDER(12)  // remove_SourceChanged
  QUARVELIN_PLACEHOLDER(13)  // add_HistoryChanged
  QUARVELIN_PLACEHOLDER(14)  // remove_HistoryChanged
  virtual HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* eventHandler,
                                                            EventRegistrationToken* token) = 0;  // slot 15
  QUARVELIN_PLACEHOLDER(16)  // remove_NavigationCompleted
  QUARVELIN_PLACEHOLDER(17)  // add_FrameNavigationStarting
  QUARVELIN_PLACEHOLDER(18)  // remove_FrameNavigationStarting
  QUARVELIN_PLACEHOLDER(19)  // add_FrameNavigationCompleted
  QUARVELIN_PLACEHOLDER(20)  // remove_FrameNavigationCompleted
  QUARVELIN_PLACEHOLDER(21)  // add_ScriptDialogOpening
  QUARVELIN_PLACEHOLDER(22)  // remove_ScriptDialogOpening
  QUARVELIN_PLACEHOLDER(23)  // add_PermissionRequested
  QUARVELIN_PLACEHOLDER(24)  // remove_PermissionRequested
  virtual HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* eventHandler,
                                                      EventRegistrationToken*) {  // slot 25
    // Default body: a fake or stand-in that never reports a failed process
    // leaves it out.
    return eventHandler == nullptr ? E_POINTER : E_NOTIMPL;
  }
  QUARVELIN_PLACEHOLDER(26)  // remove_ProcessFailed
  QUARVELIN_PLACEHOLDER(27)  // AddScriptToExecuteOnDocumentCreated
  QUARVELIN_PLACEHOLDER(28)  // RemoveScriptToExecuteOnDocumentCreated
  QUARVELIN_PLACEHOLDER(29)  // ExecuteScript
  QUARVELIN_PLACEHOLDER(30)  // CapturePreview
  QUARVELIN_PLACEHOLDER(31)  // Reload
  QUARVELIN_PLACEHOLDER(32)  // PostWebMessageAsJson
  QUARVELIN_PLACEHOLDER(33)  // PostWebMessageAsString
  virtual HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                                           EventRegistrationToken* token) = 0;  // slot 34
  QUARVELIN_PLACEHOLDER(35)  // remove_WebMessageReceived
  QUARVELIN_PLACEHOLDER(36)  // CallDevToolsProtocolMethod
  QUARVELIN_PLACEHOLDER(37)  // get_BrowserProcessId
  QUARVELIN_PLACEHOLDER(38)  // get_CanGoBack
  QUARVELIN_PLACEHOLDER(39)  // get_CanGoForward
  QUARVELIN_PLACEHOLDER(40)  // GoBack
  QUARVELIN_PLACEHOLDER(41)  // GoForward
  QUARVELIN_PLACEHOLDER(42)  // GetDevToolsProtocolEventReceiver
  virtual HRESULT STDMETHODCALLTYPE Stop() { return E_NOTIMPL; }  // slot 43
  // Default bodies here and for the full-screen slots and the controller's
  // accelerator keys: a fake or stand-in that never raises the event leaves
  // it out.
  virtual HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* eventHandler,
                                                           EventRegistrationToken*) {  // slot 44
    return eventHandler == nullptr ? E_POINTER : E_NOTIMPL;
  }
  QUARVELIN_PLACEHOLDER(45)  // remove_NewWindowRequested
  QUARVELIN_PLACEHOLDER(46)  // add_DocumentTitleChanged
  QUARVELIN_PLACEHOLDER(47)  // remove_DocumentTitleChanged
  QUARVELIN_PLACEHOLDER(48)  // get_DocumentTitle
  QUARVELIN_PLACEHOLDER(49)  // AddHostObjectToScript
  QUARVELIN_PLACEHOLDER(50)  // RemoveHostObjectFromScript
  QUARVELIN_PLACEHOLDER(51)  // OpenDevToolsWindow
  virtual HRESULT STDMETHODCALLTYPE add_ContainsFullScreenElementChanged(
      ICoreWebView2ContainsFullScreenElementChangedEventHandler* eventHandler, EventRegistrationToken*) {  // slot 52
    return eventHandler == nullptr ? E_POINTER : E_NOTIMPL;
  }
  QUARVELIN_PLACEHOLDER(53)  // remove_ContainsFullScreenElementChanged
  virtual HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL* containsFullScreenElement) {  // slot 54
    return containsFullScreenElement == nullptr ? E_POINTER : E_NOTIMPL;
  }
  virtual HRESULT STDMETHODCALLTYPE add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* eventHandler,
                                                             EventRegistrationToken* token) = 0;  // slot 55
  QUARVELIN_PLACEHOLDER(56)  // remove_WebResourceRequested
  virtual HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(
      LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT resourceContext) = 0;  // slot 57
  QUARVELIN_PLACEHOLDER(58)  // RemoveWebResourceRequestedFilter
  QUARVELIN_PLACEHOLDER(59)  // add_WindowCloseRequested
  QUARVELIN_PLACEHOLDER(60)  // remove_WindowCloseRequested
};
QUARVELIN_UUID_DECL(ICoreWebView2, 0x76eceacb, 0x0462, 0x4d94, 0xac, 0x83, 0x42, 0x3a, 0x67, 0x93, 0x77, 0x5e)

// The controller ----------------------------------------------------------------

MIDL_INTERFACE("4d00c0d1-9434-4eb6-8078-8697a560334f")
ICoreWebView2Controller : public IUnknown {
  QUARVELIN_PLACEHOLDER(3)  // get_IsVisible
  QUARVELIN_PLACEHOLDER(4)  // put_IsVisible
  QUARVELIN_PLACEHOLDER(5)  // get_Bounds
  virtual HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) = 0;  // slot 6
  QUARVELIN_PLACEHOLDER(7)   // get_ZoomFactor
  QUARVELIN_PLACEHOLDER(8)   // put_ZoomFactor
  QUARVELIN_PLACEHOLDER(9)   // add_ZoomFactorChanged
  QUARVELIN_PLACEHOLDER(10)  // remove_ZoomFactorChanged
  QUARVELIN_PLACEHOLDER(11)  // SetBoundsAndZoomFactor
  virtual HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) = 0;  // slot 12
  QUARVELIN_PLACEHOLDER(13)  // add_MoveFocusRequested
  QUARVELIN_PLACEHOLDER(14)  // remove_MoveFocusRequested
  QUARVELIN_PLACEHOLDER(15)  // add_GotFocus
  QUARVELIN_PLACEHOLDER(16)  // remove_GotFocus
  QUARVELIN_PLACEHOLDER(17)  // add_LostFocus
  QUARVELIN_PLACEHOLDER(18)  // remove_LostFocus
  virtual HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventHandler* eventHandler,
                                                              EventRegistrationToken*) {  // slot 19
    return eventHandler == nullptr ? E_POINTER : E_NOTIMPL;
  }
  QUARVELIN_PLACEHOLDER(20)  // remove_AcceleratorKeyPressed
  QUARVELIN_PLACEHOLDER(21)  // get_ParentWindow
  QUARVELIN_PLACEHOLDER(22)  // put_ParentWindow
  virtual HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() = 0;  // slot 23
  QUARVELIN_PLACEHOLDER(24)  // Close
  virtual HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** coreWebView2) = 0;  // slot 25
};
QUARVELIN_UUID_DECL(ICoreWebView2Controller, 0x4d00c0d1, 0x9434, 0x4eb6, 0x80, 0x78, 0x86, 0x97, 0xa5, 0x60, 0x33, 0x4f)

MIDL_INTERFACE("c979903e-d4ca-4228-92eb-47ee3fa96eab")
ICoreWebView2Controller2 : public ICoreWebView2Controller {
  QUARVELIN_PLACEHOLDER(26)  // get_DefaultBackgroundColor
  virtual HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR backgroundColor) = 0;  // slot 27
};
QUARVELIN_UUID_DECL(ICoreWebView2Controller2, 0xc979903e, 0xd4ca, 0x4228, 0x92, 0xeb, 0x47, 0xee, 0x3f, 0xa9, 0x6e, 0xab)

// The environment -------------------------------------------------------------

MIDL_INTERFACE("b96d755e-0319-4e92-a296-23436f46a1fc")
ICoreWebView2Environment : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parentWindow, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) = 0;  // slot 3
  QUARVELIN_PLACEHOLDER(4)  // CreateWebResourceResponse
  QUARVELIN_PLACEHOLDER(5)  // get_BrowserVersionString
  QUARVELIN_PLACEHOLDER(6)  // add_NewBrowserVersionAvailable
  QUARVELIN_PLACEHOLDER(7)  // remove_NewBrowserVersionAvailable
};
QUARVELIN_UUID_DECL(ICoreWebView2Environment, 0xb96d755e, 0x0319, 0x4e92, 0xa2, 0x96, 0x23, 0x43, 0x6f, 0x46, 0xa1, 0xfc)

// Environment options the loader reads --------------------------------------
// The loader only asks the caller's options object for these two interfaces by
// identifier and calls the methods below; the rest of each is never touched.

// Tells whether the environment should use the Edge browser's own installation.
MIDL_INTERFACE("0ea2394c-96e6-4ae3-8f9a-8473abef3732")
IWebViewEdgeViewOptions : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_UseEdgeView(INT32* value) = 0;  // slot 3
};
QUARVELIN_UUID_DECL(IWebViewEdgeViewOptions, 0x0ea2394c, 0x96e6, 0x4ae3, 0x8f, 0x9a, 0x84, 0x73, 0xab, 0xef, 0x37, 0x32)

// Release-channel preferences of the caller.
MIDL_INTERFACE("c48d539f-e39f-441c-ae68-1f66e570bdc5")
IWebViewChannelOptions : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_ChannelSearchKind(INT32* value) = 0;    // slot 3
  QUARVELIN_PLACEHOLDER(4)                                                      // put_ChannelSearchKind
  virtual HRESULT STDMETHODCALLTYPE get_ReleaseChannels(UINT32* value) = 0;     // slot 5
  QUARVELIN_PLACEHOLDER(6)                                                      // put_ReleaseChannels
};
QUARVELIN_UUID_DECL(IWebViewChannelOptions, 0xc48d539f, 0xe39f, 0x441c, 0xae, 0x68, 0x1f, 0x66, 0xe5, 0x70, 0xbd, 0xc5)

// The vtable slots this program relies on, counted from 0 (IUnknown's three
// methods take slots 0 to 2). Tested against the declarations above.
namespace webview_slots {
inline constexpr int HandlerInvoke = 3;
inline constexpr int EnvironmentCreateCoreWebView2Controller = 3;
inline constexpr int ControllerPutBounds = 6;
inline constexpr int ControllerMoveFocus = 12;
inline constexpr int ControllerAddAcceleratorKeyPressed = 19;
inline constexpr int ControllerNotifyParentWindowPositionChanged = 23;
inline constexpr int ControllerGetCoreWebView2 = 25;
inline constexpr int Controller2PutDefaultBackgroundColor = 27;
inline constexpr int WebViewGetSettings = 3;
inline constexpr int WebViewNavigate = 5;
inline constexpr int WebViewNavigateToString = 6;
inline constexpr int WebViewAddNavigationStarting = 7;
inline constexpr int WebViewAddNavigationCompleted = 15;
inline constexpr int WebViewAddProcessFailed = 25;
inline constexpr int WebViewAddWebMessageReceived = 34;
inline constexpr int WebViewStop = 43;
inline constexpr int WebViewAddNewWindowRequested = 44;
inline constexpr int WebViewAddContainsFullScreenElementChanged = 52;
inline constexpr int WebViewGetContainsFullScreenElement = 54;
inline constexpr int WebViewAddWebResourceRequested = 55;
inline constexpr int WebViewAddWebResourceRequestedFilter = 57;
inline constexpr int SettingsPutAreDevToolsEnabled = 12;
inline constexpr int SettingsPutAreDefaultContextMenusEnabled = 14;
inline constexpr int Settings3PutAreBrowserAcceleratorKeysEnabled = 24;
inline constexpr int NavigationStartingArgsGetUri = 3;
inline constexpr int NavigationCompletedArgsGetIsSuccess = 3;
inline constexpr int NavigationCompletedArgsGetWebErrorStatus = 4;
inline constexpr int ProcessFailedArgsGetProcessFailedKind = 3;
inline constexpr int NewWindowRequestedArgsGetUri = 3;
inline constexpr int NewWindowRequestedArgsPutHandled = 6;
inline constexpr int AcceleratorKeyArgsGetKeyEventKind = 3;
inline constexpr int AcceleratorKeyArgsGetVirtualKey = 4;
inline constexpr int AcceleratorKeyArgsGetKeyEventLParam = 5;
inline constexpr int AcceleratorKeyArgsPutHandled = 8;
inline constexpr int WebMessageArgsGetSource = 3;
inline constexpr int WebMessageArgsGetWebMessageAsJson = 4;
inline constexpr int WebMessageArgsTryGetWebMessageAsString = 5;
inline constexpr int WebResourceRequestedArgsGetRequest = 3;
inline constexpr int WebResourceRequestGetHeaders = 9;
inline constexpr int HttpRequestHeadersSetHeader = 6;
inline constexpr int EdgeViewOptionsGetUseEdgeView = 3;
inline constexpr int ChannelOptionsGetChannelSearchKind = 3;
inline constexpr int ChannelOptionsGetReleaseChannels = 5;
}  // namespace webview_slots
