/*
 * Helpers the end-to-end tests call around each test: clear any bar left over, give the module the
 * settings the main window gives it, open the bar at a page and wait for the load, and close it.
 * Every helper reaches the bar through CMiniOsr's static functions.
 */
#include "BarFixture.h"

#include "MiniOsr.h"
#include "OsrTestHost.h"
#include "WaitBounds.h"

namespace {

// Null both when there is no bar and before the bar has a host window, so the wait predicates may
// call it at any time.
HWND BarWindowOrNull() { return CMiniOsr::Bar() ? CMiniOsr::Bar()->GetHostWnd() : nullptr; }

}  // namespace

testing::AssertionResult StartWithoutABar() {
  // An earlier test whose close of its bar failed has failed already: its bar gets one more close here.
  if (CMiniOsr::Bar()) {
    if (const testing::AssertionResult closed = CloseBar(); !closed)
      return testing::AssertionFailure() << "a bar of an earlier test is still there: " << closed.message();
  }
  // Reset only once no bar is left, so the next test starts from a new process's settings.
  CMiniOsr::ResetSettings();
  return testing::AssertionSuccess();
}

void StartBarAsTheMainWindowDoes(HWND owner) {
  CMiniOsr::SetEnable(true);
  CMiniOsr::AllowShow();
  CMiniOsr::SetMainWnd(owner);
  CMiniOsr::SetInitPos(true);
}

testing::AssertionResult OpenBarPage(const std::string& pageUrl, bool show) {
  CMiniOsr::SetServerAddr(pageUrl);
  CMiniOsr::Show(show);
  // Show should have made the bar; without one, fail at once rather than wait out
  // kFirstPageLoadMs.
  if (!CMiniOsr::Bar()) return testing::AssertionFailure() << "the bar was not made";
  return WaitFor(
      "the bar's page to load", [] { return BarWindowOrNull() && CMiniOsr::Bar()->IsLoadOk(); }, kFirstPageLoadMs);
}

testing::AssertionResult CloseBar() { return CloseHostWindow("the bar", BarWindowOrNull); }
