/*
 * Reads and writes the tagged union of things an issue can point at. Each alternative has its own
 * field table, and the union table picks one by the word in "kind". The same words stand in kTags,
 * which turns a tag into a position and a position back into a tag without going through the union
 * table.
 */
#include "api/records/issue_link.h"

#include "api/records/read.h"
#include "json/record.h"

namespace api {

namespace {

// Indexed by the variant's index(): IssueBranchLink is alternative 4, so its tag is "branch". An
// alternative inserted in the header without a word at the same place here would shift the tags
// after it and leave the last index past the end.
constexpr std::string_view kTags[] = {"document", "group", "space", "conversation", "branch", "pr", "url"};

// Shared table for the alternatives whose single field is an id; T must have a member of that
// name. The name passed in is the one thing that differs between them.
template <typename T>
json::Record<T> id_link(const char* name) {
  return json::Record<T>::variant(name).required("id", &T::id);
}

}  // namespace

JSON_TYPE(IssueDocumentLink) {
  static const auto r = id_link<IssueDocumentLink>("IssueLink::Document");
  return r;
}
JSON_TYPE(IssueGroupLink) {
  static const auto r = id_link<IssueGroupLink>("IssueLink::Group");
  return r;
}
JSON_TYPE(IssueSpaceLink) {
  static const auto r = id_link<IssueSpaceLink>("IssueLink::Space");
  return r;
}
JSON_TYPE(IssueConversationLink) {
  static const auto r = id_link<IssueConversationLink>("IssueLink::Conversation");
  return r;
}
JSON_TYPE(IssueBranchLink) {
  static const auto r = json::Record<IssueBranchLink>::variant("IssueLink::Branch")
                            .required("spaceId", &IssueBranchLink::space_id)
                            .required("name", &IssueBranchLink::name);
  return r;
}
JSON_TYPE(IssuePrLink) {
  static const auto r = json::Record<IssuePrLink>::variant("IssueLink::Pr")
                            .required("spaceId", &IssuePrLink::space_id)
                            .required("number", &IssuePrLink::number)
                            .required("url", &IssuePrLink::url);
  return r;
}
JSON_TYPE(IssueUrlLink) {
  // The array form may stop after the address.
  static const auto r = json::Record<IssueUrlLink>::variant("IssueLink::Url")
                            .required("url", &IssueUrlLink::url)
                            .optional_default("title", &IssueUrlLink::title);
  return r;
}
JSON_TYPE(IssueLink) {
  static const auto u = json::Union<IssueLink>("IssueLink", "kind")
                            .variant<IssueDocumentLink>("document")
                            .variant<IssueGroupLink>("group")
                            .variant<IssueSpaceLink>("space")
                            .variant<IssueConversationLink>("conversation")
                            .variant<IssueBranchLink>("branch")
                            .variant<IssuePrLink>("pr")
                            .variant<IssueUrlLink>("url");
  return u;
}

corvex::Result<IssueLink> IssueLink::from_json(std::string_view text) { return records::read_text<IssueLink>(text); }
corvex::Result<IssueLink> IssueLink::from_value(const json::Value& value) { return records::read_value<IssueLink>(value); }

corvex::Result<std::size_t> IssueLink::match_variant(std::string_view tag) {
  // "pr" gives 5. A word outside kTags gives none and becomes a failure built from the tag and the
  // list of known words.
  if (auto i = records::key_index(kTags, tag)) return *i;
  return records::unknown_variant(tag, kTags);
}

std::string_view IssueLink::kind() const { return kTags[index()]; }

std::string IssueLink::to_json() const { return json::to_text(*this); }

}  // namespace api
