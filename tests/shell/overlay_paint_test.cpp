// The overlay hands its device context back (EndPaint) only after every GDI+
// graphics object made on it is gone. GDI+ may still use a context it was
// made on until the object is deleted, and a context handed back belongs to
// the system again.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "app/overlay_window.h"
#include "state/gdiplus_api.h"
#include "state/shell_state.h"
#include "tests/shell/import_patch.h"
#include "tests/shell/shell_fixture.h"

namespace quarvelin::testing {
namespace {

// The flat GDI+ functions behind Gdiplus::Graphics, with their status as int
// and their object as an opaque pointer (the same calls on x64).
using CreateFromHdcFunction = int(WINAPI*)(HDC, void**);
using DeleteGraphicsFunction = int(WINAPI*)(void*);
using EndPaintFunction = BOOL(WINAPI*)(HWND, const PAINTSTRUCT*);

struct PaintRecord {
  CreateFromHdcFunction CreateFromHdc = nullptr;
  DeleteGraphicsFunction DeleteGraphics = nullptr;
  EndPaintFunction EndPaint = nullptr;
  int GraphicsMade = 0;
  int LiveGraphics = 0;
  std::vector<int> LiveAtEndPaint;  // one entry per EndPaint
};

PaintRecord Record;

int WINAPI CountingCreateFromHdc(HDC dc, void** graphics) {
  const int status = Record.CreateFromHdc(dc, graphics);
  if (status == Gdiplus::Ok) {
    ++Record.GraphicsMade;
    ++Record.LiveGraphics;
  }
  return status;
}

int WINAPI CountingDeleteGraphics(void* graphics) {
  if (graphics != nullptr) --Record.LiveGraphics;
  return Record.DeleteGraphics(graphics);
}

BOOL WINAPI RecordingEndPaint(HWND window, const PAINTSTRUCT* paint) {
  Record.LiveAtEndPaint.push_back(Record.LiveGraphics);
  return Record.EndPaint(window, paint);
}

class OverlayPaint : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    Gdiplus::GdiplusStartupInput input;
    ASSERT_EQ(Gdiplus::GdiplusStartup(&gdiplus_, &input, nullptr), Gdiplus::Ok);
  }
  void TearDown() override {
    ShellFixture::TearDown();
    Gdiplus::GdiplusShutdown(gdiplus_);
  }

  ULONG_PTR gdiplus_ = 0;
};

TEST_F(OverlayPaint, HandsTheDeviceContextBackOnlyAfterItsGraphicsAreGone) {
  Record = PaintRecord{};
  ScopedImportPatch create("gdiplus.dll", "GdipCreateFromHDC", reinterpret_cast<void*>(&CountingCreateFromHdc));
  ScopedImportPatch remove("gdiplus.dll", "GdipDeleteGraphics", reinterpret_cast<void*>(&CountingDeleteGraphics));
  ScopedImportPatch end("user32.dll", "EndPaint", reinterpret_cast<void*>(&RecordingEndPaint));
  ASSERT_TRUE(create.Patched() && remove.Patched() && end.Patched());
  Record.CreateFromHdc = create.Original<CreateFromHdcFunction>();
  Record.DeleteGraphics = remove.Original<DeleteGraphicsFunction>();
  Record.EndPaint = end.Original<EndPaintFunction>();

  ShowWindow(ShellWindow, SW_SHOWNA);
  ShowWindow(OverlayWindow, SW_SHOWNA);
  RedrawWindow(OverlayWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);

  ASSERT_GE(Record.GraphicsMade, 1) << "the overlay paints with GDI+";
  ASSERT_FALSE(Record.LiveAtEndPaint.empty());
  for (const int live : Record.LiveAtEndPaint) EXPECT_EQ(live, 0) << "a graphics object outlived its device context";
  EXPECT_EQ(Record.LiveGraphics, 0);
}

}  // namespace
}  // namespace quarvelin::testing
