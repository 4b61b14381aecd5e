/*
 * Drives the file prompt through two back ends: a portal faked on a test D-Bus, and a fake chooser
 * program found on PATH. In the portal tests, answer_of starts a prompt, a callback plays the
 * portal's part by waiting for the recorded call and sending a Response, and the main thread is
 * then pumped until the result arrives. The callback has to send its answer to the handle of the
 * recorded call, since that is the request the prompt listens on. The program tests call
 * chooser_program_prompt directly and compare the arguments it passed and the paths it read back.
 */
#include "gui/dbus/path_prompt.h"

#include <map>

#include "dbus_fixture.h"

namespace {

using namespace dbus_test;
using gui::dbus::PathPromptOptions;
using gui::dbus::PathPromptResult;
using gui::dbus::PathPrompts;
using Options = std::map<std::string, sdbus::Variant>;
using Filter = sdbus::Struct<std::string, std::vector<sdbus::Struct<uint32_t, std::string>>>;

constexpr const char* kFileChooser = "org.freedesktop.portal.FileChooser";

// The portal's FileChooser: records each OpenFile and answers it with the request path the
// caller expects; the test then sends the Response.
struct FakeChooser {
  // Declared before the objects registered on it, so it is destroyed after them.
  std::unique_ptr<sdbus::IConnection> conn = service_connection({"org.freedesktop.portal.Desktop"});
  std::unique_ptr<sdbus::IObject> obj = sdbus::createObject(*conn, "/org/freedesktop/portal/desktop");
  std::unique_ptr<sdbus::IObject> request;

  struct Call {
    std::string method;
    std::string title;
    Options options;
    std::string handle;
  };
  // Guards calls, which the method handler fills while the test waits in wait_call; cv announces a
  // new entry.
  std::mutex m;
  std::condition_variable cv;
  std::vector<Call> calls;

  // Both methods share one handler that differs just in the recorded name, so a test can tell an
  // open from a save.
  FakeChooser() {
    for (const char* method : {"OpenFile", "SaveFile"}) register_method(method);
    obj->finishRegistration();
  }

  void register_method(std::string method) {
    obj->registerMethod(method)
        .onInterface(kFileChooser)
        .implementedAs([this, method](const std::string&, const std::string& title, const Options& options) {
          // Builds the request path from the caller's unique bus name, as the portal convention
          // has it: ":1.42" loses its colon and becomes "1_42", so with a token "t" the path ends
          // in "request/1_42/t". The caller can work out the same path before the call returns.
          std::string sender = obj->getCurrentlyProcessedMessage()->getSender().substr(1);
          for (char& c : sender) {
            if (c == '.') c = '_';
          }
          std::string handle = "/org/freedesktop/portal/desktop/request/" + sender + "/" +
                               options.at("handle_token").get<std::string>();
          {
            std::lock_guard lock(m);
            calls.push_back({method, title, options, handle});
          }
          // Notified after the lock is released, so the woken waiter can take it at once.
          cv.notify_all();
          return sdbus::ObjectPath(handle);
        });
  }

  // Returns the latest call. If none came, the expectation records the failure and an empty Call
  // is returned, so back() is not used on an empty vector.
  Call wait_call() {
    EXPECT_TRUE(wait_for(m, cv, [&] { return !calls.empty(); }));
    std::lock_guard lock(m);
    return calls.empty() ? Call{} : calls.back();
  }

  // Plays the end of a request: exports an object at the handle and emits Response from it. The
  // tests send 0 for a choice, 1 for a cancel and 2 for a failure. The object is kept in request,
  // and a later respond replaces it.
  void respond(const std::string& handle, uint32_t response, std::vector<std::string> uris) {
    request = sdbus::createObject(*conn, handle);
    request->registerSignal("Response").onInterface("org.freedesktop.portal.Request").withParameters<uint32_t, Options>();
    request->finishRegistration();
    Options results;
    // With no paths the "uris" key is left out altogether instead of being sent as an empty list.
    if (!uris.empty()) results["uris"] = sdbus::Variant(uris);
    request->emitSignal("Response").onInterface("org.freedesktop.portal.Request").withArguments(response, results);
  }
};

class PathPromptTest : public BusTest {
 protected:
  // Prompts and pumps the main thread until the answer arrives.
  std::optional<PathPromptResult> answer_of(PathPrompts& prompts, PathPromptOptions options,
                                           const std::function<void()>& meanwhile) {
    // Stays empty if no answer came, which is why the tests check got itself before they read the
    // result in it.
    std::optional<PathPromptResult> got;
    prompts.prompt_for_paths(std::move(options), [&](PathPromptResult r) {
      EXPECT_TRUE(dispatcher_->is_main_thread());
      got = std::move(r);
    });
    // Runs after the prompt has been started, so the portal's part can wait for the call that the
    // prompt makes.
    meanwhile();
    dispatcher_->pump_until([&] { return got.has_value(); });
    return got;
  }
  // For tests where a portal is present: running it fails the test, and the error it returns still
  // lets the prompt finish.
  gui::dbus::PathPromptFallback no_fallback = [](const PathPromptOptions&) -> PathPromptResult {
    ADD_FAILURE() << "the fallback ran while a portal was there";
    return gui::fail("unexpected");
  };
};

TEST_F(PathPromptTest, AsksThePortalAndDecodesTheChosenPaths) {
  FakeChooser portal;
  PathPrompts prompts(bus_, dispatcher_, no_fallback);
  PathPromptOptions options;
  options.multiple = true;
  options.prompt = "Choose sound";
  options.filters = {{"Sounds", {"*.wav", "*.ogg"}}};
  auto got = answer_of(prompts, options, [&] {
    auto call = portal.wait_call();
    EXPECT_EQ(call.title, "Choose sound");
    EXPECT_TRUE(call.options.at("multiple").get<bool>());
    EXPECT_FALSE(call.options.at("directory").get<bool>());
    auto filters = call.options.at("filters").get<std::vector<Filter>>();
    ASSERT_EQ(filters.size(), 1u);
    EXPECT_EQ(filters[0].get<0>(), "Sounds");
    EXPECT_EQ(filters[0].get<1>()[1].get<1>(), "*.ogg");
    // Three URIs go in and two paths come out: "%20" is decoded to a space, and the sftp entry is
    // dropped because it names no local file.
    portal.respond(call.handle, 0, {"file:///home/u/My%20Sounds/a.wav", "sftp://host/b.wav", "file:///tmp/b.ogg"});
  });
  ASSERT_TRUE(got && got->ok());
  EXPECT_EQ(got->value(), (std::vector<std::filesystem::path>{"/home/u/My Sounds/a.wav", "/tmp/b.ogg"}));
}

TEST_F(PathPromptTest, SaveAsksForOneFileWithTheSuggestedNameAndFolder) {
  FakeChooser portal;
  PathPrompts prompts(bus_, dispatcher_, no_fallback);
  auto options = PathPromptOptions::save_file("Export log", "session.md");
  options.directory = "/home/u/notes";
  auto got = answer_of(prompts, options, [&] {
    auto call = portal.wait_call();
    EXPECT_EQ(call.method, "SaveFile");
    EXPECT_EQ(call.title, "Export log");
    EXPECT_EQ(call.options.at("current_name").get<std::string>(), "session.md");
    auto folder = call.options.at("current_folder").get<std::vector<uint8_t>>();
    // The folder travels as bytes with a closing NUL: 13 characters and the terminator make 14.
    // The explicit length is needed because a string built from the bare literal would stop before
    // the NUL.
    EXPECT_EQ(std::string(folder.begin(), folder.end()), std::string("/home/u/notes\0", 14));
    EXPECT_EQ(call.options.count("multiple"), 0u);
    portal.respond(call.handle, 0, {"file:///home/u/notes/session.md"});
  });
  ASSERT_TRUE(got && got->ok());
  EXPECT_EQ(got->value(), (std::vector<std::filesystem::path>{"/home/u/notes/session.md"}));
}

TEST_F(PathPromptTest, CancelGivesNoPathsAndAFailureAnError) {
  FakeChooser portal;
  PathPrompts prompts(bus_, dispatcher_, no_fallback);
  PathPromptOptions folder;
  folder.directories = true;
  folder.prompt = "Add space";
  auto cancelled = answer_of(prompts, folder, [&] {
    auto call = portal.wait_call();
    EXPECT_TRUE(call.options.at("directory").get<bool>());
    // Response 1 is a cancel, which counts as success with an empty list, not as an error.
    portal.respond(call.handle, 1, {});
  });
  ASSERT_TRUE(cancelled && cancelled->ok());
  EXPECT_TRUE(cancelled->value().empty());

  // Without this, wait_call would return at once with the first call, and the second answer would
  // go to the old handle.
  portal.calls.clear();
  auto failed = answer_of(prompts, folder, [&] { portal.respond(portal.wait_call().handle, 2, {}); });
  ASSERT_TRUE(failed);
  EXPECT_FALSE(failed->ok());
}

TEST_F(PathPromptTest, WithoutAPortalTheFallbackAnswers) {
  std::vector<std::string> asked;
  auto fallback = [&](const PathPromptOptions& o) -> PathPromptResult {
    asked.push_back(o.prompt);
    return std::vector<std::filesystem::path>{"/tmp/icon.png"};
  };
  // Covers two ways of having no portal: a bus on which no FakeChooser was started, and no bus at
  // all.
  for (auto bus : {bus_, std::shared_ptr<gui::dbus::Bus>()}) {
    PathPrompts prompts(bus, dispatcher_, fallback);
    PathPromptOptions options;
    options.prompt = "Choose icon";
    auto got = answer_of(prompts, options, [] {});
    ASSERT_TRUE(got && got->ok());
    EXPECT_EQ(got->value(), (std::vector<std::filesystem::path>{"/tmp/icon.png"}));
  }
  EXPECT_EQ(asked, (std::vector<std::string>{"Choose icon", "Choose icon"}));
}

TEST_F(PathPromptTest, APortalThatGoesAwayEndsTheWait) {
  auto portal = std::make_unique<FakeChooser>();
  PathPrompts prompts(bus_, dispatcher_, no_fallback);
  auto got = answer_of(prompts, {}, [&] {
    portal->wait_call();
    // Destroying the chooser drops its connection without a Response. The prompt has to notice
    // this and end with an error, or the pump would wait for an answer that cannot come.
    portal.reset();
  });
  ASSERT_TRUE(got);
  EXPECT_FALSE(got->ok());
}

}  // namespace

namespace {

// A stand-in "zenity" first on PATH: records its arguments, prints the given answer and exits
// with the given code.
class ChooserProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("gui-chooser-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    old_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The test directory goes in front, so the fake is found before an installed zenity, while the
    // script can still find the system's own tools.
    setenv("PATH", (dir_.string() + ":" + old_path_).c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", old_path_.c_str(), 1);
    std::filesystem::remove_all(dir_);
  }
  // The answer becomes the format string of the shell's printf, so a test writes "\\n" to get a
  // backslash and an n in the script, which printf turns into a line break.
  void fake_zenity(const std::string& answer, int code) {
    auto script = dir_ / "zenity";
    // The stream is a temporary that closes at the end of this statement, so the script is
    // complete before it is made executable and run.
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << (dir_ / "args").string()
                          << "'\nprintf '" << answer << "'\nexit " << code << "\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  }
  std::string args() {
    std::ifstream in(dir_ / "args");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::filesystem::path dir_;
  std::string old_path_;
};

TEST_F(ChooserProgramTest, AsksZenityAndReadsItsAnswer) {
  fake_zenity("/tmp/a b.wav\\n/tmp/c.ogg\\n", 0);
  PathPromptOptions options;
  options.multiple = true;
  options.prompt = "Choose sound";
  options.filters = {{"Sounds", {"*.wav", "*.ogg"}}};
  auto got = gui::dbus::chooser_program_prompt(options);
  ASSERT_TRUE(got.ok()) << got.error().message;
  EXPECT_EQ(got.value(), (std::vector<std::filesystem::path>{"/tmp/a b.wav", "/tmp/c.ogg"}));
  // The separator argument is itself a line break, and the script ends each argument with another,
  // hence the blank line after "--separator=".
  EXPECT_EQ(args(), "--file-selection\n--separator=\n\n--multiple\n--title=Choose sound\n--file-filter=Sounds | *.wav *.ogg\n");

  fake_zenity("", 1);  // cancelled
  PathPromptOptions folder;
  folder.directories = true;
  auto cancelled = gui::dbus::chooser_program_prompt(folder);
  ASSERT_TRUE(cancelled.ok());
  EXPECT_TRUE(cancelled.value().empty());
  EXPECT_NE(args().find("--directory\n"), std::string::npos);

  fake_zenity("/home/u/notes/session.md\\n", 0);
  auto save = PathPromptOptions::save_file("Export log", "session.md");
  save.directory = "/home/u/notes";
  auto saved = gui::dbus::chooser_program_prompt(save);
  ASSERT_TRUE(saved.ok());
  EXPECT_EQ(saved.value(), (std::vector<std::filesystem::path>{"/home/u/notes/session.md"}));
  // The folder and the suggested name are joined into one --filename argument.
  EXPECT_NE(args().find("--save\n--confirm-overwrite\n--filename=/home/u/notes/session.md\n"), std::string::npos);

  // Exit code 1 above meant a cancel; another non-zero code, here 5, is an error.
  fake_zenity("", 5);
  EXPECT_FALSE(gui::dbus::chooser_program_prompt(folder).ok());
}

}  // namespace
