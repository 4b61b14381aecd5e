#pragma once
// Template parts of ApiClient's frame; included by client.h only.

#include "json/json.h"

namespace api {

template <typename T>
Result<T> ApiClient::get_json(const std::string& path) const {
  // A body whose start cannot begin a T is left unread: its start gives the reader's failure.
  static const corvex::remote::AnswerCheck check = [](std::string_view head) { return json::may_begin<T>(head); };
  Result<std::string> body = get_timed(path, &check);
  if (!body) return body.take_error();
  json::Result<T> record = json::from_text<T>(*body);
  if (!record) return detail::json_failure(record.error().message);
  return std::move(*record);
}

template <typename T>
Result<T> ApiClient::send_json_for(const std::string& method, const std::string& path,
                                   const std::optional<json::Value>& body) const {
  Result<std::optional<json::Value>> value = send_json(method, path, body);
  if (!value) return value.take_error();
  if (!value->has_value()) return nothing(method, path);
  json::Result<T> record = json::from_value<T>(**value);
  if (!record) return detail::json_failure(record.error().message);
  return std::move(*record);
}

}  // namespace api
