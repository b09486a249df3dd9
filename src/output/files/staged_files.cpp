#include "output/files/staged_files.h"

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
#include "output/files/commit_journal.h"
#include "output/files/late_release.h"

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
  bool held() const noexcept { return fd_ >= 0; }

 private:
  int fd_ = -1;
  bool stopped_ = false;
};

}  // namespace

StagedFiles::StagedFiles(std::string folder, std::vector<std::string> names, Staging how)
    : folder_(std::move(folder)),
      names_(std::move(names)),
      how_(how),
      files_(names_.size()),
      chosen_(names_.size()) {}

StagedFiles::~StagedFiles() {
  Abandon();
  if (folder_fd_ >= 0) ::close(folder_fd_);
}

bool StagedFiles::OpenFolder() noexcept {
  if (folder_fd_ >= 0) return true;
  folder_fd_ = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  lockable_ = folder_fd_ >= 0;
  if (folder_fd_ < 0 && errno == EACCES) {
    folder_fd_ = ::open(folder_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  }
  return folder_fd_ >= 0;
}

// Before the run's first file: a commit another run left unfinished here
// is finished (or undone) now, so that the names hold whole sets again.
// Without waiting: a run that holds the lock is committing, and every commit
// first finishes an unfinished one.
void StagedFiles::RecoverOnce() noexcept {
  if (recovered_ || !lockable_) return;
  recovered_ = true;
  if (flock(folder_fd_, LOCK_EX | LOCK_NB) != 0) return;
  RecoverInterruptedCommit(folder_fd_);
  flock(folder_fd_, LOCK_UN);
}

StagingFailure StagedFiles::Create(int member) noexcept {
  StagingFailure failure{0, member, "cannot create", 0, false};
  if (!OpenFolder()) {
    failure.error = errno;
    return failure;
  }
  RecoverOnce();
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

StagingFailure StagedFiles::CreateNamed(int member) noexcept {
  StagingFailure failure{0, member, "cannot create", 0, false};
  for (int attempt = 0; attempt < kNameTries; ++attempt) {
    std::string temp = TemporaryName(names_[member]);
    const int fd = ::openat(folder_fd_, temp.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      // Held until the commit closes it: another run's recovery removes
      // only the temporaries no live run holds.
      flock(fd, LOCK_EX | LOCK_NB);
      files_[member] = File{fd, std::move(temp)};
      return failure;
    }
    if (errno != EEXIST) break;
  }
  failure.error = errno;
  return failure;
}

StagingFailure StagedFiles::Commit() noexcept {
  StagingFailure failure;
  const FolderLock lock(folder_fd_, lockable_);
  // The one point where the run chooses between a stop and the commit: a
  // break signal noticed up to here leaves the earlier files; from here on
  // the commit goes through, and a later signal finds the run done.
  if (lock.stopped() || PendingBreakSignal() != 0) {
    failure = StagingFailure{EINTR, 0, "cannot replace", 0, true};
  } else {
    // Only under the lock is the journal this run's alone; a folder that
    // cannot be locked commits without one.
    if (lock.held()) RecoverInterruptedCommit(folder_fd_);
    failure = ChooseNames();
    if (!failure && lock.held()) WriteJournal();
    if (!failure) failure = NameAll();
    if (!failure) failure = CloseAll();
    if (!failure) failure = RenameAll();
  }
  if (failure) Abandon();
  // Removed once the temporaries are: until then it tells what they are.
  if (lock.held() && !failure.stopped) RemoveCommitJournal(folder_fd_);
  if (!failure) committed_ = true;
  return failure;
}

// Under the lock, the hidden names the unnamed files will get: free now,
// and no other run names a file while the lock is held.
StagingFailure StagedFiles::ChooseNames() noexcept {
  try {
    for (int m = 0; m < size(); ++m) {
      if (!files_[m].temp.empty()) continue;
      struct stat st {};
      do {
        chosen_[m] = TemporaryName(names_[m]);
      } while (fstatat(folder_fd_, chosen_[m].c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0);
    }
  } catch (...) {
    return StagingFailure{ENOMEM, 0, "cannot replace", 0, false};
  }
  return {};
}

// What a run killed from here on leaves for the next one: each staged
// file's hidden name and inode, and what stands at its final name. A journal
// that cannot be written (a disk full to the last block) does not fail the
// run: its commit goes on as safely as every commit did without one.
void StagedFiles::WriteJournal() noexcept {
  try {
    std::vector<JournalEntry> entries;
    for (int m = 0; m < size(); ++m) {
      struct stat st {
      }, at{};
      if (fstat(files_[m].fd, &st) != 0) return;
      const bool present = fstatat(folder_fd_, names_[m].c_str(), &at, AT_SYMLINK_NOFOLLOW) == 0;
      entries.push_back(JournalEntry{files_[m].temp.empty() ? chosen_[m] : files_[m].temp,
                                     names_[m], static_cast<std::uint64_t>(st.st_ino),
                                     present ? static_cast<std::uint64_t>(at.st_ino) : 0});
    }
    WriteCommitJournal(folder_fd_, entries);
  } catch (...) {  // no memory for the entries
  }
}

// An unnamed temporary gets its hidden name now, just before the rename.
StagingFailure StagedFiles::NameAll() noexcept {
  for (int m = 0; m < size(); ++m) {
    File& file = files_[m];
    if (!file.temp.empty()) continue;
    StagingFailure failure{0, m, "cannot replace", 0, false};
    struct stat st {};
    if (fstat(file.fd, &st) == 0) failure.location = static_cast<std::uint64_t>(st.st_size);
    const std::string link = "/proc/self/fd/" + std::to_string(file.fd);
    for (int attempt = 0; attempt < kNameTries && file.temp.empty(); ++attempt) {
      std::string temp = attempt == 0 ? chosen_[m] : TemporaryName(names_[m]);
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
StagingFailure StagedFiles::CloseAll() noexcept {
  for (int m = 0; m < size(); ++m) {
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
StagingFailure StagedFiles::RenameAll() noexcept {
  enum class Undo { kNone, kExchangeBack, kRemoveNew };
  std::vector<Undo> undo(files_.size(), Undo::kNone);
  StagingFailure failure;
  int m = 0;
  for (; m < size(); ++m) {
    struct stat st {};
    const bool present = fstatat(folder_fd_, names_[m].c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    bool exchanged = false;
    if (const int err = PutInPlace(folder_fd_, files_[m].temp, names_[m], &exchanged)) {
      failure = StagingFailure{err, m, "cannot replace", files_[m].length, false};
      break;
    }
    if (exchanged) {
      undo[m] = Undo::kExchangeBack;
    } else {
      undo[m] = present ? Undo::kNone : Undo::kRemoveNew;
      files_[m].temp.clear();
    }
  }
  if (!failure) {
    // The earlier files now stand at the temporary names.
    for (int k = 0; k < size(); ++k) Forget(k);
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

void StagedFiles::Forget(int member) noexcept {
  File& file = files_[member];
  if (file.fd >= 0) ::close(file.fd);
  if (!file.temp.empty() && folder_fd_ >= 0) unlinkat(folder_fd_, file.temp.c_str(), 0);
  file = File{};
}

void StagedFiles::Abandon() noexcept {
  if (committed_) return;
  // A stop is told at once, even with gigabytes written: those are freed
  // once the tool has ended.
  std::vector<int> open;
  try {
    for (const File& file : files_) open.push_back(file.fd);
  } catch (...) {  // no memory for the list: freed here
  }
  ReleaseAfterExit(open);
  for (int m = 0; m < size(); ++m) Forget(m);
}

}  // namespace hillcast
