/*
 * Runs and tears down coroutine tasks through their shared TaskCore. schedule posts a core to the
 * main dispatcher, whose queue later calls TaskCore::resume. When the coroutine ends, its final
 * awaiter marks the core done, frees a detached or cancelled frame and schedules the awaiting
 * task. A static map keeps detached cores alive until they end or destroy_detached_tasks takes
 * them.
 */
#include "gui/task.h"

#include <unordered_map>

namespace gui::detail {

namespace {
std::shared_ptr<Dispatcher>& dispatcher_slot() {
  static std::shared_ptr<Dispatcher> d;
  return d;
}
std::unordered_map<TaskCore*, std::shared_ptr<TaskCore>>& detached_tasks() {
  static std::unordered_map<TaskCore*, std::shared_ptr<TaskCore>> m;
  return m;
}
}  // namespace

std::shared_ptr<Dispatcher> main_dispatcher() { return dispatcher_slot(); }
void set_main_dispatcher(std::shared_ptr<Dispatcher> d) { dispatcher_slot() = std::move(d); }

void TaskCore::resume(std::shared_ptr<TaskCore> core) {
  if (core->cancelled || core->done || !core->handle) return;
  bool was_running = core->running;
  core->running = true;
  core->handle.resume();
  core->running = was_running;
}

void schedule_with(const std::shared_ptr<Dispatcher>& d, std::shared_ptr<TaskCore> core) {
  if (!d) return;
  d->dispatch_on_main([core = std::move(core)]() mutable { TaskCore::resume(std::move(core)); });
}

void schedule(std::shared_ptr<TaskCore> core) { schedule_with(main_dispatcher(), std::move(core)); }

void register_detached(const std::shared_ptr<TaskCore>& core) { detached_tasks()[core.get()] = core; }
void unregister_detached(TaskCore* core) { detached_tasks().erase(core); }

void destroy_detached_tasks() {
  // Destroying a frame runs destructors that may reach the map again, so the loop walks a
  // moved-out map.
  auto tasks = std::move(detached_tasks());
  detached_tasks().clear();
  for (auto& [ptr, core] : tasks) {
    if (core->handle && !core->running) {
      core->cancelled = true;
      auto h = std::exchange(core->handle, {});
      h.destroy();
    }
  }
}

void PromiseBase::FinalAwaiter::await_suspend(std::coroutine_handle<> h) noexcept {
  auto c = core;  // the frame (and this awaiter) may go below
  c->done = true;
  auto cont = std::move(c->continuation);
  auto on_done = std::move(c->on_done);
  // Otherwise the frame stays, because the owning Task still reads the result from its promise.
  if (c->detached || c->cancelled) {
    c->handle = {};
    if (c->detached) unregister_detached(c.get());
    h.destroy();
  }
  if (cont) schedule(std::move(cont));
  if (on_done) on_done();
}

}  // namespace gui::detail
