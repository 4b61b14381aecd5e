// The flood: a hub whose every read answers a huge list of small numbers, to hold the client's
// memory bounds (error answers read only as far as needed, typed readers failing at once).
#include "hub_impl.h"

namespace fixture_hub {

namespace {
std::string small_numbers(std::size_t bytes) {
  std::string s;
  s.reserve(bytes < 2 ? 2 : bytes + 1);
  s += '[';
  while (s.size() + 2 < bytes) s += "1,";
  s += "1]";
  return s;
}
}  // namespace

void FixtureHub::Impl::set_flood(const json& body) {
  Flood next;
  next.bytes = body.value("bytes", std::size_t{0});
  next.status = next.bytes ? body.value("status", 200) : 0;
  next.stream = body.value("stream", false);
  std::lock_guard lock(mutex);
  // The body is kept while the size stays: switching the status costs no new 60 MB.
  next.body = next.bytes && flood.body && flood.bytes == next.bytes ? flood.body : nullptr;
  flood = std::move(next);
}

bool FixtureHub::Impl::answer_flood(const Request& r, Reply& reply) {
  if (r.method != "GET" || r.path.rfind("/api/", 0) != 0 || r.path == "/api/server") return false;
  std::shared_ptr<const std::string> body;
  int status = 0;
  bool stream = false;
  {
    std::lock_guard lock(mutex);
    if (!flood.status) return false;
    if (!flood.body) flood.body = std::make_shared<const std::string>(small_numbers(flood.bytes));
    body = flood.body;
    status = flood.status;
    stream = flood.stream;
  }
  if (!stream) {
    reply.send(Response{status, "application/json", *body, {}, 0, false, false, std::nullopt});
    return true;
  }
  if (!reply.begin(status, "application/json")) return true;
  constexpr std::size_t kPiece = 64 * 1024;
  for (std::size_t at = 0; at < body->size(); at += kPiece)
    if (!reply.chunk(body->substr(at, kPiece))) return true;
  reply.end();
  return true;
}

}  // namespace fixture_hub
