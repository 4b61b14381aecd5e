#pragma once
// A private state folder and an in-memory secret store for each test: nothing touches the user's
// files or keyring.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "remote/host.h"
#include "hosts/secret_store.h"

namespace hosts_test {

class StateFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/corvex-hosts-XXXXXX";
    dir_ = mkdtemp(tmpl);
    setenv("XDG_STATE_HOME", dir_.c_str(), 1);
    store_ = std::make_shared<corvex::remote::MemorySecretStore>();
    corvex::remote::set_secret_store(store_);
  }
  void TearDown() override {
    corvex::remote::set_secret_store(nullptr);
    std::filesystem::remove_all(dir_);
  }

  std::filesystem::path path(const std::string& name) const { return dir_ / "corvex" / name; }
  std::filesystem::path hosts_path() const { return path("app-hosts.json"); }

  void write(const std::filesystem::path& p, const std::string& text) const {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << text;
  }
  static std::string read(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  std::filesystem::path dir_;
  std::shared_ptr<corvex::remote::MemorySecretStore> store_;
};

// Like a desktop without a secret store (no keyring running): nothing can be kept or listed.
class NoSecretStore : public corvex::remote::MemorySecretStore {
 public:
  corvex::Result<std::optional<std::string>> lookup(const std::string&, const std::string&) override {
    return corvex::fail("the secret store could not read a host token: no keyring");
  }
  corvex::Result<void> store(const std::string&, const std::string&, const std::string&) override {
    return corvex::fail("the secret store could not keep a host token: no keyring");
  }
  corvex::Result<std::vector<std::string>> keys(const std::string&) override {
    return corvex::fail("the secret store could not list the host tokens: no keyring");
  }
};

// A host with an id, a name made from it and its addresses.
inline corvex::remote::Host host(std::string id, std::vector<std::string> urls) {
  corvex::remote::Host h;
  h.id = std::move(id);
  h.name = "Name " + h.id;
  h.urls = std::move(urls);
  return h;
}

}  // namespace hosts_test
