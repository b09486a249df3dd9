// The output channel: one file at a time, bytes written unchanged, CR LF line
// ends, and the run-time error status of the file operations.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/real6.h"
#include "output/files/background_writer.h"
#include "output/files/runtime_error.h"
#include "output/files/space_reservation.h"

namespace hillcast {

// Text is handed to the system in whole blocks of this size while a file is
// open, and the last part block when it is closed.
inline constexpr std::size_t kOutputBlock = 128;

class StagedFiles;

class OutputChannel {
 public:
  // buffer_blocks: how many 128-byte blocks are gathered before one write
  // (at least one).
  explicit OutputChannel(std::size_t buffer_blocks = 512);
  ~OutputChannel();  // an open file is abandoned (see Abandon)
  OutputChannel(const OutputChannel&) = delete;
  OutputChannel& operator=(const OutputChannel&) = delete;

  // Each operation does nothing once the error status is set; the writes also
  // do nothing while no file is open.
  // Creates the member's staged temporary file and writes into it;
  // closing hands over the rest and leaves the file to the commit of its set.
  // `shown_folder` stands before the file's name in messages: the folder as
  // the user gave it, or "" for the current one.
  void OpenOutput(StagedFiles& files, int member, std::string_view shown_folder = {});
  void WriteChar(char c, int width = 0);
  void WriteString(std::string_view s, int width = 0);
  void WriteInteger(std::int32_t v, int width = 0);
  void WriteReal(Extended v, int width = 2, int decimals = 2);
  void WriteLineEnd();
  void WriteBytes(const char* data, std::size_t size);  // preformatted text
  // Room to write up to `size` bytes in place (then Commit what was written),
  // or nullptr when there is none: the status is set, no file is open, or
  // size exceeds what the buffer can offer.
  char* Reserve(std::size_t size);
  void Commit(std::size_t size) noexcept { used_ += size; }
  // Appends the parts without copying them: the buffered bytes and the parts
  // go to the system in one gathered write, up to the last full block, whose
  // remainder stays buffered. Waits for a write under way in the background.
  void WriteParts(std::span<const std::string_view> parts);
  void CloseOutput();
  // Throws RunTimeError with the error status when it is set.
  void CheckOutput();

  // The folder of the open staged file ("." otherwise): where its spill
  // files go.
  const std::string& folder() const noexcept { return folder_; }
  // Bytes appended to the current file so far (handed over or buffered).
  std::uint64_t bytes_written() const noexcept { return handed_ + pending_ + used_; }

  // A stop: drops the buffered bytes and releases the file without writing
  // more (a staged file then goes with its set).
  void Abandon() noexcept;
  // From now on, a full buffer is handed over on a thread of its own while
  // the next one fills; a failure is reported one buffer later. Where no
  // thread can be started the writes stay on the caller's thread.
  void WriteInBackground() noexcept;

 private:
  // Tests write plain files and read the status without throwing
  // (tests/output/output_channel_test_peer.h).
  friend class OutputChannelTestPeer;
  void OpenOutput(const std::string& name);  // create or empty the file
  int error_status() const noexcept { return error_; }
  bool is_open() const noexcept { return fd_ >= 0; }

  void Append(const char* data, std::size_t size);
  void AppendSpaces(int count);
  void HandOver(std::size_t size) noexcept;  // writes the first size buffered bytes
  void HandOverFullBlocks() noexcept;        // keeps the last partial block
  void FinishPending() noexcept;             // waits for the background write
  void WriteFailed(const BackgroundWriter::Result& r) noexcept;
  // Closes the open file and starts the count for `name`; false once failed.
  bool StartFile(const std::string& name);
  void Fail(int number, std::uint64_t location, const char* action, int err) noexcept;
  void Release() noexcept;  // closes the handle, reporting a failure

  std::string name_;
  std::string folder_ = ".";
  int fd_ = -1;
  bool owns_fd_ = true;  // false for a staged file: its set closes it
  int error_ = 0;
  std::uint32_t error_location_ = 0;
  std::string error_detail_;
  std::uint64_t handed_ = 0;      // bytes the system has taken
  SpaceReservation reservation_;  // staged files only
  std::vector<char> buffer_;      // fixed size: buffer_blocks x 128
  std::size_t used_ = 0;
  std::unique_ptr<BackgroundWriter> background_;
  std::vector<char> spare_;  // the buffer being written in the background
  std::size_t pending_ = 0;  // its size, 0 when none is under way
};

}  // namespace hillcast
