/*
 * Sends hub requests over the shared connection and turns what comes back into results. A
 * transport error returns first, then check_status turns a status outside 2xx into an error, and
 * only after that is a body parsed or handed on. JSON calls go through send_json, plain GETs
 * through get_timed or fetch, and live streams through an SSE decoder that calls back while the
 * request runs. The client holds no state but the connection. The timing helpers share one
 * process-wide atomic mark, which mark_switch sets and the log lines read for three seconds.
 */
#include "api/client.h"
#include "api/switch_timing.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "remote/connection.h"
#include "remote/sse.h"
#include "remote/text.h"

namespace api {

std::string percent_encode(std::string_view text) { return corvex::remote::percent_encode(text); }

namespace timing {
namespace {
using Clock = std::chrono::steady_clock;
// Steady clock ticks of the last mark; 0 means none was set. Atomic because requests on other
// threads read it while a switch may be setting it.
std::atomic<Clock::rep> g_mark{0};
bool timing_on() {
  // Read once, on the first call, so a later change of the variable has no effect. Values other
  // than exactly "1" leave timing off.
  static const bool on = [] {
    const char* v = std::getenv("CX_TIMING");
    return v && std::string_view(v) == "1";
  }();
  return on;
}
}  // namespace

void mark_switch() {
  if (timing_on()) g_mark.store(Clock::now().time_since_epoch().count());
}

std::optional<double> since_switch_ms() {
  if (!timing_on()) return std::nullopt;
  Clock::rep mark = g_mark.load();
  if (mark == 0) return std::nullopt;
  // The clamp keeps the age from going negative. A mark at 5000 ms read at 6200 ms gives 1200.
  auto age = std::max(Clock::duration::zero(), Clock::now().time_since_epoch() - Clock::duration(mark));
  double since = std::chrono::duration<double, std::milli>(age).count();
  // Exactly 3000.0 still counts; anything above gives none, which silences switch_line.
  if (since > 3000.0) return std::nullopt;
  return since;
}

void switch_line(std::string_view text) {
  if (auto since = since_switch_ms())
    std::fprintf(stderr, "SWITCH %.1f %.*s\n", *since, static_cast<int>(text.size()), text.data());
}

// Called once the answer is in, so the first number is its arrival: a request begun 120 ms after
// the mark and taking 80 ms prints 200.0 and (80.0 ms).
void log_request(std::string_view path, std::chrono::nanoseconds took) {
  if (!timing_on()) return;
  Clock::rep mark = g_mark.load();
  if (mark == 0) return;
  // A mark in the future counts as just set.
  auto age = std::max(Clock::duration::zero(), Clock::now().time_since_epoch() - Clock::duration(mark));
  double since = std::chrono::duration<double, std::milli>(age).count();
  if (since > 3000.0) return;
  // Drops the query: "/api/x?y=1" logs as "/api/x". Without a '?', find gives npos and substr
  // keeps the whole path.
  std::string_view bare = path.substr(0, path.find('?'));
  double ms = std::chrono::duration<double, std::milli>(took).count();
  std::fprintf(stderr, "SWITCH %.1f api GET %.*s (%.1f ms)\n", since, static_cast<int>(bare.size()), bare.data(), ms);
}
}  // namespace timing

namespace detail {
Failure json_failure(const std::string& message) { return Failure::unreadable_answer(message); }

Result<json::Value> read_value(const std::string& text) {
  json::Result<json::Value> v = json::parse(text);
  if (!v) return Failure::unreadable_answer(v.error().message);
  return std::move(*v);
}
}  // namespace detail

json::Value new_tab_body(NewTabKind kind) {
  switch (kind) {
    case NewTabKind::Shell: return json::Value::object({{"kind", "shell"}});
    case NewTabKind::Agent: return json::Value::object({{"kind", "agent"}});
    // Chat leaves the switch for the return below, since the hub takes it as an agent with a mode
    // and not as a kind of its own.
    case NewTabKind::Chat: break;
  }
  return json::Value::object({{"kind", "agent"}, {"agent", json::Value::object({{"mode", "chat"}})}});
}

bool is_image_path(std::string_view path) {
  std::string lower = corvex::remote::ascii_lower(path);
  for (std::string_view ext : {".png", ".jpg", ".jpeg", ".gif", ".webp"}) {
    // The length test must come first: for a name shorter than the ending the unsigned subtraction
    // would wrap and compare would throw.
    if (lower.size() >= ext.size() && lower.compare(lower.size() - ext.size(), ext.size(), ext) == 0) return true;
  }
  return false;
}

json::Value attachment_values(const std::vector<AttachmentRef>& attachments) {
  json::Value list = json::Value::array();
  for (const AttachmentRef& a : attachments) {
    // The path decides the kind, not the name: path "a.png" with name "notes" goes out as an
    // image.
    list.push(json::Value::object(
        {{"kind", is_image_path(a.path) ? "image" : "file"}, {"path", a.path}, {"name", a.name}}));
  }
  return list;
}

ApiClient::ApiClient(std::shared_ptr<corvex::remote::Connection> connection) : connection_(std::move(connection)) {}

Failure ApiClient::nothing(const std::string& method, const std::string& path) const {
  return Failure(method + " " + path + " answered nothing");
}

Result<HubAnswer> ApiClient::check_status(const std::string& method, const std::string& path, HubAnswer answer) const {
  if (answer.status >= 200 && answer.status <= 299) return answer;
  // The body is not read here, so callers get one distinct error for a lost sign-in. A 401 from a
  // local hub goes on as an ordinary refusal.
  if (answer.status == 401 && !connection_->is_local()) return ApiError::unauthorized();
  std::string message = method + " " + path + " failed with " + std::to_string(answer.status);
  // The hub's own "error" text wins. A body that is not JSON, or has no such string, keeps the
  // built message, such as "GET /api/x failed with 503".
  json::Result<json::Value> body = json::parse(answer.body);
  if (body) {
    if (const json::Value* e = body->find("error"); e && e->is_string()) message = e->as_string();
  }
  return ApiError::refused(answer.status, std::move(message));
}

Result<HubAnswer> ApiClient::fetch(const std::string& method, const std::string& path) const {
  corvex::Result<HubAnswer> answer = connection_->send(method, path, std::nullopt, std::nullopt);
  if (!answer) return answer.take_error();
  return check_status(method, path, std::move(*answer));
}

Result<std::string> ApiClient::get_timed(const std::string& path, const corvex::remote::AnswerCheck* check) const {
  auto start = std::chrono::steady_clock::now();
  corvex::Result<HubAnswer> answer = connection_->send("GET", path, std::nullopt, std::nullopt, check);
  if (!answer) return answer.take_error();
  // Logged before the status check, so refused answers are timed too; a transport error has
  // already returned.
  timing::log_request(path, std::chrono::steady_clock::now() - start);
  Result<HubAnswer> checked = check_status("GET", path, std::move(*answer));
  if (!checked) return checked.take_error();
  return std::move(checked->body);
}

Result<std::optional<json::Value>> ApiClient::send_json(const std::string& method, const std::string& path,
                                                        const std::optional<json::Value>& body, bool body_optional) const {
  // Both stay unset without a body, so no content type is sent for a body that is not there.
  std::optional<std::string> type;
  std::optional<std::string> bytes;
  if (body) {
    bytes = json::to_text(*body);  // one pass into the writer's buffer, moved to the transport
    type = "application/json";
  }
  corvex::Result<HubAnswer> answer = connection_->send(method, path, type, bytes);
  if (!answer) return answer.take_error();
  // Comes before any look at the body, so body_optional can't hide a refusal.
  Result<HubAnswer> checked = check_status(method, path, std::move(*answer));
  if (!checked) return checked.take_error();
  // No answer: 204, or a body of nothing but white space (the hub did what was asked).
  if (checked->status == 204 ||
      std::all_of(checked->body.begin(), checked->body.end(),
                  [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }))
    return std::optional<json::Value>();
  Result<json::Value> value = detail::read_value(checked->body);
  if (!value) {
    // The hub did what was asked; an answer the caller only reads for extras is then none.
    if (body_optional) return std::optional<json::Value>();
    return value.take_error();
  }
  return std::optional<json::Value>(std::move(*value));
}

Result<void> ApiClient::write(const std::string& method, const std::string& path,
                              const std::optional<json::Value>& body) const {
  // Nothing is read from the answer: a 2xx means the hub did it, whatever its body.
  Result<std::optional<json::Value>> r = send_json(method, path, body, true);
  if (!r) return r.take_error();
  return {};
}

namespace {
// Turns an icon into PNG; SDL_image picks the entry.
Result<std::string> ico_to_png(const std::string& bytes) {
  // Reads straight from the caller's string without a copy, so `bytes` must stay alive until the
  // stream is closed.
  SDL_RWops* in = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!in) return Failure(std::string(SDL_GetError()));
  SDL_Surface* surface = IMG_LoadICO_RW(in);
  // Closed before the surface is tested, so the failed and the good path both release it.
  SDL_RWclose(in);
  if (!surface) return Failure(std::string(IMG_GetError()));
  std::string out;
  SDL_RWops* sink = SDL_AllocRW();
  if (!sink) {
    SDL_FreeSurface(surface);
    return Failure(std::string(SDL_GetError()));
  }
  // The callbacks are lambdas without captures, as SDL takes plain function pointers; they reach
  // the output string through this field.
  sink->hidden.unknown.data1 = &out;
  sink->write = [](SDL_RWops* ctx, const void* p, size_t size, size_t num) -> size_t {
    static_cast<std::string*>(ctx->hidden.unknown.data1)->append(static_cast<const char*>(p), size * num);
    // SDL counts objects, not bytes: size 1 and num 512 appends 512 bytes and reports 512, a full
    // write.
    return num;
  };
  sink->close = [](SDL_RWops* ctx) -> int {
    // Frees just the SDL handle; the string belongs to the enclosing function and outlives it.
    SDL_FreeRW(ctx);
    return 0;
  };
  sink->size = [](SDL_RWops*) -> Sint64 { return -1; };
  // The sink only grows, so a seek moves nothing and reports the end.
  sink->seek = [](SDL_RWops* ctx, Sint64, int) -> Sint64 {
    return static_cast<Sint64>(static_cast<std::string*>(ctx->hidden.unknown.data1)->size());
  };
  sink->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
  int rc = IMG_SavePNG_RW(surface, sink, 1);  // closes the sink
  SDL_FreeSurface(surface);
  if (rc != 0) return Failure(std::string(IMG_GetError()));
  return out;
}
}  // namespace

Result<Image> ApiClient::get_image(const std::string& path) const {
  Result<HubAnswer> answer = fetch("GET", path);
  if (!answer) return answer.take_error();
  // Compared exactly, so a content type with parameters after it passes through unconverted.
  if (answer->content_type == "image/vnd.microsoft.icon" || answer->content_type == "image/x-icon") {
    Result<std::string> png = ico_to_png(answer->body);
    if (!png) return png.take_error();
    return Image{"image/png", std::move(*png)};
  }
  return Image{std::move(answer->content_type), std::move(answer->body)};
}

Result<std::string> ApiClient::get_bytes(const std::string& path) const {
  Result<HubAnswer> answer = fetch("GET", path);
  if (!answer) return answer.take_error();
  return std::move(answer->body);
}

Result<void> ApiClient::put_icon_bytes(const std::string& path, std::string bytes) const {
  corvex::Result<HubAnswer> answer = connection_->send("PUT", path, std::string("image/x-icon"), std::move(bytes));
  if (!answer) return answer.take_error();
  Result<HubAnswer> checked = check_status("PUT", path, std::move(*answer));
  if (!checked) return checked.take_error();
  return {};
}

Result<void> ApiClient::stream_events(const std::string& method, const std::string& path,
                                      const std::optional<std::string>& body, std::chrono::milliseconds idle,
                                      const StopCheck& stop,
                                      const std::function<void(const std::string&)>& on_data) const {
  // Lives outside the callback because an event may be split over several chunks, and the decoder
  // has to carry the first part over.
  corvex::remote::sse::SseDecoder decoder;
  // An empty `stop` is replaced by one that says no, since calling an empty std::function throws.
  corvex::remote::StreamResult r = connection_->stream(
      method, path, body, idle, stop ? stop : StopCheck([] { return false; }),
      [&](std::string_view chunk) { return corvex::remote::sse::feed(decoder, chunk, on_data); });
  if (!r) return r.take_error();
  // The hub may give an ordinary answer in place of a stream; its status then decides the result.
  if (auto* refused = std::get_if<HubAnswer>(&*r)) {
    Result<HubAnswer> checked = check_status(method, path, std::move(*refused));
    if (!checked) return checked.take_error();
  }
  return {};
}

}  // namespace api
