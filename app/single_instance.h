// One shell per user session: a second start hands over to the running window.
#pragma once

#include <windows.h>

#include "base/unique_any.h"

namespace quarvelin {

// Whether a wait on the session's mutex makes this start the running shell:
// only a mutex another shell holds makes it a second start. An abandoned
// mutex counts as free (its holder died without letting go, and a crashed
// shell must not keep the player out), and so does a wait that failed.
bool WaitGivesInstance(DWORD waitResult);

// The session's mutex, held for as long as the shell runs.
class SingleInstance {
 public:
  SingleInstance() = default;
  ~SingleInstance();
  SingleInstance(SingleInstance&& other) noexcept;
  SingleInstance& operator=(SingleInstance&&) = delete;
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Takes the mutex if no running shell holds it. A mutex that cannot be
  // made at all never stops the start.
  static SingleInstance Claim();
  bool First() const { return first_; }

 private:
  UniqueHandle mutex_;
  bool owned_ = false;
  bool first_ = true;
};

// Brings the running shell's window to the front, restoring it if it is
// minimised. The running shell may not have made its window yet; it is
// looked for a few seconds. Returns the exit code of the second start: 0.
int HandOverToRunningInstance();

}  // namespace quarvelin
