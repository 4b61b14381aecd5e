#include <gtest/gtest.h>

#include "views/notices/alerts.h"

using notices::AlertTracker;
using Keys = std::vector<std::string>;

TEST(AlertTracker, FirstSeenKeysOfAScopeAreABaseline) {
  AlertTracker t;
  auto first = t.update("w1", {"corvex:needsYou:c1", "corvex:finished:c2"});
  EXPECT_TRUE(first.started.empty());  // already there at start: no news
  EXPECT_TRUE(first.ended.empty());

  auto next = t.update("w1", {"corvex:needsYou:c1", "corvex:needsYou:c3", "corvex:needsYou:c3"});
  EXPECT_EQ(next.started, Keys{"corvex:needsYou:c3"});
  EXPECT_EQ(next.ended, Keys{"corvex:finished:c2"});

  // Switching workspace: the new workspace's alerts are a baseline; the old ones end.
  auto switched = t.update("w2", {"corvex:needsYou:c9"});
  EXPECT_TRUE(switched.started.empty());
  EXPECT_EQ(switched.ended, (Keys{"corvex:needsYou:c1", "corvex:needsYou:c3"}));

  auto later = t.update("w2", {"corvex:needsYou:c9", "corvex:pullReady:p1"});
  EXPECT_EQ(later.started, Keys{"corvex:pullReady:p1"});
  // Back to the first workspace: a baseline again, even for keys seen there before.
  auto back = t.update("w1", {"corvex:needsYou:c1"});
  EXPECT_TRUE(back.started.empty());
}
