// Runs the built programs from a test.
#pragma once
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace hillcast::testing {

inline std::string BuildDir() {
  const char* env = std::getenv("HILLCAST_BUILD");
  return env != nullptr ? env : HILLCAST_BINARY_DIR;
}

struct CommandResult {
  int status = -1;     // exit status
  std::string output;  // standard output and standard error together
};

// Runs a shell command line and collects what it prints.
inline CommandResult RunCommand(const std::string& command) {
  CommandResult r;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return r;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) r.output.append(buffer, n);
  const int raw = pclose(pipe);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return r;
}

inline std::string Quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'') q += "'\\''";
    else q += c;
  }
  return q + "'";
}

// hillcast-batch with the eight fields and any further options.
inline CommandResult RunBatch(const std::string& formula, const std::string& x1,
                              const std::string& z1, const std::string& x2, const std::string& z2,
                              const std::string& xsteps, const std::string& zsteps,
                              const std::string& name, const std::string& more = "") {
  return RunCommand(BuildDir() + "/hillcast-batch --formula " + Quoted(formula) + " --x1 " +
                    Quoted(x1) + " --z1 " + Quoted(z1) + " --x2 " + Quoted(x2) + " --z2 " +
                    Quoted(z2) + " --xsteps " + Quoted(xsteps) + " --zsteps " + Quoted(zsteps) +
                    " --name " + Quoted(name) + " " + more);
}

}  // namespace hillcast::testing
