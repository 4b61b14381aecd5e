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

JSON_TYPE(ClosedPane) {
  static const auto r = json::Record<ClosedPane>("ClosedPane").optional("tab", &ClosedPane::tab);
  return r;
}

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

bool answered_nothing(const WriteAnswer& answer) {
  if (answer.status == 204) return true;
  for (char c : answer.body)
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
  return true;
}

corvex::Error answered_nothing_error(std::string_view method, std::string_view path) {
  std::string m;
  m.reserve(method.size() + path.size() + 20);
  m.append(method).append(" ").append(path).append(" answered nothing");
  return corvex::Error(std::move(m));
}

corvex::Result<json::Value> parse_write_answer(std::string_view method, std::string_view path,
                                               const WriteAnswer& answer) {
  if (answered_nothing(answer)) return answered_nothing_error(method, path);
  return records::adopt(json::parse(answer.body));
}

corvex::Result<ClosedPane> read_closed_pane_answer(std::string_view path, const WriteAnswer& answer) {
  if (answered_nothing(answer)) return ClosedPane{};
  return read_write_answer<ClosedPane>("DELETE", path, answer);
}

}  // namespace api
