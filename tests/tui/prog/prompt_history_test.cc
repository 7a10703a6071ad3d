// The prompt history file: where it lies, its text, its modes, and the warnings of one run.

#include "tui/prompt_history.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>

#include "common/bounded_file.h"
#include "common/error.h"
#include "common/logging.h"
#include "tests/common/file_size_limit.h"
#include "tests/tui/prog/file_facts.h"
#include "tests/tui/prog/temp_dir.h"
#include "tui/prompt_history_sync.h"

namespace kov::tui {
namespace {

namespace fs = std::filesystem;
using client::Environment;
using testing::mode_of;
using testing::read_file;

// These tests drive the prompt history at three levels: the path choice, the JSON text with its
// load and save functions, and the sync object that turns their errors into logged warnings. The
// fixture points the environment at a temporary directory, so a test plants a file, FIFO, link or
// directory where the history belongs and then loads or saves. Direct calls are checked through
// the messages of the error they throw, sync calls through captured stderr and the list the sync
// reports as saved. Logging is initialised before a test captures stderr.
void write_file(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Messages run from the outermost context to the cause, so the first names the failed step and its
// path. An empty result means nothing was thrown. Exceptions of other types pass through and fail
// the test.
std::vector<std::string> error_messages(const std::function<void()>& f) {
  try {
    f();
  } catch (const common::Error& error) {
    return error.messages();
  }
  return {};
}

// An empty variable counts as unset, so an empty XDG_DATA_HOME falls back to HOME. A relative HOME
// is taken as it stands: "rel" gives a path below "rel", not an error.
TEST(PromptHistoryPath, FromDataHomeElseHome) {
  struct Case {
    Environment env;
    std::string path;
  };
  const std::vector<Case> cases = {
      {{{{"XDG_DATA_HOME", "/data"}, {"HOME", "/home/u"}}}, "/data/kov-shell/input-history.json"},
      {{{{"XDG_DATA_HOME", ""}, {"HOME", "/home/u"}}},
       "/home/u/.local/share/kov-shell/input-history.json"},
      {{{{"HOME", "rel"}}}, "rel/.local/share/kov-shell/input-history.json"},
  };
  for (const Case& c : cases) EXPECT_EQ(history_path(c.env).string(), c.path);
  // Having no variables and having two empty ones must end in the same single message.
  for (const Environment& env :
       {Environment{}, Environment{{{"HOME", ""}, {"XDG_DATA_HOME", ""}}}}) {
    EXPECT_EQ(error_messages([&] { history_path(env); }),
              std::vector<std::string>{std::string(kNoHistoryPathMessage)});
  }
}

TEST(PromptHistoryText, CompactArrayOfStrings) {
  EXPECT_EQ(serialize_prompt_history({}), "[]");
  EXPECT_EQ(serialize_prompt_history({"a", "b"}), R"(["a","b"])");
  EXPECT_EQ(serialize_prompt_history({"say \"hi\"\n", "caf\xC3\xA9"}),
            "[\"say \\\"hi\\\"\\n\",\"caf\xC3\xA9\"]");
  // Entries come back byte for byte: outer spaces are not trimmed, the empty entry is not dropped
  // and a control character survives.
  const std::vector<std::string> entries = {"  ls -l ", "", "x\ty", "\x01"};
  EXPECT_EQ(parse_prompt_history(serialize_prompt_history(entries)), entries);
  EXPECT_EQ(parse_prompt_history(" \n[ \"a\" ,\r\n\"b\" ]\n\n"),
            (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(parse_prompt_history("\n[]\n").empty());
  // In order: no text, an object, a number element, a null after a valid entry, a bare string,
  // text after the array, and an unclosed array. One bad element rejects the whole text; the good
  // entries are not salvaged.
  for (const char* bad : {"", "{}", "[1]", "[\"a\",null]", "\"a\"", "[\"a\"] x", "[\"a\""}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(parse_prompt_history(bad), common::Error);
  }
}

// Member order matters: each initialiser uses members declared above it, and `dir` comes first so
// that it is destroyed last.
class PromptHistoryFile : public ::testing::Test {
 protected:
  testing::TempDir dir;
  Environment env{{{"XDG_DATA_HOME", (dir.path() / "data").string()}}};
  fs::path history_dir = dir.path() / "data" / "kov-shell";
  fs::path file = history_dir / "input-history.json";
};

// Loading has a side effect, creating the directory, but it leaves the file for the first save to
// make.
TEST_F(PromptHistoryFile, MissingFileLoadsEmptyAndMakesThePrivateDirectory) {
  EXPECT_TRUE(load_prompt_history(env).empty());
  EXPECT_TRUE(fs::is_directory(history_dir));
  EXPECT_EQ(mode_of(history_dir), 0700u);
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(PromptHistoryFile, SaveWritesThePrivateFileAndLoadReadsItBack) {
  save_prompt_history(env, {"a", "b"});
  EXPECT_EQ(read_file(file), R"(["a","b"])");
  EXPECT_EQ(mode_of(file), 0600u);
  EXPECT_EQ(load_prompt_history(env), (std::vector<std::string>{"a", "b"}));
  // Saving an empty history writes "[]" over the old entries instead of deleting the file.
  save_prompt_history(env, {});
  EXPECT_EQ(read_file(file), "[]");
  // Nothing is left beside the file.
  EXPECT_EQ(std::distance(fs::directory_iterator(history_dir), fs::directory_iterator()), 1);
}

// The modes are tightened although the load ends in a parse error, so the narrowing must not
// depend on the text being usable.
TEST_F(PromptHistoryFile, WiderModesAreNarrowedAtLoadEvenWhenUnparsable) {
  write_file(file, "not json");
  fs::permissions(file, fs::perms(0644));
  fs::permissions(history_dir, fs::perms(0755));
  const std::vector<std::string> messages = error_messages([&] { load_prompt_history(env); });
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.front(), "parse history file " + file.string());
  EXPECT_EQ(mode_of(file), 0600u);
  EXPECT_EQ(mode_of(history_dir), 0700u);
}

TEST_F(PromptHistoryFile, ReadErrorsNameTheFile) {
  // The byte 0xff cannot occur in UTF-8. Such content is reported as a read failure, not as a
  // parse failure.
  write_file(file, "[\"\xff\"]");
  EXPECT_EQ(error_messages([&] { load_prompt_history(env); }).front(),
            "read history file " + file.string());
  fs::remove(file);
  fs::create_directory(file);  // a directory where the file should be
  EXPECT_EQ(error_messages([&] { load_prompt_history(env); }).front(),
            "read history file " + file.string());
}

TEST_F(PromptHistoryFile, OnlyARegularFileOfAtMost16MiBIsRead) {
  common::init_logging();
  const std::string entry(1000, 'x');
  // The largest history that loads: 16 MiB exactly, in entries of a thousand bytes.
  std::string largest = "[";
  size_t entries = 0;
  // The 4 covers a comma, two quotes and the closing bracket. Each entry after the first adds 1003
  // bytes, so the loop stops at 16727 entries and 16777181 bytes; the bracket and 34 spaces then
  // fill the file to exactly 16777216.
  for (; largest.size() + entry.size() + 4 <= common::kMaxFileSize; ++entries) {
    if (entries > 0) largest += ',';
    largest += '"' + entry + '"';
  }
  largest += ']';
  largest.append(common::kMaxFileSize - largest.size(), ' ');
  write_file(file, largest);
  EXPECT_EQ(load_prompt_history(env).size(), entries);

  struct Case {
    const char* name;
    std::function<void()> make;
    std::string cause;
  };
  const std::vector<Case> cases = {
      {"a FIFO, which would wait for a writer for ever",
       [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, "not a regular file (a FIFO)"},
      {"a link to an endless device", [&] { fs::create_symlink("/dev/zero", file); },
       "not a regular file (a character device)"},
      {"one byte over 16 MiB", [&] { write_file(file, largest + " "); },
       "file is larger than 16777216 bytes"},
  };
  // Loading narrows the history file's mode, and doing that through the link would change the
  // device itself. Its mode is recorded here for comparison after the loop.
  struct stat device_before {};
  ASSERT_EQ(::stat("/dev/zero", &device_before), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removing a link removes the link, not its target, so /dev/zero is untouched when the next
    // case starts.
    fs::remove(file);
    c.make();
    EXPECT_EQ(error_messages([&] { load_prompt_history(env); }),
              (std::vector<std::string>{"read history file " + file.string(), c.cause}));

    ::testing::internal::CaptureStderr();
    // The same obstacle goes through the sync object, which must log the failure and return an
    // empty history instead of throwing.
    PromptHistorySync history(env);
    EXPECT_TRUE(history.load().empty());
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("failed to load prompt history"), std::string::npos) << log;
  }
  // What the link pointed at kept its mode.
  struct stat device_after {};
  ASSERT_EQ(::stat("/dev/zero", &device_after), 0);
  EXPECT_EQ(device_after.st_mode, device_before.st_mode);
}

TEST_F(PromptHistoryFile, ASaveNeverReplacesWhatIsNotARegularFile) {
  common::init_logging();
  // This FIFO lies outside the history directory, so the linked round can show that both the link
  // and its target survive the save.
  const fs::path fifo = dir.path() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directories(history_dir);
  for (bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "a link to a FIFO" : "a FIFO");
    fs::remove(file);
    if (linked) {
      fs::create_symlink(fifo, file);
    } else {
      ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    }
    PromptHistorySync history(env);
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(history.load().empty());
    history.sync({"a"});
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("failed to save prompt history"), std::string::npos) << log;
    EXPECT_NE(log.find("not a regular file"), std::string::npos) << log;
    // A failed save must not be recorded as saved, or a later sync of the same list would look
    // unchanged and be skipped.
    EXPECT_TRUE(history.saved().empty());
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(fs::is_symlink(file), linked);
  }
}

TEST_F(PromptHistoryFile, FailedWriteKeepsTheOldHistory) {
  save_prompt_history(env, {"kept"});
  // A file size limit below the new text makes the write fail half way.
  std::vector<std::string> messages;
  {
    // The old text takes 8 bytes and fits under the limit of 16; the new one does not. The inner
    // scope confines the limit to this one save.
    common::testing::FileSizeLimit limit(16);
    ASSERT_TRUE(limit.active());
    messages = error_messages([&] {
      save_prompt_history(env, {"a much longer history entry", "and another one"});
    });
  }
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages.front(), "write history file " + file.string());
  EXPECT_EQ(read_file(file), R"(["kept"])");
  // The single entry is the old file, so the failed write left no partial file beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(history_dir), fs::directory_iterator()), 1);
}

TEST_F(PromptHistoryFile, UnusableDirectoryIsAnError) {
  // A plain file takes the place of the parent directory, so the history directory cannot be
  // created below it.
  write_file(dir.path() / "data", "a file, not a directory");
  const std::vector<std::string> messages =
      error_messages([&] { save_prompt_history(env, {"a"}); });
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.front(), "create history directory " + history_dir.string());
}

// The search resumes one character after each match, so overlapping matches count too: "aa" is
// found twice in "aaa".
size_t count_of(const std::string& text, const std::string& word) {
  size_t n = 0;
  for (size_t pos = text.find(word); pos != std::string::npos; pos = text.find(word, pos + 1)) ++n;
  return n;
}

// With no path to be had, the load gives the one warning. Later syncs stay silent even though
// their lists differ, and nothing counts as saved.
TEST(PromptHistorySync, NoUsableLocationIsReportedOnce) {
  common::init_logging();
  ::testing::internal::CaptureStderr();
  PromptHistorySync history(Environment{{{"HOME", ""}}});
  EXPECT_TRUE(history.load().empty());
  history.sync({"a"});
  history.sync({"a", "b"});
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(count_of(log, "failed to load prompt history"), 1u) << log;
  EXPECT_EQ(count_of(log, std::string(kNoHistoryPathMessage)), 1u) << log;
  EXPECT_EQ(count_of(log, "failed to save prompt history"), 0u) << log;
  EXPECT_TRUE(history.saved().empty());
}

TEST_F(PromptHistoryFile, SyncSavesChangesAndRetriesAFailedSave) {
  common::init_logging();
  write_file(file, R"(["old"])");
  PromptHistorySync history(env);
  EXPECT_EQ(history.load(), std::vector<std::string>{"old"});
  // With the file gone, a needless write would show, since it would create the file again.
  fs::remove(file);
  history.sync({"old"});  // unchanged: nothing written
  EXPECT_FALSE(fs::exists(file));
  history.sync({"old", "new"});
  EXPECT_EQ(read_file(file), R"(["old","new"])");

  fs::remove(file);
  fs::create_directory(file);  // the rename cannot replace a directory
  ::testing::internal::CaptureStderr();
  history.sync({"old", "new", "third"});
  // The same list is tried again because the failed save left the saved list at two entries. Each
  // attempt logs its own warning, hence the count of 2.
  history.sync({"old", "new", "third"});
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(count_of(log, "failed to save prompt history"), 2u) << log;
  EXPECT_EQ(history.saved(), (std::vector<std::string>{"old", "new"}));
  fs::remove(file);
  // Once the directory is out of the way, the unchanged list is still written, as it differs from
  // what was last saved.
  history.sync({"old", "new", "third"});
  EXPECT_EQ(read_file(file), R"(["old","new","third"])");
  EXPECT_EQ(history.saved().size(), 3u);
}

}  // namespace
}  // namespace kov::tui
