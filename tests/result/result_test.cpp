/*
 * Checks that corvex::Result carries either a value or an error message, for int, a move-only
 * pointer and void.
 */
#include "result.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

corvex::Result<int> half(int n) {
  // Negative odd numbers fail too: -3 % 2 is -1, which counts as true.
  if (n % 2) return corvex::fail("odd number");
  return n / 2;
}

TEST(Result, CarriesAValueOrAReadableError) {
  auto good = half(8);
  ASSERT_TRUE(good.ok());
  EXPECT_EQ(*good, 4);
  auto bad = half(3);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message, "odd number");
  EXPECT_EQ(bad.value_or(-1), -1);
}

TEST(Result, HoldsMoveOnlyValuesAndVoid) {
  corvex::Result<std::unique_ptr<int>> r(std::make_unique<int>(7));
  // A unique_ptr cannot be copied, so value() is called on an rvalue to move it out.
  auto p = std::move(r).value();
  EXPECT_EQ(*p, 7);
  corvex::Result<void> done = corvex::ok();
  EXPECT_TRUE(done.ok());
  corvex::Result<void> failed = corvex::fail("not saved");
  EXPECT_EQ(failed.error().message, "not saved");
}

}  // namespace
