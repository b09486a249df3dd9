#include "output/files/output_channel.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "output/files/staged_files.h"
#include "output/numbers/real_text.h"
#include "output/output_names.h"

namespace hillcast {

OutputChannel::OutputChannel(std::size_t buffer_blocks)
    : buffer_(std::max<std::size_t>(buffer_blocks, 1) * kOutputBlock) {}

OutputChannel::~OutputChannel() { Abandon(); }

bool OutputChannel::StartFile(const std::string& name) {
  if (error_ != 0) return false;
  if (fd_ >= 0) CloseOutput();
  if (error_ != 0) return false;
  name_ = name;
  handed_ = 0;
  used_ = 0;
  reservation_ = {};
  return true;
}

void OutputChannel::OpenOutput(const std::string& name) {
  if (!StartFile(name)) return;
  // No repeat after EINTR: a signal that interrupts the open is a stop.
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int err = errno;
    Fail(RunTimeErrorFromErrno(err), 0, "cannot create", err);
    return;
  }
  fd_ = fd;
  owns_fd_ = true;
}

void OutputChannel::OpenOutput(StagedFiles& files, int member, std::string_view shown_folder) {
  if (!StartFile(OutputPath(shown_folder, files.name(member)))) return;
  folder_ = files.folder();
  if (const StagingFailure f = files.Create(member)) {
    Fail(RunTimeErrorFromErrno(f.error), 0, f.action, f.error);
    return;
  }
  fd_ = files.descriptor(member);
  owns_fd_ = false;
  // A stop discards a staged file, so its reserved tail is never seen.
  reservation_.Start(fd_);
}

void OutputChannel::WriteChar(char c, int width) {
  AppendSpaces(width - 1);
  Append(&c, 1);
}

void OutputChannel::WriteString(std::string_view s, int width) {
  AppendSpaces(width - static_cast<int>(std::min<std::size_t>(s.size(), 0x7fffffff)));
  Append(s.data(), s.size());
}

void OutputChannel::WriteInteger(std::int32_t v, int width) {
  char text[12];
  char* const end = text + sizeof text;
  char* first = end;
  // The magnitude in unsigned arithmetic, so that -2^31 has one too.
  std::uint32_t magnitude =
      v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
  do {
    *--first = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (v < 0) *--first = '-';
  AppendSpaces(width - static_cast<int>(end - first));
  Append(first, static_cast<std::size_t>(end - first));
}

void OutputChannel::WriteReal(Extended v, int width, int decimals) {
  char text[kRealTextCapacity];
  const std::size_t length = FormatReal(v, decimals, text);
  AppendSpaces(width - static_cast<int>(length));
  Append(text, length);
}

void OutputChannel::WriteLineEnd() { Append("\r\n", 2); }

void OutputChannel::WriteBytes(const char* data, std::size_t size) { Append(data, size); }

void OutputChannel::WriteInBackground() noexcept {
  if (background_) return;
  try {
    spare_.resize(buffer_.size());
    background_ = std::make_unique<BackgroundWriter>();
  } catch (const std::bad_alloc&) {  // no memory for the second buffer: write in place
    background_.reset();
  }
}

void OutputChannel::CloseOutput() {
  FinishPending();
  if (error_ != 0 || fd_ < 0) return;
  HandOver(used_);
  if (error_ != 0) return;  // the file stays open, as after any failure
  if (const int err = reservation_.Finish(fd_, handed_)) {
    Fail(RunTimeErrorFromErrno(err), handed_, "cannot write", err);
    return;
  }
  Release();
}

void OutputChannel::CheckOutput() {
  if (error_ != 0) throw RunTimeError(error_, error_location_, error_detail_);
}

void OutputChannel::Abandon() noexcept {
  FinishPending();
  if (fd_ < 0) return;
  used_ = 0;
  Release();
}

void OutputChannel::Append(const char* data, std::size_t size) {
  while (size > 0 && error_ == 0 && fd_ >= 0) {
    const std::size_t n = std::min(size, buffer_.size() - used_);
    std::memcpy(buffer_.data() + used_, data, n);
    used_ += n;
    data += n;
    size -= n;
    if (used_ == buffer_.size()) HandOverFullBlocks();  // the whole buffer: a block multiple
  }
}

char* OutputChannel::Reserve(std::size_t size) {
  if (error_ != 0 || fd_ < 0 || size > buffer_.size() - kOutputBlock) return nullptr;
  if (buffer_.size() - used_ < size) HandOverFullBlocks();
  if (error_ != 0) return nullptr;
  return buffer_.data() + used_;
}

void OutputChannel::WriteParts(std::span<const std::string_view> parts) {
  FinishPending();
  if (error_ != 0 || fd_ < 0) return;
  std::vector<iovec> pieces;
  pieces.reserve(parts.size() + 1);
  // Empty parts (a row or band with no text) take no piece.
  if (used_ > 0) pieces.push_back({buffer_.data(), used_});
  std::size_t total = used_;
  for (const std::string_view part : parts) {
    if (part.empty()) continue;
    pieces.push_back({const_cast<char*>(part.data()), part.size()});
    total += part.size();
  }
  // The last partial block is kept back, copied out before the write.
  char tail[kOutputBlock];
  const std::size_t kept = total % kOutputBlock;
  for (std::size_t left = kept; left > 0;) {
    iovec& last = pieces.back();
    const std::size_t n = std::min(left, last.iov_len);
    last.iov_len -= n;
    left -= n;
    std::memcpy(tail + left, static_cast<char*>(last.iov_base) + last.iov_len, n);
    if (last.iov_len == 0) pieces.pop_back();
  }
  reservation_.Cover(fd_, handed_, handed_ + total - kept);
  const BackgroundWriter::Result r = WriteFully(fd_, pieces.data(), pieces.size());
  if (r.error != 0) {
    WriteFailed(r);
    return;
  }
  handed_ += total - kept;
  std::memcpy(buffer_.data(), tail, kept);
  used_ = kept;
}

void OutputChannel::HandOverFullBlocks() noexcept {
  const std::size_t size = used_ - used_ % kOutputBlock;
  if (size == 0) return;  // no whole block yet: nothing to hand over
  if (!background_) {
    HandOver(size);
    return;
  }
  FinishPending();
  if (error_ != 0) return;
  buffer_.swap(spare_);
  const std::size_t tail = used_ - size;
  std::memcpy(buffer_.data(), spare_.data() + size, tail);
  pending_ = size;
  used_ = tail;
  reservation_.Cover(fd_, handed_, handed_ + pending_);
  background_->Start(fd_, spare_.data(), pending_);
}

void OutputChannel::FinishPending() noexcept {
  if (pending_ == 0) return;
  const BackgroundWriter::Result r = background_->Wait();
  const std::size_t size = pending_;
  pending_ = 0;
  if (r.error == 0) {
    handed_ += size;
    return;
  }
  WriteFailed(r);
}

void OutputChannel::AppendSpaces(int count) {
  static constexpr char kSpaces[] =
      "                                                                ";
  constexpr int kChunk = sizeof kSpaces - 1;
  for (; count > 0; count -= kChunk) {
    Append(kSpaces, static_cast<std::size_t>(std::min(count, kChunk)));
  }
}

// Failures are mapped by RunTimeErrorFromErrno: the system taking nothing
// (ENOSPC from WriteFully), ENOSPC, EDQUOT or EFBIG is a full disk.
void OutputChannel::HandOver(std::size_t size) noexcept {
  reservation_.Cover(fd_, handed_, handed_ + size);
  const BackgroundWriter::Result r = WriteFully(fd_, buffer_.data(), size);
  if (r.error != 0) {
    WriteFailed(r);
    return;
  }
  handed_ += size;
  std::memmove(buffer_.data(), buffer_.data() + size, used_ - size);
  used_ -= size;
}

// The system took r.done bytes past handed_ and then refused: the status is
// set and the buffered bytes are dropped.
void OutputChannel::WriteFailed(const BackgroundWriter::Result& r) noexcept {
  Fail(RunTimeErrorFromErrno(r.error), handed_ + r.done, "cannot write", r.error);
  used_ = 0;
}

void OutputChannel::Fail(int number, std::uint64_t location, const char* action, int err) noexcept {
  if (error_ != 0) return;
  error_ = number;
  error_location_ = static_cast<std::uint32_t>(location);  // the low 32 bits
  try {
    error_detail_ = std::string(action) + " " + name_ + ": " + std::strerror(err);
  } catch (...) {  // no memory for the words: the number still stands
  }
}

// Linux releases the handle even when close reports EINTR, so it is not
// repeated.
void OutputChannel::Release() noexcept {
  const int fd = fd_;
  fd_ = -1;
  if (!owns_fd_) return;
  if (::close(fd) != 0 && errno != EINTR) {
    const int err = errno;
    Fail(RunTimeErrorFromErrno(err), handed_, "cannot close", err);
  }
}

}  // namespace hillcast
