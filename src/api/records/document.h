#pragma once
// Documents of a workspace: tree entries, their links, one document with its text, and backlinks.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/records/issue.h"
#include "api/records/variant.h"
#include "json/fwd.h"
#include "result.h"

namespace api {

enum class DocumentKind { Document, Folder };
enum class DocumentLinkKind { Group, Space };

template <>
corvex::Result<DocumentKind> match_variant<DocumentKind>(std::string_view text);
template <>
corvex::Result<DocumentLinkKind> match_variant<DocumentLinkKind>(std::string_view text);
JSON_TYPE(DocumentKind);
JSON_TYPE(DocumentLinkKind);

struct DocumentLink {
  DocumentLinkKind kind = DocumentLinkKind::Group;
  std::string id;

  static corvex::Result<DocumentLink> from_json(std::string_view text);
  // Among held members: the links of a document's detail.
  static corvex::Result<DocumentLink> from_value(const json::Value& held);
  bool operator==(const DocumentLink&) const = default;
};
JSON_TYPE(DocumentLink);

struct DocumentEntry {
  std::string id;
  std::string workspace_id;
  std::optional<std::string> parent_id;  // none at the top of the tree
  DocumentKind kind = DocumentKind::Document;
  std::string title;
  std::vector<DocumentLink> links;
  double position = 0;
  std::int64_t created_at = 0;  // milliseconds since the epoch
  std::int64_t updated_at = 0;

  static corvex::Result<DocumentEntry> from_json(std::string_view text);
  static corvex::Result<std::vector<DocumentEntry>> list_from_json(std::string_view text);
  bool operator==(const DocumentEntry&) const = default;
};
JSON_TYPE(DocumentEntry);

// The titles of the folders above `id`, from the top down, found through `parentId` in `entries`.
// A parent chain that loops or leaves the list ends the path there.
std::vector<std::string> folder_path(const std::vector<DocumentEntry>& entries, std::string_view id);

struct DocumentDetail {
  DocumentEntry entry;
  std::string content;  // markdown

  static corvex::Result<DocumentDetail> from_json(std::string_view text);
  // The answers of creating and changing a document, parsed first.
  static corvex::Result<DocumentDetail> from_value(const json::Value& value);
  bool operator==(const DocumentDetail&) const = default;
};
JSON_TYPE(DocumentDetail);

struct DocumentBacklinks {
  std::vector<DocumentEntry> documents;
  std::vector<IssueEntry> issues;

  static corvex::Result<DocumentBacklinks> from_json(std::string_view text);
  bool operator==(const DocumentBacklinks&) const = default;
};
JSON_TYPE(DocumentBacklinks);

}  // namespace api
