// The prompt history file: where it lies, its text, its modes, and the warnings of one run.

#include "tui/program/prompt_history.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <functional>

#include "common/error.h"
#include "common/logging.h"
#include "tests/common/count_of.h"
#include "tests/common/error_messages.h"
#include "tests/common/file_size_limit.h"
#include "tests/tui/program/failing_fchmod.h"
#include "tests/tui/program/file_facts.h"
#include "tests/tui/program/temp_dir.h"
#include "tui/program/prompt_history_sync.h"

namespace kov::tui {
namespace {

namespace fs = std::filesystem;
using client::Environment;
using common::testing::count_of;
using common::testing::error_messages;
using testing::mode_of;
using testing::read_file;

// Makes missing parent directories with default modes. The temporary stream is closed at the end
// of its statement, so the text is in the file when this returns.
void write_file(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

TEST(PromptHistoryPath, FromDataHomeElseHome) {
  struct Case {
    Environment env;
    std::string path;
  };
  // An empty XDG_DATA_HOME counts as unset and falls back to HOME. A relative HOME is used as it
  // stands and not made absolute.
  const std::vector<Case> cases = {
      {{{{"XDG_DATA_HOME", "/data"}, {"HOME", "/home/u"}}}, "/data/kov-shell/input-history.json"},
      {{{{"XDG_DATA_HOME", ""}, {"HOME", "/home/u"}}},
       "/home/u/.local/share/kov-shell/input-history.json"},
      {{{{"HOME", "rel"}}}, "rel/.local/share/kov-shell/input-history.json"},
  };
  for (const Case& c : cases) EXPECT_EQ(history_path(c.env).string(), c.path);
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
  // Outer spaces, an empty entry, a tab and a control character all have to survive the round
  // trip, so neither direction may trim or drop entries.
  const std::vector<std::string> entries = {"  ls -l ", "", "x\ty", "\x01"};
  EXPECT_EQ(parse_prompt_history(serialize_prompt_history(entries)), entries);
  EXPECT_EQ(parse_prompt_history(" \n[ \"a\" ,\r\n\"b\" ]\n\n"),
            (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(parse_prompt_history("\n[]\n").empty());
  // In turn: no text, a top level that is not an array, elements that are not strings, a bare
  // string, text after the array, and an array left open.
  for (const char* bad : {"", "{}", "[1]", "[\"a\",null]", "\"a\"", "[\"a\"] x", "[\"a\""}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(parse_prompt_history(bad), common::Error);
  }
}

class PromptHistoryFile : public ::testing::Test {
 protected:
  // Declared first because the members below are initialised from it, in declaration order. At the
  // start of a test nothing exists yet under the temporary directory.
  testing::TempDir dir;
  Environment env{{{"XDG_DATA_HOME", (dir.path() / "data").string()}}};
  fs::path history_dir = dir.path() / "data" / "kov-shell";
  fs::path file = history_dir / "input-history.json";
};

TEST_F(PromptHistoryFile, MissingFileLoadsEmptyAndMakesThePrivateDirectory) {
  // Loading has a side effect: it creates the directory, but leaves creating the file to the first
  // save.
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
  save_prompt_history(env, {});
  EXPECT_EQ(read_file(file), "[]");
  // Nothing is left beside the file.
  EXPECT_EQ(std::distance(fs::directory_iterator(history_dir), fs::directory_iterator()), 1);
}

TEST_F(PromptHistoryFile, WiderModesAreNarrowedAtLoadEvenWhenUnparsable) {
  write_file(file, "not json");
  fs::permissions(file, fs::perms(0644));
  fs::permissions(history_dir, fs::perms(0755));
  // The load fails at parsing, yet both modes are narrow afterwards, so narrowing has to come
  // before the text is parsed.
  const std::vector<std::string> messages = error_messages([&] { load_prompt_history(env); });
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.front(), "parse history file " + file.string());
  EXPECT_EQ(mode_of(file), 0600u);
  EXPECT_EQ(mode_of(history_dir), 0700u);
}

TEST_F(PromptHistoryFile, ReadErrorsNameTheFile) {
  // The byte 0xFF cannot occur in UTF-8. The error speaks of reading and not of parsing, so the
  // encoding is checked before the text reaches the parser.
  write_file(file, "[\"\xff\"]");
  EXPECT_EQ(error_messages([&] { load_prompt_history(env); }).front(),
            "read history file " + file.string());
  fs::remove(file);
  fs::create_directory(file);  // a directory where the file should be
  EXPECT_EQ(error_messages([&] { load_prompt_history(env); }).front(),
            "read history file " + file.string());
}

// A history that held a big paste is big: kov-tui writes such files itself. It is read whole,
// and the next save keeps every entry it held.
TEST_F(PromptHistoryFile, AHistoryOfAnySizeIsReadWholeAndKeptBySaves) {
  const std::string entry(1000, 'x');
  std::vector<std::string> entries;
  while (entries.size() * (entry.size() + 3) < 20 * 1024 * 1024) entries.push_back(entry);
  // Each entry takes 1003 bytes: 1000 characters, two quotes and a comma. The loop stops at 20909
  // entries, and the text is 20909 * 1003 + 1 = 20971728 bytes, since the last entry has no comma
  // and the brackets add two. That is just over 20 MiB (20971520 bytes).
  const std::string text = serialize_prompt_history(entries);
  ASSERT_GT(text.size(), 20u * 1024 * 1024);
  write_file(file, text);
  EXPECT_EQ(load_prompt_history(env).size(), entries.size());

  PromptHistorySync history(env);
  std::vector<std::string> list = history.load();
  ASSERT_EQ(list.size(), entries.size());
  list.push_back("echo after");
  history.sync(list);
  EXPECT_EQ(history.saved(), list);
  const std::string saved = read_file(file);
  // The new entry adds 13 bytes: ten characters, two quotes and the comma before them. Any other
  // size would mean that old entries were lost or written differently.
  EXPECT_EQ(saved.size(), text.size() + std::string(",\"echo after\"").size());
  EXPECT_EQ(parse_prompt_history(saved), list);
}

TEST_F(PromptHistoryFile, OnlyARegularFileIsRead) {
  common::init_logging();
  fs::create_directories(history_dir);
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
  };
  // Loading narrows the mode of a history file. Through the link that would change the device
  // itself, so the device's mode is compared before and after.
  struct stat device_before {};
  ASSERT_EQ(::stat("/dev/zero", &device_before), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the link or FIFO of the round before; for a link this takes away the link and not
    // its target.
    fs::remove(file);
    c.make();
    EXPECT_EQ(error_messages([&] { load_prompt_history(env); }),
              (std::vector<std::string>{"read history file " + file.string(), c.cause}));

    ::testing::internal::CaptureStderr();
    // The same failure seen through the sync object: where load_prompt_history throws, load() logs
    // a warning and starts with an empty list.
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
    // The refusal comes when the existing path is opened, before any new text could be put in its
    // place.
    EXPECT_EQ(
        error_messages([&] { save_prompt_history(env, {"a"}); }),
        (std::vector<std::string>{"open history file " + file.string(), "not a regular file"}));
    PromptHistorySync history(env);
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(history.load().empty());
    history.sync({"a"});
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("failed to save prompt history"), std::string::npos) << log;
    EXPECT_NE(log.find("open history file"), std::string::npos) << log;
    // A failed save leaves the saved copy unchanged, so the list still differs from it and the
    // next sync tries again.
    EXPECT_TRUE(history.saved().empty());
    EXPECT_TRUE(fs::is_fifo(fifo));
    // In the linked round this shows that the link itself is still there; renaming a new file over
    // the path would have replaced it.
    EXPECT_EQ(fs::is_symlink(file), linked);
  }
}

TEST_F(PromptHistoryFile, FailedWriteKeepsTheOldHistory) {
  save_prompt_history(env, {"kept"});
  // A file size limit below the new text makes the write fail half way.
  std::vector<std::string> messages;
  {
    // The old text has 8 bytes and the new one 49, so the write passes the limit of 16 part of the
    // way through.
    common::testing::FileSizeLimit limit(16);
    ASSERT_TRUE(limit.active());
    messages = error_messages([&] {
      save_prompt_history(env, {"a much longer history entry", "and another one"});
    });
  }
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages.front(), "write history file " + file.string());
  // The old text can only survive because the new text goes to a separate file first. The count
  // below shows that the unfinished file is removed again.
  EXPECT_EQ(read_file(file), R"(["kept"])");
  EXPECT_EQ(std::distance(fs::directory_iterator(history_dir), fs::directory_iterator()), 1);
}

TEST_F(PromptHistoryFile, UnusableDirectoryIsAnError) {
  // A regular file where a parent directory is needed makes the save fail at its first step,
  // before any history file is opened.
  write_file(dir.path() / "data", "a file, not a directory");
  const std::vector<std::string> messages =
      error_messages([&] { save_prompt_history(env, {"a"}); });
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.front(), "create history directory " + history_dir.string());
}

// The new file's mode is set on the open file, again when a signal interrupted the call; when
// that fails, the save fails with "secure history file {}" and the old history stays.
TEST_F(PromptHistoryFile, TheNewFilesModeIsSetOnTheOpenFile) {
  save_prompt_history(env, {"kept"});
  {
    // Two interrupted calls and a third that succeeds make the three calls expected below, so a
    // save sets the mode once and repeats it only after an interruption.
    testing::FailingFchmod interrupted(EINTR, 2);
    save_prompt_history(env, {"new"});
    EXPECT_EQ(interrupted.calls(), 3);
  }
  EXPECT_EQ(read_file(file), R"(["new"])");
  EXPECT_EQ(mode_of(file), 0600u);

  std::vector<std::string> messages;
  {
    // Only one failure is set up, so repeating the call after EIO would succeed and leave no
    // messages. The expected error therefore also shows that other errors are not retried.
    testing::FailingFchmod failing(EIO, 1);
    messages = error_messages([&] { save_prompt_history(env, {"lost"}); });
  }
  EXPECT_EQ(messages, (std::vector<std::string>{"secure history file " + file.string(),
                                                "Input/output error (os error 5)"}));
  EXPECT_EQ(read_file(file), R"(["new"])");
  EXPECT_EQ(std::distance(fs::directory_iterator(history_dir), fs::directory_iterator()), 1);
}

// Neither variable usable: one warning at start; once the list has changed, every event tries
// the save again and warns again, because the saved copy never catches up. The list still lives
// in memory.
TEST(PromptHistorySync, NoUsableLocationWarnsAtStartThenAtEveryEventAfterAChange) {
  common::init_logging();
  const std::string no_location = std::string(kNoHistoryPathMessage);
  ::testing::internal::CaptureStderr();
  PromptHistorySync history(Environment{{{"HOME", ""}, {"XDG_DATA_HOME", ""}}});
  EXPECT_TRUE(history.load().empty());
  history.sync({});  // events that changed nothing
  history.sync({});
  std::string log = ::testing::internal::GetCapturedStderr();
  // The single warning comes from load(). The two syncs pass an empty list, which equals the empty
  // saved copy, so they attempt no save.
  EXPECT_EQ(count_of(log, "failed to load prompt history error=" + no_location), 1u) << log;
  EXPECT_EQ(count_of(log, "WARN"), 1u) << log;

  ::testing::internal::CaptureStderr();
  history.sync({"a"});       // the submit
  history.sync({"a"});       // a key
  history.sync({"a"});       // a tick
  history.sync({"a", "b"});  // the next submit
  log = ::testing::internal::GetCapturedStderr();
  // Each of the four calls passes a list that differs from the still empty saved copy, so each
  // makes its own attempt and its own warning, even when the list is the same as in the call
  // before.
  EXPECT_EQ(count_of(log, "failed to save prompt history error=" + no_location), 4u) << log;
  EXPECT_EQ(count_of(log, "WARN"), 4u) << log;
  EXPECT_TRUE(history.saved().empty());
}

TEST_F(PromptHistoryFile, SyncSavesChangesAndRetriesAFailedSave) {
  common::init_logging();
  write_file(file, R"(["old"])");
  PromptHistorySync history(env);
  EXPECT_EQ(history.load(), std::vector<std::string>{"old"});
  // With the file gone, an unneeded save would show at once, because it would create the file
  // again.
  fs::remove(file);
  history.sync({"old"});  // unchanged: nothing written
  EXPECT_FALSE(fs::exists(file));
  history.sync({"old", "new"});
  EXPECT_EQ(read_file(file), R"(["old","new"])");

  fs::remove(file);
  fs::create_directory(file);  // the rename cannot replace a directory
  ::testing::internal::CaptureStderr();
  // Tried again after every event, each failure with its warning.
  history.sync({"old", "new", "third"});
  history.sync({"old", "new", "third"});
  history.sync({"old", "new", "third", "fourth"});
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(count_of(log, "failed to save prompt history error=write history file"), 3u) << log;
  // The saved copy stays at the last list that was really written, not the last one attempted.
  EXPECT_EQ(history.saved(), (std::vector<std::string>{"old", "new"}));
  fs::remove(file);
  // This list already failed twice above. It is written now because it is compared with the saved
  // copy of two entries and not with the list last passed in.
  history.sync({"old", "new", "third"});
  EXPECT_EQ(read_file(file), R"(["old","new","third"])");
  EXPECT_EQ(history.saved().size(), 3u);
}

}  // namespace
}  // namespace kov::tui
