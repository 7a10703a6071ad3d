// Enter in the Targets dialog: the selected profile written into client.toml as the default of
// the next launch. Only the value changes in the user's file (common/atomic_file.h and
// client/config/default_profile_edit.h say how); the running connection is left alone.

#include <fmt/format.h>

#include <algorithm>
#include <system_error>

#include "client/config/client_config.h"
#include "client/config/default_profile_edit.h"
#include "client/config/path_display.h"
#include "client/config/transport_validation.h"
#include "common/atomic_file.h"
#include "common/error.h"
#include "common/os_error.h"
#include "tui/app/app_state.h"
#include "tui/app/targets/targets_dialog.h"
#include "tui/app/targets/targets_dialog_text.h"

namespace kov::tui {
namespace {

// The pointer leads into `rows` and holds only while that vector is unchanged; of rows sharing a
// name the first is taken, and null means none has it.
const client::ProfileEntry* first_row_named(const std::vector<client::ProfileEntry>& rows,
                                            std::string_view name) {
  auto it = std::find_if(rows.begin(), rows.end(),
                         [&](const client::ProfileEntry& row) { return row.name == name; });
  return it == rows.end() ? nullptr : &*it;
}

// Writes `name` into the dialog's file and reads the settings back from what was written.
TargetSettings write_default_profile(const TargetsDialog& dialog, const std::string& name) {
  // Name, presence and usability are checked before the disk is touched, so a refused profile
  // leaves the file as it was.
  client::validate_default_profile(name);
  const client::ProfileEntry* row = first_row_named(dialog.rows, name);
  if (!row) throw common::Error(fmt::format("unknown target profile `{}`", name));
  if (!row->usable()) {
    throw common::Error(fmt::format("target profile `{}` is not usable: {}", name, row->detail));
  }
  const std::filesystem::path& path = dialog.source_path;
  // With no file there is no text, and the edit is handed that absence, so a first save can create
  // the file.
  const std::optional<std::string> text = client::read_optional_config(path);
  const std::string updated = client::client_config_with_default_profile(text, name, path);
  // A bare file name such as `client.toml` has no parent, hence nothing to create; directories
  // that already exist are no error.
  if (path.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) {
      throw common::os_error_with_context(
          fmt::format("create config dir {}", client::display_path(path.parent_path())),
          ec.value());
    }
  }
  common::with_context(fmt::format("write config {}", client::display_path(path)),
                       [&] { common::replace_file_atomically(path, updated); });
  // The dialog is to show what the disk holds now, so the file is read again instead of parsing
  // `updated`; one gone since the write is reported as ENOENT.
  const std::optional<std::string> written = client::read_optional_config(path);
  if (!written) {
    throw common::os_error_with_context(fmt::format("read config {}", client::display_path(path)),
                                        ENOENT);
  }
  return load_target_settings(path, *written, client::process_environment());
}

// The order of the tests matters: `current_target` is dereferenced only once the first has ruled
// out an empty one, and a session already on `name` gets no reconnect hint even when `offer` is
// true.
std::string saved_message(const App& app, const std::string& name, const std::string& shown_path,
                          bool offer) {
  if (!app.link.current_target) {
    return fmt::format("saved default profile `{}` to {}; reconnect/restart kov to apply", name,
                       shown_path);
  }
  if (*app.link.current_target == name) {
    return fmt::format("saved default profile `{}` to {}; current session already uses it", name,
                       shown_path);
  }
  if (offer) {
    return fmt::format(
        "saved default profile `{}` to {}; current session still uses `{}`. Press R to reconnect "
        "now",
        name, shown_path, *app.link.current_target);
  }
  return fmt::format(
      "saved default profile `{}` to {}; current session still uses `{}` until reconnect/restart",
      name, shown_path, *app.link.current_target);
}

}  // namespace

void save_default_target(App& app) {
  if (!app.targets.dialog) return;
  TargetsDialog& dialog = *app.targets.dialog;
  const client::ProfileEntry* selected = selected_target_row(dialog);
  if (!selected) return;
  const std::string name = selected->name;
  // The exits below that save nothing end here: rows and selection stay, the note changes, and the
  // offer of an earlier save is withdrawn.
  auto leave_note = [&](std::string note) {
    dialog.note = std::move(note);
    dialog.reconnect_offer.reset();
  };
  if (!selected->usable()) {
    return leave_note(
        fmt::format("`{}` is not a usable target profile; fix the config and reload", name));
  }
  if (name == dialog.default_profile) {
    return leave_note(fmt::format("`{}` is already the default target for the next launch", name));
  }
  TargetSettings saved;
  try {
    saved = write_default_profile(dialog, name);
  } catch (const std::exception& e) {
    return leave_note("save failed: " + common::error_from_exception(e).message());
  }
  const client::ProfileEntry* row = first_row_named(saved.rows, name);
  // An offer needs the profile to be listed in the reread settings and usable there, and a
  // reconnect sender to exist.
  const bool offer = row && app.link.reconnect_sender && row->usable();
  std::string note = saved_message(app, name, shorten_home_path(saved.source_path), offer);
  // The wording decides, not `offer` alone: that may be true while the session has no target or
  // already uses `name`, and those messages end differently.
  const bool offers_reconnect = note.ends_with("Press R to reconnect now");
  const client::ProfileEntry* default_row = first_row_named(saved.rows, saved.default_profile);
  // Subtracting the start of the rows turns the pointer into an index, so a default in the third
  // row gives 2. It must be taken before `saved.rows` is moved away below.
  const size_t selected_index =
      default_row ? static_cast<size_t>(default_row - saved.rows.data()) : 0;
  app.targets.dialog =
      TargetsDialog{std::move(saved.source_path),
                    std::move(saved.default_profile),
                    std::move(saved.rows),
                    saved.auto_detect_ssh,
                    std::move(note),
                    offers_reconnect ? std::optional<std::string>(name) : std::nullopt,
                    selected_index};
  app.targets.error.reset();
}

}  // namespace kov::tui
