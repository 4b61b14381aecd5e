// The documents tree around entries whose folder is not listed: they stand at the top level, and a
// drop beside one lands there, next to it, as the user sees it.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "state/documents/tree.h"

namespace {

api::DocumentEntry doc(std::string id, std::optional<std::string> parent, double position, bool folder = false) {
  api::DocumentEntry d;
  d.id = id;
  d.workspace_id = "w-demo";
  d.parent_id = std::move(parent);
  d.kind = folder ? api::DocumentKind::Folder : api::DocumentKind::Document;
  d.title = id;
  d.position = position;
  return d;
}

std::string order(const std::vector<const api::DocumentEntry*>& entries) {
  std::string out;
  for (const auto* e : entries) out += e->id + " ";
  return out;
}

TEST(DocumentTree, ADropBesideAnEntryWhoseFolderIsMissingLandsAtTheTopLevelNextToIt) {
  // Shown at the top level: a lost f stray ("lost" and "stray" name folders that are not listed).
  const std::vector<api::DocumentEntry> list = {
      doc("a", std::nullopt, 1),          doc("lost", std::string("gone"), 2), doc("f", std::nullopt, 3, true),
      doc("f1", std::string("f"), 1),     doc("f2", std::string("f"), 2),      doc("stray", std::string("gone too"), 5),
  };
  ASSERT_EQ(order(::documents::children_of(list, std::nullopt)), "a lost f stray ");
  using P = ::documents::Placement;
  const std::optional<std::string> top;
  struct Case {
    const char* dragged;
    const char* target;
    ::documents::Drop at;
    P place;
    const char* shown;  // the top level after the move
  };
  const Case cases[] = {
      {"f1", "lost", ::documents::Drop::After, P{top, "f"}, "a lost f1 f stray "},      // out of a folder, after the orphan
      {"f1", "lost", ::documents::Drop::Before, P{top, "lost"}, "a f1 lost f stray "},  // before it
      {"a", "lost", ::documents::Drop::After, P{top, "f"}, "lost a f stray "},          // from beside it
      {"f1", "f", ::documents::Drop::After, P{top, "stray"}, "a lost f f1 stray "},     // after a listed entry, before an orphan
      {"f1", "stray", ::documents::Drop::After, P{top, std::nullopt}, "a lost f stray f1 "},  // after the last, an orphan
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.dragged) + " on " + c.target);
    auto place = ::documents::drop_place(list, c.dragged, c.target, c.at);
    ASSERT_TRUE(place);
    EXPECT_EQ(place->parent, c.place.parent);
    EXPECT_EQ(place->before, c.place.before);
    auto moved = list;
    ::documents::move_entry(moved, c.dragged, place->parent, place->before);
    EXPECT_EQ(order(::documents::children_of(moved, std::nullopt)), c.shown);
  }
}

}  // namespace
