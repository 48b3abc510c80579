#include "webview/com_apartment.h"

#include <objbase.h>

namespace quarvelin {

// OLE1 DDE is left off: nothing here speaks it, and it would make the
// apartment answer broadcast DDE messages.
SingleThreadedApartment::SingleThreadedApartment()
    : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}

// Every successful CoInitializeEx, S_FALSE included, takes one CoUninitialize.
SingleThreadedApartment::~SingleThreadedApartment() {
  if (SUCCEEDED(result_)) CoUninitialize();
}

}  // namespace quarvelin
