#include "output/files/staged_pair.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <utility>

#include "common/break_signals.h"

namespace hillcast {
namespace {

constexpr int kNameTries = 100;

// ".NAME.XXXXXX": hidden, and never one of the tool's own names, which
// cannot begin with ".".
std::string TemporaryName(const std::string& name) {
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char random[6];
  if (getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const unsigned long mixed =
        static_cast<unsigned long>(now.tv_nsec) ^ (static_cast<unsigned long>(getpid()) << 20);
    for (std::size_t i = 0; i < sizeof random; ++i)
      random[i] = static_cast<unsigned char>(mixed >> (5 * i));
  }
  std::string temp = "." + name + ".";
  for (const unsigned char r : random) temp += kLetters[r % (sizeof kLetters - 1)];
  return temp;
}

// Linux releases the descriptor even when close reports EINTR.
int CloseReporting(int fd) noexcept {
  if (::close(fd) == 0 || errno == EINTR) return 0;
  return errno;
}

// Holds flock on the folder while it lives. Waits for a commit of another
// run, but not past a break signal.
class FolderLock {
 public:
  FolderLock(int fd, bool lockable) noexcept {
    if (!lockable) return;  // a folder that cannot be read cannot be locked
    while (flock(fd, LOCK_EX) != 0) {
      if (errno != EINTR) return;  // no locking here (ENOLCK): go on without
      if (PendingBreakSignal() != 0) {
        stopped_ = true;
        return;
      }
    }
    fd_ = fd;
  }
  ~FolderLock() {
    if (fd_ >= 0) flock(fd_, LOCK_UN);
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  bool stopped() const noexcept { return stopped_; }

 private:
  int fd_ = -1;
  bool stopped_ = false;
};

}  // namespace

StagedPair::StagedPair(std::string folder, std::array<std::string, kMembers> names, Staging how)
    : folder_(std::move(folder)), names_(std::move(names)), how_(how) {}

StagedPair::~StagedPair() {
  Abandon();
  if (folder_fd_ >= 0) ::close(folder_fd_);
}

bool StagedPair::OpenFolder() noexcept {
  if (folder_fd_ >= 0) return true;
  folder_fd_ = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  lockable_ = folder_fd_ >= 0;
  if (folder_fd_ < 0 && errno == EACCES) {
    folder_fd_ = ::open(folder_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  }
  return folder_fd_ >= 0;
}

StagingFailure StagedPair::Create(int member) noexcept {
  StagingFailure failure{0, member, "cannot create", 0, false};
  if (!OpenFolder()) {
    failure.error = errno;
    return failure;
  }
  Forget(member);
  struct stat st {};
  if (fstatat(folder_fd_, names_[member].c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISDIR(st.st_mode)) failure.error = EISDIR;
    else if (S_ISREG(st.st_mode) &&
             faccessat(folder_fd_, names_[member].c_str(), W_OK, AT_EACCESS) != 0)
      failure.error = errno;
    if (failure) return failure;
  }
  if (how_ == Staging::kUnnamed) {
    const int fd = ::openat(folder_fd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0) {
      // Linking it later goes through /proc; without /proc it cannot be named.
      const std::string link = "/proc/self/fd/" + std::to_string(fd);
      if (::access(link.c_str(), F_OK) == 0) {
        files_[member].fd = fd;
        return failure;
      }
      ::close(fd);
    }
    // Not here (EOPNOTSUPP), or refused: a name meets the refusal the user
    // knows (ENOENT in a removed folder, where O_TMPFILE says EPERM).
  }
  return CreateNamed(member);
}

StagingFailure StagedPair::CreateNamed(int member) noexcept {
  StagingFailure failure{0, member, "cannot create", 0, false};
  for (int attempt = 0; attempt < kNameTries; ++attempt) {
    std::string temp = TemporaryName(names_[member]);
    const int fd = ::openat(folder_fd_, temp.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      files_[member] = File{fd, std::move(temp)};
      return failure;
    }
    if (errno != EEXIST) break;
  }
  failure.error = errno;
  return failure;
}

StagingFailure StagedPair::Commit() noexcept {
  StagingFailure failure;
  const FolderLock lock(folder_fd_, lockable_);
  // The one point where the run chooses between a stop and the commit: a
  // break signal noticed up to here leaves the earlier files; from here on
  // the commit goes through, and a later signal finds the run done.
  if (lock.stopped() || PendingBreakSignal() != 0) {
    failure = StagingFailure{EINTR, 0, "cannot replace", 0, true};
  } else {
    failure = NameAll();
    if (!failure) failure = CloseAll();
    if (!failure) failure = RenameAll();
  }
  if (failure) {
    Abandon();
    return failure;
  }
  committed_ = true;
  return failure;
}

// An unnamed temporary gets its hidden name now, just before the rename.
StagingFailure StagedPair::NameAll() noexcept {
  for (int m = 0; m < kMembers; ++m) {
    File& file = files_[m];
    if (!file.temp.empty()) continue;
    StagingFailure failure{0, m, "cannot replace", 0, false};
    struct stat st {};
    if (fstat(file.fd, &st) == 0) failure.location = static_cast<std::uint64_t>(st.st_size);
    const std::string link = "/proc/self/fd/" + std::to_string(file.fd);
    for (int attempt = 0; attempt < kNameTries && file.temp.empty(); ++attempt) {
      std::string temp = TemporaryName(names_[m]);
      if (linkat(AT_FDCWD, link.c_str(), folder_fd_, temp.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        file.temp = std::move(temp);
      } else if (errno != EEXIST) {
        break;
      }
    }
    if (file.temp.empty()) {
      failure.error = errno;
      return failure;
    }
  }
  return {};
}

// Closed before any rename, so that a failed close (a write the file system
// reports late) leaves the earlier files in place.
StagingFailure StagedPair::CloseAll() noexcept {
  for (int m = 0; m < kMembers; ++m) {
    File& file = files_[m];
    if (file.fd < 0) continue;
    StagingFailure failure{0, m, "cannot close", 0, false};
    struct stat st {};
    if (fstat(file.fd, &st) == 0) failure.location = static_cast<std::uint64_t>(st.st_size);
    file.length = failure.location;
    failure.error = CloseReporting(file.fd);
    file.fd = -1;
    if (failure) return failure;
  }
  return {};
}

// Each rename exchanges the temporary with what stands at the name, so that
// a later failure can put the earlier files back; where the file system
// cannot exchange, or nothing stands at the name, it is a plain rename.
StagingFailure StagedPair::RenameAll() noexcept {
  enum class Undo { kNone, kExchangeBack, kRemoveNew };
  std::array<Undo, kMembers> undo{};
  StagingFailure failure;
  int m = 0;
  for (; m < kMembers; ++m) {
    const char* temp = files_[m].temp.c_str();
    const char* name = names_[m].c_str();
    struct stat st {};
    const bool present = fstatat(folder_fd_, name, &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (present && S_ISDIR(st.st_mode)) {
      errno = EISDIR;
    } else if (present && renameat2(folder_fd_, temp, folder_fd_, name, RENAME_EXCHANGE) == 0) {
      undo[m] = Undo::kExchangeBack;
      continue;
    } else if (renameat(folder_fd_, temp, folder_fd_, name) == 0) {
      undo[m] = present ? Undo::kNone : Undo::kRemoveNew;
      files_[m].temp.clear();
      continue;
    }
    failure = StagingFailure{errno, m, "cannot replace", files_[m].length, false};
    break;
  }
  if (!failure) {
    // The earlier files now stand at the temporary names.
    for (int k = 0; k < kMembers; ++k) Forget(k);
    return failure;
  }
  for (int k = m - 1; k >= 0; --k) {
    const char* name = names_[k].c_str();
    if (undo[k] == Undo::kExchangeBack) {
      renameat2(folder_fd_, files_[k].temp.c_str(), folder_fd_, name, RENAME_EXCHANGE);
    } else if (undo[k] == Undo::kRemoveNew) {
      unlinkat(folder_fd_, name, 0);
    }
  }
  return failure;
}

void StagedPair::Forget(int member) noexcept {
  File& file = files_[member];
  if (file.fd >= 0) ::close(file.fd);
  if (!file.temp.empty() && folder_fd_ >= 0) unlinkat(folder_fd_, file.temp.c_str(), 0);
  file = File{};
}

void StagedPair::Abandon() noexcept {
  if (committed_) return;
  for (int m = 0; m < kMembers; ++m) Forget(m);
}

}  // namespace hillcast
