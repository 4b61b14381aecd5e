/*
 * Checks the application core without drawing: entities and their handlers, globals, coroutine
 * tasks, channels and posting from other threads. Each test makes its own TestApp first, so entity
 * handles and tasks declared after it are destroyed before it. Work is queued, then the test ends
 * an update, parks the dispatcher or moves the manual clock, and only then checks what was
 * recorded. Delays therefore cost no real time, while background work does run on real threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "gui/test_platform.h"

using namespace std::chrono_literals;

namespace {

struct Counter {
  int n = 0;
  std::vector<std::string>* log = nullptr;
  struct Event {
    int value;
  };
  using Event_ = Event;
};

// Records what its handlers and tasks did, in order. It owns its subscriptions and its task, so
// clearing a field ends that delivery or cancels that work while the entity lives on.
struct Watcher {
  std::vector<std::string> seen;
  gui::Subscription sub, events, release;
  gui::Task<void> task;
};

// The handler reads n when it runs, not when notify was called, so it sees 2 although n was 1 at
// the first notify. The two notifies merge into one that keeps the first one's place, ahead of the
// event; the deferred call was queued last and runs last.
TEST(Entities, NotificationsAndEventsWaitForTheOutermostUpdate) {
  gui::TestApp t;
  gui::App& app = t.app();
  auto counter = app.new_entity<Counter>([](auto&) { return Counter{}; });
  auto watcher = app.new_entity<Watcher>([&](gui::Context<Watcher>& cx) {
    Watcher w;
    w.sub = cx.observe(counter, [](Watcher& me, gui::Entity<Counter> c, gui::Context<Watcher>& cx) {
      me.seen.push_back("notify " + std::to_string(c.read(cx).n));
    });
    w.events = cx.subscribe<Counter::Event>(counter, [](Watcher& me, gui::Entity<Counter>, const Counter::Event& e, auto&) {
      me.seen.push_back("event " + std::to_string(e.value));
    });
    return w;
  });
  app.update([&](gui::App& cx) {
    counter.update(cx, [](Counter& c, gui::Context<Counter>& cx) {
      c.n = 1;
      cx.notify();
      cx.emit(Counter::Event{7});
      cx.notify();  // one notification per cycle
      c.n = 2;
    });
    EXPECT_TRUE(watcher.read(cx).seen.empty()) << "handlers run only when the outermost update ends";
    cx.defer([&](gui::App& cx) { watcher.update(cx, [](Watcher& w, auto&) { w.seen.push_back("deferred"); }); });
  });
  EXPECT_EQ(watcher.read(app).seen, (std::vector<std::string>{"notify 2", "event 7", "deferred"}));

  // Dropping the subscription stops delivery.
  watcher.update(app, [](Watcher& w, auto&) { w.sub.reset(); });
  // Only a notify is sent here, so the `events` subscription, still held, adds nothing and the
  // count stays at 3.
  counter.update(app, [](Counter&, gui::Context<Counter>& cx) { cx.notify(); });
  EXPECT_EQ(watcher.read(app).seen.size(), 3u);
}

TEST(Entities, ReleasedWhenTheLastHandleGoes) {
  gui::TestApp t;
  gui::App& app = t.app();
  std::vector<std::string> log;
  auto watcher = app.new_entity<Watcher>([](auto&) { return Watcher{}; });
  // Optional, so that the only strong handle can be dropped in the middle of the test.
  std::optional<gui::Entity<Counter>> counter = app.new_entity<Counter>([](auto&) { return Counter{}; });
  gui::WeakEntity<Counter> weak = counter->downgrade();
  watcher.update(app, [&](Watcher& w, gui::Context<Watcher>& cx) {
    // The handler is given the entity's last state. It logs 6, the value written through the weak
    // handle, not the earlier 5.
    w.release = cx.observe_release(*counter, [&](Watcher&, Counter& c, gui::App&) { log.push_back("released " + std::to_string(c.n)); });
  });
  counter->update(app, [](Counter& c, auto&) { c.n = 5; });
  EXPECT_TRUE(weak.update(app, [](Counter& c, auto&) { c.n = 6; }));
  std::size_t before = app.entity_count();
  counter.reset();
  // An empty update, so that a release handled at the end of an update has run before the checks.
  app.update([](gui::App&) {});
  EXPECT_EQ(log, std::vector<std::string>{"released 6"});
  EXPECT_EQ(app.entity_count(), before - 1);
  // Once the entity is gone, a weak update returns false and must not call its function.
  EXPECT_FALSE(weak.update(app, [](Counter&, auto&) { ADD_FAILURE() << "entity released"; }));
}

// ShownA and ShownB differ in their member, so reading one as the other could not go unnoticed.
// Neither is drawn; render is there to make them views.
struct ShownA {
  int n = 1;
  gui::AnyElement render(gui::Window&, gui::Context<ShownA>&) { return gui::AnyElement(gui::div()); }
};
struct ShownB {
  std::string s = "b";
  gui::AnyElement render(gui::Window&, gui::Context<ShownB>&) { return gui::AnyElement(gui::div()); }
};

// A view hands back its entity only as its own type: a view of another type, or none, gives
// nothing (a wrong entity there would be read as the other type's memory).
TEST(Entities, AViewDowncastsOnlyToItsOwnType) {
  gui::TestApp t;
  auto a = t.app().new_entity<ShownA>([](auto&) { return ShownA{}; });
  gui::AnyView view(a);
  auto back = view.downcast<ShownA>();
  // Stops the test here on failure, since the next lines dereference `back`.
  ASSERT_TRUE(back);
  EXPECT_EQ(back->id(), a.id());
  EXPECT_EQ(back->read(t.app()).n, 1);
  EXPECT_FALSE(view.downcast<ShownB>());
  EXPECT_FALSE(gui::AnyView().downcast<ShownA>());
}

TEST(Globals, ObserversRunOnChange) {
  gui::TestApp t;
  gui::App& app = t.app();
  struct Theme {
    int dark = 0;
  };
  int calls = 0;
  // Adds up the values seen, so the total shows which changes arrived: 1 from set_global and 10
  // from update_global make 11. The subscription has to be held in `sub` for the observer to stay.
  auto sub = app.observe_global<Theme>([&](gui::App& cx) { calls += cx.global<Theme>().dark; });
  app.set_global(Theme{1});
  app.update_global<Theme>([](Theme& th, gui::App&) { th.dark = 10; });
  EXPECT_EQ(calls, 11);
}

TEST(Tasks, DroppingATaskCancelsIt) {
  gui::TestApp t;
  gui::App& app = t.app();
  auto w = app.new_entity<Watcher>([](auto&) { return Watcher{}; });
  w.update(app, [](Watcher& me, gui::Context<Watcher>& cx) {
    // The task is stored in the entity it works on, so it gets a weak handle; a strong one would
    // make the two keep each other alive.
    me.task = cx.spawn([](gui::WeakEntity<Watcher> self, gui::AsyncApp cx) -> gui::Task<void> {
      co_await cx.timer(100ms);
      self.update(cx, [](Watcher& me, auto&) { me.seen.push_back("first"); });
      co_await cx.timer(100ms);
      self.update(cx, [](Watcher& me, auto&) { me.seen.push_back("second"); });
    });
  });
  // At 150 ms the first wait is over and the second still pending, so dropping the task now
  // cancels it in mid-wait. The further second would be ample for "second" to appear if it had not
  // been cancelled.
  t.advance_clock(150ms);
  EXPECT_EQ(w.read(app).seen, std::vector<std::string>{"first"});
  w.update(app, [](Watcher& me, auto&) { me.task = {}; });
  t.advance_clock(1s);
  EXPECT_EQ(w.read(app).seen, std::vector<std::string>{"first"});
}

TEST(Tasks, ATaskMayReplaceItselfAndDetachedTasksRunOn) {
  gui::TestApp t;
  gui::App& app = t.app();
  auto w = app.new_entity<Watcher>([](auto&) { return Watcher{}; });
  w.update(app, [](Watcher& me, gui::Context<Watcher>& cx) {
    // The body has to start after the assignment to me.task. Run inside spawn, it would clear an
    // empty field, and the assignment would then store the live task, which would go on to
    // "never".
    me.task = cx.spawn([](gui::WeakEntity<Watcher> self, gui::AsyncApp cx) -> gui::Task<void> {
      self.update(cx, [](Watcher& me, auto&) {
        me.seen.push_back("ran");
        me.task = {};  // drops the running task: it ends at its next suspension
      });
      co_await cx.timer(10ms);
      self.update(cx, [](Watcher& me, auto&) { me.seen.push_back("never"); });
    });
  });
  int done = 0;
  // The returned task is not stored, and dropping it would cancel the work; detach lets it run to
  // its end.
  app.spawn([&done](gui::AsyncApp cx) -> gui::Task<void> {
    co_await cx.timer(20ms);
    ++done;
  }).detach();
  t.advance_clock(50ms);
  EXPECT_EQ(w.read(app).seen, std::vector<std::string>{"ran"});
  EXPECT_EQ(done, 1);
}

TEST(Tasks, TimersFireInOrderOnTheManualClock) {
  gui::TestApp t;
  gui::App& app = t.app();
  std::vector<int> fired;
  // Spawned out of order on purpose: the expected order follows the due times, not the order of
  // spawning.
  for (int ms : {30, 10, 20})
    app.spawn([ms, &fired](gui::AsyncApp cx) -> gui::Task<void> {
      co_await cx.timer(std::chrono::milliseconds(ms));
      fired.push_back(ms);
    }).detach();
  t.advance_clock(15ms);
  EXPECT_EQ(fired, std::vector<int>{10});
  // The clock now stands at exactly 30 ms, so this also checks that a timer fires when its due
  // time is reached, not only when it is passed.
  t.advance_clock(15ms);
  EXPECT_EQ(fired, (std::vector<int>{10, 20, 30}));
}

TEST(Tasks, BackgroundWorkComesBackToTheMainThread) {
  gui::TestApp t;
  gui::App& app = t.app();
  std::thread::id main = std::this_thread::get_id();
  std::optional<int> result;
  bool on_main = false;
  auto task = app.spawn([&](gui::AsyncApp cx) -> gui::Task<void> {
    // Gives -1 if the work ran on the main thread, so 42 proves that it ran elsewhere. The line
    // after the co_await then checks that the coroutine resumed on the main thread.
    int v = co_await cx.background_spawn([main] { return std::this_thread::get_id() == main ? -1 : 42; });
    on_main = std::this_thread::get_id() == main;
    result = v;
  });
  t.run_until_parked();
  EXPECT_EQ(result, 42);
  EXPECT_TRUE(on_main);
}

TEST(Channels, ManyThreadsSendOneTaskReceives) {
  gui::TestApp t;
  gui::App& app = t.app();
  auto [tx, rx] = gui::channel<int>();
  int sum = 0, count = 0;
  bool finished = false;
  auto task = app.spawn([&, rx = std::move(rx)](gui::AsyncApp) mutable -> gui::Task<void> {
    // recv gives an empty optional once the channel is closed and drained, which ends the loop.
    // Without the close the task would wait on and `finished` stay false.
    while (auto v = co_await rx.recv()) {
      sum += *v;
      ++count;
    }
    finished = true;
  });
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([tx = tx, i] {
      for (int j = 0; j < 250; ++j) tx.send(i * 1000 + j);
    });
  // Joined before the close, so that all 1000 values have been sent by then.
  for (auto& th : threads) th.join();
  tx.close();
  t.run_until_parked();
  EXPECT_EQ(count, 1000);
  // Thread i sends i * 1000 + j for j from 0 to 249: the thread parts give 6000 * 250 = 1500000
  // and the j parts 4 * 31125 = 124500, together 1624500. A lost or doubled value would show in
  // the count or the sum.
  EXPECT_EQ(sum, (0 + 1000 + 2000 + 3000) * 250 + 4 * (249 * 250 / 2));
  EXPECT_TRUE(finished);
}

TEST(Channels, TryReceiveAndRaceAgainstATimer) {
  gui::TestApp t;
  gui::App& app = t.app();
  auto ch = gui::channel<std::string>();
  auto& tx = ch.first;
  auto& rx = ch.second;
  EXPECT_FALSE(rx.try_recv());
  tx.send("a");
  EXPECT_EQ(rx.try_recv(), "a");

  std::vector<std::string> got;
  auto task = app.spawn([&](gui::AsyncApp cx) -> gui::Task<void> {
    for (int i = 0; i < 2; ++i) {
      // In the first round "b" arrives while the clock stands still, so recv wins with index 0. In
      // the second nothing is sent, and advancing 100 ms lets the timer win.
      auto r = co_await gui::race(rx.recv(), cx.timer(100ms));
      got.push_back(r.index() == 0 ? *std::get<0>(r) : "timeout");
    }
  });
  // Lets the task reach its first race before "b" is sent, so the send has to wake a waiting
  // receiver.
  t.run_until_parked();
  tx.send("b");
  t.run_until_parked();
  t.advance_clock(100ms);
  EXPECT_EQ(got, (std::vector<std::string>{"b", "timeout"}));
}

TEST(Tasks, PostFromAnotherThread) {
  gui::TestApp t;
  gui::App& app = t.app();
  auto poster = app.main_thread_poster();
  int value = 0;
  std::thread th([&] { poster.post([&](gui::App&) { value = 3; }); });
  // After the join the callback is surely queued, so run_until_parked finds it. It runs there,
  // while the `value` it captured by reference is still alive.
  th.join();
  t.run_until_parked();
  EXPECT_EQ(value, 3);
}

}  // namespace
