/*
 * Turns the dialog's state into one block of text plus the line number at which each profile
 * starts. A fixed head of eight lines comes first, then two lines for each profile, then the note
 * if there is one. Text that may hold control characters passes through `shown`, since a stray
 * line break would shift the recorded line numbers. The path shortening is also used for the
 * message after a save.
 */
#include "tui/app/targets/targets_dialog_text.h"

#include <fmt/format.h>

#include <cstdlib>

#include "client/config/path_display.h"
#include "common/visible_text.h"
#include "tui/app/app_state.h"

namespace kov::tui {
namespace {

using client::ProfileEntry;
using client::ProfileKind;
using client::ProfileSource;

// A name or detail from client.toml on one line, its control characters escaped: every row
// keeps to its two lines, which is what clicks are mapped by.
std::string shown(std::string_view text) {
  std::string out;
  // A newline is handled apart because visible_text may leave it in place, and it would split the
  // row.
  for (char c : common::visible_text(text)) {
    if (c == '\n') {
      common::append_code_point_escape(out, U'\n');
    } else {
      out += c;
    }
  }
  return out;
}

// Tags keep a fixed order, as in " [session, default, selected, configured]". "selected" is
// matched by name while the ">" mark goes by index, so with duplicate names several rows can carry
// the tag but one has the mark.
std::string tags_of(const ProfileEntry& row, const TargetsDialog& dialog,
                    const std::optional<std::string>& current_target) {
  std::vector<std::string_view> tags;
  if (current_target && *current_target == row.name) tags.push_back("session");
  if (row.name == dialog.default_profile) tags.push_back("default");
  const ProfileEntry* selected = selected_target_row(dialog);
  if (selected && selected->name == row.name) tags.push_back("selected");
  switch (row.source) {
    case ProfileSource::Local:
      tags.push_back("permanent");
      break;
    case ProfileSource::Configured:
      tags.push_back("configured");
      break;
    case ProfileSource::AutoDetected:
      tags.push_back("auto");
      break;
    case ProfileSource::Missing:  // a row added for an undefined default: no origin
      break;
  }
  if (row.kind.tag == ProfileKind::Invalid || row.kind.tag == ProfileKind::Other) {
    tags.push_back("invalid");
  } else if (row.kind.tag == ProfileKind::Missing) {
    tags.push_back("missing");
  }
  // Without this a row with no tags would end in an empty " []".
  if (tags.empty()) return "";
  return fmt::format(" [{}]", fmt::join(tags, ", "));
}

}  // namespace

std::optional<TargetsDialogText> targets_dialog_lines(const App& app) {
  if (!app.targets.dialog) return std::nullopt;
  const TargetsDialog& dialog = *app.targets.dialog;
  std::vector<std::string> lines;
  lines.push_back("source: " + shown(shorten_home_path(dialog.source_path)));
  lines.push_back("current session target: " + shown(app.link.current_target.value_or("n/a")));
  lines.push_back("default on next launch: " + shown(dialog.default_profile));
  lines.push_back(std::string("ssh auto-detection: ") +
                  (dialog.auto_detect_ssh ? "enabled (~/.ssh/config)" : "disabled"));
  if (const ProfileEntry* selected = selected_target_row(dialog)) {
    lines.push_back(fmt::format("selection: {} ({})", shown(selected->name),
                                selected->name == dialog.default_profile
                                    ? "already the saved default"
                                    : "press Enter to save for next launch"));
  } else {
    lines.push_back("selection: none");
  }
  lines.push_back("Ctrl+R reloads target profiles from disk; Esc or Ctrl+T closes this dialog.");
  lines.push_back("");
  lines.push_back("profiles:");
  TargetsDialogText out;
  for (size_t i = 0; i < dialog.rows.size(); ++i) {
    const ProfileEntry& row = dialog.rows[i];
    // Taken before the row's lines are added, so it is the index of its first line: 8 for the
    // first profile, 10 for the second, 12 for the third.
    out.row_starts.push_back(lines.size());
    lines.push_back(fmt::format("{} {} ({}){}", i == dialog.selected ? ">" : " ", shown(row.name),
                                shown(row.kind.label()),
                                tags_of(row, dialog, app.link.current_target)));
    lines.push_back("    " + shown(row.detail));
  }
  // The note comes after the rows, so its presence does not move their line numbers.
  if (dialog.note) {
    lines.push_back("");
    lines.push_back("note: " + shown(*dialog.note));
  }
  out.text = fmt::format("{}", fmt::join(lines, "\n"));
  return out;
}

std::string shorten_home_path(const std::filesystem::path& path) {
  const char* home = std::getenv("HOME");
  if (home && *home) {
    // Component by component, so a home of /home/user does not shorten /home/username.
    const std::filesystem::path base(home);
    auto p = path.begin();
    bool inside = true;
    for (auto b = base.begin(); b != base.end(); ++b) {
      if (b->empty() && std::next(b) == base.end()) break;  // a trailing slash
      // A path that ends before the home directory does, such as /home against /home/user, is not
      // inside it either.
      if (p == path.end() || *p != *b) {
        inside = false;
        break;
      }
      ++p;
    }
    // `p` now stands just past the home part: with HOME=/home/user, /home/user/a/b leaves a/b and
    // gives "~/a/b", while the home directory itself leaves nothing and gives "~".
    if (inside) {
      std::filesystem::path rest;
      for (; p != path.end(); ++p) rest /= *p;
      if (rest.empty()) return "~";
      return "~/" + client::display_path(rest);
    }
  }
  return client::display_path(path);
}

}  // namespace kov::tui
