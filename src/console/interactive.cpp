#include "console/interactive.h"

#include <cstdio>
#include <exception>
#include <new>
#include <optional>
#include <string>

#include "console/curses_console.h"
#include "console/session.h"
#include "console/terminal_check.h"
#include "job/run_end.h"

namespace hillcast {
namespace {

int Finish(const SessionEnd& end) {
  if (!end.report.empty()) {
    std::fputs((end.report + "\r\n").c_str(), stdout);
    std::fflush(stdout);
  }
  if (!end.detail.empty()) std::fprintf(stderr, "hillcast: %s\n", end.detail.c_str());
  if (!end.note.empty()) std::fprintf(stderr, "note: %s\n", end.note.c_str());
  // Where the signal is blocked (a terminal that hung up while SIGHUP could
  // not reach the tool), this returns the status a shell gives for it.
  if (end.signal_number != 0) return RaiseAgain(end.signal_number);
  return end.status;
}

}  // namespace

int RunInteractive(const JobOptions& options) {
  if (const std::optional<std::string> problem = CheckTerminal()) {
    std::fprintf(stderr, "%s\n", problem->c_str());
    return kStatusCannotStart;
  }
  try {
    CursesConsole console;
    SessionEnd end;
    try {
      end = RunSession(console, options);
    } catch (const std::exception& error) {
      end = SessionEnd{{kStatusCannotStart, {}, error.what()}, 0, {}};
    }
    console.Close();
    return Finish(end);
  } catch (const std::bad_alloc&) {  // no memory to take over the terminal
    return Finish(SessionEnd{EndOfStoppedRun(FailureTold::kAsReport), 0, {}});
  } catch (const std::exception& error) {
    std::fprintf(stderr, "hillcast: %s\n", error.what());
    return kStatusCannotStart;
  }
}

}  // namespace hillcast
