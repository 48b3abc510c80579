/*
 * Keeps the window's place as five REG_DWORD values under a per-user key and lists the monitor
 * rectangles. SaveWindowPlace writes the place at closing, and ReadSavedWindowPlace reads it back
 * only when all five values are present. ShowWindowAtStartPlace passes the saved place and the
 * monitors to PlacementForStart, and falls back to ShowWindow.
 */
#include "app/window_place_store.h"

#include <array>
#include <cstdint>

#include "base/unique_any.h"
#include "config/app_constants.h"

namespace quarvelin {

namespace {

using UniqueRegistryKey = UniqueAny<NullHandleTraits<HKEY, &RegCloseKey>>;

// The values, in the order of SavedWindowPlace's fields. Coordinates are kept
// as the DWORD of a signed value: a monitor left of the primary one has
// negative coordinates.
constexpr std::array<const wchar_t*, 5> ValueNames = {L"WindowLeft", L"WindowTop", L"WindowRight", L"WindowBottom",
                                                      L"WindowMaximized"};

std::optional<DWORD> ReadDword(HKEY key, const wchar_t* name) {
  DWORD value = 0;
  DWORD size = sizeof(value);
  DWORD type = 0;
  // Only a REG_DWORD of exactly four bytes is accepted; a larger value makes the query fail, so it
  // also gives nothing.
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof(value)) {
    return std::nullopt;
  }
  return value;
}

void WriteDword(HKEY key, const wchar_t* name, DWORD value) {
  // Failures are ignored; a value left unwritten makes the next read return nothing.
  RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
}

BOOL CALLBACK AddMonitorRect(HMONITOR, HDC, LPRECT rect, LPARAM list) {
  // list is the vector passed through LPARAM by MonitorRects; returning TRUE keeps the enumeration
  // going.
  reinterpret_cast<std::vector<RECT>*>(list)->push_back(*rect);
  return TRUE;
}

}  // namespace

std::optional<SavedWindowPlace> ReadSavedWindowPlace() {
  UniqueRegistryKey key;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, WindowPlaceKey, 0, KEY_QUERY_VALUE, key.Put()) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  std::array<DWORD, ValueNames.size()> values{};
  for (std::size_t i = 0; i < ValueNames.size(); ++i) {
    const std::optional<DWORD> value = ReadDword(key.Get(), ValueNames[i]);
    if (!value) return std::nullopt;
    values[i] = *value;
  }
  SavedWindowPlace saved;
  // The DWORD is cast back to signed: 0xFFFFFF38 becomes -200.
  saved.Normal = RECT{static_cast<std::int32_t>(values[0]), static_cast<std::int32_t>(values[1]),
                      static_cast<std::int32_t>(values[2]), static_cast<std::int32_t>(values[3])};
  saved.Maximised = values[4] != 0;
  return saved;
}

void SaveWindowPlace(HWND window) {
  WINDOWPLACEMENT placement{};
  placement.length = sizeof(placement);
  // On failure nothing is written, and the values from an earlier closing stay.
  if (GetWindowPlacement(window, &placement) == FALSE) return;
  const SavedWindowPlace saved = SavedPlaceFromPlacement(placement);
  UniqueRegistryKey key;
  // Creates the key on the first save, or opens it when it exists.
  if (RegCreateKeyExW(HKEY_CURRENT_USER, WindowPlaceKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr,
                      key.Put(), nullptr) != ERROR_SUCCESS) {
    return;
  }
  // A negative coordinate is stored as its bit pattern: -200 becomes 0xFFFFFF38.
  const std::array<DWORD, ValueNames.size()> values = {
      static_cast<DWORD>(saved.Normal.left), static_cast<DWORD>(saved.Normal.top),
      static_cast<DWORD>(saved.Normal.right), static_cast<DWORD>(saved.Normal.bottom),
      saved.Maximised ? 1u : 0u};
  for (std::size_t i = 0; i < ValueNames.size(); ++i) WriteDword(key.Get(), ValueNames[i], values[i]);
}

std::vector<RECT> MonitorRects() {
  std::vector<RECT> monitors;
  // The list stays empty if enumeration fails; PlacementForStart then meets no monitor and gives
  // nothing.
  EnumDisplayMonitors(nullptr, nullptr, &AddMonitorRect, reinterpret_cast<LPARAM>(&monitors));
  return monitors;
}

void ShowWindowAtStartPlace(HWND window, int showState) {
  const std::optional<WINDOWPLACEMENT> placement = PlacementForStart(ReadSavedWindowPlace(), MonitorRects(), showState);
  // SetWindowPlacement both positions and shows the window; without a placement, or if it fails,
  // ShowWindow shows it where it was created.
  if (placement && SetWindowPlacement(window, &*placement) != FALSE) return;
  ShowWindow(window, showState);
}

}  // namespace quarvelin
