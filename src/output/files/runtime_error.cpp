/*
 * Turns the errno of a failed file operation into a run-time error number, and formats such a
 * number with its byte offset.
 */
#include "output/files/runtime_error.h"

#include <cerrno>
#include <cstdio>

namespace hillcast {

int RunTimeErrorFromErrno(int err) noexcept {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return kPathNotFound;
    case EMFILE:
    case ENFILE: return kTooManyOpenFiles;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kDiskFull;
    default:  // EACCES, EPERM, EROFS, EISDIR, ETXTBSY, EEXIST, EIO and the rest
      // Zero would land here too, so call this only after a failure.
      return kAccessDenied;
  }
}

std::string RunTimeError::Report() const {
  char text[48];
  // Offset 70000 (0x11170) prints as 0001:1170; even the longest int fits in the 48 bytes.
  std::snprintf(text, sizeof text, "Runtime error %03d at %04X:%04X.", number_,
                static_cast<unsigned>(location_ >> 16), static_cast<unsigned>(location_ & 0xffff));
  return text;
}

}  // namespace hillcast
