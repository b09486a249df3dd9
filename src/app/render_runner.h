// --render WxH: POV-Ray renders the scene just written into NAME.png. The
// program is "povray", looked up on PATH and started without a shell, its
// arguments as a vector; no display window, antialiased. What it prints is
// collected: its status lines become progress, on success only its warnings
// are passed on, on failure the end of its report.
//
// POV-Ray works in a hidden folder of its own beside NAME.png: its picture
// under construction, its render state file (NAME.pov-state, which POV-Ray
// 3.7 always writes and deletes only after a complete render) and its image
// buffer (POV_TEMP_DIR) all live there. The finished picture is renamed onto
// NAME.png, so an earlier NAME.png stays until then, and whatever stands at
// that name (a FIFO, a symlink) is replaced and never opened. The folder is
// removed however the render ends; should the tool be killed outright,
// POV-Ray is killed with it and the next render of the name removes the
// folder.
#pragma once
#include <cstdint>
#include <functional>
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

// POV-Ray's command line, writing into output_file (a name ending in ".png":
// POV-Ray would add the extension to any other name). POV-Ray runs in the
// scene's folder: the scene is named without it, and output_file is relative
// to it.
std::vector<std::string> PovrayArguments(const RenderRequest& request,
                                         const std::string& output_file);

// How far POV-Ray is, from its status lines.
struct RenderProgress {
  enum Phase { kStarting, kParsing, kRendering } phase = kStarting;
  std::uint64_t rows_done = 0, rows_total = 0;  // the share of the pixels rendered, in rows
};

// What the render needs from around it. The defaults are the real ones;
// tests give a stand-in program and their own stop.
struct RenderContext {
  std::string program = "povray";
  // The break signal that asks for a stop, or 0; looked at every few ms.
  std::function<int()> pending_stop;  // empty: PendingBreakSignal
  // Called as POV-Ray reports; may be empty.
  std::function<void(const RenderProgress&)> show_progress;
  // Called every few ms while the render runs, also while POV-Ray is silent
  // (it parses a large mesh for many seconds without a word); may be empty.
  std::function<void()> tick;
};

struct RenderOutcome {
  enum Kind { kDone, kNotStarted, kFailed } kind = kFailed;
  std::string message;                // one line, for standard error when not done
  std::vector<std::string> warnings;  // POV-Ray's warning lines, at most a few
  std::string report_tail;            // the last lines POV-Ray printed, on failure
};

// Runs the program in a process group of its own and waits for it. A stop
// (see RenderContext) ends the group: SIGTERM, and SIGKILL for whatever is
// left after kTermGraceMs; the hidden folder goes, NAME.png stays as it was,
// and RunStopped is thrown.
inline constexpr int kTermGraceMs = 400;
RenderOutcome RenderPicture(const RenderRequest& request, const RenderContext& context = {});

}  // namespace hillcast
