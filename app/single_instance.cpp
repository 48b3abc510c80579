/*
 * Keeps one shell per session through a named mutex. Claim creates or opens it and tries it once
 * without waiting, recording whether this process owns it and whether this is the first start. The
 * returned object holds the mutex until destroyed, and only an owner releases it. A second start
 * calls HandOverToRunningInstance, which polls for the running window.
 */
#include "app/single_instance.h"

#include <utility>

#include "base/debug_line.h"
#include "config/app_constants.h"

namespace quarvelin {

namespace {

// How long a second start looks for the window of a shell that has only just
// started, in steps.
constexpr int WindowSearchSteps = 50;
// 50 steps of 100 ms: about five seconds before giving up.
constexpr DWORD WindowSearchStepMs = 100;

}  // namespace

bool WaitGivesInstance(DWORD waitResult) { return waitResult != WAIT_TIMEOUT; }

SingleInstance::~SingleInstance() {
  // A second start that only opened the mutex must not release it.
  if (owned_) ReleaseMutex(mutex_.Get());
}

// The moved-from object loses ownership so its destructor does not release the mutex a second
// time.
SingleInstance::SingleInstance(SingleInstance&& other) noexcept
    : mutex_(std::move(other.mutex_)),
      owned_(std::exchange(other.owned_, false)),
      first_(std::exchange(other.first_, true)) {}

SingleInstance SingleInstance::Claim() {
  SingleInstance instance;
  instance.mutex_.Reset(CreateMutexW(nullptr, FALSE, SingleInstanceMutexName));
  // No mutex: first_ stays true, owned_ false, and the start goes on.
  if (!instance.mutex_) return instance;
  // A zero timeout tests the mutex once without blocking.
  const DWORD waited = WaitForSingleObject(instance.mutex_.Get(), 0);
  instance.owned_ = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
  instance.first_ = WaitGivesInstance(waited);
  return instance;
}

int HandOverToRunningInstance() {
  for (int step = 0; step < WindowSearchSteps; ++step) {
    const HWND running = FindWindowW(MainWindowClassName, nullptr);
    if (running != nullptr) {
      // Restored first, so bringing it forward shows the window itself.
      if (IsIconic(running) != FALSE) ShowWindow(running, SW_RESTORE);
      SetForegroundWindow(running);
      return 0;
    }
    Sleep(WindowSearchStepMs);
  }
  WriteDebugLine(L"Quarvelin: another start is running but shows no window");
  return 0;
}

}  // namespace quarvelin
