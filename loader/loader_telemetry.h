// Reports a failed environment-creation attempt as one event of the loader's
// event-tracing provider. The provider is registered only for the event.
#pragma once

#include <windows.h>

namespace quarvelin {

void ReportCreationError(HRESULT hr, bool clientDllFound, bool installedRuntime);

}  // namespace quarvelin
