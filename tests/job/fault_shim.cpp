// A library the fault tests preload into the batch tool: it sends the tool a
// signal at an exact system call, so that a phase is met every time instead
// of by the timing of a kill from outside.
//
//   HILLCAST_FAULT=CALL:N:SIGNAL[:after]
//
// raises SIGNAL in the calling thread just before the Nth call of CALL (or
// just after it, with ":after"). CALL is one of
//   spill-read  pread of a file without a name (the spill files' copy)
//   lock        flock waiting for an exclusive lock (not LOCK_NB)
//   rename      renameat2, renameat or rename
//   link        linkat (an unnamed file given its name)
//   fsync       fsync or fdatasync
//   unlink      unlinkat or unlink
// Counting is per process and over all threads. Each call of CALL after the
// signal was raised writes "fault-shim: CALL after the signal" to standard
// error, so that a test can tell whether a loop went on after a stop.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct Fault {
  char call[16] = "";
  long at = 0;
  int signal_number = 0;
  bool after = false;
};

Fault ReadFault() {
  Fault f;
  const char* text = std::getenv("HILLCAST_FAULT");
  if (text == nullptr) return f;
  char after[8] = "";
  if (std::sscanf(text, "%15[a-z-]:%ld:%d:%7s", f.call, &f.at, &f.signal_number, after) < 3) {
    return Fault{};
  }
  f.after = std::strcmp(after, "after") == 0;
  return f;
}

const Fault& TheFault() {
  static const Fault fault = ReadFault();
  return fault;
}

std::atomic<long> calls{0};
std::atomic<bool> raised{false};

// Counts a call of `call`; true when it is the one the fault names.
bool Due(const char* call) {
  const Fault& f = TheFault();
  if (f.signal_number == 0 || std::strcmp(f.call, call) != 0) return false;
  if (raised.load()) {
    char line[64];
    const int n = std::snprintf(line, sizeof line, "fault-shim: %s after the signal\n", call);
    if (n > 0) (void)!write(2, line, static_cast<std::size_t>(n));
  }
  return calls.fetch_add(1) + 1 == f.at;
}

void Raise() {
  raised.store(true);
  raise(TheFault().signal_number);
}
void Before(bool due) {
  if (due && !TheFault().after) Raise();
}
void After(bool due) {
  if (due && TheFault().after) Raise();
}

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// A descriptor of a file that has no name: O_TMPFILE, or removed.
bool Nameless(int fd) {
  char link[64], target[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, target, sizeof target - 1);
  if (n <= 0) return false;
  target[n] = '\0';
  return std::strstr(target, " (deleted)") != nullptr;
}

template <typename F, typename... A>
auto Around(const char* call, bool counted, F next, A... args) {
  const bool due = counted && Due(call);
  Before(due);
  const auto result = next(args...);
  const int saved = errno;
  After(due);
  errno = saved;
  return result;
}

}  // namespace

extern "C" {

ssize_t pread(int fd, void* buf, size_t count, off_t offset) {
  using F = ssize_t (*)(int, void*, size_t, off_t);
  static const F next = Next<F>("pread");
  return Around("spill-read", Nameless(fd), next, fd, buf, count, offset);
}
ssize_t pread64(int fd, void* buf, size_t count, off_t offset) {
  using F = ssize_t (*)(int, void*, size_t, off_t);
  static const F next = Next<F>("pread64");
  return Around("spill-read", Nameless(fd), next, fd, buf, count, offset);
}
int flock(int fd, int operation) {
  using F = int (*)(int, int);
  static const F next = Next<F>("flock");
  return Around("lock", (operation & LOCK_EX) != 0 && (operation & LOCK_NB) == 0, next, fd,
                operation);
}
int renameat2(int olddirfd, const char* oldpath, int newdirfd, const char* newpath,
              unsigned int flags) {
  using F = int (*)(int, const char*, int, const char*, unsigned int);
  static const F next = Next<F>("renameat2");
  return Around("rename", true, next, olddirfd, oldpath, newdirfd, newpath, flags);
}
int renameat(int olddirfd, const char* oldpath, int newdirfd, const char* newpath) {
  using F = int (*)(int, const char*, int, const char*);
  static const F next = Next<F>("renameat");
  return Around("rename", true, next, olddirfd, oldpath, newdirfd, newpath);
}
int rename(const char* oldpath, const char* newpath) {
  using F = int (*)(const char*, const char*);
  static const F next = Next<F>("rename");
  return Around("rename", true, next, oldpath, newpath);
}
int linkat(int olddirfd, const char* oldpath, int newdirfd, const char* newpath, int flags) {
  using F = int (*)(int, const char*, int, const char*, int);
  static const F next = Next<F>("linkat");
  return Around("link", true, next, olddirfd, oldpath, newdirfd, newpath, flags);
}
int fsync(int fd) {
  using F = int (*)(int);
  static const F next = Next<F>("fsync");
  return Around("fsync", true, next, fd);
}
int fdatasync(int fd) {
  using F = int (*)(int);
  static const F next = Next<F>("fdatasync");
  return Around("fsync", true, next, fd);
}
int unlinkat(int dirfd, const char* path, int flags) {
  using F = int (*)(int, const char*, int);
  static const F next = Next<F>("unlinkat");
  return Around("unlink", true, next, dirfd, path, flags);
}
int unlink(const char* path) {
  using F = int (*)(const char*);
  static const F next = Next<F>("unlink");
  return Around("unlink", true, next, path);
}

}  // extern "C"
