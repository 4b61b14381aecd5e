#include "remote/tunnel.h"

#include <array>
#include <cstring>

#include "json/json.h"

namespace corvex::remote {

using Kind = TunnelMessage::Kind;

namespace {
constexpr std::array<const char*, 10> kNames = {"req",        "res",     "res-body",  "res-end", "req-cancel",
                                                "ws-open",    "ws-opened", "ws-error", "ws-msg",  "ws-close"};

void write_string_map(json::Writer& w, const std::map<std::string, std::string>& m) {
  w.begin_object();
  for (const auto& [k, v] : m) w.key(k).string(v);  // std::map: ascending byte order
  w.end_object();
}

// Field readers: false rejects the whole value.
bool read_id(const json::Value& o, uint64_t& out) {
  const json::Value* v = o.find("id");
  if (!v) return false;
  auto n = v->get_u64();
  if (!n || !v->as_number().is_uint()) return false;
  out = *n;
  return true;
}

bool read_u16(const json::Value* v, uint16_t& out) {
  if (!v || !v->is_number() || !v->as_number().is_uint()) return false;
  uint64_t n = v->as_number().uint_value();
  if (n > 65535) return false;
  out = static_cast<uint16_t>(n);
  return true;
}

bool read_text(const json::Value* v, std::string& out) {
  if (!v || !v->is_string()) return false;
  out = v->as_string();
  return true;
}

// Absent or null: none. Another type rejects.
bool read_opt_text(const json::Value& o, std::string_view key, std::optional<std::string>& out) {
  const json::Value* v = o.find(key);
  if (!v || v->is_null()) return true;
  if (!v->is_string()) return false;
  out = v->as_string();
  return true;
}

bool read_string_map(const json::Value* v, std::map<std::string, std::string>& out) {
  if (!v || !v->is_object()) return false;
  for (const auto& m : v->as_object()) {
    if (!m.value.is_string()) return false;
    out[m.key] = m.value.as_string();
  }
  return true;
}
}  // namespace

const char* kind_name(Kind kind) { return kNames[static_cast<size_t>(kind)]; }

TunnelMessage TunnelMessage::req(uint64_t id, std::string method, std::string path,
                                 std::map<std::string, std::string> headers, std::optional<std::string> body_b64) {
  TunnelMessage m;
  m.kind = Kind::Req;
  m.id = id;
  m.method = std::move(method);
  m.path = std::move(path);
  m.headers = std::move(headers);
  m.body = std::move(body_b64);
  return m;
}

TunnelMessage TunnelMessage::req_cancel(uint64_t id) {
  TunnelMessage m;
  m.kind = Kind::ReqCancel;
  m.id = id;
  return m;
}

TunnelMessage TunnelMessage::ws_open(uint64_t id, std::string path, std::map<std::string, std::string> headers) {
  TunnelMessage m;
  m.kind = Kind::WsOpen;
  m.id = id;
  m.path = std::move(path);
  m.headers = std::move(headers);
  return m;
}

TunnelMessage TunnelMessage::ws_text(uint64_t id, std::string text) {
  TunnelMessage m;
  m.kind = Kind::WsMsg;
  m.id = id;
  m.data = std::move(text);
  return m;
}

TunnelMessage TunnelMessage::ws_close(uint64_t id, std::optional<uint16_t> code, std::optional<std::string> reason) {
  TunnelMessage m;
  m.kind = Kind::WsClose;
  m.id = id;
  m.code = code;
  m.reason = std::move(reason);
  return m;
}

Result<std::string> TunnelMessage::write_json() const {
  json::Writer w(json::Writer::Style::Compact, 64 + (body ? body->size() : 0) + (b64 ? b64->size() : 0) +
                                                   (data ? data->size() : 0));
  w.begin_object().key("t").string(kind_name(kind)).key("id").number(id);
  switch (kind) {
    case Kind::Req:
      w.key("method").string(method).key("path").string(path).key("headers");
      write_string_map(w, headers);
      if (body) w.key("body").string(*body);
      break;
    case Kind::Res:
      w.key("status").number(status).key("headers").begin_object();
      for (const auto& [k, v] : answer_headers) w.key(k).value(v);
      w.end_object();
      if (body) w.key("body").string(*body);
      if (stream) w.key("stream").boolean(*stream);
      break;
    case Kind::ResBody:
      w.key("b64").string(b64.value_or(""));
      break;
    case Kind::ResEnd:
      if (error) w.key("error").string(*error);
      break;
    case Kind::ReqCancel:
    case Kind::WsOpened:
      break;
    case Kind::WsOpen:
      w.key("path").string(path).key("headers");
      write_string_map(w, headers);
      break;
    case Kind::WsError:
      w.key("status").number(status);
      break;
    case Kind::WsMsg:
      if (data) w.key("data").string(*data);
      if (b64) w.key("b64").string(*b64);
      break;
    case Kind::WsClose:
      if (code) w.key("code").number(*code);
      if (reason) w.key("reason").string(*reason);
      break;
  }
  w.end_object();
  const std::string& text = w.text();
  if (text.size() > kMaxTunnelMessage) return fail("a tunnel message is at most 16 MiB");
  std::string frame(4 + text.size(), '\0');
  uint32_t n = static_cast<uint32_t>(text.size());
  frame[0] = static_cast<char>(n >> 24);
  frame[1] = static_cast<char>(n >> 16);
  frame[2] = static_cast<char>(n >> 8);
  frame[3] = static_cast<char>(n);
  std::memcpy(frame.data() + 4, text.data(), text.size());
  return frame;
}

std::optional<TunnelMessage> TunnelMessage::read(const json::Value& v) {
  if (!v.is_object()) return std::nullopt;
  const json::Value* t = v.find("t");
  if (!t || !t->is_string()) return std::nullopt;
  TunnelMessage m;
  size_t k = 0;
  while (k < kNames.size() && t->as_string() != kNames[k]) ++k;
  if (k == kNames.size()) return std::nullopt;
  m.kind = static_cast<Kind>(k);
  if (!read_id(v, m.id)) return std::nullopt;
  switch (m.kind) {
    case Kind::Req:
      if (!read_text(v.find("method"), m.method) || !read_text(v.find("path"), m.path) ||
          !read_string_map(v.find("headers"), m.headers) || !read_opt_text(v, "body", m.body)) {
        return std::nullopt;
      }
      break;
    case Kind::Res: {
      if (!read_u16(v.find("status"), m.status) || !read_opt_text(v, "body", m.body)) return std::nullopt;
      if (const json::Value* h = v.find("headers")) {
        if (!h->is_object()) return std::nullopt;
        for (const auto& member : h->as_object()) m.answer_headers.emplace_back(member.key, member.value);
      }
      const json::Value* s = v.find("stream");
      if (s && !s->is_null()) {
        if (!s->is_bool()) return std::nullopt;
        m.stream = s->as_bool();
      }
      break;
    }
    case Kind::ResBody: {
      std::string b;
      if (!read_text(v.find("b64"), b)) return std::nullopt;
      m.b64 = std::move(b);
      break;
    }
    case Kind::ResEnd:
      if (!read_opt_text(v, "error", m.error)) return std::nullopt;
      break;
    case Kind::ReqCancel:
    case Kind::WsOpened:
      break;
    case Kind::WsOpen:
      if (!read_text(v.find("path"), m.path) || !read_string_map(v.find("headers"), m.headers)) return std::nullopt;
      break;
    case Kind::WsError:
      if (!read_u16(v.find("status"), m.status)) return std::nullopt;
      break;
    case Kind::WsMsg:
      if (!read_opt_text(v, "data", m.data) || !read_opt_text(v, "b64", m.b64)) return std::nullopt;
      break;
    case Kind::WsClose: {
      const json::Value* c = v.find("code");
      if (c && !c->is_null()) {
        uint16_t code;
        if (!read_u16(c, code)) return std::nullopt;
        m.code = code;
      }
      if (!read_opt_text(v, "reason", m.reason)) return std::nullopt;
      break;
    }
  }
  return m;
}

namespace tunnel {

Result<std::vector<TunnelMessage>> decode_frames(std::string& buffer, std::string_view bytes) {
  buffer.append(bytes);
  std::vector<TunnelMessage> out;
  size_t p = 0;
  const auto* b = reinterpret_cast<const unsigned char*>(buffer.data());
  while (buffer.size() - p >= 4) {
    uint32_t n = (uint32_t(b[p]) << 24) | (uint32_t(b[p + 1]) << 16) | (uint32_t(b[p + 2]) << 8) | b[p + 3];
    if (n > kMaxTunnelMessage) return fail("the host sent a tunnel message over 16 MiB");
    if (buffer.size() - p - 4 < n) break;
    auto value = json::parse(std::string_view(buffer).substr(p + 4, n));
    if (!value) return fail(value.error().message);
    if (auto msg = TunnelMessage::read(*value)) out.push_back(std::move(*msg));
    p += 4 + size_t{n};
  }
  buffer.erase(0, p);
  return out;
}

}  // namespace tunnel
}  // namespace corvex::remote
