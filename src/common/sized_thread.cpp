#include "common/sized_thread.h"

#include <unistd.h>

#include <algorithm>
#include <new>
#include <utility>

namespace hillcast {

bool SizedThread::Start(std::size_t stack_bytes, std::function<void()> body) noexcept {
  if (started_) return false;
  body_ = std::move(body);
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  const long least = sysconf(_SC_THREAD_STACK_MIN);
  const std::size_t size = std::max(stack_bytes, least > 0 ? static_cast<std::size_t>(least) : 0);
  started_ = pthread_attr_setstacksize(&attributes, size) == 0 &&
             pthread_create(&thread_, &attributes, &SizedThread::Enter, this) == 0;
  pthread_attr_destroy(&attributes);
  return started_;
}

void SizedThread::Join() noexcept {
  if (!started_) return;
  pthread_join(thread_, nullptr);
  started_ = false;
}

void* SizedThread::Enter(void* self) noexcept {
  static_cast<SizedThread*>(self)->body_();
  return nullptr;
}

}  // namespace hillcast
