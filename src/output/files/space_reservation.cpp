#include "output/files/space_reservation.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace hillcast {
namespace {

// Small files are written before a reservation would pay for itself.
constexpr std::uint64_t kReserveFrom = std::uint64_t{1} << 20;
constexpr std::uint64_t kLargestStep = std::uint64_t{64} << 20;

// Measured on ext4. Elsewhere a reservation may cost more than it saves:
// tmpfs, for one, clears every reserved page before the write fills it.
bool GainsByReserving(int fd) noexcept {
  struct statfs fs {};
  return ::fstatfs(fd, &fs) == 0 && fs.f_type == EXT4_SUPER_MAGIC;
}

}  // namespace

void SpaceReservation::Start(int fd) noexcept {
  active_ = GainsByReserving(fd);
  extended_ = false;
  reserved_ = 0;
}

void SpaceReservation::Cover(int fd, std::uint64_t begin, std::uint64_t end) noexcept {
  if (!active_ || end <= reserved_ || end < kReserveFrom) return;
  // Steps as large as the file so far, up to 64 MB: few calls for a large
  // file, little to cut off for a small one.
  const std::uint64_t step = std::clamp(end, kReserveFrom, kLargestStep);
  const std::uint64_t to = (end + step + kReserveFrom - 1) / kReserveFrom * kReserveFrom;
  // Even a refused call may have taken part of the room and moved the size.
  extended_ = true;
  const std::uint64_t from = std::max(reserved_, begin);  // the bytes before are placed already
  if (::fallocate(fd, 0, static_cast<off_t>(from), static_cast<off_t>(to - from)) != 0) {
    active_ = false;
    return;
  }
  reserved_ = to;
}

int SpaceReservation::Finish(int fd, std::uint64_t size) noexcept {
  active_ = false;
  if (!extended_) return 0;
  extended_ = false;
  reserved_ = 0;
  // No repeat after EINTR: a signal that interrupts it is a stop.
  return ::ftruncate(fd, static_cast<off_t>(size)) == 0 ? 0 : errno;
}

}  // namespace hillcast
