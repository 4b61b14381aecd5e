// Optional and defaulted keys of the space records: the codebase map, discovery, files, tabs,
// terminals, icons, imports and the heavy commands.

#include "api/records/codebase.h"
#include "api/records/creator.h"
#include "api/records/discovery.h"
#include "api/records/file_source.h"
#include "api/records/heavy.h"
#include "api/records/icon.h"
#include "api/records/import.h"
#include "api/records/listing.h"
#include "api/records/tab.h"
#include "api/records/terminal.h"
#include "key_rows.h"

namespace {

using namespace records_keys;

// A row gives the JSON key, the struct field, the default, a sample of the right type, then a
// value of the wrong type with the error it must cause. Here the number 5 is wrong because the
// field is a string.
TEST(SpaceKeys, CodebaseFiles) {
  expect_keys<api::CodebaseFiles>({{"folder", KEY_FIELD(folder), R"("")", R"("src/billing")", "5", kNotString}});
}

// For the counts the wrong value is a quoted "7", since a bare number would be accepted. Digits
// inside a string are not converted.
TEST(SpaceKeys, CodebaseFileMatch) {
  expect_keys<api::CodebaseFileMatch>({
      {"path", KEY_FIELD(path), R"("")", R"("src/ledger.ts")", "5", kNotString},
      {"importers", KEY_FIELD(importers), "0", "4", R"("7")", not_number("u64")},
      {"imports", KEY_FIELD(imports), "0", "9", R"("7")", not_number("u64")},
  });
}

TEST(SpaceKeys, CodebaseFile) {
  expect_keys<api::CodebaseFile>({
      {"path", KEY_FIELD(path), R"("")", R"("src/ledger.ts")", "5", kNotString},
      {"lines", KEY_FIELD(lines), "0", "812", R"("7")", not_number("u64")},
  });
}

// The default is null and not an empty string, so a creator without a pane stays distinct from one
// whose pane id is empty.
TEST(SpaceKeys, Creator) {
  expect_keys<api::Creator>({{"paneId", KEY_FIELD(pane_id), "null", R"("p-bill-refunds")", "5", kNotString}});
}

TEST(SpaceKeys, DiscoveryRoot) {
  expect_keys<api::DiscoveryRoot>({{"realPath", KEY_FIELD(real_path), "null", R"("/mnt/data/src")", "5", kNotString}});
}

// Both keys are optional: a worktree may have no branch and belong to no space.
TEST(SpaceKeys, DiscoveredWorktree) {
  expect_keys<api::DiscoveredWorktree>({
      {"branch", KEY_FIELD(branch), "null", R"("fix/refunds")", "5", kNotString},
      {"spaceId", KEY_FIELD(space_id), "null", R"("s-api")", "5", kNotString},
  });
}

TEST(SpaceKeys, DiscoveredRepository) {
  expect_keys<api::DiscoveredRepository>({
      {"branch", KEY_FIELD(branch), "null", R"("main")", "5", kNotString},
      {"spaceId", KEY_FIELD(space_id), "null", R"("s-api")", "5", kNotString},
  });
}

// The string "yes" must be refused, as text is not turned into a boolean.
TEST(SpaceKeys, FileSource) {
  expect_keys<api::FileSource>({{"editable", KEY_FIELD(editable), "false", "true", R"("yes")", kNotBool}});
}

// The sample has a fraction, 1712.5, which an integer field could not hold.
TEST(SpaceKeys, FileSaveResult) {
  expect_keys<api::FileSaveResult>({{"mtimeMs", KEY_FIELD(mtime_ms), "0.0", "1712.5", R"("7")", not_number("f64")}});
}

// The startedAt sample is beyond the 32-bit range, so narrowing the field would show up here. The
// priority is plain text: its error is the one for strings, not the one for enum variants.
TEST(SpaceKeys, HeavyCommand) {
  expect_keys<api::HeavyCommand>({
      {"conversationId", KEY_FIELD(conversation_id), "null", R"("c-refunds")", "5", kNotString},
      {"startedAt", KEY_FIELD(started_at), "null", "1700000000000", R"("7")", not_number("i64")},
      {"priority", KEY_FIELD(priority), "null", R"("high")", "5", kNotString},
  });
}

// Unlike a free string, fill must name a known variant, so the number 5 brings the variant error.
TEST(SpaceKeys, IconAppearance) {
  expect_keys<api::IconAppearance>({{"fill", KEY_FIELD(fill), "null", R"("background")", "5", kNotVariant}});
}

TEST(SpaceKeys, ImportSource) {
  expect_keys<api::ImportSource>({{"detail", KEY_FIELD(detail), "null", R"("2 projects")", "5", kNotString}});
}

TEST(SpaceKeys, ImportResult) {
  expect_keys<api::ImportResult>({
      {"imported", KEY_FIELD(imported), "0", "3", R"("7")", not_number("u32")},
      {"failed", KEY_FIELD(failed), "0", "1", R"("7")", not_number("u32")},
      {"tabs", KEY_FIELD(tabs), "0", "6", R"("7")", not_number("u32")},
      {"agents", KEY_FIELD(agents), "0", "2", R"("7")", not_number("u32")},
  });
}

// The sample is written out from a default IconAppearance instead of by hand, so it follows that
// record when its keys change.
TEST(SpaceKeys, WorkspaceSummary) {
  expect_keys<api::WorkspaceSummary>({{"appearance", KEY_FIELD(appearance), "null",
                                       json::to_text(api::IconAppearance{}), "5", not_record("IconAppearance")}});
}

TEST(SpaceKeys, GroupListing) {
  expect_keys<api::GroupListing>({{"appearance", KEY_FIELD(appearance), "null", json::to_text(api::IconAppearance{}),
                                   "5", not_record("IconAppearance")}});
}

// Name and parentTabId take any string, while activity is an enum and has its own error.
TEST(SpaceKeys, TabSummary) {
  expect_keys<api::TabSummary>({
      {"name", KEY_FIELD(name), "null", R"("Refunds")", "5", kNotString},
      {"activity", KEY_FIELD(activity), "null", R"("working")", "5", kNotVariant},
      {"parentTabId", KEY_FIELD(parent_tab_id), "null", R"("t-bill-1")", "5", kNotString},
  });
}

TEST(SpaceKeys, FreeTerminal) {
  expect_keys<api::FreeTerminal>({
      {"tool", KEY_FIELD(tool), "null", R"("claude")", "5", kNotString},
      {"branch", KEY_FIELD(branch), "null", R"("fix/refunds")", "5", kNotString},
  });
}

TEST(SpaceKeys, TerminalPathHit) {
  expect_keys<api::TerminalPathHit>({{"editable", KEY_FIELD(editable), "false", "true", R"("yes")", kNotBool}});
}

}  // namespace
