// Output files written under temporary names in one folder and put in place
// together: one file or several, committed as one. Until Commit the folder's
// names keep the earlier files; files that are never committed leave nothing
// behind. A commit that a SIGKILL cuts short is finished or undone by the
// next run into the folder (commit_journal.h), before that run writes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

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
  bool stopped = false;        // a break signal came before the commit point
  explicit operator bool() const noexcept { return error != 0; }
};

class StagedFiles {
 public:
  // The final names, plain file names inside `folder`; Commit puts them in
  // place in this order.
  StagedFiles(std::string folder, std::vector<std::string> names, Staging how = Staging::kUnnamed);
  ~StagedFiles();  // Abandon
  StagedFiles(const StagedFiles&) = delete;
  StagedFiles& operator=(const StagedFiles&) = delete;

  int size() const noexcept { return static_cast<int>(names_.size()); }

  // Creates the member's temporary file with the mode 0666 less the umask.
  // Refused with EISDIR when a folder stands at the final name, and with
  // EACCES when a plain file stands there that may not be written. Anything
  // else at the name (a symbolic link, a FIFO) is replaced at the commit and
  // never opened. The first Create finishes a commit another run left
  // unfinished in the folder.
  StagingFailure Create(int member) noexcept;
  // The member's open temporary file, or -1.
  int descriptor(int member) const noexcept { return files_[member].fd; }
  const std::string& name(int member) const noexcept { return names_[member]; }
  const std::string& folder() const noexcept { return folder_; }

  // Closes every file and, holding an exclusive lock on the folder, renames
  // them onto their names. On a failure the names keep what they held
  // before and the temporaries are gone. A break signal pending once the
  // lock is held (or ending the wait for it) is a stop (`stopped`); one that
  // comes later no longer stops the commit.
  StagingFailure Commit() noexcept;
  // Closes and removes whatever was created.
  void Abandon() noexcept;

 private:
  friend class StagedFilesTestPeer;

  struct File {
    int fd = -1;
    std::string temp;          // the temporary's name in the folder; empty while unnamed
    std::uint64_t length = 0;  // as it was closed: where a failed rename is reported
  };

  bool OpenFolder() noexcept;
  void RecoverOnce() noexcept;
  StagingFailure CreateNamed(int member) noexcept;
  StagingFailure ChooseNames() noexcept;
  void WriteJournal() noexcept;
  StagingFailure NameAll() noexcept;
  StagingFailure CloseAll() noexcept;
  StagingFailure RenameAll() noexcept;
  void Forget(int member) noexcept;  // closes and unlinks one temporary
  // Whether the member's temporary has a name in the folder.
  bool has_visible_temporary(int member) const noexcept { return !files_[member].temp.empty(); }

  std::string folder_;
  std::vector<std::string> names_;
  Staging how_;
  int folder_fd_ = -1;
  bool lockable_ = false;   // the folder was opened for reading: flock works
  bool recovered_ = false;  // the folder was looked at for an unfinished commit
  std::vector<File> files_;
  std::vector<std::string> chosen_;  // the hidden names unnamed files get at the commit
  bool committed_ = false;
};

}  // namespace hillcast
