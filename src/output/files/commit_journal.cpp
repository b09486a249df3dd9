/*
 * Keeps a text record of a commit's renames and uses it to finish or undo them after a kill.
 * RecoverInterruptedCommit reads and parses the record, compares the inodes in it with what stands
 * at each hidden and final name, and from that rolls all entries forward or all back. Leftover
 * temporaries go next and the record last. Text and Parse must agree byte for byte, and all names
 * are relative to folder_fd.
 */
#include "output/files/commit_journal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <optional>

namespace hillcast {
namespace {

constexpr char kHead[] = "hillcast commit\n";
constexpr char kEnd[] = "end\n";
// ReadJournal stops once it has this much; the last read may carry the text past it by less than
// one buffer.
constexpr std::size_t kLongestJournal = 1 << 20;

// The inode of what stands at name (not followed), or 0.
std::uint64_t InodeAt(int folder_fd, const std::string& name) noexcept {
  // 0 stands for any failure, and an entry's earlier is 0 when nothing stood at the name. Callers
  // therefore test earlier for 0 before comparing, or a missing file would match it.
  struct stat st {};
  if (fstatat(folder_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return 0;
  return static_cast<std::uint64_t>(st.st_ino);
}

// "staged earlier temp-length name-length", then the two names on lines of
// their own: lengths, so that any byte of a name reads back.
std::string Text(const std::vector<JournalEntry>& entries) {
  std::string text = kHead;
  text += std::to_string(entries.size()) + "\n";
  for (const JournalEntry& e : entries) {
    text += std::to_string(e.staged) + " " + std::to_string(e.earlier) + " " +
            std::to_string(e.temp.size()) + " " + std::to_string(e.name.size()) + "\n";
    text += e.temp + "\n" + e.name + "\n";
  }
  return text + kEnd;
}

// Reads a number and the character after it.
bool Number(const std::string& text, std::size_t* at, char after, std::uint64_t* value) {
  std::size_t i = *at;
  std::uint64_t v = 0;
  if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    // Tested before the step, so that v * 10 + 9 still fits in 64 bits.
    if (v > (UINT64_MAX - 9) / 10) return false;
    v = v * 10 + static_cast<std::uint64_t>(text[i] - '0');
  }
  if (i >= text.size() || text[i] != after) return false;
  *at = i + 1;
  *value = v;
  return true;
}

bool Name(const std::string& text, std::size_t* at, std::uint64_t length, std::string* name) {
  // The subtraction cannot wrap, since Number leaves *at no further than the end of the text, and
  // its limit on values keeps length + 1 from wrapping. For "a.stl" and its line end, length is 5
  // and *at moves by 6.
  if (length == 0 || text.size() - *at < length + 1 || text[*at + length] != '\n') return false;
  *name = text.substr(*at, length);
  *at += length + 1;
  return true;
}

// Nothing for a journal cut short: it was being written when the run was
// killed, before any staged file had a name.
std::optional<std::vector<JournalEntry>> Parse(const std::string& text) {
  const std::string head = kHead;
  if (text.compare(0, head.size(), head) != 0) return std::nullopt;
  std::size_t at = head.size();
  std::uint64_t count = 0;
  // The bound comes before the vector is made, so a damaged count cannot ask for a huge one.
  if (!Number(text, &at, '\n', &count) || count > 64) return std::nullopt;
  std::vector<JournalEntry> entries(count);
  for (JournalEntry& e : entries) {
    std::uint64_t temp_length = 0, name_length = 0;
    if (!Number(text, &at, ' ', &e.staged) || !Number(text, &at, ' ', &e.earlier) ||
        !Number(text, &at, ' ', &temp_length) || !Number(text, &at, '\n', &name_length) ||
        !Name(text, &at, temp_length, &e.temp) || !Name(text, &at, name_length, &e.name)) {
      return std::nullopt;
    }
  }
  // The end mark must be the whole rest: bytes after it are refused just as a missing mark is.
  if (text.substr(at) != kEnd) return std::nullopt;
  return entries;
}

// Nothing only when the file cannot be opened. Something other than a plain file gives an empty
// text, which Parse refuses; O_NONBLOCK keeps the open from waiting on a pipe. The time in
// *written is the age limit for RemoveLeftovers.
std::optional<std::string> ReadJournal(int folder_fd, timespec* written) {
  const int fd =
      openat(folder_fd, kCommitJournalName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    *written = st.st_mtim;
    char buffer[4096];
    ssize_t n;
    while (text.size() < kLongestJournal && (n = read(fd, buffer, sizeof buffer)) > 0) {
      text.append(buffer, static_cast<std::size_t>(n));
    }
  }
  close(fd);
  return text;
}

// For "a.stl" the entry must have 5 + 2 + 6 = 13 characters, as ".a.stl.Ab12Cd" has. The length is
// tested first, which keeps the later indexes in range.
bool IsTemporaryNameOf(const std::string& entry, const std::string& name) {
  constexpr std::size_t kRandom = 6;
  if (entry.size() != name.size() + 2 + kRandom || entry[0] != '.' ||
      entry.compare(1, name.size(), name) != 0 || entry[1 + name.size()] != '.') {
    return false;
  }
  for (std::size_t i = entry.size() - kRandom; i < entry.size(); ++i) {
    if (!std::isalnum(static_cast<unsigned char>(entry[i]))) return false;
  }
  return true;
}

// Equal times are not older, so a file stamped at the journal's own moment is kept.
bool Older(const timespec& a, const timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// A hidden temporary of one of the names, left by a run that was killed:
// older than the journal, a plain file, and locked by no live run (each run
// holds a lock on its named temporaries until its commit).
void RemoveLeftovers(int folder_fd, const std::vector<JournalEntry>& entries,
                     const timespec& journal_written) {
  // A descriptor of its own, because closedir closes the one fdopendir took; folder_fd stays open
  // for the caller.
  const int listing = openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return;
  DIR* dir = fdopendir(listing);
  if (dir == nullptr) {
    close(listing);
    return;
  }
  // Names are gathered first and removed after the listing, so the folder does not change while it
  // is read.
  std::vector<std::string> doomed;
  while (const dirent* d = readdir(dir)) {
    const std::string entry = d->d_name;
    bool ours = false;
    for (const JournalEntry& e : entries) ours = ours || IsTemporaryNameOf(entry, e.name);
    if (!ours) continue;
    const int fd = openat(folder_fd, entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    // The lock is only a trial that does not wait: success means no other holder, and closing fd
    // gives it up again.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && Older(st.st_mtim, journal_written) &&
        flock(fd, LOCK_EX | LOCK_NB) == 0) {
      doomed.push_back(entry);
    }
    close(fd);
  }
  closedir(dir);
  for (const std::string& entry : doomed) unlinkat(folder_fd, entry.c_str(), 0);
}

// All new files are placed before any earlier one is removed. With staged 71 and earlier 40, the
// exchange leaves 71 at name and 40 at temp, and the second loop removes temp. After a plain
// rename temp is gone, its inode reads as 0, and nothing is removed.
void RollForward(int folder_fd, const std::vector<JournalEntry>& entries,
                 const std::vector<bool>& in_place) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    bool exchanged = false;
    if (!in_place[i]) PutInPlace(folder_fd, entries[i].temp, entries[i].name, &exchanged);
  }
  for (const JournalEntry& e : entries) {
    if (e.earlier != 0 && InodeAt(folder_fd, e.temp) == e.earlier) {
      unlinkat(folder_fd, e.temp.c_str(), 0);
    }
  }
}

// Latest first, as a failed commit undoes its renames.
void RollBack(int folder_fd, const std::vector<JournalEntry>& entries,
              const std::vector<bool>& in_place) {
  for (std::size_t i = entries.size(); i-- > 0;) {
    const JournalEntry& e = entries[i];
    if (in_place[i]) {
      // The exchange is made again to reverse it: 71 at name and 40 at temp become 40 at name and
      // 71 at temp, and the test at the end of the loop then removes temp.
      if (e.earlier != 0 && InodeAt(folder_fd, e.temp) == e.earlier) {
        renameat2(folder_fd, e.temp.c_str(), folder_fd, e.name.c_str(), RENAME_EXCHANGE);
      } else if (e.earlier == 0) {
        // Nothing stood at the name before, so it is emptied again.
        unlinkat(folder_fd, e.name.c_str(), 0);
      }
      // An earlier file replaced by a plain rename is gone: the new one stays.
    }
    // Covers both the entries never placed and those just exchanged back; the inode test spares a
    // file that took over the hidden name.
    if (InodeAt(folder_fd, e.temp) == e.staged) unlinkat(folder_fd, e.temp.c_str(), 0);
  }
}

}  // namespace

int WriteCommitJournal(int folder_fd, const std::vector<JournalEntry>& entries) noexcept {
  try {
    const std::string text = Text(entries);
    const int fd = openat(folder_fd, kCommitJournalName,
                          O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return errno;
    int error = 0;
    // A short write goes on from done, and an interrupted one is repeated.
    for (std::size_t done = 0; done < text.size() && error == 0;) {
      const ssize_t n = write(fd, text.data() + done, text.size() - done);
      if (n > 0) done += static_cast<std::size_t>(n);
      else if (n == 0) error = ENOSPC;
      else if (errno != EINTR) error = errno;
    }
    // The record has to reach the disk before the caller's first rename, or a crash could leave
    // renamed files with nothing to tell of them.
    if (error == 0 && fdatasync(fd) != 0) error = errno;
    close(fd);
    // A partial journal is not left behind. The errno is already kept in error, as close and
    // unlinkat may change it.
    if (error != 0) RemoveCommitJournal(folder_fd);
    return error;
  } catch (...) {  // no memory for the text
    return ENOMEM;
  }
}

void RemoveCommitJournal(int folder_fd) noexcept { unlinkat(folder_fd, kCommitJournalName, 0); }

int PutInPlace(int folder_fd, const std::string& temp, const std::string& name,
               bool* exchanged) noexcept {
  *exchanged = false;
  struct stat st {};
  const bool present = fstatat(folder_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  // Refused here because an exchange would swap a folder with the file without complaint.
  if (present && S_ISDIR(st.st_mode)) return EISDIR;
  if (present &&
      renameat2(folder_fd, temp.c_str(), folder_fd, name.c_str(), RENAME_EXCHANGE) == 0) {
    *exchanged = true;
    return 0;
  }
  // Also taken when the exchange fails: whatever stands at name is then replaced and cannot be
  // brought back, which *exchanged = false tells the caller.
  if (renameat(folder_fd, temp.c_str(), folder_fd, name.c_str()) == 0) return 0;
  return errno;
}

Recovery RecoverInterruptedCommit(int folder_fd) noexcept {
  try {
    timespec written{};
    const std::optional<std::string> text = ReadJournal(folder_fd, &written);
    if (!text) return Recovery::kNone;
    const std::optional<std::vector<JournalEntry>> entries = Parse(*text);
    // Also the answer for a journal that does not parse: it names no files to act on, so it is
    // just removed.
    Recovery done = Recovery::kRolledBack;
    if (entries) {
      std::vector<bool> in_place;
      bool all_there = true;
      for (const JournalEntry& e : *entries) {
        // Where each staged file stands is judged by inode. If 71 is at its final name and 72
        // still at its hidden one, all are there and the commit is finished; if 72 is at neither,
        // everything is undone.
        in_place.push_back(InodeAt(folder_fd, e.name) == e.staged);
        all_there = all_there && (in_place.back() || InodeAt(folder_fd, e.temp) == e.staged);
      }
      if (all_there) {
        RollForward(folder_fd, *entries, in_place);
        done = Recovery::kRolledForward;
      } else {
        RollBack(folder_fd, *entries, in_place);
      }
      // Must follow the roll: the hidden files that RollForward still has to place have names of
      // the kind removed here.
      RemoveLeftovers(folder_fd, *entries, written);
    }
    // Last, so that a run killed during recovery leaves the journal for the next one to start
    // over.
    RemoveCommitJournal(folder_fd);
    return done;
  } catch (...) {  // no memory: the journal stays for the next run
    return Recovery::kNone;
  }
}

}  // namespace hillcast
