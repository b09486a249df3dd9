// The record of a commit under way: which staged file goes to which name.
// It stands in the folder under one fixed hidden name from just before the
// first staged file is given a name until the last earlier file is removed,
// so that a run killed inside its commit (SIGKILL, a crash) leaves what the
// next run into the folder needs to finish the commit or undo it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace hillcast {

// Hidden, and never one of the tool's own names or temporary names, which
// end in a dot and six letters or digits.
inline constexpr char kCommitJournalName[] = ".hillcast-commit";

struct JournalEntry {
  std::string temp;           // the hidden name the staged file has or gets
  std::string name;           // its final name
  std::uint64_t staged = 0;   // the staged file's inode
  std::uint64_t earlier = 0;  // the inode of what stood at the name; 0: nothing
};

// Writes the journal into the folder and forces it to the disk, replacing
// any there. Returns 0 or the errno of the failed step.
int WriteCommitJournal(int folder_fd, const std::vector<JournalEntry>& entries) noexcept;
void RemoveCommitJournal(int folder_fd) noexcept;

// Puts the file at temp onto name. Where something stands at name, the two
// are exchanged, so that the earlier file stays at temp (*exchanged); where
// nothing does, or the file system cannot exchange, it is a plain rename. A
// folder at name is refused (EISDIR). Returns 0 or errno.
int PutInPlace(int folder_fd, const std::string& temp, const std::string& name,
               bool* exchanged) noexcept;

enum class Recovery { kNone, kRolledForward, kRolledBack };

// Called with the folder's lock held. Finishes the commit a journal tells
// of: when every staged file it names is still there (at its hidden or at its
// final name), the rest are put in place and the earlier files removed;
// otherwise (killed before every staged file had a name) the names get back
// what they held. Then the hidden temporary files of the journal's names
// that are older than the journal and held by no live run are removed, and
// the journal with them. Files that are no longer the ones the journal names
// (by inode) are left alone.
Recovery RecoverInterruptedCommit(int folder_fd) noexcept;

}  // namespace hillcast
