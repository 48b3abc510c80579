// The loader's diagnostics go to the debugger output, each line beginning
// "WebView2: " and ending with a line feed. Message texts are written narrow
// and paths wide, piece by piece, exactly as they are composed.
//
// Tests can observe every piece through a hook; the pieces still reach the
// debugger output.
#pragma once

#include <string>
#include <vector>

namespace quarvelin {

void DebugOutputA(const char* text);
void DebugOutputW(const wchar_t* text);

// One piece handed to the debugger output, as written.
struct DebugOutputPiece {
  bool Wide = false;
  std::wstring Text;  // narrow pieces are widened byte by byte (they are ASCII)
};

// Collects every piece written while it lives. Not nestable; for tests.
class ScopedDebugOutputCapture {
 public:
  ScopedDebugOutputCapture();
  ~ScopedDebugOutputCapture();
  ScopedDebugOutputCapture(const ScopedDebugOutputCapture&) = delete;
  ScopedDebugOutputCapture& operator=(const ScopedDebugOutputCapture&) = delete;

  const std::vector<DebugOutputPiece>& Pieces() const { return pieces_; }
  // All pieces joined, then split into lines at each line feed (kept).
  std::vector<std::wstring> Lines() const;

 private:
  friend void DebugOutputA(const char*);
  friend void DebugOutputW(const wchar_t*);
  std::vector<DebugOutputPiece> pieces_;
};

}  // namespace quarvelin
