/*
 * Reads the documents of a workspace from JSON into structs and works out which folders lie above
 * a document. Each JSON_TYPE function builds its table once, in a static local, and the from_json
 * and from_value functions pick the table through the type they give the shared readers. Links sit
 * inside entries and an entry sits inside a detail, so a change to an inner table also changes
 * what the outer records accept. folder_path works on entries already read.
 */
#include "api/records/document.h"

#include <unordered_map>
#include <unordered_set>

#include "api/records/read.h"
#include "json/record.h"

namespace api {

namespace {
// These words repeat those of the JSON tables below. A new kind goes into the enum, its JSON table
// and this list together, or the two ways of reading would disagree.
constexpr std::string_view kKinds[] = {"document", "folder"};
constexpr std::string_view kLinkKinds[] = {"group", "space"};
}  // namespace

JSON_TYPE(DocumentKind) {
  static const json::Enum<DocumentKind> e("DocumentKind",
                                          {{"document", DocumentKind::Document}, {"folder", DocumentKind::Folder}});
  return e;
}

JSON_TYPE(DocumentLinkKind) {
  static const json::Enum<DocumentLinkKind> e("DocumentLinkKind",
                                              {{"group", DocumentLinkKind::Group}, {"space", DocumentLinkKind::Space}});
  return e;
}

template <>
corvex::Result<DocumentKind> match_variant<DocumentKind>(std::string_view text) {
  return records::match_listed<DocumentKind>(text, kKinds);
}

template <>
corvex::Result<DocumentLinkKind> match_variant<DocumentLinkKind>(std::string_view text) {
  return records::match_listed<DocumentLinkKind>(text, kLinkKinds);
}

JSON_TYPE(DocumentLink) {
  static const auto r = json::Record<DocumentLink>("DocumentLink")
                            .required("kind", &DocumentLink::kind)
                            .required("id", &DocumentLink::id);
  return r;
}

JSON_TYPE(DocumentEntry) {
  static const auto r = json::Record<DocumentEntry>("DocumentEntry")
                            .required("id", &DocumentEntry::id)
                            .required("workspaceId", &DocumentEntry::workspace_id)
                            .optional("parentId", &DocumentEntry::parent_id)
                            .required("kind", &DocumentEntry::kind)
                            .required("title", &DocumentEntry::title)
                            .required("links", &DocumentEntry::links)
                            .required("position", &DocumentEntry::position)
                            .required("createdAt", &DocumentEntry::created_at)
                            .required("updatedAt", &DocumentEntry::updated_at);
  return r;
}

// flatten takes the entry's members from the same object that holds "content", so the wire form is
// one flat object although the struct nests the entry.
JSON_TYPE(DocumentDetail) {
  // The entry comes last: a missing content is reported before anything of the entry.
  static const auto r = json::Record<DocumentDetail>("DocumentDetail")
                            .required("content", &DocumentDetail::content)
                            .flatten(&DocumentDetail::entry);
  return r;
}

JSON_TYPE(DocumentBacklinks) {
  static const auto r = json::Record<DocumentBacklinks>("DocumentBacklinks")
                            .required("documents", &DocumentBacklinks::documents)
                            .required("issues", &DocumentBacklinks::issues);
  return r;
}

corvex::Result<DocumentLink> DocumentLink::from_json(std::string_view text) { return records::read_text<DocumentLink>(text); }
corvex::Result<DocumentLink> DocumentLink::from_value(const json::Value& held) {
  // The road is named because a link is read as a member held by another record;
  // DocumentDetail::from_value leaves it to the reader's default.
  return records::read_value<DocumentLink>(held, json::Road::Held);
}
corvex::Result<DocumentEntry> DocumentEntry::from_json(std::string_view text) {
  return records::read_text<DocumentEntry>(text);
}
corvex::Result<std::vector<DocumentEntry>> DocumentEntry::list_from_json(std::string_view text) {
  return records::read_text<std::vector<DocumentEntry>>(text);
}
corvex::Result<DocumentDetail> DocumentDetail::from_json(std::string_view text) {
  return records::read_text<DocumentDetail>(text);
}
corvex::Result<DocumentDetail> DocumentDetail::from_value(const json::Value& value) {
  return records::read_value<DocumentDetail>(value);
}
corvex::Result<DocumentBacklinks> DocumentBacklinks::from_json(std::string_view text) {
  return records::read_text<DocumentBacklinks>(text);
}

// Climbs from the entry to the top, then reverses what it collected. With b inside a and c inside
// b, asking for c collects b, a and returns a, b; the title of c itself is left out. An unknown id
// gives an empty path.
std::vector<std::string> folder_path(const std::vector<DocumentEntry>& entries, std::string_view id) {
  // Keys are views of the ids in `entries` and values point at its elements, so the map is valid
  // only while that vector stays unchanged.
  std::unordered_map<std::string_view, const DocumentEntry*> by_id;
  by_id.reserve(entries.size());
  // emplace keeps the first of two entries with the same id.
  for (const auto& e : entries) by_id.emplace(e.id, &e);
  std::vector<std::string> path;
  auto at = by_id.find(id);
  if (at == by_id.end()) return path;
  // The starting id counts as visited. If a and b are each other's parent, asking for a collects
  // b, then meets a again and stops; without the set the climb would not end.
  std::unordered_set<std::string_view> visited{id};
  const DocumentEntry* e = at->second;
  while (e->parent_id) {
    auto parent = by_id.find(*e->parent_id);
    // The end test must come first, since parent->first may not be read when nothing was found.
    if (parent == by_id.end() || !visited.insert(parent->first).second) break;
    e = parent->second;
    path.push_back(e->title);
  }
  return {path.rbegin(), path.rend()};
}

}  // namespace api
