// A nameless temporary file in the current directory that collects a part of
// a file that must come after text still being written (the normals and the
// faces of a mesh2), to be copied into place at the end. Nothing named is
// ever left behind: the file has no name, or loses it as soon as it exists.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "output/files/background_writer.h"
#include "output/files/output_channel.h"

namespace hillcast {

class SpillFile {
 public:
  // what: the part it holds, for messages ("the normals").
  // folder: where it is made, beside the file it goes into.
  explicit SpillFile(std::string what, const std::string& folder = ".");
  ~SpillFile();
  SpillFile(const SpillFile&) = delete;
  SpillFile& operator=(const SpillFile&) = delete;

  // Throws RunTimeError when the file cannot be created or written.
  void Append(std::string_view text);
  // Room for size bytes at the end of the buffer, then Commit what was used.
  char* Reserve(std::size_t size);
  void Commit(std::size_t size) noexcept { used_ += size; }

  std::uint64_t size() const noexcept { return written_ + pending_ + used_; }
  // Copies everything appended, in order, to the end of out's open file.
  // Throws RunStopped when a break signal is pending, before the copy and
  // between its chunks.
  void CopyTo(OutputChannel& out);

 private:
  void Open();
  // Hands the buffer to the background writer and goes on in the other one.
  void Flush();
  void FinishPending();
  [[noreturn]] void Fail(const char* action, int err, std::uint64_t location);

  std::string what_;
  std::string folder_;
  int fd_ = -1;
  std::vector<char> buffer_, spare_;  // spare_: the one being written
  std::size_t used_ = 0, pending_ = 0;
  std::uint64_t written_ = 0;  // bytes the system has taken
  std::unique_ptr<BackgroundWriter> background_;
};

}  // namespace hillcast
