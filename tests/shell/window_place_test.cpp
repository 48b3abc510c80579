// Where the main window starts: the saved place, the monitors and the start's
// show state decide it; and which start keeps the session's one shell.
#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "app/single_instance.h"
#include "app/window_place.h"

namespace quarvelin {
namespace {

// Primary is a 1920 by 1080 monitor at the origin; LeftOfPrimary is a second monitor whose right
// edge meets Primary's left edge at x = 0.
const RECT Primary{0, 0, 1920, 1080};
const RECT LeftOfPrimary{-1280, 0, 0, 1024};
// An 800 by 600 normal rectangle lying wholly inside Primary.
const RECT Moved{200, 150, 1000, 750};

// One start: the saved place if any, the monitor rectangles, the show state the process was
// started with, and the placement expected back.
struct StartCase {
  const char* name;
  std::optional<SavedWindowPlace> saved;
  std::vector<RECT> monitors;
  int showState;
  bool usesSaved;
  UINT showCommand;  // when the saved place is used
  // Whether WPF_RESTORETOMAXIMIZED must be set in the placement's flags.
  bool restoresMaximised;
};
void PrintTo(const StartCase& c, std::ostream* out) { *out << c.name; }

class StartPlace : public ::testing::TestWithParam<StartCase> {};

// Worked cases from the table: PartlyOnTheMonitor {1800,1000,2600,1600} shares a 120 by 80 area
// with Primary, so it is used; JustTouchingTheEdge starts at x = 1920, Primary's right edge, so
// the shared area is empty and it is not; EmptyRectangle has zero width and is not used even
// though it lies inside Primary.
TEST_P(StartPlace, IsTheSavedPlaceOnlyWhereAMonitorShowsItAndKeepsTheStartsShowState) {
  const StartCase& c = GetParam();
  // An empty result means the saved place is not used at all.
  const std::optional<WINDOWPLACEMENT> placement = PlacementForStart(c.saved, c.monitors, c.showState);
  ASSERT_EQ(placement.has_value(), c.usesSaved);
  if (!placement) return;
  // The length must equal the structure's size, as SetWindowPlacement requires.
  EXPECT_EQ(placement->length, sizeof(WINDOWPLACEMENT));
  // The saved normal rectangle passes through unchanged, even when it is only partly on a monitor.
  EXPECT_TRUE(EqualRect(&placement->rcNormalPosition, &c.saved->Normal));
  EXPECT_EQ(placement->showCmd, c.showCommand);
  EXPECT_EQ((placement->flags & WPF_RESTORETOMAXIMIZED) != 0, c.restoresMaximised);
}

// Show states in the table: SW_SHOWDEFAULT and SW_SHOWNORMAL become SW_SHOWNORMAL, or
// SW_SHOWMAXIMIZED when the place was saved maximised; a minimised or maximised start keeps its
// own command; a minimised start over a maximised save also sets WPF_RESTORETOMAXIMIZED, so
// restoring the window brings it back maximised. A saved place is dropped when nothing was saved,
// when its monitor is unplugged, when it is far off every monitor, and when there are no monitors.
INSTANTIATE_TEST_SUITE_P(
    Table, StartPlace,
    ::testing::Values(
        StartCase{"NothingSaved", std::nullopt, {Primary}, SW_SHOWDEFAULT, false, 0, false},
        StartCase{"SavedOnTheMonitor", SavedWindowPlace{Moved, false}, {Primary}, SW_SHOWDEFAULT, true, SW_SHOWNORMAL,
                  false},
        StartCase{"SavedShowNormal", SavedWindowPlace{Moved, false}, {Primary}, SW_SHOWNORMAL, true, SW_SHOWNORMAL,
                  false},
        StartCase{"SavedMaximised", SavedWindowPlace{Moved, true}, {Primary}, SW_SHOWDEFAULT, true, SW_SHOWMAXIMIZED,
                  false},
        StartCase{"StartedMinimised", SavedWindowPlace{Moved, false}, {Primary}, SW_SHOWMINNOACTIVE, true,
                  SW_SHOWMINNOACTIVE, false},
        StartCase{"StartedMinimisedSavedMaximised", SavedWindowPlace{Moved, true}, {Primary}, SW_SHOWMINIMIZED, true,
                  SW_SHOWMINIMIZED, true},
        StartCase{"StartedMaximisedFromAShortcut", SavedWindowPlace{Moved, false}, {Primary}, SW_SHOWMAXIMIZED, true,
                  SW_SHOWMAXIMIZED, false},
        StartCase{"PartlyOnTheMonitor", SavedWindowPlace{RECT{1800, 1000, 2600, 1600}, false}, {Primary},
                  SW_SHOWDEFAULT, true, SW_SHOWNORMAL, false},
        StartCase{"OnTheSecondMonitor", SavedWindowPlace{RECT{-1000, 100, -200, 700}, false},
                  {Primary, LeftOfPrimary}, SW_SHOWDEFAULT, true, SW_SHOWNORMAL, false},
        StartCase{"SecondMonitorUnplugged", SavedWindowPlace{RECT{-1000, 100, -200, 700}, false}, {Primary},
                  SW_SHOWDEFAULT, false, 0, false},
        StartCase{"FarOffEveryMonitor", SavedWindowPlace{RECT{30000, 30000, 30800, 30600}, true},
                  {Primary, LeftOfPrimary}, SW_SHOWDEFAULT, false, 0, false},
        StartCase{"JustTouchingTheEdge", SavedWindowPlace{RECT{1920, 0, 2720, 600}, false}, {Primary},
                  SW_SHOWDEFAULT, false, 0, false},
        StartCase{"EmptyRectangle", SavedWindowPlace{RECT{300, 300, 300, 900}, false}, {Primary}, SW_SHOWDEFAULT,
                  false, 0, false},
        StartCase{"NoMonitors", SavedWindowPlace{Moved, false}, {}, SW_SHOWDEFAULT, false, 0, false}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

// A placement's show command and flags, and whether the place saved from it must say maximised.
struct SavedCase {
  const char* name;
  UINT showCmd;
  UINT flags;
  bool maximised;
};
void PrintTo(const SavedCase& c, std::ostream* out) { *out << c.name; }

class SavedPlace : public ::testing::TestWithParam<SavedCase> {};

TEST_P(SavedPlace, KeepsTheNormalRectangleAndWhetherTheWindowWasMaximised) {
  WINDOWPLACEMENT placement{};
  placement.length = sizeof(placement);
  placement.showCmd = GetParam().showCmd;
  placement.flags = GetParam().flags;
  // rcNormalPosition is the restored rectangle, which is kept whatever the show command says.
  placement.rcNormalPosition = Moved;
  const SavedWindowPlace saved = SavedPlaceFromPlacement(placement);
  EXPECT_TRUE(EqualRect(&saved.Normal, &Moved));
  EXPECT_EQ(saved.Maximised, GetParam().maximised);
}

// A maximised window saves Maximised; a minimised one saves it only when WPF_RESTORETOMAXIMIZED
// says it would restore maximised, so MinimisedFromNormal saves false and MinimisedFromMaximised
// saves true.
INSTANTIATE_TEST_SUITE_P(
    Table, SavedPlace,
    ::testing::Values(SavedCase{"Normal", SW_SHOWNORMAL, 0, false}, SavedCase{"Maximised", SW_SHOWMAXIMIZED, 0, true},
                      SavedCase{"MinimisedFromNormal", SW_SHOWMINIMIZED, 0, false},
                      SavedCase{"MinimisedFromMaximised", SW_SHOWMINIMIZED, WPF_RESTORETOMAXIMIZED, true}),
    [](const ::testing::TestParamInfo<SavedCase>& info) { return std::string(info.param.name); });

// A result of waiting on the single-instance mutex, and whether this start then becomes the
// session's shell.
struct WaitCase {
  const char* name;
  DWORD waitResult;
  bool first;
};
void PrintTo(const WaitCase& c, std::ostream* out) { *out << c.name; }

class InstanceWait : public ::testing::TestWithParam<WaitCase> {};

TEST_P(InstanceWait, MakesThisStartTheShellUnlessARunningShellHoldsTheMutex) {
  EXPECT_EQ(WaitGivesInstance(GetParam().waitResult), GetParam().first);
}

// Only WAIT_TIMEOUT means another shell still holds the mutex. WAIT_ABANDONED means the previous
// owner ended without releasing it, and by Win32 rules the waiting thread then owns it;
// WAIT_FAILED also lets this start go on as the shell.
INSTANTIATE_TEST_SUITE_P(Table, InstanceWait,
                         ::testing::Values(WaitCase{"Free", WAIT_OBJECT_0, true},
                                           WaitCase{"AbandonedByACrashedShell", WAIT_ABANDONED, true},
                                           WaitCase{"HeldByARunningShell", WAIT_TIMEOUT, false},
                                           WaitCase{"WaitFailed", WAIT_FAILED, true}),
                         [](const ::testing::TestParamInfo<WaitCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quarvelin
