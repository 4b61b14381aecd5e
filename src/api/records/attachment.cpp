/*
 * Maps an attachment to and from JSON, alone or as a list, through one field table that both
 * readers share.
 */
#include "api/records/attachment.h"

#include "api/records/read.h"
#include "json/record.h"

namespace api {

JSON_TYPE(DocumentAttachment) {
  // No field has a fallback: an answer lacking one of these keys fails to read, so a successful
  // read never hides a missing id or url behind an empty string.
  static const auto r = json::Record<DocumentAttachment>("DocumentAttachment")
                            .required("id", &DocumentAttachment::id)
                            .required("documentId", &DocumentAttachment::document_id)
                            .required("name", &DocumentAttachment::name)
                            .required("size", &DocumentAttachment::size)
                            .required("mime", &DocumentAttachment::mime)
                            .required("kind", &DocumentAttachment::kind)
                            .required("url", &DocumentAttachment::url)
                            .required("embed", &DocumentAttachment::embed);
  return r;
}

corvex::Result<DocumentAttachment> DocumentAttachment::from_json(std::string_view text) {
  return records::read_text<DocumentAttachment>(text);
}
// The caller gets the whole vector or an error, not a partial list.
corvex::Result<std::vector<DocumentAttachment>> DocumentAttachment::list_from_json(std::string_view text) {
  return records::read_text<std::vector<DocumentAttachment>>(text);
}

}  // namespace api
