#include "common/sized_thread.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <new>
#include <utility>

namespace hillcast {
namespace {

// The sanitizers keep their state of a thread in its static TLS, which
// glibc puts on the stack: hundreds of KB that a stack of our own would
// have to foresee. Their builds let glibc map the stack.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kOwnStack = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kOwnStack = false;
#else
constexpr bool kOwnStack = true;
#endif
#else
constexpr bool kOwnStack = true;
#endif

}  // namespace

bool SizedThread::Start(std::size_t stack_bytes, std::function<void()> body) noexcept {
  if (started_) return false;
  body_ = std::move(body);
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  const long least = sysconf(_SC_THREAD_STACK_MIN);
  const long page_size = sysconf(_SC_PAGESIZE);
  const std::size_t page = page_size > 0 ? static_cast<std::size_t>(page_size) : 4096;
  std::size_t size = std::max(stack_bytes, least > 0 ? static_cast<std::size_t>(least) : 0);
  size = (size + page - 1) / page * page;
  if (!kOwnStack) {
    started_ = pthread_attr_setstacksize(&attributes, size) == 0 &&
               pthread_create(&thread_, &attributes, &SizedThread::Enter, this) == 0;
    pthread_attr_destroy(&attributes);
    return started_;
  }
  void* mapping = ::mmap(nullptr, size + page, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (mapping == MAP_FAILED) {
    pthread_attr_destroy(&attributes);
    return false;
  }
  // The lowest page stays unmapped for access: an overflow faults there.
  char* const stack = static_cast<char*>(mapping) + page;
  started_ = ::mprotect(mapping, page, PROT_NONE) == 0 &&
             pthread_attr_setstack(&attributes, stack, size) == 0 &&
             pthread_create(&thread_, &attributes, &SizedThread::Enter, this) == 0;
  pthread_attr_destroy(&attributes);
  if (!started_) {
    ::munmap(mapping, size + page);
    return false;
  }
  mapping_ = mapping;
  mapping_bytes_ = size + page;
  return true;
}

void SizedThread::Join() noexcept {
  if (!started_) return;
  pthread_join(thread_, nullptr);
  started_ = false;
  if (mapping_ != nullptr) ::munmap(mapping_, mapping_bytes_);
  mapping_ = nullptr;
  mapping_bytes_ = 0;
}

void* SizedThread::Enter(void* self) noexcept {
  static_cast<SizedThread*>(self)->body_();
  return nullptr;
}

}  // namespace hillcast
