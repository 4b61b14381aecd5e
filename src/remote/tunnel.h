#pragma once
// The tunnel inside the relay channel: frames of a 4-byte big-endian length and one JSON message.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/value.h"
#include "result.h"

namespace corvex::remote {

inline constexpr uint32_t kMaxTunnelMessage = 16'777'216;

struct TunnelMessage {
  enum class Kind { Req, Res, ResBody, ResEnd, ReqCancel, WsOpen, WsOpened, WsError, WsMsg, WsClose };

  Kind kind = Kind::Req;
  uint64_t id = 0;
  std::string method;                         // req
  std::string path;                           // req, ws-open
  std::map<std::string, std::string> headers;  // req, ws-open: written in name order
  // res: names with any JSON values, in the order received.
  std::vector<std::pair<std::string, json::Value>> answer_headers;
  std::optional<std::string> body;  // req, res: base64
  uint16_t status = 0;              // res, ws-error
  std::optional<bool> stream;       // res
  std::optional<std::string> b64;   // res-body (required), ws-msg
  std::optional<std::string> error;  // res-end
  std::optional<std::string> data;   // ws-msg
  std::optional<uint16_t> code;      // ws-close
  std::optional<std::string> reason;  // ws-close

  // The frame: length prefix and compact JSON.
  Result<std::string> write_json() const;
  // A parsed value as a message; none when it is no tunnel message.
  static std::optional<TunnelMessage> read(const json::Value& value);

  static TunnelMessage req(uint64_t id, std::string method, std::string path, std::map<std::string, std::string> headers,
                           std::optional<std::string> body_b64);
  static TunnelMessage req_cancel(uint64_t id);
  static TunnelMessage ws_open(uint64_t id, std::string path, std::map<std::string, std::string> headers);
  static TunnelMessage ws_text(uint64_t id, std::string text);
  static TunnelMessage ws_close(uint64_t id, std::optional<uint16_t> code, std::optional<std::string> reason = {});
};

const char* kind_name(TunnelMessage::Kind kind);

namespace tunnel {
// Appends `bytes` to `buffer` and takes out every complete frame; a frame that is no tunnel message
// is skipped. On an error nothing is consumed and the stream cannot be framed again.
Result<std::vector<TunnelMessage>> decode_frames(std::string& buffer, std::string_view bytes);
}  // namespace tunnel

}  // namespace corvex::remote
