#pragma once
// Shared by the client tests: a temporary directory to hold homes and files, an environment
// variable set for one test, and checks of the message chain an operation fails with.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "client/config/environment.h"
#include "common/error.h"

namespace kov::client::testing {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kov-client-test-XXXXXX");
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string str(const std::string& rel = "") const { return (path_ / rel).string(); }

  // Writes `content` to `rel`, creating the directories on the way.
  std::filesystem::path write(const std::string& rel, const std::string& content) const {
    std::filesystem::path file = path_ / rel;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
    return file;
  }

 private:
  std::filesystem::path path_;
};

// Sets (or, given no value, unsets) an environment variable for one test and puts the old value
// back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = ::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ScopedEnv(const char* name, const std::string& value) : ScopedEnv(name, value.c_str()) {}
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Runs `f`, which must throw an Error with exactly `messages` (outermost first).
template <class F>
void expect_error(F&& f, const std::vector<std::string>& messages, const std::string& name = "") {
  try {
    f();
    ADD_FAILURE() << name << ": no error, expected " << messages.front();
  } catch (const common::Error& e) {
    EXPECT_EQ(e.messages(), messages) << name;
  }
}

// The configuration path the parsing tests name in their messages.
inline constexpr const char* kConfigPath = "/cfg/client.toml";

inline Environment env_of(std::vector<std::pair<std::string, std::string>> variables) {
  return Environment{std::move(variables)};
}

}  // namespace kov::client::testing
