/*
 * Turns the parsed answers of four hub writes into records, each through a field table built on
 * first use and a from_value that runs it. Failures come back as the error of the Result.
 */
#include "api/records/write_answers.h"

#include "api/records/read.h"
#include "json/record.h"

namespace api {

JSON_TYPE(Created) {
  static const auto r = json::Record<Created>("Created").required("id", &Created::id);
  return r;
}

JSON_TYPE(DraftStarted) {
  static const auto r = json::Record<DraftStarted>("DraftStarted")
                            .required("id", &DraftStarted::id)
                            .required("tab", &DraftStarted::tab);
  return r;
}

// The only table here without a required field: an answer that carries no tab still reads, and
// `tab` is then empty.
JSON_TYPE(ClosedPane) {
  static const auto r = json::Record<ClosedPane>("ClosedPane").optional("tab", &ClosedPane::tab);
  return r;
}

// The wire key is "spaceId" while the member is space_id; the string is what has to match the
// hub's answer.
JSON_TYPE(FreeTerminalSpace) {
  static const auto r = json::Record<FreeTerminalSpace>("FreeTerminalSpace")
                            .required("spaceId", &FreeTerminalSpace::space_id)
                            .required("tab", &FreeTerminalSpace::tab);
  return r;
}

corvex::Result<Created> Created::from_value(const json::Value& value) {
  return records::read_value<Created>(value);
}
corvex::Result<DraftStarted> DraftStarted::from_value(const json::Value& value) {
  return records::read_value<DraftStarted>(value);
}
corvex::Result<ClosedPane> ClosedPane::from_value(const json::Value& value) {
  return records::read_value<ClosedPane>(value);
}
corvex::Result<FreeTerminalSpace> FreeTerminalSpace::from_value(const json::Value& value) {
  return records::read_value<FreeTerminalSpace>(value);
}

}  // namespace api
