// Run-time errors: the report "Runtime error NNN at XXXX:XXXX." and the exit
// code of the same number.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>

namespace hillcast {

enum RunTimeErrorNumber : int {
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kDiskFull = 101,
  kHeapExhausted = 203,
};

// Maps an errno value of a failed create, write or close onto the run-time
// error numbers (documented in docs/errors.md).
int RunTimeErrorFromErrno(int err) noexcept;

class RunTimeError : public std::runtime_error {
 public:
  // location: the byte offset in the file at which the failing operation
  // started (0 for a create), shown as its high and low 16 bits in hex.
  // detail: a plain-words explanation for standard error, such as
  // "cannot create demo.pov: Permission denied"; what() returns it.
  RunTimeError(int number, std::uint32_t location, std::string detail)
      : std::runtime_error(detail), number_(number), location_(location) {}
  int number() const noexcept { return number_; }
  std::uint32_t location() const noexcept { return location_; }
  // "Runtime error 005 at 0000:0000." (no line end)
  std::string Report() const;

 private:
  int number_;
  std::uint32_t location_;
};

}  // namespace hillcast
