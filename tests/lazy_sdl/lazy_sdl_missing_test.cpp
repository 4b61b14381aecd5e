// The program's stand-in for libSDL2 built to open a library that is not there: SDL's calls fail
// the way SDL reports failure, with an error that names the library, and nothing crashes.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <string>

namespace {

TEST(LazySdlMissing, CallsFailAsSdlFailsAndTheErrorNamesTheLibrary) {
  EXPECT_EQ(SDL_SetHint(SDL_HINT_APP_NAME, "corvex"), SDL_FALSE);
  EXPECT_EQ(SDL_Init(SDL_INIT_EVENTS), -1);
  const std::string error = SDL_GetError();
  EXPECT_NE(error.find(CORVEX_SDL_SONAME " could not be loaded"), std::string::npos) << error;
  EXPECT_EQ(SDL_VideoInit(nullptr), -1);
  EXPECT_EQ(SDL_CreateWindow("", 0, 0, 10, 10, 0), nullptr);
  EXPECT_EQ(SDL_SetError("%s", "another"), -1);
  EXPECT_EQ(SDL_GetError(), error) << "the reason the library is missing is kept";
  EXPECT_EQ(SDL_RegisterEvents(1), static_cast<Uint32>(-1));
  SDL_Event e{};
  EXPECT_EQ(SDL_PollEvent(&e), 0);
  EXPECT_LT(SDL_PushEvent(&e), 0);
  // Text is an empty string, as SDL gives when it has none, and given back.
  char* text = SDL_GetClipboardText();
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "");
  SDL_free(text);
  // What the platform's teardown calls.
  SDL_StopTextInput();
  SDL_VideoQuit();
  SDL_Quit();
}

}  // namespace
