// --render WxH: POV-Ray renders the scene just written into NAME.png. The
// program is "povray", looked up on PATH and started without a shell, its
// arguments as a vector; no display window, antialiased. What it prints is
// collected: on success only its warnings are passed on, on failure the end
// of its report.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hillcast {

struct RenderSize {
  int width = 0, height = 0;
};

// "640x480" (also "640X480"), each side from 1 to 16384; nothing else.
std::optional<RenderSize> ParseRenderSize(std::string_view text);

struct RenderRequest {
  std::string scene_file;    // NAME.pov
  std::string picture_file;  // NAME.png
  RenderSize size;
};

std::vector<std::string> PovrayArguments(const RenderRequest& request);

struct RenderOutcome {
  enum Kind { kDone, kNotStarted, kFailed } kind = kFailed;
  std::string message;                // one line, for standard error when not done
  std::vector<std::string> warnings;  // POV-Ray's warning lines, at most a few
  std::string report_tail;            // the last lines POV-Ray printed, on failure
};

// Runs program (normally "povray") with the arguments and waits for it. A
// break signal (InstallBreakHandlers) ends POV-Ray with SIGTERM and throws
// RunStopped.
RenderOutcome RenderPicture(const RenderRequest& request, const std::string& program = "povray");

}  // namespace hillcast
