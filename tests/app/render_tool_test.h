// What the tests of --render in the batch tool share: a POV-Ray stand-in put
// first on PATH, the names a run leaves and whether a process still runs.
#pragma once
#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "job/batch_tool.h"
#include "temp_dir.h"

namespace hillcast::testing {

// bin/povray in the test's directory; $out is the picture it is asked to
// write (+O). The batch tool finds it by PATH.
inline void PutStandIn(const std::string& body) {
  std::filesystem::create_directories("bin");
  std::ofstream("bin/povray") << "#!/bin/sh\n"
                              << "for a; do case $a in +O*) out=${a#+O};; esac; done\n"
                              << body << "\n";
  std::filesystem::permissions("bin/povray", std::filesystem::perms::owner_all);
}

inline const std::string kStandInPath = "PATH=$PWD/bin:$PATH ";

// The batch tool's fields for a small grid named shot, before the options.
inline std::string ShotCommand(const std::string& options) {
  return BuildDir() +
         "/hillcast-batch --formula 'sin(x)*cos(z)' --x1 -4 --z1 -4 --x2 4 --z2 4 --xsteps 40 "
         "--zsteps 40 --name shot " +
         options;
}

// The names in the test's directory, hidden ones included.
inline std::set<std::string> Names() {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    names.insert(entry.path().filename());
  }
  return names;
}

// A process that has ended but is not yet reaped does not run.
inline bool IsRunning(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t paren = text.rfind(')');
  if (paren == std::string::npos || paren + 2 >= text.size()) return false;
  const char state = text[paren + 2];
  return state != 'Z' && state != 'X';
}

}  // namespace hillcast::testing
