#pragma once
// The blocking HTTP(S) client for complete exchanges and probes: libcurl with connection reuse,
// up to 5 redirects and the system's certificate store for TLS.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "remote/hub_answer.h"
#include "result.h"

namespace corvex::remote {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string method;
  std::string url;
  HeaderList headers;
  std::optional<std::string> body;
  // Replaces the agent's overall time-out for this exchange.
  std::optional<std::chrono::milliseconds> timeout;
  // Looks at a success body's start (see AnswerCheck); not owned.
  const AnswerCheck* check = nullptr;
};

struct HttpResponse {
  uint16_t status = 0;
  std::string content_type;  // the header's whole value; empty when absent
  std::string body;
};

// The media type without parameters, "text/plain" when none was given.
std::string media_type(std::string_view content_type);

class HttpAgent {
 public:
  HttpAgent(std::chrono::milliseconds connect_timeout, std::chrono::milliseconds overall_timeout);
  ~HttpAgent();
  HttpAgent(const HttpAgent&) = delete;
  HttpAgent& operator=(const HttpAgent&) = delete;

  // One exchange; every HTTP status is a response, transport failures are errors. `answered`,
  // when given, tells whether a status line arrived, so a body that broke off can be told from
  // an address that never answered.
  Result<HttpResponse> send(const HttpRequest& req, bool* answered = nullptr);

 private:
  void* take_handle();
  void give_back(void* handle);

  std::chrono::milliseconds connect_timeout_, overall_timeout_;
  std::mutex mutex_;
  std::vector<void*> idle_;  // easy handles, each keeping its connections alive for reuse
};

// A streamed exchange on a fresh client: `on_head` gets the status and content type once, then
// `sink` the body's pieces. `read_timeout` ends a silent transfer; there is no overall limit.
struct HttpStreamCallbacks {
  std::function<void(uint16_t status, const std::string& content_type)> on_head;
  // Checked after each piece, and about once a second between pieces once the first came; true
  // ends the transfer.
  std::function<bool()> stop;
  std::function<void(std::string_view)> sink;
};

// Gives the final status, or an error. A stop request is not an error.
Result<uint16_t> http_stream_exchange(const HttpRequest& req, std::chrono::milliseconds connect_timeout,
                                      std::chrono::milliseconds read_timeout, HttpStreamCallbacks cb);

// A streamed request through the client above: a success body goes to `sink` piece by piece, its
// status to `on_status`; an answer of 400 or more is collected, as far as kMaxErrorBody.
StreamResult stream_answer(const HttpRequest& req, std::chrono::milliseconds idle_limit,
                           const std::function<bool()>& stop, const ChunkSink& sink,
                           const std::function<void(uint16_t)>& on_status);

}  // namespace corvex::remote
