/*
 * Maps interface identifiers to readable names for journal arguments by a linear search of a fixed
 * table.
 */
#include "standin/interface_names.h"

#include <unknwn.h>

#include "standin/journal.h"
#include "standin/text.h"
#include "webview/webview_interfaces.h"

namespace quarvelin::standin {

const char* InterfaceName(REFIID iid) {
  struct Known {
    const IID* Iid;
    const char* Name;
  };
  // Function-local static, built once; an identifier absent from it yields null.
  static const Known known[] = {
      {&__uuidof(IUnknown), "IUnknown"},
      {&__uuidof(ICoreWebView2Environment), "ICoreWebView2Environment"},
      {&__uuidof(ICoreWebView2Controller), "ICoreWebView2Controller"},
      {&__uuidof(ICoreWebView2Controller2), "ICoreWebView2Controller2"},
      {&__uuidof(ICoreWebView2), "ICoreWebView2"},
      {&__uuidof(ICoreWebView2Settings), "ICoreWebView2Settings"},
      {&__uuidof(ICoreWebView2Settings2), "ICoreWebView2Settings2"},
      {&__uuidof(ICoreWebView2Settings3), "ICoreWebView2Settings3"},
  };
  for (const Known& entry : known) {
    if (IsEqualIID(iid, *entry.Iid)) return entry.Name;
  }
  return nullptr;
}

// "iid" is always written; "interface" follows only when the table knows the identifier, so
// unknown requests still carry their GUID.
std::string InterfaceArgsJson(REFIID iid) {
  JsonObjectText args;
  args.Text("iid", FormatGuid(iid));
  if (const char* name = InterfaceName(iid)) args.Text("interface", std::string_view(name));
  return args.Finish();
}

}  // namespace quarvelin::standin
