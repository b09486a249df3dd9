// Two output files written under temporary names in one folder and put in
// place together. Until Commit the folder's names keep the earlier files; a
// pair that is never committed leaves nothing behind.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace hillcast {

// How a temporary file is made.
enum class Staging {
  kUnnamed,  // without a name (O_TMPFILE) where the file system allows it
  kNamed,    // always under a hidden name, created with O_EXCL | O_NOFOLLOW
};

// A failed step: errno and what was being done to which member.
struct StagingFailure {
  int error = 0;  // 0: no failure
  int member = 0;
  const char* action = "";     // "cannot create", "cannot close", "cannot replace"
  std::uint64_t location = 0;  // the file's length; 0 for a create
  bool stopped = false;        // a break signal ended the wait for the lock
  explicit operator bool() const noexcept { return error != 0; }
};

class StagedPair {
 public:
  static constexpr int kMembers = 2;

  // The two final names, plain file names inside `folder`; Commit puts them
  // in place in this order.
  StagedPair(std::string folder, std::array<std::string, kMembers> names,
             Staging how = Staging::kUnnamed);
  ~StagedPair();  // Abandon
  StagedPair(const StagedPair&) = delete;
  StagedPair& operator=(const StagedPair&) = delete;

  // Creates the member's temporary file with the mode 0666 less the umask.
  // Refused with EISDIR when a folder stands at the final name, and with
  // EACCES when a plain file stands there that may not be written. Anything
  // else at the name (a symbolic link, a FIFO) is replaced at the commit and
  // never opened.
  StagingFailure Create(int member) noexcept;
  // The member's open temporary file, or -1.
  int descriptor(int member) const noexcept { return files_[member].fd; }
  const std::string& name(int member) const noexcept { return names_[member]; }
  // Whether the member's temporary has a name in the folder (for tests).
  bool has_visible_temporary(int member) const noexcept { return !files_[member].temp.empty(); }

  // Closes both files and, holding an exclusive lock on the folder, renames
  // them onto their names. On a failure the names keep what they held
  // before and the temporaries are gone. A break signal pending once the
  // lock is held (or ending the wait for it) is a stop (`stopped`); one that
  // comes later no longer stops the commit.
  StagingFailure Commit() noexcept;
  // Closes and removes whatever was created.
  void Abandon() noexcept;

 private:
  struct File {
    int fd = -1;
    std::string temp;          // the temporary's name in the folder; empty while unnamed
    std::uint64_t length = 0;  // as it was closed: where a failed rename is reported
  };

  bool OpenFolder() noexcept;
  StagingFailure CreateNamed(int member) noexcept;
  StagingFailure NameAll() noexcept;
  StagingFailure CloseAll() noexcept;
  StagingFailure RenameAll() noexcept;
  void Forget(int member) noexcept;  // closes and unlinks one temporary

  std::string folder_;
  std::array<std::string, kMembers> names_;
  Staging how_;
  int folder_fd_ = -1;
  bool lockable_ = false;  // the folder was opened for reading: flock works
  std::array<File, kMembers> files_;
  bool committed_ = false;
};

}  // namespace hillcast
