#include <gtest/gtest.h>
#include "test_util.h"
using namespace term;
using namespace term::testing;
TEST(Terminal, Smoke) {
  Terminal t(10, 3);
  t.feed("hello\r\nworld");
  EXPECT_EQ(screen_text(t), "hello|world|");
  EXPECT_EQ(t.check_consistency(), "");
}
