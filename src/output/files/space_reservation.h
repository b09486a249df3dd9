// Disk space taken ahead of the writes of a large new file. On ext4 a write
// into blocks the file already holds skips the delayed allocation of every
// page and the growth of the size at every write, which makes filling the
// page cache about a tenth faster. The blocks are taken in growing steps
// just ahead of the bytes, and the file is cut to its bytes when it closes.
#pragma once
#include <cstdint>

namespace hillcast {

class SpaceReservation {
 public:
  // A new, empty file: reserves only where the file system gains by it.
  void Start(int fd) noexcept;
  // Before a write of the bytes [begin, end). Any refusal (a full disk, a size
  // limit) ends the reservation; the writes then meet the refusal
  // themselves, where they would have met it without one.
  void Cover(int fd, std::uint64_t begin, std::uint64_t end) noexcept;
  // After the last write of `size` bytes: cuts off what was reserved beyond
  // them. Returns 0 or errno.
  int Finish(int fd, std::uint64_t size) noexcept;

 private:
  bool active_ = false;
  bool extended_ = false;  // the file may be longer than its bytes
  std::uint64_t reserved_ = 0;
};

}  // namespace hillcast
