// A sized thread runs its body on a stack of the size asked for, not on one
// of the process's stack limit (8 MB as a rule), which an address-space
// limit would count whole for every worker.
#include "common/sized_thread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <cstddef>

namespace hillcast {
namespace {

TEST(SizedThread, RunsItsBodyOnAStackOfTheSizeAsked) {
  std::size_t stack = 0;
  SizedThread thread;
  ASSERT_TRUE(thread.Start(kSmallThreadStack, [&] {
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0) return;
    pthread_attr_getstacksize(&attributes, &stack);
    pthread_attr_destroy(&attributes);
  }));
  thread.Join();  // the body's write is seen after the join
  EXPECT_GE(stack, kSmallThreadStack);
  EXPECT_LT(stack, 4 * kSmallThreadStack);
  EXPECT_FALSE(thread.running());
}

}  // namespace
}  // namespace hillcast
