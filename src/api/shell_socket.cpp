#include "api/shell_socket.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "remote/connection.h"

namespace corvex::api {

using namespace std::chrono_literals;
namespace se = remote::socket_event;

ShellSocket ShellSocket::open(ShellTarget target, Spawn spawn) {
  auto [in_tx, in_rx] = remote::make_channel<std::string>();
  auto [out_tx, out_rx] = remote::make_channel<ShellEvent>();
  // std::function needs a copyable callable: the task's state travels in a shared box.
  struct Box {
    ShellTarget target;
    remote::Receiver<std::string> input;
    remote::Sender<ShellEvent> output;
  };
  auto box = std::make_shared<Box>(Box{std::move(target), std::move(in_rx), std::move(out_tx)});
  auto task = [box] { connect(std::move(box->target), std::move(box->input), std::move(box->output)); };
  if (spawn) spawn(task);
  else std::thread(task).detach();
  ShellSocket s;
  s.input = std::move(in_tx);
  s.output = std::move(out_rx);
  return s;
}

namespace {
// The texts' way to the stream, shared with the input channel's notify, which runs on the thread
// that queued a text and may outlive the stream: it reaches the stream only under `mutex`.
struct InputPump {
  std::mutex mutex;
  remote::SocketStream* stream = nullptr;  // null once the task lets go of it
  remote::Receiver<std::string> input;
  std::atomic<bool> failed{false};

  // Every text queued so far, in order.
  void send_queued() {
    std::lock_guard lock(mutex);
    if (!stream || failed) return;
    while (auto text = input.try_recv())
      if (!stream->send_text(std::move(*text))) {
        failed = true;
        return;
      }
  }
};
}  // namespace

void ShellSocket::connect(ShellTarget target, remote::Receiver<std::string> input,
                          remote::Sender<ShellEvent> output) {
  auto& conn = *target.connection;
  auto socket = conn.websocket(target.path);
  if (!socket) {
    bool revoked = conn.revoked();
    output.send(shell_event::Closed{revoked ? kRevokedText : socket.error().message, revoked});
    return;
  }
  auto& stream = **socket;

  // A text goes to the stream from the thread that queued it (the stream does not block): no
  // thread of the socket's own sits between a key and the host.
  auto pump = std::make_shared<InputPump>();
  pump->input = std::move(input);
  pump->stream = &stream;
  pump->input.set_notify([weak = std::weak_ptr<InputPump>(pump)] {
    if (auto p = weak.lock()) p->send_queued();
  });
  pump->send_queued();  // what was queued while connecting

  // Output, on the task's own thread. While the view has a few MiB it has not taken, nothing more
  // is read from the socket, which in turn stops reading from the host. The view letting go of its
  // sender ends the socket; a text that could not be sent ends the stream, which reports it here.
  auto over = [&] { return pump->input.is_finished(); };
  auto send_data = [&](std::string bytes) {
    while (!over() && output.queued_weight() > remote::kMaxQueuedBytes) {
      (void)output.wait_room(remote::kMaxQueuedBytes / 2, 250ms);
    }
    size_t weight = bytes.size();
    return output.send(shell_event::Data{std::move(bytes)}, weight);
  };
  while (!over()) {
    bool ended = false;
    auto event = stream.next(250ms, &ended);
    if (!event) {
      if (ended) {
        output.send(shell_event::Closed{"disconnected", false});
        break;
      }
      continue;
    }
    if (auto* text = std::get_if<se::Text>(&*event)) {
      if (!send_data(std::move(text->text))) break;
    } else if (auto* bin = std::get_if<se::Binary>(&*event)) {
      if (!send_data(std::move(bin->bytes))) break;
    } else if (auto* closed = std::get_if<se::Closed>(&*event)) {
      bool permanent = closed->code == 1000 || closed->code >= 4000;
      output.send(shell_event::Closed{closed->reason.empty() ? "disconnected" : closed->reason, permanent});
      break;
    }
  }
  {
    std::lock_guard lock(pump->mutex);
    pump->stream = nullptr;
  }
  pump->input.set_notify(nullptr);
  stream.close();
  socket->reset();
  output.reset();
  pump->input.reset();
}

}  // namespace corvex::api
