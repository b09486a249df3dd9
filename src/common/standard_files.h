// The start of either program: descriptors 0, 1 and 2 and the signals that
// must not end it.
#pragma once

namespace hillcast {

// Opens /dev/null on any of descriptors 0, 1 and 2 that is closed, so that no
// file the tool opens later takes its place (a message meant for standard
// error would land in it). Ignores SIGPIPE, so that a closed reader turns a
// write into an error instead of a kill, and SIGXFSZ, so that a file-size
// limit fails the write (a run-time error) instead of killing the tool.
// Also makes EndAsHeapExhausted the terminate handler.
void PrepareProcess() noexcept;

// Ends the process as run-time error 203: its report on standard output and
// the status 203. The terminate handler: in this program std::terminate is
// reached only when memory is so short that not even the exception for it
// can be made (the threads are always joined, nothing throws from noexcept).
[[noreturn]] void EndAsHeapExhausted() noexcept;

}  // namespace hillcast
