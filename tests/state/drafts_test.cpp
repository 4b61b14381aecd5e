#include "state/documents/drafts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "../support/test_files.h"

namespace {

// The drafts file is named after the app id: two app ids keep their drafts apart.
TEST(DocumentDrafts, EachAppIdHasItsOwnFile) {
  TempFolder dir("drafts-app-id");
  const char* old_state = std::getenv("XDG_STATE_HOME");
  const char* old_id = std::getenv("CX_APP_ID");
  const std::string saved_state = old_state ? old_state : "", saved_id = old_id ? old_id : "";
  setenv("XDG_STATE_HOME", dir.path().c_str(), 1);
  setenv("CX_APP_ID", "first", 1);
  EXPECT_EQ(document_drafts::file(), dir / "corvex" / "first.document-drafts.json");
  ASSERT_TRUE(document_drafts::save("d1", {"Title", "text"}).ok());
  setenv("CX_APP_ID", "second", 1);
  EXPECT_FALSE(document_drafts::load("d1"));
  setenv("CX_APP_ID", "first", 1);
  EXPECT_EQ(document_drafts::load("d1"), (document_drafts::Draft{"Title", "text"}));
  old_state ? setenv("XDG_STATE_HOME", saved_state.c_str(), 1) : unsetenv("XDG_STATE_HOME");
  old_id ? setenv("CX_APP_ID", saved_id.c_str(), 1) : unsetenv("CX_APP_ID");
}

}  // namespace
