#include "api/shell_socket.h"

#include <atomic>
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
  std::atomic<bool> done{false};

  // Input pump: one message per text, sent at once.
  std::thread input_pump([&] {
    while (!done) {
      remote::RecvStatus status;
      auto text = input.recv_for(250ms, &status);
      if (text) {
        if (!stream.send_text(std::move(*text))) break;
      } else if (status == remote::RecvStatus::Closed) {
        break;
      }
    }
    done = true;
  });

  // Output pump, on the task's own thread. While the view has a few MiB it has not taken, nothing
  // more is read from the socket, which in turn stops reading from the host.
  auto send_data = [&](std::string bytes) {
    while (!done && output.queued_weight() > remote::kMaxQueuedBytes) {
      (void)output.wait_room(remote::kMaxQueuedBytes / 2, 250ms);
    }
    size_t weight = bytes.size();
    return output.send(shell_event::Data{std::move(bytes)}, weight);
  };
  while (!done) {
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
  done = true;
  input_pump.join();
  stream.close();
  socket->reset();
  output.reset();
}

}  // namespace corvex::api
