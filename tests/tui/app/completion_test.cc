/*
 * Checks prompt completion from the text before the cursor to the edited line. In the marked
 * strings "|" is the cursor: parse() turns one into an InputLine, completion_candidates() lists
 * what fits, apply_candidates() edits the line, and show() writes it back as a marked string. The
 * fixture builds a real directory tree and makes it the process's current directory, because
 * relative paths are looked up there; the directory is shared by the whole process, so it must be
 * restored after each test.
 */
#include "tui/app/prompt/completion.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/error.h"
#include "tests/tui/app/marked_input.h"

namespace kov::tui {
namespace {

namespace fs = std::filesystem;
using protocol::EvalMode;
using Strings = std::vector<std::string>;

using testing::parse;
using testing::show;

// A small tree to complete in, made the current directory for the test:
//   bin1/ cal* cat* canoe      bin2/ cat* cargo*      docs/ a.md b.md
//   home/ .profile projects/   src/   link -> src     sample.txt   script.sh*
class CompletionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/kov-completion-XXXXXX";
    root_ = mkdtemp(tmpl);
    for (const char* dir : {"bin1", "bin2", "docs", "home/projects", "src"}) {
      fs::create_directories(root_ / dir);
    }
    // `cat` is in both directories to show that duplicates are merged, and `canoe` is not
    // executable, so it may be offered as a path but not as a program.
    file("bin1/cal", 0755);
    file("bin1/cat", 0755);
    file("bin1/canoe", 0644);
    file("bin2/cat", 0755);
    file("bin2/cargo", 0700);
    file("docs/a.md", 0644);
    file("docs/b.md", 0644);
    file("home/.profile", 0644);
    file("sample.txt", 0644);
    file("script.sh", 0755);
    // The target is relative to the directory that holds the link, so it resolves to root_/src.
    fs::create_directory_symlink("src", root_ / "link");
    saved_cwd_ = fs::current_path();
    fs::current_path(root_);
    sources_.home = (root_ / "home").string();
    // The empty entry and the directory that does not exist are there on purpose: neither may
    // cause an error or add candidates.
    sources_.search_path =
        (root_ / "bin1").string() + ":" + (root_ / "bin2").string() + "::" + "/nonexistent/bin";
  }
  void TearDown() override {
    // Leave the tree before deleting it, or the process would be left in a directory that is gone.
    fs::current_path(saved_cwd_);
    fs::remove_all(root_);
  }

  void file(const char* name, mode_t mode) {
    std::ofstream(root_ / name) << "x";
    // Set separately because the umask limits the mode a new file is created with; chmod gives the
    // exact bits.
    chmod((root_ / name).c_str(), mode);
  }

  Strings candidates(std::string_view marked) {
    return completion_candidates(parse(marked), sources_);
  }

  // A single candidate replaces the word, followed by a space unless it is a directory. Several
  // candidates extend the word only as far as their common prefix.
  std::string complete(std::string_view marked) {
    InputLine line = parse(marked);
    apply_candidates(line, completion_candidates(line, sources_));
    return show(line);
  }

  fs::path root_;
  fs::path saved_cwd_;
  CompletionSources sources_;
};

// The word is replaced as a whole, including the part after the cursor: ":ta|il J1" becomes ":tail
// | J1" and not ":tail il J1". ":cr" stops at ":cron" without a space because more than one name
// starts that way.
TEST_F(CompletionTest, CommandNames) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {":ta|", ":tail |"},
      {":|", ":|"},
      {":re|", ":re|"},
      {":rest|", ":restart |"},
      {":ta|il J1", ":tail | J1"},
      {"  :cr|", "  :cron|"},
      {"  :crons|", "  :crons |"},
      {":x|", ":x|"},
  };
  for (const auto& [before, after] : cases) EXPECT_EQ(complete(before), after) << before;

  // The order is the command list's own, not alphabetical.
  EXPECT_EQ(complete_command_name(":re"), (Strings{":retry", ":resume", ":resources", ":restart"}));
  Strings all = complete_command_name(":");
  // A command added to or removed from the list changes this count and perhaps the positions
  // checked below.
  ASSERT_EQ(all.size(), 31u);
  EXPECT_EQ(all.front(), ":run");
  EXPECT_EQ(all[29], ":exit");
  EXPECT_EQ(all.back(), ":restart");
  // A word without the colon matches as well, and the candidates carry the colon.
  EXPECT_EQ(complete_command_name("wa"), (Strings{":watch", ":wait"}));
}

// Which ids are offered depends on the command: `:pause` and `:kill` take jobs and crons, `:fg`
// only jobs, and `:run` neither. With J1 and J12 the common prefix is "J1", so no space follows
// it; with J7 alone the id is complete and gets one.
TEST_F(CompletionTest, JobAndCronIds) {
  sources_.job_ids = {"J1", "J12"};
  sources_.cron_ids = {"C1", "C2"};
  EXPECT_EQ(complete(":tail J|"), ":tail J1|");
  EXPECT_EQ(candidates(":pause |"), (Strings{"J1", "J12", "C1", "C2"}));
  EXPECT_EQ(candidates(":kill C|"), (Strings{"C1", "C2"}));
  EXPECT_EQ(candidates(":fg C|"), Strings{});
  EXPECT_EQ(candidates(":run |"), Strings{});
  EXPECT_EQ(candidates(":tail J1 |"), (Strings{"J1", "J12"}));

  sources_.job_ids = {"J7"};
  EXPECT_EQ(complete(":tail J|"), ":tail J7 |");
  EXPECT_EQ(complete(":wait |"), ":wait J7 |");
}

// The first word, and a word after an operator, is a command and also draws on the search path;
// other words complete only as paths. "~" becomes "~/" because that is all that "~/.profile" and
// "~/projects/" share.
TEST_F(CompletionTest, PathsAndExecutablesInJobMode) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"ls sr|", "ls src/|"},                     // a directory: no space after it
      {"ls s|", "ls s|"},                         // sample.txt, script.sh, src/
      {"ls car|", "ls car|"},                     // an argument: the search path is not read
      {"car|", "cargo |"},                        // found in the second directory
      {"echo hi -> car|", "echo hi -> cargo |"},  // a command word again after an operator
      {"echo hi ->car|", "echo hi ->car|"},       // "->car" is no operator: an argument
      {"lin|", "link/|"},                         // a symbolic link to a directory
      {"docs/a|", "docs/a.md |"},
      {"docs/|", "docs/|"},
      {"bin1/cal|", "bin1/cal |"},  // a path, not looked up on the search path
      {"./scr|", "./script.sh |"},
      {"missing/x|", "missing/x|"},
      {"~|", "~/|"},
      {"~/pro|", "~/projects/|"},
      {"vi ~/.pro|", "vi ~/.profile |"},
      {"ec|ho x", "ec|ho x"},
  };
  for (const auto& [before, after] : cases) EXPECT_EQ(complete(before), after) << before;

  // Each program once, sorted, only the executable files.
  EXPECT_EQ(candidates("ca|"), (Strings{"cal", "cargo", "cat"}));
  // Once the word contains a slash it is a path, so the non-executable `canoe` is offered too.
  EXPECT_EQ(candidates("bin1/ca|"), (Strings{"bin1/cal", "bin1/canoe", "bin1/cat"}));
  EXPECT_EQ(candidates("~|"), (Strings{"~/.profile", "~/projects/"}));

  // An empty line, and the word after an operator, offer the directory and every program.
  Strings everything = {"bin1/", "bin2/", "cal",        "cargo",     "cat", "docs/",
                        "home/", "link/", "sample.txt", "script.sh", "src/"};
  // Programs and directory entries come as one sorted list with `cat` in it once. An argument
  // position, as in "echo |", leaves the programs out.
  EXPECT_EQ(candidates("|"), everything);
  EXPECT_EQ(candidates("echo hi -> |"), everything);
  Strings entries = {"bin1/", "bin2/",      "docs/",     "home/",
                     "link/", "sample.txt", "script.sh", "src/"};
  EXPECT_EQ(candidates("echo |"), entries);
}

// An empty home counts as unset; otherwise "~/pro" would turn into "/pro" and be looked up in the
// root directory.
TEST_F(CompletionTest, HomeUnsetOrEmptyOffersNothingForTilde) {
  for (std::optional<std::string> home :
       {std::optional<std::string>(), std::optional<std::string>("")}) {
    sources_.home = home;
    EXPECT_EQ(candidates("~|"), Strings{});
    EXPECT_EQ(candidates("ls ~/pro|"), Strings{});
  }
}

// Without a search path, a command word still completes from the current directory.
TEST_F(CompletionTest, SearchPathUnsetOffersOnlyPaths) {
  sources_.search_path.reset();
  EXPECT_EQ(candidates("ca|"), Strings{});
  EXPECT_EQ(candidates("sc|"), Strings{"script.sh"});
}

// The schedule is recognised first and the words after it complete as a job command would: "cron"
// needs five fields before a command can start, and "at" and "on" may come in either order. While
// the schedule is incomplete, schedule keywords are offered instead, so "cron 0 * wee" gives
// "weekly".
TEST_F(CompletionTest, CronMode) {
  sources_.mode = EvalMode::Cron;
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"ev|", "every |"},
      {"|", "|"},  // all nine keywords, no common prefix
      {"h|", "hourly |"},
      {"every 5m car|", "every 5m cargo |"},
      {"in 10m ls sr|", "in 10m ls src/|"},
      {"at 09:00 on mon car|", "at 09:00 on mon cargo |"},
      {"at 09:00 car|", "at 09:00 cargo |"},
      {"on mon at 9 car|", "on mon at 9 cargo |"},
      {"daily car|", "daily cargo |"},
      {"cron 0 * * * * car|", "cron 0 * * * * cargo |"},
      {"cron 0 * wee|", "cron 0 * weekly |"},  // too few words for the schedule
      {"daily|", "daily |"},                   // right after a whole schedule
      {"every 5m|", "every 5m|"},
      {":ta|", ":tail |"},
  };
  for (const auto& [before, after] : cases) EXPECT_EQ(complete(before), after) << before;
  EXPECT_EQ(candidates("|").size(), 9u);
}

// Each line is judged by itself: the second line completes a program name even though the first is
// a colon command, and the first stays as it was.
TEST_F(CompletionTest, ACommandSpanningLinesCompletesOnlyTheCurrentLine) {
  EXPECT_EQ(complete(":tail J1\ncar|"), ":tail J1\ncargo |");
  EXPECT_EQ(complete("ls\n  :cro|"), "ls\n  :cron|");
}

// An edit to the line ends history browsing. "ca" matches cal, cargo and cat, whose common prefix
// is "ca" again, so nothing is edited and the history position stays.
TEST_F(CompletionTest, ReplacementEndsHistoryBrowsing) {
  InputLine line = parse("car|");
  line.history = {"car"};
  line.history_index = 0;
  apply_candidates(line, completion_candidates(line, sources_));
  EXPECT_FALSE(line.history_index);

  InputLine unchanged = parse("ca|");
  unchanged.history = {"ca"};
  unchanged.history_index = 0;
  apply_candidates(unchanged, completion_candidates(unchanged, sources_));
  EXPECT_EQ(unchanged.history_index, 0u);
}

// é is C3 A9 and è is C3 A8 in UTF-8, so a prefix compared byte by byte would end in a lone C3 and
// leave invalid text in the line. When both candidates contain é, the whole character is taken.
TEST_F(CompletionTest, CommonPrefixStopsAtAWholeCharacter) {
  InputLine line = parse("x|");
  apply_candidates(line, {"xé1", "xè2"});  // é and è share their first byte
  EXPECT_EQ(show(line), "x|");
  apply_candidates(line, {"xyé1", "xyé2"});
  EXPECT_EQ(show(line), "xyé|");
}

// sample.txt is a regular file, so reading it as a directory fails with ENOTDIR. The messages run
// from the outer context to the system's cause.
TEST_F(CompletionTest, AnUnreadableDirectoryIsAnError) {
  try {
    candidates("cat sample.txt/|");
    FAIL() << "no error";
  } catch (const common::Error& e) {
    ASSERT_EQ(e.messages().size(), 2u);
    EXPECT_EQ(e.messages()[0], "read completion directory sample.txt/");
    EXPECT_EQ(e.messages()[1], "Not a directory (os error 20)");
  }
}

// Linux lets a process remove its own current directory, after which asking for its path fails.
// TearDown still works because it moves to a saved absolute path.
TEST_F(CompletionTest, ALostCurrentDirectoryIsAnError) {
  fs::create_directory(root_ / "gone");
  fs::current_path(root_ / "gone");
  fs::remove(root_ / "gone");
  try {
    candidates("ls x|");
    FAIL() << "no error";
  } catch (const common::Error& e) {
    EXPECT_EQ(e.messages()[0], "resolve current directory for path completion");
  }
}

// Each plan holds the directory to read, the start of the names to match, and the text to keep in
// front of a candidate. That last part comes from the token as typed, not from the expanded path,
// so "~/pro" reads /home/u but keeps "~/", and "a//b" keeps both slashes. A last part of ".."
// gives an empty name to match.
TEST(CompletePathTest, Plans) {
  std::string cwd = fs::current_path().string();
  struct Case {
    const char* token;
    const char* path;
    PathCompletionPlan plan;
  };
  const std::vector<Case> cases = {
      {"src/", "src/", {"src/", "", "src/"}},
      {"sr", "sr", {cwd, "sr", ""}},
      {"", "", {cwd, "", ""}},
      {"a/b", "a/b", {"a", "b", "a/"}},
      {"a//b", "a//b", {"a", "b", "a//"}},
      {"a/./b", "a/./b", {"a", "b", "a/./"}},
      {"./x", "./x", {".", "x", "./"}},
      {"/us", "/us", {"/", "us", "/"}},
      {"a/..", "a/..", {"a", "", "a/"}},
      {"..", "..", {cwd, "", ""}},
      {"~/pro", "/home/u/pro", {"/home/u", "pro", "~/"}},
      {"~/", "/home/u/", {"/home/u/", "", "~/"}},
  };
  for (const auto& c : cases) EXPECT_EQ(complete_path(c.token, c.path), c.plan) << c.token;
}

}  // namespace
}  // namespace kov::tui
