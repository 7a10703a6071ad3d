/*
 * Drives the targets dialog from the outside, with app events and key presses, and checks the
 * dialog's state, its drawn lines and the client.toml it reads and writes. Each test gets its own
 * home directory through environment variables, so they must be set before anything resolves a
 * path. The usual path is: write the config and ssh hosts, toggle the dialog open, move the
 * selection, press Enter to save, then press R, which sends a connector over a channel whose
 * receiver the test holds. Reconnected and ReconnectFailed events then play the part of the
 * reconnect task and change the dialog's note.
 */
#include "tui/app/targets/targets_dialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "tests/client/test_support.h"
#include "tests/common/file_size_limit.h"
#include "tests/tui/program/temp_dir.h"
#include "tests/tui/term/key_events.h"
#include "tui/app/app.h"
#include "tui/app/targets/targets_dialog_text.h"

namespace kov::tui {
namespace {

namespace fs = std::filesystem;
using client::testing::ScopedEnv;
using term::Key;
using testing::AppFixture;
using testing::ctrl;
using testing::press;
using testing::typed;
using Strings = std::vector<std::string>;

// A home of its own: client.toml under ~/.config/kov-shell, ssh hosts from ~/.ssh/config, the
// default socket under a fixed runtime directory.
class TargetsDialogTest : public ::testing::Test {
 protected:
  // The constructor body runs after all members are built, so the app connects with the home and
  // runtime variables already in place.
  TargetsDialogTest() { f.connect(); }

  fs::path config() const { return home_.path() / ".config/kov-shell/client.toml"; }
  std::string config_shown() const { return config().string(); }
  void write_config(const std::string& text) const { write(config(), text); }
  // A missing file reads as an empty string, the same as an empty file. Tests that care whether
  // the file is there ask fs::exists instead.
  std::string read_config() const {
    std::ifstream in(config(), std::ios::binary);
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
  }
  void ssh_hosts(const std::string& hosts) const { write(home_.path() / ".ssh/config", hosts); }
  // Creates the parent directories and replaces the whole file. The stream is a temporary, so it
  // is flushed and closed at the end of its statement, before the app can read the file.
  static void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }

  // Closes first because the event is a toggle: with the dialog already showing, it would close it
  // instead of loading the file again.
  void open() {
    close_targets_dialog(f.app);
    f.handle(app_event::ToggleTargets{});
    ASSERT_TRUE(f.app.targets.dialog) << f.app.targets.error.value_or("");
  }
  // Opens the dialog with the row `name` selected.
  void open_on(std::string_view name) {
    // Opening selects the default's row, so Home goes to the top before the search walks down. The
    // loop presses Down at most once per row; a name that is not listed leaves the last row
    // selected and fails the assertion below.
    open();
    f.key(press(Key::Home));
    for (size_t i = 0; i < dialog().rows.size() && dialog().rows[dialog().selected].name != name;
         ++i) {
      f.key(press(Key::Down));
    }
    ASSERT_EQ(dialog().rows[dialog().selected].name, name);
  }
  // Needs an open dialog. It looks the dialog up at each call, so a check made after a reload or
  // save sees the current one.
  const TargetsDialog& dialog() const { return *f.app.targets.dialog; }
  // The dialog's text split at line feeds. Empty lines are kept, so an index here is a line number
  // as used in row_starts; a line feed at the very end adds no extra line.
  Strings lines() const {
    Strings out;
    std::stringstream in(targets_dialog_lines(f.app)->text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  Strings row_names() const {
    Strings out;
    for (const auto& row : dialog().rows) out.push_back(row.name);
    return out;
  }
  // A file with one more profile, `lab`; the session on `local`, the dialog open on `lab`, and the
  // receiving side of the reconnect channel.
  static constexpr const char* kLabConfig =
      "[transport]\nauto_detect_ssh = false\n[transport.profiles.lab]\ntransport = \"unix\"\n"
      "socket = \"/run/lab.sock\"\n";
  // The caller must keep the returned receiver alive: once it is gone, R can no longer send.
  // `local` is set as the session's target so that saving `lab` differs from it and brings up the
  // offer to reconnect.
  common::Receiver<client::Connector> open_on_lab_from_local() {
    write_config(kLabConfig);
    f.app.link.current_target = "local";
    auto receiver = install_reconnect_channel();
    open_on("lab");
    return receiver;
  }

  // The reconnect channel, as the run loop installs it.
  common::Receiver<client::Connector> install_reconnect_channel() {
    // Eight is the number of connectors that can wait unread; ReconnectProblemsBecomeNotes fills
    // exactly that many. The app holds a copy of the sender, replacing the one from an earlier
    // call.
    auto chan = common::bounded_chan<client::Connector>(8);
    f.app.link.reconnect_sender = chan.sender;
    // The move is spelled out because a member of a local object is not moved implicitly on
    // return.
    return std::move(chan.receiver);
  }

  // The order of these members matters. The directory comes first because HOME points into it, and
  // the app comes last so that it is built under these variables and destroyed before they and the
  // directory go. XDG_CONFIG_HOME is unset so that the config path falls back to ~/.config.
  testing::TempDir home_;
  ScopedEnv home_env_{"HOME", home_.path().c_str()};
  ScopedEnv xdg_env_{"XDG_CONFIG_HOME", nullptr};
  ScopedEnv runtime_env_{"XDG_RUNTIME_DIR", "/run/kov-test"};
  AppFixture f;
};

// With no client.toml there is still a `local` row, which is also the default, and ssh detection
// is on.
TEST_F(TargetsDialogTest, WithoutAFileListsLocalAndTheSshHosts) {
  ssh_hosts("Host gpu1\nHost lab\n");
  f.app.link.current_target = "local";
  open();
  EXPECT_EQ(f.app.focus, Focus::Main);
  EXPECT_EQ(lines(), (Strings{
                         "source: ~/.config/kov-shell/client.toml",
                         "current session target: local",
                         "default on next launch: local",
                         "ssh auto-detection: enabled (~/.ssh/config)",
                         "selection: local (already the saved default)",
                         "Ctrl+R reloads target profiles from disk; Esc or Ctrl+T closes this "
                         "dialog.",
                         "",
                         "profiles:",
                         "> local (unix) [session, default, selected, permanent]",
                         "    socket: /run/kov-test/kov-shell/kovd.sock",
                         "  gpu1 (ssh) [auto]",
                         "    gpu1 | kovd gateway --stdio",
                         "  lab (ssh) [auto]",
                         "    lab | kovd gateway --stdio",
                     }));
  EXPECT_EQ(targets_dialog_lines(f.app)->row_starts, (std::vector<size_t>{8, 10, 12}));
  // Opening the dialog must not create the file; saving does that.
  EXPECT_FALSE(fs::exists(config()));
}

// Covers a kind that is not recognized, an ssh profile without a destination, a default that no
// profile defines, and control characters in a name and a socket path. The last are shown escaped:
// a raw line feed in the name would give that row a third line and shift the starts of the rows
// below it.
TEST_F(TargetsDialogTest, RowsCarryTheirTagsAndStayTwoLinesEach) {
  ssh_hosts("Host gpu1\n");
  write_config(
      "[transport]\ndefault_profile = \"work\"\nauto_detect_ssh = false\n"
      "[transport.profiles.alpha]\ntransport = \"tcp\"\n"
      "[transport.profiles.broken]\ntransport = \"ssh\"\n"
      "[transport.profiles.\"two\\nlines\"]\ntransport = \"unix\"\nsocket = \"/s\\u001b[2J\"\n");
  open();
  // The dialog opens on `work`, the default. Home moves to `alpha`, and the reload keeps it
  // selected, which is why the tags `selected` and `default` land on different rows.
  f.key(press(Key::Home));
  // Ctrl+R reloads only with the focus on the main view; in the prompt it would type an `r`.
  f.app.focus = Focus::Main;
  f.key(ctrl('r'));
  EXPECT_EQ(lines(), (Strings{
                         "source: ~/.config/kov-shell/client.toml",
                         "current session target: n/a",
                         "default on next launch: work",
                         "ssh auto-detection: disabled",
                         "selection: alpha (press Enter to save for next launch)",
                         "Ctrl+R reloads target profiles from disk; Esc or Ctrl+T closes this "
                         "dialog.",
                         "",
                         "profiles:",
                         "> alpha (tcp) [selected, configured, invalid]",
                         "    unrecognized transport kind",
                         "  broken (invalid) [configured, invalid]",
                         "    ssh profile is missing destination",
                         "  local (unix) [permanent]",
                         "    socket: /run/kov-test/kov-shell/kovd.sock",
                         "  two\\nlines (unix) [configured]",
                         "    socket: /s\\u{1b}[2J",
                         "  work (missing) [default, missing]",
                         "    profile is referenced by default_profile but not defined",
                         "",
                         "note: reloaded target profiles from disk",
                     }));
  // Five rows give five starts. The empty line and the note after the last row have none, so they
  // belong to no profile.
  EXPECT_EQ(targets_dialog_lines(f.app)->row_starts, (std::vector<size_t>{8, 10, 12, 14, 16}));
}

// A dialog set by hand with no rows: the eight lines above the rows are all that is drawn.
TEST_F(TargetsDialogTest, AnEmptyDialogHasEightLines) {
  f.app.targets.dialog = TargetsDialog{};
  f.app.targets.dialog->default_profile = "local";
  const Strings text = lines();
  ASSERT_EQ(text.size(), 8u);
  EXPECT_EQ(text[4], "selection: none");
  EXPECT_TRUE(targets_dialog_lines(f.app)->row_starts.empty());
  // End goes to the last row, and with no rows there is none. The index is unsigned, so a plain
  // size minus one would wrap to a huge value; it has to stay 0.
  f.key(press(Key::End));
  EXPECT_EQ(dialog().selected, 0u);
  f.key(press(Key::Enter));  // nothing selected: nothing to save
  EXPECT_FALSE(dialog().note);
  EXPECT_FALSE(fs::exists(config()));
}

TEST_F(TargetsDialogTest, ShortensTheHomeDirectoryByWholeComponents) {
  struct Case {
    const char* home;
    const char* path;
    const char* shown;
  };
  // The match is by path component, not by text: /home/user is a textual prefix of /home/username
  // but must not shorten it. A trailing slash on HOME makes no difference, and an empty or unset
  // HOME shortens nothing. A byte that is not valid UTF-8 is shown as the replacement character.
  const Case cases[] = {
      {"/home/user", "/home/user/.config/kov-shell/client.toml", "~/.config/kov-shell/client.toml"},
      {"/home/user/", "/home/user/.config/x", "~/.config/x"},
      {"/home/user", "/home/username/client.toml", "/home/username/client.toml"},
      {"/home/user", "/home/user", "~"},
      {"", "/home/user/client.toml", "/home/user/client.toml"},
      {nullptr, "/home/user/client.toml", "/home/user/client.toml"},
      {"/home/user", "/other/\xff.toml", "/other/\xEF\xBF\xBD.toml"},
  };
  for (const Case& c : cases) {
    ScopedEnv home("HOME", c.home);
    EXPECT_EQ(shorten_home_path(c.path), c.shown) << (c.home ? c.home : "unset") << " " << c.path;
  }
}

// Only the outermost message is shown, so quite different faults inside the transport settings
// give the same text. The path appears in full here, not shortened to ~ as in the dialog's own
// lines.
TEST_F(TargetsDialogTest, LoadFailuresShowTheirOutermostMessage) {
  const std::string path = config_shown();
  struct Case {
    std::string text;
    std::string error;
  };
  // The two cases with \" x\" show that a name with a leading space is refused both as
  // default_profile and as a key under profiles.
  const Case cases[] = {
      {"[transport\n", "parse config root sections " + path},
      {"[other]\n", "unknown top-level client config section `other` in " + path +
                        "; supported top-level sections: extensions, transport"},
      {"transport = 5\n", "transport must be a table"},
      {"[transport]\nprofile = \"x\"\n", "unknown field `profile` in transport"},
      {"[transport]\ndiscovery = 5\n", "transport.discovery must be a table"},
      {"[transport.discovery]\nenv_hosts = 5\n", "parse transport.discovery"},
      {"[transport]\nauto_detect_ssh = \"yes\"\n", "parse transport settings " + path},
      {"[transport]\ndefault_profile = \" x\"\n", "parse transport settings " + path},
      {"[transport]\ndefault_profile = 5\n", "parse transport settings " + path},
      {"[transport]\nprofiles = 5\n", "parse transport settings " + path},
      {"[transport.profiles]\n\" x\" = {}\n", "parse transport settings " + path},
  };
  // Each case toggles twice: the first loads the file and fails, the second clears the error.
  // Without the second, the next case's toggle would clear the old error instead of loading its
  // file.
  for (const Case& c : cases) {
    write_config(c.text);
    f.handle(app_event::ToggleTargets{});
    EXPECT_FALSE(f.app.targets.dialog) << c.text;
    EXPECT_EQ(f.app.targets.error, "failed to load target settings: " + c.error) << c.text;
    f.handle(app_event::ToggleTargets{});
    EXPECT_FALSE(f.app.targets.error);
  }

  // Ctrl+R with the focus on the main view tries again; with the focus in the prompt it types.
  write_config("[transport\n");
  // Nothing is showing after the loop, so this toggle loads the broken file and leaves an error up
  // for the steps below.
  f.handle(app_event::ToggleTargets{});
  ASSERT_TRUE(f.app.targets.error);
  // With an entry in the history, an Up that reached the prompt would have something to recall.
  f.app.input_line.history = {"earlier"};
  f.app.focus = Focus::Input;
  for (Key motion : {Key::Up, Key::Down, Key::Home, Key::End}) f.key(press(motion));
  EXPECT_EQ(f.app.input_line.text, "");  // used up by the error, not by the prompt's history
  write_config("");
  f.key(ctrl('r'));
  EXPECT_EQ(f.app.input_line.text, "r");
  EXPECT_TRUE(f.app.targets.error);
  f.app.focus = Focus::Main;
  f.key(ctrl('r'));
  EXPECT_FALSE(f.app.targets.error);
  ASSERT_TRUE(f.app.targets.dialog);
  EXPECT_EQ(dialog().note, "reloaded target profiles from disk");

  // The fixture has already unset XDG_CONFIG_HOME, so without HOME there is nothing left to build
  // a config path from. The reload then reports an error even though a dialog was open.
  ScopedEnv no_home("HOME", nullptr);
  f.key(ctrl('r'));
  EXPECT_EQ(f.app.targets.error,
            "failed to load target settings: HOME is not set; set HOME or XDG_CONFIG_HOME to "
            "resolve kov-shell config paths");
}

// The selection is kept by name, not by index. When the name is gone it falls back to the
// default's row, and here, with no default_profile set either, to `local`.
TEST_F(TargetsDialogTest, ReloadKeepsTheSelectedProfile) {
  const std::string b = "[transport.profiles.b]\ntransport = \"unix\"\n";
  const std::string c = "[transport.profiles.c]\ntransport = \"unix\"\n";
  write_config("[transport]\ndefault_profile = \"b\"\nauto_detect_ssh = false\n" + b + c);
  open();
  EXPECT_EQ(row_names(), (Strings{"local", "b", "c"}));
  EXPECT_EQ(dialog().selected, 1u);  // the default's row
  f.key(press(Key::Down));
  f.app.focus = Focus::Main;

  // The new profile `a` pushes `c` from index 2 to index 3; keeping the index would have selected
  // `b`.
  write_config("[transport]\ndefault_profile = \"b\"\nauto_detect_ssh = false\n" +
               std::string("[transport.profiles.a]\ntransport = \"unix\"\n") + b + c);
  f.key(ctrl('r'));
  EXPECT_EQ(row_names(), (Strings{"local", "a", "b", "c"}));
  EXPECT_EQ(dialog().rows[dialog().selected].name, "c");

  // `c` is gone, so the selection goes to the default, `b`.
  write_config("[transport]\ndefault_profile = \"b\"\nauto_detect_ssh = false\n" + b);
  f.key(ctrl('r'));
  EXPECT_EQ(dialog().rows[dialog().selected].name, "b");

  // Neither `b` nor a default_profile is left, so `local` is the default again and takes the
  // selection.
  write_config(
      "[transport]\nauto_detect_ssh = false\n[transport.profiles.z]\ntransport = "
      "\"unix\"\n");
  f.key(ctrl('r'));
  EXPECT_EQ(dialog().rows[dialog().selected].name, "local");
}

TEST_F(TargetsDialogTest, MotionKeysStayOnTheRows) {
  ssh_hosts("Host a1\nHost a2\n");
  open();
  ASSERT_EQ(row_names(), (Strings{"local", "a1", "a2"}));
  struct Step {
    Key key;
    size_t selected;
  };
  // The steps build on each other, starting from `local` at index 0. Up on the first row and Down
  // on the last stay put instead of wrapping round.
  for (Step step : {Step{Key::Up, 0}, Step{Key::Down, 1}, Step{Key::Down, 2}, Step{Key::Down, 2},
                    Step{Key::Home, 0}, Step{Key::End, 2}, Step{Key::Up, 1}}) {
    f.key(press(step.key));
    EXPECT_EQ(dialog().selected, step.selected);
  }
  f.key(press(Key::Esc));
  EXPECT_FALSE(f.app.targets.dialog);
}

// Saving changes only the value in the user's file, whatever it holds around it.
TEST_F(TargetsDialogTest, SavingKeepsTheFileAroundTheValue) {
  // Holds what rewriting the file from parsed values would lose: comments, single quotes, blank
  // lines, an inline table and a section that has nothing to do with targets.
  const std::string before =
      "# where kov connects\n[transport]\ndefault_profile = 'local'  # for now\n\n"
      "[transport.profiles.gpu]  # the big one\ntransport = \"ssh\"\ndestination = \"gpu1\"\n\n"
      "[extensions]\nfoo = { command = \"/bin/foo\" }\n";
  write_config(before);
  // A mode narrower than the usual one for new files, so the check below shows that a save carries
  // the mode over.
  fs::permissions(config(), fs::perms::owner_read | fs::perms::owner_write);
  open_on("gpu");
  f.key(press(Key::Enter));
  // The expected file is the old one with the seven characters 'local', quotes included, replaced
  // by \"gpu\". The new value is in double quotes whatever the old one used, and the comment
  // behind it stays.
  std::string after = before;
  after.replace(after.find("'local'"), 7, "\"gpu\"");
  EXPECT_EQ(read_config(), after);
  EXPECT_EQ(fs::status(config()).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(dialog().default_profile, "gpu");
  EXPECT_EQ(dialog().rows[dialog().selected].name, "gpu");
  EXPECT_EQ(dialog().note,
            "saved default profile `gpu` to ~/.config/kov-shell/client.toml; reconnect/restart "
            "kov to apply");
}

TEST_F(TargetsDialogTest, SavingWithoutAFileCreatesIt) {
  ssh_hosts("Host gpu1\n");
  open_on("gpu1");
  f.key(press(Key::Enter));
  // The new file also spells out the `local` profile, but not `gpu1`, which still comes from the
  // ssh config. `local` is then listed once, not twice.
  EXPECT_EQ(read_config(),
            "[transport]\ndefault_profile = \"gpu1\"\n\n[transport.profiles.local]\ntransport = "
            "\"unix\"\n");
  EXPECT_EQ(dialog().default_profile, "gpu1");
  EXPECT_EQ(row_names(), (Strings{"local", "gpu1"}));
}

TEST_F(TargetsDialogTest, SaveMessagesFollowTheCurrentTarget) {
  const std::string saved = "saved default profile `lab` to ~/.config/kov-shell/client.toml; ";
  struct Case {
    std::optional<std::string> current;
    bool sender;
    std::string note;
    bool offer;
  };
  // R is offered only when all three hold: the session's target is known, it differs from the
  // saved profile, and there is a channel to send on. Take one away and the note says instead what
  // the user has to do, or that nothing is needed.
  const Case cases[] = {
      {std::nullopt, true, saved + "reconnect/restart kov to apply", false},
      {"lab", true, saved + "current session already uses it", false},
      {"local", true, saved + "current session still uses `local`. Press R to reconnect now", true},
      {"local", false, saved + "current session still uses `local` until reconnect/restart", false},
  };
  for (const Case& c : cases) {
    // Writes the file again without a default_profile. Otherwise `lab` would still be the default
    // from the case before, and Enter would refuse to save it.
    write_config(kLabConfig);
    f.app.targets.dialog.reset();
    f.app.link.current_target = c.current;
    f.app.link.reconnect_sender.reset();
    // Declared outside the `if` so that the receiving side lives until the end of the pass.
    std::optional<common::Receiver<client::Connector>> receiver;
    if (c.sender) receiver = install_reconnect_channel();
    open_on("lab");
    f.key(press(Key::Enter));
    EXPECT_EQ(dialog().note, c.note);
    EXPECT_EQ(dialog().reconnect_offer.has_value(), c.offer) << c.note;
    // The key was not in the file, so it is added as the first one under [transport], above
    // auto_detect_ssh.
    EXPECT_TRUE(read_config().starts_with("[transport]\ndefault_profile = \"lab\"\n"));
  }
}

TEST_F(TargetsDialogTest, RefusalsAndFailuresLeaveTheFileAndTheDialog) {
  const std::string file =
      "[transport]\nauto_detect_ssh = false\n[transport.profiles.broken]\ntransport = \"ssh\"\n"
      "[transport.profiles.lab]\ntransport = \"unix\"\n";
  write_config(file);
  // No default_profile is set, so `local` already counts as the default and saving it is refused.
  open_on("local");
  f.key(press(Key::Enter));
  EXPECT_EQ(dialog().note, "`local` is already the default target for the next launch");
  open_on("broken");
  f.key(press(Key::Enter));
  EXPECT_EQ(dialog().note, "`broken` is not a usable target profile; fix the config and reload");
  EXPECT_EQ(read_config(), file);

  // The file changed under the dialog: the save reads it afresh and refuses it.
  struct Case {
    std::string text;
    std::string note;
  };
  const Case cases[] = {
      {"transport = \"unix\"\n", "save failed: transport must be a table"},
      {"[transport]\nprofiles = [1]\n", "save failed: transport.profiles must be a table"},
      {"[transport\n", "save failed: parse config " + config_shown()},
  };
  for (const Case& c : cases) {
    write_config(file);
    open_on("lab");
    // Written after the dialog has loaded the good file and before Enter, so the fault can only be
    // met by the save.
    write_config(c.text);
    f.key(press(Key::Enter));
    EXPECT_EQ(dialog().note, c.note);
    EXPECT_EQ(read_config(), c.text);
    // A failed save changes only the note: the dialog still shows the old default and the same
    // selection.
    EXPECT_EQ(dialog().default_profile, "local");
    EXPECT_EQ(dialog().rows[dialog().selected].name, "lab");
  }
}

// A write that fails half-way (the file size limit binds root too) leaves the old file whole.
TEST_F(TargetsDialogTest, AFailedWriteLeavesTheOldFile) {
  const std::string file =
      "# mine\n[transport]\nauto_detect_ssh = false\n[transport.profiles.lab]\ntransport = "
      "\"unix\"\n";
  write_config(file);
  open_on("lab");
  {
    // Eight bytes are fewer than the file needs, so the write starts and then fails. The block
    // ends the limit before the checks and the later writes.
    common::testing::FileSizeLimit limit(8);
    ASSERT_TRUE(limit.active());
    f.key(press(Key::Enter));
  }
  EXPECT_EQ(dialog().note, "save failed: write config " + config_shown());
  EXPECT_EQ(read_config(), file);
  // One entry in the directory means that the failed write left no second file beside the config.
  EXPECT_EQ(std::distance(fs::directory_iterator(config().parent_path()), {}), 1);

  // A link into a directory that does not exist: the link stays, nothing is written.
  fs::remove(config());
  // The dialog is still open on `lab`, and `lab` is still not the default, so Enter tries the save
  // again, now through the link.
  fs::create_symlink(home_.path() / "gone/client.toml", config());
  // The same message is expected again, so the old note has to go or it would satisfy the check by
  // itself.
  f.app.targets.dialog->note.reset();
  f.key(press(Key::Enter));
  EXPECT_EQ(dialog().note, "save failed: write config " + config_shown());
  EXPECT_TRUE(fs::is_symlink(config()));
}

// At 80x24 the popup's text starts on row 4 and its key help line wraps onto two rows, so row i
// of the profiles is drawn on screen row 13 + 2i.
TEST_F(TargetsDialogTest, AClickSelectsAProfileAndASecondClickSavesIt) {
  ssh_hosts("Host gpu1\nHost lab\n");
  open();
  auto mouse = [&](term::MouseEventKind kind, std::uint16_t x, std::uint16_t y) {
    f.handle(app_event::Mouse{term::MouseEvent{kind, term::MouseButton::Left, x, y, {}}});
  };
  auto click = [&](std::uint16_t x, std::uint16_t y) { mouse(term::MouseEventKind::Down, x, y); };
  f.app.focus = Focus::Input;
  click(20, 15);
  EXPECT_EQ(dialog().selected, 1u);
  EXPECT_EQ(f.app.focus, Focus::Main);
  click(20, 16);  // the row's detail line
  click(20, 12);  // the "profiles:" line
  // Row 17 is the first line of `lab`, where a click would select; the wheel must not.
  mouse(term::MouseEventKind::ScrollDown, 20, 17);
  EXPECT_EQ(dialog().selected, 1u);
  EXPECT_FALSE(fs::exists(config()));
  // `gpu1` is already selected, so this click does what Enter does.
  click(20, 15);
  EXPECT_EQ(dialog().default_profile, "gpu1");
  EXPECT_TRUE(read_config().starts_with("[transport]\ndefault_profile = \"gpu1\"\n"));
  // The corner of the screen lies outside the popup, and a click there closes the dialog.
  click(0, 0);
  EXPECT_FALSE(f.app.targets.dialog);
}

TEST_F(TargetsDialogTest, RReconnectsToTheSavedProfileOnce) {
  auto receiver = open_on_lab_from_local();
  // Both r and R are accepted once there is an offer, so the missing offer is what stops this one.
  f.key(typed('r'));  // nothing offered yet: an ordinary key
  EXPECT_FALSE(receiver.try_recv());
  f.key(press(Key::Enter));
  ASSERT_EQ(dialog().reconnect_offer, "lab");
  f.key(typed('R'));
  EXPECT_TRUE(receiver.try_recv());
  EXPECT_EQ(f.app.targets.pending, "lab");
  EXPECT_EQ(dialog().note, "reconnecting to `lab`\u2026");
  EXPECT_FALSE(dialog().reconnect_offer);
  // Sending used up the offer, so a second press puts no further connector in the channel.
  f.key(typed('r'));
  EXPECT_FALSE(receiver.try_recv());

  // A failure does not end the attempt: the note says it is retrying, and the profile stays
  // pending, so the later Reconnected can still name it.
  f.handle(app_event::ReconnectFailed{"refused"});
  EXPECT_EQ(dialog().note, "reconnect to `lab` failed: refused; retrying");
  EXPECT_FALSE(f.app.link.connected);
  // Stands for the connection that the reconnect task would have made from the connector.
  testing::TestConnection second;
  f.handle(app_event::Reconnected{second.handle()});
  EXPECT_EQ(f.app.link.current_target, "lab");
  EXPECT_FALSE(f.app.targets.pending);
  EXPECT_EQ(dialog().note, "connected to `lab`");
  EXPECT_TRUE(f.app.link.connected);
  EXPECT_FALSE(second.take().empty());  // the new connection subscribes and refreshes
  // Saved and connected: the dialog now reads it as both.
  EXPECT_EQ(lines()[8 + 2 * dialog().selected],
            "> lab (unix) [session, default, selected, configured]");
}

// R to a profile whose daemon is down leaves the reconnect task retrying that profile: it is the
// session's target from then on, so saving the profile that was left offers R back to it.
TEST_F(TargetsDialogTest, AfterRToADeadProfileSavingTheOldOneOffersRBack) {
  auto receiver = open_on_lab_from_local();
  f.key(press(Key::Enter));
  f.key(typed('R'));
  ASSERT_TRUE(receiver.try_recv());
  // The target changes as soon as R is sent, not when the connection is up. The Disconnected and
  // ReconnectFailed events below do not change it back.
  EXPECT_EQ(f.app.link.current_target, "lab");
  f.handle(app_event::Disconnected{});
  f.handle(app_event::ReconnectFailed{"connect to /run/lab.sock: refused"});
  EXPECT_EQ(lines()[1], "current session target: lab");

  // Reopening reads the saved file, where `lab` is now the default, so `local` can be saved again.
  open_on("local");
  f.key(press(Key::Enter));
  EXPECT_EQ(dialog().note,
            "saved default profile `local` to ~/.config/kov-shell/client.toml; current session "
            "still uses `lab`. Press R to reconnect now");
  ASSERT_EQ(dialog().reconnect_offer, "local");
  f.key(typed('R'));
  EXPECT_TRUE(receiver.try_recv());
  EXPECT_EQ(dialog().note, "reconnecting to `local`\u2026");
  testing::TestConnection back;
  f.handle(app_event::Reconnected{back.handle()});
  EXPECT_EQ(f.app.link.current_target, "local");
  EXPECT_EQ(dialog().note, "connected to `local`");
  EXPECT_TRUE(f.app.link.connected);
}

TEST_F(TargetsDialogTest, ReconnectProblemsBecomeNotes) {
  const std::string file =
      "[transport]\nauto_detect_ssh = false\n[transport.profiles.lab]\ntransport = \"unix\"\n";
  f.app.link.current_target = "local";
  // As a save leaves it: `lab` offered.
  auto offer = [&] {
    write_config(file);
    f.app.targets.dialog.reset();
    open();
    f.app.targets.dialog->note = "saved";
    f.app.targets.dialog->reconnect_offer = "lab";
  };

  auto receiver = install_reconnect_channel();
  offer();
  // R reads the file again instead of using the rows in the dialog, so a profile removed since the
  // offer is reported as unknown and nothing is sent.
  write_config("[transport]\nauto_detect_ssh = false\n");
  f.key(typed('r'));
  EXPECT_EQ(dialog().note, "reconnect failed: unknown client transport profile `lab`");
  EXPECT_FALSE(dialog().reconnect_offer);
  EXPECT_FALSE(f.app.targets.pending);

  offer();
  // The offer is for `lab`, yet the blank default_profile is enough to refuse it: the settings
  // around the profile are checked too.
  write_config("[transport]\ndefault_profile = \" \"\n");
  f.key(typed('r'));
  EXPECT_EQ(dialog().note, "reconnect failed: transport.default_profile must not be empty");

  // Eight connectors already queued: the ninth is refused.
  for (int i = 0; i < 8; ++i) {
    // The two failures above queued nothing and nobody reads the channel, so these eight presses
    // fill it exactly.
    offer();
    f.key(typed('r'));
  }
  offer();
  f.key(typed('r'));
  EXPECT_EQ(dialog().note, "reconnect command could not be sent; try again");
  EXPECT_FALSE(dialog().reconnect_offer);

  // The reconnect task has ended.
  { auto drop = std::move(receiver); }
  // The move hands the receiver to a local that is destroyed at the closing brace. A closed
  // channel gives the same note as a full one.
  offer();
  f.key(typed('r'));
  EXPECT_EQ(dialog().note, "reconnect command could not be sent; try again");

  // Without a reconnect channel the note and the offer stay as they were.
  f.app.link.reconnect_sender.reset();
  // The connectors sent above may have left a pending profile. Clearing it lets the last check
  // show that this press sets none.
  f.app.targets.pending.reset();
  offer();
  f.key(typed('r'));
  EXPECT_EQ(dialog().note, "saved");
  EXPECT_EQ(dialog().reconnect_offer, "lab");
  EXPECT_FALSE(f.app.targets.pending);
}

}  // namespace
}  // namespace kov::tui
