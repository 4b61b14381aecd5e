#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <thread>

#include "hosts/hosts_file.h"
#include "support.h"

namespace {

using corvex::remote::Host;
using corvex::remote::HostFile;

Host host(std::string id, std::string url) {
  Host h;
  h.id = std::move(id);
  h.name = "Name " + h.id;
  h.urls = {std::move(url)};
  return h;
}

unsigned mode_of(const std::filesystem::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mode & 0777;
}

class HostsFile : public hosts_test::StateFolder {};

TEST_F(HostsFile, MissingFileIsEmpty) {
  HostFile f = HostFile::load(hosts_path());
  EXPECT_TRUE(f.hosts.empty());
  EXPECT_TRUE(f.hub.empty());
  EXPECT_FALSE(f.selected);
}

TEST_F(HostsFile, WrittenTextAndRoundTrip) {
  HostFile f;
  Host a = host("a", "http://a:4780");
  a.custom_name = "Mine";
  a.token = "secret-a";
  f.hosts.push_back(a);
  ASSERT_TRUE(HostFile::save(hosts_path(), f));
  EXPECT_EQ(read(hosts_path()),
            "{\n"
            "  \"hosts\": [\n"
            "    {\n"
            "      \"id\": \"a\",\n"
            "      \"name\": \"Name a\",\n"
            "      \"urls\": [\n"
            "        \"http://a:4780\"\n"
            "      ],\n"
            "      \"customName\": \"Mine\"\n"
            "    }\n"
            "  ],\n"
            "  \"selected\": null,\n"
            "  \"migratedUrl\": null\n"
            "}");
  EXPECT_EQ(mode_of(hosts_path()), 0600u);
  EXPECT_EQ(HostFile::load(hosts_path()), f);  // the token comes back from the store
  EXPECT_EQ(store_->items().at({"app", "a"}), "secret-a");

  f.hub.push_back(host("h", "http://h"));
  f.hub_server = "srv";
  f.selected = "h";
  ASSERT_TRUE(HostFile::save(hosts_path(), f));
  EXPECT_EQ(HostFile::load(hosts_path()), f);
}

// The appearance is read into its record and written back in the file's own pretty form, so a
// load and save leaves the text as it was.
TEST_F(HostsFile, AppearanceTextSurvivesLoadAndSave) {
  const std::string text =
      "{\n"
      "  \"hosts\": [\n"
      "    {\n"
      "      \"id\": \"a\",\n"
      "      \"name\": \"Name a\",\n"
      "      \"urls\": [],\n"
      "      \"appearance\": {\n"
      "        \"custom\": {\n"
      "          \"shape\": {\n"
      "            \"type\": \"emoji\",\n"
      "            \"emoji\": \"x\"\n"
      "          },\n"
      "          \"color\": \"#ff0000\",\n"
      "          \"fill\": \"background\"\n"
      "        },\n"
      "        \"source\": \"custom\",\n"
      "        \"draw\": {\n"
      "          \"type\": \"emoji\",\n"
      "          \"emoji\": \"x\"\n"
      "        },\n"
      "        \"color\": null\n"
      "      }\n"
      "    }\n"
      "  ],\n"
      "  \"selected\": null,\n"
      "  \"migratedUrl\": null\n"
      "}";
  write(hosts_path(), text);
  HostFile f = HostFile::load(hosts_path());
  ASSERT_EQ(f.hosts.size(), 1u);
  ASSERT_TRUE(f.hosts[0].appearance);
  const api::IconAppearance& a = *f.hosts[0].appearance;
  EXPECT_EQ(a.source, api::IconSource::Custom);
  EXPECT_EQ(a.draw, api::IconShape(api::IconEmoji{"x"}));
  ASSERT_TRUE(a.custom);
  EXPECT_EQ(a.custom->fill, api::IconFill::Background);
  EXPECT_EQ(a.color, std::nullopt);
  ASSERT_TRUE(HostFile::save(hosts_path(), f));
  EXPECT_EQ(read(hosts_path()), text);
}

TEST_F(HostsFile, ReadingRules) {
  struct Case {
    const char* text;
    size_t hosts;
  } cases[] = {
      {R"({"hosts":[{"id":"a","name":"A","urls":[],"customName":null,"future":1}],"other":true})", 1},
      {R"({"hosts":[{"id":"a","name":"A","urls":[]},{"id":"b","name":"B"}]})", 0},  // one bad entry
      {R"({"hosts":[],"hosts":[]})", 0},
      {R"({"hosts":[["a","A",[],null,null,null,null,null,null,null,null,null,null]]})", 1},
      {"not json", 0},
  };
  for (const auto& c : cases) {
    write(hosts_path(), c.text);
    EXPECT_EQ(HostFile::load(hosts_path()).hosts.size(), c.hosts) << c.text;
  }
  write(hosts_path(), R"({"hosts":[{"id":"a","name":"A","urls":[],"customName":null,"x":1}]})");
  auto f = HostFile::load(hosts_path());
  EXPECT_FALSE(f.hosts[0].custom_name);
  ASSERT_TRUE(HostFile::save(hosts_path(), f));
  EXPECT_EQ(read(hosts_path()).find("customName"), std::string::npos);
  EXPECT_EQ(read(hosts_path()).find("\"x\""), std::string::npos);
}

TEST_F(HostsFile, TokensMoveFromTheFileToTheStore) {
  write(hosts_path(), R"({"hosts":[{"id":"a","name":"A","urls":["http://a"],"token":"old-token"}],
                          "hub":[{"id":"h","name":"H","urls":[],"token":"hub-token","via":"http://l"}]})");
  auto f = HostFile::load(hosts_path());
  EXPECT_EQ(f.hosts[0].token, "old-token");
  ASSERT_TRUE(HostFile::save(hosts_path(), f));
  EXPECT_EQ(read(hosts_path()).find("token"), std::string::npos);
  EXPECT_EQ(store_->items().size(), 1u);
  EXPECT_EQ(HostFile::load(hosts_path()).hosts[0].token, "old-token");
}

// Without a secret store, an older file's tokens stay where they are and the rest is still saved;
// a token the file does not hold yet is never written there in the clear.
TEST_F(HostsFile, WithoutASecretStoreAnOlderFileKeepsItsTokens) {
  const std::string older = R"({"hosts":[{"id":"a","name":"A","urls":["http://a"],"token":"old-token"},
                                          {"id":"b","name":"B","urls":["http://b"]}]})";
  write(hosts_path(), older);
  corvex::remote::set_secret_store(std::make_shared<hosts_test::NoSecretStore>());

  HostFile f = HostFile::load(hosts_path());
  ASSERT_EQ(f.hosts.at(0).token, "old-token");
  f.selected = "a";
  f.hosts[1].custom_name = "Mine";
  ASSERT_TRUE(HostFile::save(hosts_path(), f));
  HostFile back = HostFile::load(hosts_path());
  EXPECT_EQ(back.selected, "a");
  EXPECT_EQ(back.hosts.at(0).token, "old-token");
  EXPECT_EQ(back.hosts.at(1).custom_name, "Mine");
  EXPECT_FALSE(back.hosts.at(1).token);

  struct Case {
    const char* what;
    std::size_t entry;
    const char* token;
  } cases[] = {{"a token the file never held", 1, "new-token"}, {"a changed token", 0, "other-token"}};
  for (const auto& c : cases) {
    const std::string before = read(hosts_path());
    HostFile changed = back;
    changed.hosts[c.entry].token = c.token;
    auto saved = HostFile::save(hosts_path(), changed);
    ASSERT_FALSE(saved) << c.what;
    EXPECT_EQ(saved.error().message, "the secret store could not keep a host token: no keyring") << c.what;
    EXPECT_EQ(read(hosts_path()), before) << c.what;
  }

  // Once a store runs, the next save moves the token there and out of the file.
  corvex::remote::set_secret_store(store_);
  ASSERT_TRUE(HostFile::save(hosts_path(), HostFile::load(hosts_path())));
  EXPECT_EQ(read(hosts_path()).find("token"), std::string::npos);
  EXPECT_EQ(store_->items().at({"app", "a"}), "old-token");
}

TEST_F(HostsFile, SaveSweepsTokensOfHostsThatAreGone) {
  HostFile f;
  f.hosts = {host("a", "http://a"), host("b", "http://b")};
  f.hosts[0].token = "ta";
  f.hosts[1].token = "tb";
  ASSERT_TRUE(HostFile::save(hosts_path(), f));
  ASSERT_TRUE(store_->store("other-app", "a", "keep"));
  f.hosts.erase(f.hosts.begin());
  ASSERT_TRUE(HostFile::save(hosts_path(), f));
  auto items = store_->items();
  EXPECT_EQ(items.count({"app", "a"}), 0u);
  EXPECT_EQ(items.at({"app", "b"}), "tb");
  EXPECT_EQ(items.at({"other-app", "a"}), "keep");
}

// A store that lists its items but cannot hand out secrets, like a keyring whose unlock prompt
// was dismissed.
class LockedStore : public corvex::remote::MemorySecretStore {
 public:
  corvex::Result<std::optional<std::string>> lookup(const std::string&, const std::string&) override {
    return corvex::fail("locked");
  }
};

// A token that could not be looked up is not swept by the next save: the entry is still there.
TEST_F(HostsFile, TokenMissedOnLoadSurvivesTheNextSave) {
  HostFile f;
  f.hosts = {host("a", "http://a"), host("b", "http://b")};
  f.hosts[0].token = "ta";
  ASSERT_TRUE(HostFile::save(hosts_path(), f));
  auto locked = std::make_shared<LockedStore>();
  ASSERT_TRUE(locked->store("app", "a", "ta"));
  ASSERT_TRUE(locked->store("app", "gone", "tg"));
  corvex::remote::set_secret_store(locked);

  HostFile loaded = HostFile::load(hosts_path());
  EXPECT_FALSE(loaded.hosts.at(0).token);
  loaded.selected = "b";
  ASSERT_TRUE(HostFile::save(hosts_path(), loaded));
  EXPECT_EQ(locked->items().at({"app", "a"}), "ta");
  EXPECT_EQ(locked->items().count({"app", "gone"}), 0u);
}

// A save that cannot write the new file keeps every secret: the old file still names its hosts.
TEST_F(HostsFile, FailedSaveKeepsTheSecrets) {
  HostFile f;
  f.hosts = {host("a", "http://a")};
  f.hosts[0].token = "ta";
  ASSERT_TRUE(HostFile::save(hosts_path(), f));
  std::filesystem::remove(path("app-hosts.json.lock"));
  std::filesystem::create_directories(path("app-hosts.json.lock") / "blocker");  // it cannot be locked
  f.hosts.clear();
  EXPECT_FALSE(HostFile::save(hosts_path(), f));
  EXPECT_EQ(store_->items().at({"app", "a"}), "ta");
  EXPECT_EQ(HostFile::load(hosts_path()).hosts.size(), 1u);
}

// A file that did not parse is kept beside the new one and its hosts' tokens stay in the store.
TEST_F(HostsFile, DamagedFileIsKeptAndItsTokensStay) {
  ASSERT_TRUE(store_->store("app", "a", "ta"));
  write(hosts_path(), R"({"hosts":[{"id":"a","name":"A"}]})");
  HostFile f = HostFile::load(hosts_path());
  EXPECT_TRUE(f.hosts.empty());
  f.hosts.push_back(host("b", "http://b"));
  ASSERT_TRUE(HostFile::save(hosts_path(), f));
  EXPECT_EQ(read(path("app-hosts.damaged.json")), R"({"hosts":[{"id":"a","name":"A"}]})");
  EXPECT_EQ(mode_of(path("app-hosts.damaged.json")), 0600u);
  EXPECT_EQ(store_->items().at({"app", "a"}), "ta");
  EXPECT_EQ(HostFile::load(hosts_path()).hosts.size(), 1u);

  // Later saves keep them too while the damaged file is there; gone hosts' tokens still go.
  ASSERT_TRUE(store_->store("app", "gone", "tg"));
  ASSERT_TRUE(HostFile::save(hosts_path(), f));
  EXPECT_EQ(store_->items().at({"app", "a"}), "ta");
  EXPECT_EQ(store_->items().count({"app", "gone"}), 0u);
  std::filesystem::remove(path("app-hosts.damaged.json"));
  ASSERT_TRUE(HostFile::save(hosts_path(), f));
  EXPECT_EQ(store_->items().count({"app", "a"}), 0u);

  // A damaged file that is not even JSON keeps every token.
  ASSERT_TRUE(store_->store("app", "a", "ta"));
  write(hosts_path(), "{\"hosts\": [trunc");
  ASSERT_TRUE(HostFile::save(hosts_path(), f));
  ASSERT_TRUE(HostFile::save(hosts_path(), f));
  EXPECT_EQ(store_->items().at({"app", "a"}), "ta");
}

// The kept copy of a damaged file never holds a token: they belong in the secret store.
TEST(HostsFileDamagedCopy, DropsTokensAndKeepsTheRest) {
  struct Case {
    const char* text;
    const char* kept;
  };
  const Case cases[] = {
      {R"({"hosts":[{"id":"a","name":"A"}]})", R"({"hosts":[{"id":"a","name":"A"}]})"},
      {R"({"hosts":[{"id":"a","name":"A","token":"secret"}]})", "{\n  \"hosts\": [\n    {\n      \"id\": \"a\",\n      \"name\": \"A\"\n    }\n  ]\n}"},
      {R"({"hosts":[["a","A",["http://a"],"secret"]]})",
       "{\n  \"hosts\": [\n    [\n      \"a\",\n      \"A\",\n      [\n        \"http://a\"\n      ],\n      null\n    ]\n  ]\n}"},
      {R"({"hub":[{"id":"h","token":"s2"}], "extra": 1})",
       "{\n  \"hub\": [\n    {\n      \"id\": \"h\"\n    }\n  ],\n  \"extra\": 1\n}"},
      // Not JSON at all: token texts are blanked where they can be found.
      {R"({"hosts": [{"id":"a","token": "se\"cret"}, trunc)", R"({"hosts": [{"id":"a","token": null}, trunc)"},
  };
  for (const Case& c : cases) {
    std::string kept = corvex::remote::damaged_copy_text(c.text);
    EXPECT_EQ(kept, c.kept) << c.text;
    EXPECT_EQ(kept.find("secret"), std::string::npos) << c.text;
  }
}

// Something that cannot be read stands where the file should be: it is left alone.
TEST_F(HostsFile, UnreadableFileIsNotReplaced) {
  std::filesystem::create_directories(hosts_path() / "inside");
  HostFile f;
  f.hosts.push_back(host("b", "http://b"));
  EXPECT_FALSE(HostFile::save(hosts_path(), f));
  EXPECT_TRUE(std::filesystem::is_directory(hosts_path() / "inside"));
  EXPECT_TRUE(HostFile::load(hosts_path()).hosts.empty());
}

TEST_F(HostsFile, WideTemporaryFileIsNarrowed) {
  write(path("app-hosts.json.tmp"), "stale");
  ::chmod(path("app-hosts.json.tmp").c_str(), 0644);
  ASSERT_TRUE(HostFile::save(hosts_path(), HostFile{}));
  EXPECT_EQ(mode_of(hosts_path()), 0600u);
}

// The temporary file is narrowed before its first byte, not only by the time it is renamed: a
// write stopped after one byte (a file-size limit) leaves it behind to be looked at.
TEST_F(HostsFile, AFailedSaveLeavesNoTemporaryAndAnotherWritersAlone) {
  write(path("app-hosts.json.tmp"), "stale");
  ::chmod(path("app-hosts.json.tmp").c_str(), 0644);
  HostFile f;
  f.hosts.push_back(host("b", "http://b"));
  struct rlimit old {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  auto* previous = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit tiny = old;
  tiny.rlim_cur = 1;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
  auto saved = HostFile::save(hosts_path(), f);
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, previous);
  ASSERT_FALSE(saved);
  // The save's own temporary (created 0600, exclusively) is gone; a leftover of another name stays.
  EXPECT_EQ(read(path("app-hosts.json.tmp")), "stale");
  for (const auto& entry : std::filesystem::directory_iterator(hosts_path().parent_path()))
    EXPECT_EQ(entry.path().filename().string().find("app-hosts.json.tmp."), std::string::npos) << entry.path();
  EXPECT_FALSE(std::filesystem::exists(hosts_path()));
}

TEST_F(HostsFile, KeyRule) {
  Host h;
  EXPECT_EQ(h.key(), "");
  h.urls = {"http://u"};
  EXPECT_EQ(h.key(), "http://u");
  h.id = "i";
  EXPECT_EQ(h.key(), "i");
}

// Writers on several threads, each adding its own host under the process-wide lock, lose nothing.
TEST_F(HostsFile, ConcurrentWritersKeepEveryHost) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([this, t] {
      for (int i = 0; i < 10; ++i) {
        std::lock_guard lock(corvex::remote::hosts_file_lock());
        HostFile f = HostFile::load(hosts_path());
        f.hosts.push_back(host(std::to_string(t) + "-" + std::to_string(i), "http://x"));
        ASSERT_TRUE(HostFile::save(hosts_path(), f));
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(HostFile::load(hosts_path()).hosts.size(), 40u);
}

TEST_F(HostsFile, UpdateHostMovesTheSelection) {
  HostFile f;
  f.hosts.push_back(host("", "http://a"));
  f.selected = "http://a";
  ASSERT_TRUE(HostFile::save(hosts_path(), f));
  Host learned = host("srv", "http://a");
  auto r = corvex::remote::registry::update_host(hosts_path(), "http://a", learned);
  ASSERT_TRUE(r);
  auto back = HostFile::load(hosts_path());
  EXPECT_EQ(back.selected, "srv");
  EXPECT_EQ(back.hosts.at(0).id, "srv");
}

// A connection's copy of its host is as old as the connection: what others wrote since stays.
TEST_F(HostsFile, UpdateHostKeepsWhatOthersWroteSince) {
  Host stale = host("srv", "http://a");
  stale.token = "old-token";
  HostFile f;
  Host now = stale;
  now.token = "new-token";
  now.custom_name = "Renamed";
  now.in_hub = "hub-1";
  f.hosts = {now};
  ASSERT_TRUE(HostFile::save(hosts_path(), f));

  stale.last_url = "http://a";
  stale.name = "Old name";
  ASSERT_TRUE(corvex::remote::registry::update_host(hosts_path(), "srv", stale));
  Host back = HostFile::load(hosts_path()).hosts.at(0);
  EXPECT_EQ(back.last_url, "http://a");
  EXPECT_EQ(back.name, "Name srv");
  EXPECT_EQ(back.token, "new-token");
  EXPECT_EQ(back.custom_name, "Renamed");
  EXPECT_EQ(back.in_hub, "hub-1");
  EXPECT_EQ(store_->items().at({"app", "srv"}), "new-token");
}

}  // namespace
