/*
 * Reads the answers that list workspaces, list the spaces of one workspace, and name the workspace
 * of an item. SpaceListing reads its groups through the GroupListing table, and grouped and
 * ungrouped spaces are both SpaceSummary records, so a space has one form wherever it stands.
 */
#include "api/records/listing.h"

#include "api/records/read.h"
#include "json/record.h"

namespace api {

JSON_TYPE(WorkspaceSummary) {
  // The count is required, so a zero in a record that was read was sent as zero.
  static const auto r = json::Record<WorkspaceSummary>("WorkspaceSummary")
                            .required("id", &WorkspaceSummary::id)
                            .required("name", &WorkspaceSummary::name)
                            .required("spaceCount", &WorkspaceSummary::space_count)
                            .optional("icon", &WorkspaceSummary::icon)
                            .optional_default("appearance", &WorkspaceSummary::appearance);
  return r;
}

JSON_TYPE(GroupListing) {
  // The optional "appearance" stands before the required "spaces", so the array form has to give
  // it a place: id, name, appearance, spaces.
  static const auto r = json::Record<GroupListing>("GroupListing")
                            .required("id", &GroupListing::id)
                            .required("name", &GroupListing::name)
                            .optional_default("appearance", &GroupListing::appearance)
                            .required("spaces", &GroupListing::spaces);
  return r;
}

JSON_TYPE(SpaceListing) {
  // Both lists must be present, even when empty. Only "order" may be missing; it is then an empty
  // list, the same as one sent empty.
  static const auto r = json::Record<SpaceListing>("SpaceListing")
                            .required("groups", &SpaceListing::groups)
                            .required("ungrouped", &SpaceListing::ungrouped)
                            .defaulted("order", &SpaceListing::order);
  return r;
}

JSON_TYPE(Located) {
  static const auto r = json::Record<Located>("Located").required("workspaceId", &Located::workspace_id);
  return r;
}

corvex::Result<WorkspaceSummary> WorkspaceSummary::from_json(std::string_view text) {
  return records::read_text<WorkspaceSummary>(text);
}
corvex::Result<std::vector<WorkspaceSummary>> WorkspaceSummary::list_from_json(std::string_view text) {
  // An empty array gives an empty list, not a failure.
  return records::read_text<std::vector<WorkspaceSummary>>(text);
}
corvex::Result<GroupListing> GroupListing::from_json(std::string_view text) {
  return records::read_text<GroupListing>(text);
}
corvex::Result<SpaceListing> SpaceListing::from_json(std::string_view text) {
  return records::read_text<SpaceListing>(text);
}
corvex::Result<Located> Located::from_json(std::string_view text) {
  return records::read_text<Located>(text);
}

}  // namespace api
