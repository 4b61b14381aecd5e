// What the relay session does with each message from the host: opens it, takes out its tunnel
// frames and hands each to the waiter of its request or socket. Plain code without Asio, so that
// it can be fuzzed with coverage.
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "remote/base64.h"
#include "remote/relay.h"
#include "remote/text.h"

namespace corvex::remote {

// Only payload bytes count towards a queue's weight: a Head weighs its body and not its content
// type, and an End weighs 0. A Head with a 300-byte body therefore weighs 300.
size_t event_bytes(const RelayEvent& event) {
  if (auto* head = std::get_if<relay_event::Head>(&event)) return head->body.size();
  if (auto* chunk = std::get_if<relay_event::Chunk>(&event)) return chunk->bytes.size();
  return 0;
}

// Opened, Error and Closed weigh 0, even a Closed that carries a reason, so only Text and Binary
// can fill a socket's queue.
size_t event_bytes(const SocketEvent& event) {
  if (auto* text = std::get_if<socket_event::Text>(&event)) return text->text.size();
  if (auto* bytes = std::get_if<socket_event::Binary>(&event)) return bytes->bytes.size();
  return 0;
}

namespace relay {

namespace {
using Kind = TunnelMessage::Kind;

// Must be called with the table's mutex held, since it reads and erases waiters without locking.
// An id that is unknown, or that belongs to a request, drops the event without a reply.
std::optional<TunnelMessage> deliver_socket_event(PendingTable& table, uint64_t id, SocketEvent event) {
  auto it = table.waiters.find(id);
  if (it == table.waiters.end()) return std::nullopt;
  auto* socket = std::get_if<Sender<SocketEvent>>(&it->second);
  if (!socket) return std::nullopt;
  // Measured before the event is moved into the queue; afterwards its string could be empty and
  // count as 0.
  size_t weight = event_bytes(event);
  // A failed send means nobody takes this socket's events any more, so the waiter goes and the
  // host is told to close its end with 1000.
  if (!socket->send(std::move(event), weight)) {
    table.waiters.erase(it);
    return TunnelMessage::ws_close(id, 1000);
  }
  return std::nullopt;
}

// Header names match in any letter case and the first match decides: if its value is not a string
// the result is empty, even when a later header would fit.
std::string content_type_of(const TunnelMessage& msg) {
  for (const auto& [name, value] : msg.answer_headers) {
    if (ascii_lower(name) != "content-type") continue;
    if (const json::String* text = value.get_string()) return *text;
    return {};
  }
  return {};
}

const char* const kBadBase64 = "the host sent an answer that is not valid base64";
}  // namespace

namespace {
// An answer's last event, given once the table is unlocked.
using LastEvent = std::optional<std::pair<Sender<RelayEvent>, RelayEvent>>;

// Runs under the table's mutex, held by dispatch. At most one of `request` and `socket` is
// non-null, and both point into the map entry at `it`, so neither may be used once that entry is
// erased.
std::optional<TunnelMessage> dispatch_locked(PendingTable& table, const TunnelMessage& msg, LastEvent& last) {
  auto it = table.waiters.find(msg.id);
  auto* request = it == table.waiters.end() ? nullptr : std::get_if<Sender<RelayEvent>>(&it->second);
  auto* socket = it == table.waiters.end() ? nullptr : std::get_if<Sender<SocketEvent>>(&it->second);
  // An answer that does not decode is ended with an error rather than passed on as empty bytes.
  auto end_bad_answer = [&](bool cancel) -> std::optional<TunnelMessage> {
    // The sender is moved out first because erasing the entry destroys whatever it still holds.
    Sender<RelayEvent> waiter = std::move(*request);
    table.waiters.erase(it);
    waiter.send(relay_event::End{kBadBase64});
    if (cancel) return TunnelMessage::req_cancel(msg.id);
    return std::nullopt;
  };
  switch (msg.kind) {
    case Kind::Res: {
      if (!request) return std::nullopt;
      relay_event::Head head;
      head.content_type = content_type_of(msg);
      head.status = msg.status;
      head.streamed = msg.stream.value_or(false);
      if (msg.body) {
        auto bytes = base64::decode(*msg.body);
        // Only a streamed answer is cancelled towards the host: an unstreamed one arrived whole in
        // this message, so nothing more is to come.
        if (!bytes) return end_bad_answer(head.streamed);
        head.body = std::move(*bytes);
      }
      // An unstreamed head is the whole answer. Its waiter leaves the table here and gets no
      // separate End event, while a streamed one stays registered for its ResBody and ResEnd
      // messages.
      if (!head.streamed) {
        last.emplace(std::move(*request), std::move(head));
        table.waiters.erase(it);
        return std::nullopt;
      }
      size_t weight = head.body.size();
      if (!request->send(std::move(head), weight)) {
        table.waiters.erase(it);
        return TunnelMessage::req_cancel(msg.id);
      }
      return std::nullopt;
    }
    case Kind::ResBody: {
      if (!request) return std::nullopt;
      auto bytes = base64::decode(msg.b64.value_or(""));
      if (!bytes) return end_bad_answer(true);
      size_t weight = bytes->size();
      if (!request->send(relay_event::Chunk{std::move(*bytes)}, weight)) {
        table.waiters.erase(it);
        return TunnelMessage::req_cancel(msg.id);
      }
      return std::nullopt;
    }
    // A request gets its End through `last`, after the unlock. A socket waiter under this id is
    // dropped without an event, which releases the table's sending end.
    case Kind::ResEnd:
      if (request) {
        last.emplace(std::move(*request), relay_event::End{msg.error});
        table.waiters.erase(it);
      } else if (socket) {
        table.waiters.erase(it);
      }
      return std::nullopt;
    case Kind::WsOpened:
      return deliver_socket_event(table, msg.id, socket_event::Opened{});
    case Kind::WsError:
      // An error finishes the socket: the waiter is erased, so later messages with this id find
      // nobody and are ignored.
      if (socket) {
        Sender<SocketEvent> waiter = std::move(*socket);
        table.waiters.erase(it);
        waiter.send(socket_event::Error{msg.status});
      } else if (request) {
        table.waiters.erase(it);
      }
      return std::nullopt;
    case Kind::WsMsg:
      // Text wins when a message carries both `data` and `b64`; with neither, it is ignored.
      if (msg.data) return deliver_socket_event(table, msg.id, socket_event::Text{*msg.data});
      if (msg.b64) {
        auto bytes = base64::decode(*msg.b64);
        if (!bytes) {
          if (!socket) return std::nullopt;
          // Closing beats handing the terminal a silently emptied message.
          Sender<SocketEvent> waiter = std::move(*socket);
          table.waiters.erase(it);
          waiter.send(socket_event::Closed{1007, "the host sent a message that is not valid base64"});
          // Both sides learn of the bad message: the local waiter got Closed with 1007, and this
          // reply closes the host's end with the same code.
          return TunnelMessage::ws_close(msg.id, 1007);
        }
        return deliver_socket_event(table, msg.id, socket_event::Binary{std::move(*bytes)});
      }
      return std::nullopt;
    case Kind::WsClose:
      if (socket) {
        Sender<SocketEvent> waiter = std::move(*socket);
        table.waiters.erase(it);
        // 1005 is WebSocket's code for a close that carried no status, used here when the host
        // named none.
        waiter.send(socket_event::Closed{msg.code.value_or(1005), msg.reason.value_or("")});
      } else if (request) {
        table.waiters.erase(it);
      }
      return std::nullopt;
    case Kind::Req:
    case Kind::ReqCancel:
    case Kind::WsOpen:
      return std::nullopt;
  }
  return std::nullopt;
}
}  // namespace

std::optional<TunnelMessage> dispatch(PendingTable& table, const TunnelMessage& msg) {
  LastEvent last;
  std::optional<TunnelMessage> reply;
  {
    std::lock_guard lock(table.mutex);
    reply = dispatch_locked(table, msg, last);
  }
  // The receiver woken by its answer's end goes straight on to release its request, which takes
  // the table's lock: it is woken once the lock is free.
  if (last) {
    // Taken in a statement of its own, because the order in which a call's arguments are evaluated
    // is not fixed and the event is moved in the same call.
    const size_t weight = event_bytes(last->second);
    last->first.send(std::move(last->second), weight);
  }
  return reply;
}

void fail_all(PendingTable& table, const std::string& text) {
  // Set before the waiters are taken out, so whoever locks the table after this function has let
  // go of it also sees it closed.
  table.closed.store(true);
  std::map<uint64_t, Waiter> waiters;
  std::lock_guard lock(table.mutex);
  // Leaves the table empty, so a second call finds no waiters to end and each one gets a single
  // final event.
  waiters.swap(table.waiters);
  for (auto& [id, waiter] : waiters) {
    if (auto* r = std::get_if<Sender<RelayEvent>>(&waiter)) r->send(relay_event::End{text});
    else std::get<Sender<SocketEvent>>(waiter).send(socket_event::Closed{1006, text});
  }
  waiters.clear();  // releases every sending end
}

Result<std::vector<TunnelMessage>> take_message(PendingTable& table, noise::CipherState& recv, std::string& rx,
                                                std::string_view message) {
  // Checked before any decryption; a message of exactly kMaxMessage bytes still passes.
  if (message.size() > noise::kMaxMessage) return fail("the relay sent a message over 65,535 bytes");
  // Each decryption moves `recv` on to the next nonce, so messages must be passed in the order
  // they arrived, each one once.
  auto plain = noise::decrypt(recv, {}, message);
  if (!plain) return plain.take_error();
  // `rx` keeps an unfinished frame between calls and must stay with the same session. A message
  // that ends in the middle of a frame can give no tunnel messages, and so no replies, without
  // being an error.
  auto messages = tunnel::decode_frames(rx, *plain);
  if (!messages) return messages.take_error();
  std::vector<TunnelMessage> replies;
  // Every dispatch locks the table anew, so the caller must not hold its mutex. Replies keep the
  // order of the messages that caused them.
  for (const auto& msg : *messages) {
    if (auto reply = dispatch(table, msg)) replies.push_back(std::move(*reply));
  }
  return replies;
}

bool wait_for_room(PendingTable& table, std::function<void()> wake) {
  std::lock_guard lock(table.mutex);
  for (auto& [id, waiter] : table.waiters) {
    // Strictly more: a queue of exactly 4 MiB still has room.
    bool full = std::visit([](const auto& s) { return s.queued_weight() > kMaxQueuedBytes; }, waiter);
    if (!full) continue;
    // `wake` is moved into the first full queue found, and waits until that one is down to 2 MiB.
    // Other queues may be full too, so the caller has to ask again after being woken.
    std::visit([&](const auto& s) { s.when_room(kMaxQueuedBytes / 2, std::move(wake)); }, waiter);
    return true;
  }
  return false;
}

// Only a lost Req ends a request, and only a lost WsOpen or WsMsg ends a socket. For other kinds,
// such as a cancel or a close, the waiter stays as it is.
void fail_unsent(PendingTable& table, const TunnelMessage& msg, const std::string& text) {
  std::lock_guard lock(table.mutex);
  auto it = table.waiters.find(msg.id);
  if (it == table.waiters.end()) return;
  if (auto* r = std::get_if<Sender<RelayEvent>>(&it->second); r && msg.kind == Kind::Req) {
    Sender<RelayEvent> waiter = std::move(*r);
    table.waiters.erase(it);
    waiter.send(relay_event::End{text});
  } else if (auto* s = std::get_if<Sender<SocketEvent>>(&it->second);
             s && (msg.kind == Kind::WsOpen || msg.kind == Kind::WsMsg)) {
    Sender<SocketEvent> waiter = std::move(*s);
    table.waiters.erase(it);
    // 1009 is WebSocket's code for a message too big to process.
    waiter.send(socket_event::Closed{1009, text});
  }
}
}  // namespace relay
}  // namespace corvex::remote
