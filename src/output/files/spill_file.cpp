#include "output/files/spill_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "common/break_signals.h"
#include "output/files/background_writer.h"
#include "output/files/late_release.h"
#include "output/files/runtime_error.h"

namespace hillcast {
namespace {

constexpr std::size_t kSpillBuffer = 1 << 20;
// A chunk is read and written in well under a millisecond, so a break
// signal, looked for between chunks, is seen at once.
constexpr std::size_t kCopyChunk = 1 << 16;

// O_TMPFILE where the file system has it; otherwise a fresh name, removed
// at once.
int OpenNameless(const std::string& folder) {
  int fd;
  do {
    fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  std::string name = folder + "/.hillcast-spill-XXXXXX";
  fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) ::unlink(name.c_str());
  return fd;
}

}  // namespace

// The writer's thread is started here, before the sweep's workers take
// their memory.
SpillFile::SpillFile(std::string what, const std::string& folder)
    : what_(std::move(what)),
      folder_(folder),
      buffer_(kSpillBuffer),
      spare_(kSpillBuffer),
      background_(std::make_unique<BackgroundWriter>()) {}

SpillFile::~SpillFile() {
  background_.reset();  // waits for a write under way
  if (fd_ < 0) return;
  const int fd[] = {fd_};
  ReleaseAfterExit(fd);  // gigabytes are freed once the tool has ended
  ::close(fd_);
}

void SpillFile::Fail(const char* action, int err, std::uint64_t location) {
  throw RunTimeError(
      RunTimeErrorFromErrno(err), static_cast<std::uint32_t>(location),
      std::string(action) + " the temporary file of " + what_ + ": " + std::strerror(err));
}

void SpillFile::Open() {
  fd_ = OpenNameless(folder_);
  if (fd_ < 0) Fail("cannot create", errno, 0);
}

void SpillFile::FinishPending() {
  if (pending_ == 0) return;
  const BackgroundWriter::Result r = background_->Wait();
  if (r.error != 0) Fail("cannot write", r.error, written_ + r.done);
  written_ += pending_;
  pending_ = 0;
}

void SpillFile::Flush() {
  if (used_ == 0) return;
  if (fd_ < 0) Open();
  FinishPending();
  std::swap(buffer_, spare_);
  pending_ = used_;
  used_ = 0;
  background_->Start(fd_, spare_.data(), pending_);
}

char* SpillFile::Reserve(std::size_t size) {
  if (size > buffer_.size()) return nullptr;
  if (buffer_.size() - used_ < size) Flush();
  return buffer_.data() + used_;
}

void SpillFile::Append(std::string_view text) {
  while (!text.empty()) {
    if (used_ == buffer_.size()) Flush();
    const std::size_t n = std::min(text.size(), buffer_.size() - used_);
    std::memcpy(buffer_.data() + used_, text.data(), n);
    used_ += n;
    text.remove_prefix(n);
  }
}

void SpillFile::CopyTo(OutputChannel& out) {
  ThrowIfStopped();
  if (written_ == 0 && pending_ == 0) {  // everything is still in the buffer
    out.WriteBytes(buffer_.data(), used_);
    return;
  }
  Flush();
  FinishPending();
  std::vector<char> chunk(kCopyChunk);
  for (std::uint64_t offset = 0; offset < written_;) {
    const ssize_t n = ::pread(fd_, chunk.data(), chunk.size(), static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) {
      ThrowIfStopped();
      continue;
    }
    if (n <= 0) Fail("cannot read back", n < 0 ? errno : EIO, offset);
    out.WriteBytes(chunk.data(), static_cast<std::size_t>(n));
    out.CheckOutput();
    offset += static_cast<std::uint64_t>(n);
    ThrowIfStopped();
  }
}

}  // namespace hillcast
