#pragma once
// Path prompts: the desktop portal's file chooser, answered asynchronously, with a fallback to a
// chooser program when no portal answers.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/platform.h"

namespace gui::dbus {

class Bus;

struct PathFilter {
  std::string name;                   // "Images"
  std::vector<std::string> patterns;  // "*.png", "*.svg"
};

struct PathPromptOptions {
  bool files = true;
  bool directories = false;  // a folder chooser; wins over `files`
  bool multiple = false;
  std::string prompt;  // the chooser's title
  std::vector<PathFilter> filters;
};

// The chosen paths; empty when the user cancelled. An error when no chooser could be asked.
using PathPromptResult = Result<std::vector<std::filesystem::path>>;
using PathPromptDone = std::function<void(PathPromptResult)>;

// Runs a chooser when no portal answers, on a background thread; blocks until the user is done.
using PathPromptFallback = std::function<PathPromptResult(const PathPromptOptions&)>;
// zenity, then kdialog, whichever is installed.
PathPromptResult chooser_program_prompt(const PathPromptOptions& options);

class PathPrompts {
 public:
  // `bus` may be null: every prompt goes to the fallback.
  PathPrompts(std::shared_ptr<Bus> bus, std::shared_ptr<Dispatcher> dispatcher,
              PathPromptFallback fallback = chooser_program_prompt);
  ~PathPrompts();

  // Main thread. `done` runs once, on the main thread, unless this object is destroyed first.
  void prompt_for_paths(PathPromptOptions options, PathPromptDone done);

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace gui::dbus
