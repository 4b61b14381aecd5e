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

using gui::PathFilter;
using gui::PathPromptDone;
using gui::PathPromptOptions;
using gui::PathPromptResult;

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
