// The program's stand-in for libSDL2 (src/main/lazy_sdl_library.cpp), on its own: this test
// program links no SDL, so every SDL call here goes through it.
#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <latch>
#include <string>
#include <thread>
#include <vector>

namespace {

bool sdl_loaded() {
  void* lib = dlopen("libSDL2-2.0.so.0", RTLD_LAZY | RTLD_NOLOAD);
  if (lib) dlclose(lib);
  return lib != nullptr;
}

// The first calls come from many threads at once: the library is opened once, and each call
// reaches it (SDL's error is each thread's own once SDL has made its per-thread storage, which
// it makes on the first calls and meanwhile shares: the messages are compared after them).
TEST(LazySdl, TheFirstCallsFromManyThreadsEachReachTheLibrary) {
  ASSERT_FALSE(sdl_loaded()) << "the library is loaded before its first call";
  constexpr int kThreads = 8;
  std::latch start(kThreads), first_calls_made(kThreads);
  std::vector<std::string> errors(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      EXPECT_EQ(SDL_SetError("thread %d: %s", i, "failed"), -1);
      first_calls_made.arrive_and_wait();
      EXPECT_EQ(SDL_SetError("thread %d: %s", i, "failed"), -1);
      errors[std::size_t(i)] = SDL_GetError();
    });
  for (auto& t : threads) t.join();
  EXPECT_TRUE(sdl_loaded());
  for (int i = 0; i < kThreads; ++i) EXPECT_EQ(errors[std::size_t(i)], "thread " + std::to_string(i) + ": failed");
}

// The message is formatted once, before SDL has it: a long one arrives whole, and a '%' in the
// text arrives as written.
TEST(LazySdl, AnErrorIsFormattedOnceAndWhole) {
  const std::string long_text(3000, 'x');
  SDL_SetError("%s!", long_text.c_str());
  EXPECT_EQ(std::string(SDL_GetError()), long_text + "!");
  SDL_SetError("%s", "100%d done");
  EXPECT_STREQ(SDL_GetError(), "100%d done");
}

TEST(LazySdl, EventsPassThrough) {
  ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
  const Uint32 type = SDL_RegisterEvents(1);
  ASSERT_NE(type, static_cast<Uint32>(-1));
  SDL_Event sent{};
  sent.type = type;
  sent.user.code = 42;
  ASSERT_EQ(SDL_PushEvent(&sent), 1);
  SDL_Event got{};
  ASSERT_EQ(SDL_WaitEventTimeout(&got, 1000), 1);
  EXPECT_EQ(got.type, type);
  EXPECT_EQ(got.user.code, 42);
  EXPECT_EQ(SDL_PollEvent(&got), 0);
  SDL_Quit();
}

}  // namespace
