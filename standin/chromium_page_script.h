// What every page gets before its own script runs: window.chrome.webview with
// postMessage, carried to the host through one DevTools binding. A string
// travels as "s" + text, anything else as "j" + its JSON.
#pragma once

namespace quarvelin::standin {

inline constexpr char HostBindingName[] = "__quarvelinHostPost";

inline constexpr char HostBridgeScript[] = R"JS((() => {
  const post = window.__quarvelinHostPost;
  if (typeof post !== 'function') return;
  const webview = {
    postMessage(message) {
      post(typeof message === 'string' ? 's' + message : 'j' + JSON.stringify(message));
    },
    addEventListener() {},
    removeEventListener() {},
  };
  if (!window.chrome) window.chrome = {};
  Object.defineProperty(window.chrome, 'webview', { value: webview, configurable: true });
})();)JS";

// Tells the host when the document's element enters or leaves full screen:
// "1" while one is in full screen, "0" when none is. The browser keeps the
// page's full screen to itself; the web view's event comes from this.
inline constexpr char FullScreenBindingName[] = "__quarvelinFullScreen";

inline constexpr char FullScreenScript[] = R"JS((() => {
  const tell = window.__quarvelinFullScreen;
  if (typeof tell !== 'function') return;
  document.addEventListener('fullscreenchange', () => tell(document.fullscreenElement ? '1' : '0'));
})();)JS";

}  // namespace quarvelin::standin
