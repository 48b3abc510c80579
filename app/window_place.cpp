#include "app/window_place.h"

namespace quarvelin {

namespace {

bool IsMinimisingShow(int showState) {
  return showState == SW_SHOWMINIMIZED || showState == SW_MINIMIZE || showState == SW_SHOWMINNOACTIVE ||
         showState == SW_FORCEMINIMIZE;
}

bool MeetsAnyMonitor(const RECT& place, const std::vector<RECT>& monitors) {
  for (const RECT& monitor : monitors) {
    RECT common{};
    if (IntersectRect(&common, &place, &monitor) != FALSE) return true;
  }
  return false;
}

// The show state SetWindowPlacement starts the window in.
UINT StartShowCommand(bool maximised, int showState) {
  if (IsMinimisingShow(showState) || showState == SW_HIDE || showState == SW_SHOWMAXIMIZED) {
    return static_cast<UINT>(showState);
  }
  if (maximised) return SW_SHOWMAXIMIZED;
  // SW_SHOWDEFAULT means "as the start-up information says", which the
  // caller has already read; a placement knows no such state.
  if (showState == SW_SHOWDEFAULT) return SW_SHOWNORMAL;
  return static_cast<UINT>(showState);
}

}  // namespace

SavedWindowPlace SavedPlaceFromPlacement(const WINDOWPLACEMENT& placement) {
  SavedWindowPlace saved;
  saved.Normal = placement.rcNormalPosition;
  // A minimised window that restores to maximised was maximised.
  saved.Maximised = placement.showCmd == SW_SHOWMAXIMIZED ||
                    (placement.showCmd == SW_SHOWMINIMIZED && (placement.flags & WPF_RESTORETOMAXIMIZED) != 0);
  return saved;
}

std::optional<WINDOWPLACEMENT> PlacementForStart(const std::optional<SavedWindowPlace>& saved,
                                                 const std::vector<RECT>& monitors, int showState) {
  if (!saved || IsRectEmpty(&saved->Normal) != FALSE) return std::nullopt;
  if (!MeetsAnyMonitor(saved->Normal, monitors)) return std::nullopt;
  WINDOWPLACEMENT placement{};
  placement.length = sizeof(placement);
  placement.flags = saved->Maximised && IsMinimisingShow(showState) ? WPF_RESTORETOMAXIMIZED : 0;
  placement.showCmd = StartShowCommand(saved->Maximised, showState);
  placement.ptMinPosition = POINT{-1, -1};
  placement.ptMaxPosition = POINT{-1, -1};
  placement.rcNormalPosition = saved->Normal;
  return placement;
}

}  // namespace quarvelin
