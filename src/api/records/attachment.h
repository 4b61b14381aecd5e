#pragma once
// One file attached to a document.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "json/fwd.h"
#include "result.h"

namespace api {

struct DocumentAttachment {
  std::string id;
  std::string document_id;
  std::string name;
  std::uint64_t size = 0;  // bytes
  std::string mime;
  std::string kind;   // the hub's word, kept as it comes
  std::string url;    // where the bytes are fetched from
  std::string embed;  // the text by which a document embeds it

  static corvex::Result<DocumentAttachment> from_json(std::string_view text);
  static corvex::Result<std::vector<DocumentAttachment>> list_from_json(std::string_view text);
  bool operator==(const DocumentAttachment&) const = default;
};
JSON_TYPE(DocumentAttachment);

}  // namespace api
