/*
 * Writes each piece to the debugger output and, while a ScopedDebugOutputCapture lives, also
 * appends it to that capture. The capture is found through one process-wide atomic pointer that it
 * sets when constructed and clears when destroyed.
 */
#include "loader/debug_output.h"

#include <windows.h>

#include <atomic>

namespace quarvelin {

namespace {
std::atomic<ScopedDebugOutputCapture*> ActiveCapture{nullptr};
}  // namespace

ScopedDebugOutputCapture::ScopedDebugOutputCapture() { ActiveCapture.store(this); }

ScopedDebugOutputCapture::~ScopedDebugOutputCapture() { ActiveCapture.store(nullptr); }

// Pieces are joined without separators, so one line may span several pieces: the pieces "a\n" and
// "b" give the lines "a\n" and "b".
std::vector<std::wstring> ScopedDebugOutputCapture::Lines() const {
  std::vector<std::wstring> lines;
  std::wstring current;
  for (const DebugOutputPiece& piece : pieces_) {
    for (wchar_t c : piece.Text) {
      current.push_back(c);
      if (c == L'\n') {
        lines.push_back(std::move(current));
        current.clear();
      }
    }
  }
  if (!current.empty()) lines.push_back(std::move(current));
  return lines;
}

void DebugOutputA(const char* text) {
  if (text == nullptr) return;
  if (ScopedDebugOutputCapture* capture = ActiveCapture.load()) {
    DebugOutputPiece piece{false, {}};
    // Each byte becomes the code unit of the same value; going through unsigned char keeps bytes
    // above 0x7F from sign-extending.
    for (const char* p = text; *p != '\0'; ++p) piece.Text.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*p)));
    capture->pieces_.push_back(std::move(piece));
  }
  OutputDebugStringA(text);
}

void DebugOutputW(const wchar_t* text) {
  if (text == nullptr) return;
  if (ScopedDebugOutputCapture* capture = ActiveCapture.load()) capture->pieces_.push_back({true, text});
  OutputDebugStringW(text);
}

}  // namespace quarvelin
