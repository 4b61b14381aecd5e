/*
 * Maps a label between JSON and its struct through one field table, which the text, value and list
 * readers all use by way of the records helpers. A separate key list answers position lookups and
 * has to keep the table's order.
 */
#include "api/records/issue_label.h"

#include "api/records/read.h"
#include "json/record.h"

namespace api {

JSON_TYPE(IssueLabel) {
  static const auto r = json::Record<IssueLabel>("IssueLabel")
                            .required("id", &IssueLabel::id)
                            .required("workspaceId", &IssueLabel::workspace_id)
                            .required("name", &IssueLabel::name)
                            .required("color", &IssueLabel::color)
                            .required("isGroup", &IssueLabel::is_group)
                            .optional("groupId", &IssueLabel::group_id);
  return r;
}

corvex::Result<IssueLabel> IssueLabel::from_json(std::string_view text) { return records::read_text<IssueLabel>(text); }
corvex::Result<IssueLabel> IssueLabel::from_value(const json::Value& value) {
  return records::read_value<IssueLabel>(value);
}
corvex::Result<std::vector<IssueLabel>> IssueLabel::list_from_json(std::string_view text) {
  return records::read_text<std::vector<IssueLabel>>(text);
}

std::optional<std::size_t> IssueLabel::field_index(std::string_view key) {
  // Kept by hand beside the table: "color" gives 3, "groupId" gives 5 and an unlisted key gives
  // none. A field added to the table alone could not be found here.
  static constexpr std::string_view keys[] = {"id", "workspaceId", "name", "color", "isGroup", "groupId"};
  return records::key_index(keys, key);
}

}  // namespace api
