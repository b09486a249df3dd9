// Freeing large temporary files once the process has ended. The kernel frees
// a file of gigabytes that lost its last descriptor inside close() or the
// process's exit, and that took seconds: a stop then looked hung, and the
// shell got the status late. Handed to a child process, the freeing happens
// after this process has ended and told its end.
#pragma once
#include <cstdint>
#include <span>

namespace hillcast {

// Smaller files are freed at once: no process is started for them.
inline constexpr std::uint64_t kLateReleaseBytes = std::uint64_t{64} << 20;

// Hands a copy of each descriptor of a file that takes kLateReleaseBytes or
// more to a child process, which closes them once this process has ended
// (it waits for the end of a pipe that only this process holds). The
// caller then closes its own descriptors as usual, which no longer frees
// anything. Where no child can be started, nothing changes.
void ReleaseAfterExit(std::span<const int> fds) noexcept;

}  // namespace hillcast
