#include "api/shell_socket.h"

#include <atomic>
#include <condition_variable>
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

// Gives the view one of the stream's events; false once the socket is over (the host closed it or
// the view went).
bool deliver(remote::SocketEvent& event, const remote::Sender<ShellEvent>& output) {
  if (auto* text = std::get_if<se::Text>(&event)) {
    size_t weight = text->text.size();
    return output.send(shell_event::Data{std::move(text->text)}, weight);
  }
  if (auto* bin = std::get_if<se::Binary>(&event)) {
    size_t weight = bin->bytes.size();
    return output.send(shell_event::Data{std::move(bin->bytes)}, weight);
  }
  if (auto* closed = std::get_if<se::Closed>(&event)) {
    bool permanent = closed->code == 1000 || closed->code >= 4000;
    output.send(shell_event::Closed{closed->reason.empty() ? "disconnected" : closed->reason, permanent});
    return false;
  }
  return true;
}

// The stream's events on their way to the view, for a stream that tells when it queued one: the
// thread that queued it (the stream's own) passes it on at once, so no thread of the socket's wakes
// between the host and the view. While the view has a few MiB it has not taken, events stay in the
// stream, whose reading in turn stops; the socket's task waits for room and resumes the passing.
struct Forwarder {
  std::mutex mutex;  // one thread passes events on at a time, so they keep their order
  std::condition_variable changed;  // the socket ended, or the view is full
  // Null once the socket is over: a call that comes after that touches neither.
  remote::SocketStream* stream = nullptr;
  const remote::Sender<ShellEvent>* output = nullptr;
  bool full = false;

  // Every event the stream holds, while the view has room.
  void pass_on() {
    std::unique_lock lock(mutex);
    full = false;
    while (stream) {
      if (output->queued_weight() > remote::kMaxQueuedBytes) {
        full = true;
        break;
      }
      bool ended = false;
      auto event = stream->next(0ms, &ended);
      if (!event) {
        if (ended) {
          output->send(shell_event::Closed{"disconnected", false});
          stop();
        }
        break;
      }
      if (!deliver(*event, *output)) stop();
    }
    const bool tell = full || !stream;
    lock.unlock();
    if (tell) changed.notify_all();
  }
  void stop() {  // under `mutex`
    stream = nullptr;
    output = nullptr;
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

  // Output. The view letting go of its sender ends the socket; a text that could not be sent ends
  // the stream, which reports it here.
  auto over = [&] { return pump->input.is_finished(); };
  auto forward = std::make_shared<Forwarder>();
  forward->stream = &stream;
  forward->output = &output;
  if (stream.set_ready([forward] { forward->pass_on(); })) {
    forward->pass_on();  // what came before
    for (;;) {
      bool full;
      {
        std::unique_lock lock(forward->mutex);
        forward->changed.wait_for(lock, 250ms, [&] { return !forward->stream || forward->full; });
        if (!forward->stream) break;
        full = forward->full;
      }
      if (over()) break;
      if (full && output.wait_room(remote::kMaxQueuedBytes / 2, 250ms)) forward->pass_on();
    }
    stream.set_ready(nullptr);
    std::lock_guard lock(forward->mutex);  // a call already under way has ended; a later one does nothing
    forward->stop();
  } else {
    // On the task's own thread. While the view has a few MiB it has not taken, nothing more is
    // read from the socket, which in turn stops reading from the host.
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
      while (!std::holds_alternative<se::Closed>(*event) && !over() &&
             output.queued_weight() > remote::kMaxQueuedBytes) {
        (void)output.wait_room(remote::kMaxQueuedBytes / 2, 250ms);
      }
      if (!deliver(*event, output)) break;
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
