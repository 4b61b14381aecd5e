/*
 * Reads saved dashboards, one at a time or as a list, through a single field table that the text
 * and the parsed-value readers share.
 */
#include "api/records/dashboard.h"

#include "api/records/read.h"
#include "json/record.h"

namespace api {

// The optional fields may also be left off an array that goes on to the two times.
JSON_TYPE(Dashboard) {
  // The two times are required although their members start at 0, so a dashboard without them
  // fails instead of appearing to date from 1970. A missing refreshRequestedAt leaves the optional
  // empty, and refresh_in_progress() then returns false.
  static const auto r = json::Record<Dashboard>("Dashboard")
                            .required("id", &Dashboard::id)
                            .required("workspaceId", &Dashboard::workspace_id)
                            .required("title", &Dashboard::title)
                            .optional_default("icon", &Dashboard::icon)
                            .optional_default("conversationId", &Dashboard::conversation_id)
                            .optional_default("sourcePath", &Dashboard::source_path)
                            .optional_default("refreshRequestedAt", &Dashboard::refresh_requested_at)
                            .required("createdAt", &Dashboard::created_at)
                            .required("updatedAt", &Dashboard::updated_at);
  return r;
}

corvex::Result<Dashboard> Dashboard::from_json(std::string_view text) { return records::read_text<Dashboard>(text); }
corvex::Result<Dashboard> Dashboard::from_value(const json::Value& value) { return records::read_value<Dashboard>(value); }
// The whole answer is read as one vector, so the caller gets one Result for the list, not one for
// each dashboard.
corvex::Result<std::vector<Dashboard>> Dashboard::list_from_json(std::string_view text) {
  return records::read_text<std::vector<Dashboard>>(text);
}

}  // namespace api
