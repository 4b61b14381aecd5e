#include "state/documents/drafts.h"

#include <gtest/gtest.h>

#include "../support/test_files.h"

namespace {

// The drafts file is named after the app id: two app ids keep their drafts apart.
TEST(DocumentDrafts, EachAppIdHasItsOwnFile) {
  TempFolder dir("drafts-app-id");
  EnvScope state("XDG_STATE_HOME", dir.path().string());
  {
    EnvScope id("CX_APP_ID", "first");
    EXPECT_EQ(document_drafts::file(), dir / "corvex" / "first.document-drafts.json");
    ASSERT_TRUE(document_drafts::save("d1", {"Title", "text"}).ok());
  }
  {
    EnvScope id("CX_APP_ID", "second");
    EXPECT_FALSE(document_drafts::load("d1"));
  }
  EnvScope id("CX_APP_ID", "first");
  EXPECT_EQ(document_drafts::load("d1"), (document_drafts::Draft{"Title", "text"}));
}

}  // namespace
