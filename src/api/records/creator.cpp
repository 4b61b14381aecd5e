/*
 * Reads the ids that tell where a space or tab was created, from JSON text or from a value that is
 * already parsed.
 */
#include "api/records/creator.h"

#include "api/records/read.h"
#include "json/record.h"

namespace api {

JSON_TYPE(Creator) {
  // No key is required, so an object without any of them gives a Creator with four empty members.
  // That differs from the empty optional that from_json_optional gives for null.
  static const auto r = json::Record<Creator>("Creator")
                            .optional_default("conversationId", &Creator::conversation_id)
                            .optional_default("tabId", &Creator::tab_id)
                            .optional_default("paneId", &Creator::pane_id)
                            .optional_default("spaceId", &Creator::space_id);
  return r;
}

corvex::Result<Creator> Creator::from_json(std::string_view text) {
  return records::read_text<Creator>(text);
}
corvex::Result<std::optional<Creator>> Creator::from_json_optional(std::string_view text) {
  return records::read_text<std::optional<Creator>>(text);
}
corvex::Result<Creator> Creator::from_value(const json::Value& value) {
  return records::read_value<Creator>(value);
}

}  // namespace api
