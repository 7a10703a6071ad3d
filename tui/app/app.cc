#include "tui/app/app.h"

#include "common/overloaded.h"
#include "tui/app/cards/tracked_request.h"
#include "tui/app/daemon/daemon_replies.h"
#include "tui/app/foreground/foreground_attachment.h"
#include "tui/app/foreground/foreground_input.h"
#include "tui/app/keys/key_routing.h"
#include "tui/app/keys/mouse_routing.h"
#include "tui/app/lists/job_lists.h"
#include "tui/app/lists/kill_picker.h"
#include "tui/app/prompt/local_commands.h"
#include "tui/app/screen/clipboard.h"
#include "tui/app/screen/screen_layout.h"
#include "tui/app/tabs/display_tabs.h"
#include "tui/app/targets/targets_dialog.h"
#include "tui/term/widgets.h"

namespace kov::tui {

namespace {

using common::Overloaded;

void push_mode(App& app) {
  app.input_line.mode = app.mode;
  apply_main_view_update(app.main_view, main_view_update::SetMode{app.mode});
  apply_sidebar_update(app.sidebar, sidebar_update::SetMode{app.mode});
  apply_status_bar_update(app.status_bar, status_bar_update::SetMode{app.mode});
  refresh_sidebar(app);
}

void set_connected(App& app, bool connected) {
  app.connected = connected;
  apply_status_bar_update(app.status_bar, status_bar_update::SetConnected{connected});
}

// Connected and Reconnected: the new connection learns what the screen needs.
void refresh_connection(App& app) {
  set_connected(app, true);
  push_mode(app);
  subscribe_core_channels(app);
  refresh_job_and_cron_lists(app);
  sync_output_subscriptions(app);
  update_idle(app);
}

void go_offline(App& app) {
  set_connected(app, false);
  app.connection.reset();
  app.subscribed_outputs.clear();
  app.early_script_finishes.clear();
}

void handle_disconnected(App& app) {
  auto pending = std::move(app.pending_requests);
  app.pending_requests.clear();
  for (auto& [id, request] : pending) {
    if (is_command(request)) {
      complete_command_record(app, request, "Error [transport]: kovd disconnected",
                              RecordStatus::Error, std::nullopt);
    }
  }
  update_idle(app);
  app.foreground.reset();
  app.pending_role_requests.clear();
  go_offline(app);
  app.kill_picker = KillPicker{};
}

void handle_reconnect_failed(App& app, const std::string& error) {
  go_offline(app);
  if (!app.targets_dialog) return;
  if (app.pending_target) {
    app.targets_dialog->note =
        "reconnect to `" + *app.pending_target + "` failed: " + error + "; retrying";
  } else {
    app.targets_dialog->note = "reconnect failed: " + error + "; retrying";
  }
}

void handle_reconnected(App& app, client::ConnectionHandle connection) {
  app.connection = std::move(connection);
  refresh_connection(app);
  std::optional<std::string> target = std::move(app.pending_target);
  app.pending_target.reset();
  if (!target) return;
  app.current_target = *target;
  if (app.targets_dialog) app.targets_dialog->note = "connected to `" + *target + "`";
}

void handle_clear(App& app) {
  if (!app.pending_requests.empty()) return;
  app.main_view.records.clear();
  app.main_view.scroll = 0;
  clear_display_tabs(app);
  app.record_links = RecordLinks{};
  app.cron_trigger_records.clear();
  app.early_script_finishes.clear();
  apply_status_bar_update(app.status_bar, status_bar_update::SetIdle{true});
}

void handle_response(App& app, std::uint32_t id, protocol::ResponsePayload payload) {
  auto role = app.pending_role_requests.find(id);
  if (role != app.pending_role_requests.end()) {
    PendingRoleRequest request = std::move(role->second);
    app.pending_role_requests.erase(role);
    if (const auto* error = std::get_if<protocol::ResponseError>(&payload)) {
      role_request_failed(app, request, error->code, error->message);
    } else {
      const auto* changed =
          std::get_if<protocol::ok::FgRoleChanged>(&std::get<protocol::OkPayload>(payload));
      if (!changed || changed->id != request.job_id ||
          changed->attachment_id != request.attachment_id) {
        role_request_failed(app, request, "PROTOCOL",
                            "daemon returned an unexpected role response");
      }
    }
  }
  std::optional<PendingRequest> pending;
  auto entry = app.pending_requests.find(id);
  if (entry != app.pending_requests.end()) {
    pending = std::move(entry->second);
    app.pending_requests.erase(entry);
  }
  update_idle(app);
  handle_daemon_response(app, std::move(pending), std::move(payload));
}

// The sidebar's first visible row, moved by the list rule after every event while the sidebar
// is drawn (the terminal's size tells its height), so that it follows the selection and a click
// maps rows as they are shown. The rows are built again when the ones to show were not.
void keep_sidebar_selection_in_view(App& app) {
  if (app.foreground || !sidebar_visible(app)) return;
  const ScreenLayout layout = screen_layout(
      term::Rect{0, 0, app.terminal_width, app.terminal_height}, app.input_line.text, true);
  if (!layout.sidebar) return;
  const size_t rows = term::block_inner(*layout.sidebar).height;
  Sidebar& sidebar = app.sidebar;
  sidebar.offset = term::list_offset(sidebar.selected, sidebar.offset, sidebar.row_count, rows);
  const size_t shown_end = std::min(sidebar.row_count, sidebar.offset + rows);
  if (sidebar.offset < sidebar.first_row || shown_end > sidebar.first_row + sidebar.rows.size()) {
    refresh_sidebar(app);
  }
}

// One event by the rule of its variant; returns the follow-up event its handler asks for.
std::optional<AppEvent> handle_one(App& app, AppEvent event) {
  using Next = std::optional<AppEvent>;
  return std::visit(
      Overloaded{
          [&](app_event::Key& key) -> Next { return route_key(app, key.key); },
          [&](app_event::Mouse& mouse) -> Next {
            if (app.foreground) return std::nullopt;
            return route_mouse(app, mouse.mouse);
          },
          [&](app_event::Paste& paste) -> Next {
            if (app.foreground) {
              paste_to_foreground(app, paste.text);
            } else if (!kill_picker_open(app.kill_picker)) {
              app.focus = Focus::Input;
              apply_sidebar_update(app.sidebar, sidebar_update::SetFocused{false});
              paste_into_input(app.input_line, paste.text);
            }
            return std::nullopt;
          },
          [&](app_event::Resize& resize) -> Next {
            app.terminal_width = resize.columns;
            app.terminal_height = resize.rows;
            if (app.foreground) resize_foreground(app, resize.columns, resize.rows);
            return std::nullopt;
          },
          [&](app_event::Submit& submit) -> Next {
            return handle_submit(app, std::move(submit.text));
          },
          [&](app_event::ToggleMode&) -> Next {
            if (app.foreground) return std::nullopt;
            app.mode = app.mode == protocol::EvalMode::Job ? protocol::EvalMode::Cron
                                                           : protocol::EvalMode::Job;
            push_mode(app);
            return std::nullopt;
          },
          [&](app_event::ToggleSidebar&) -> Next {
            app.sidebar_mode = sidebar_visible(app) ? SidebarMode::Hidden : SidebarMode::Shown;
            return std::nullopt;
          },
          [&](app_event::ToggleMouseCapture&) -> Next {
            app.mouse_capture = !app.mouse_capture;
            apply_status_bar_update(app.status_bar,
                                    status_bar_update::SetMouseCapture{app.mouse_capture});
            return std::nullopt;
          },
          [&](app_event::Copy&) -> Next {
            copy_to_clipboard(app);
            return std::nullopt;
          },
          [&](app_event::Clear&) -> Next {
            handle_clear(app);
            return std::nullopt;
          },
          [&](app_event::ToggleTargets&) -> Next {
            if (app.targets_dialog || app.targets_error) {
              leave_targets_dialog(app);
              return std::nullopt;
            }
            app.kill_picker = KillPicker{};
            app.focus_before_targets = app.focus;
            load_targets_dialog(app, std::nullopt);
            app.focus = Focus::Main;
            apply_sidebar_update(app.sidebar, sidebar_update::SetFocused{false});
            return std::nullopt;
          },
          [&](app_event::OpenKillPicker&) -> Next {
            open_kill_picker(app);
            return std::nullopt;
          },
          [&](app_event::KillSelected&) -> Next { return kill_selected(app); },
          [&](app_event::Connected&) -> Next {
            refresh_connection(app);
            return std::nullopt;
          },
          [&](app_event::Disconnected&) -> Next {
            handle_disconnected(app);
            return std::nullopt;
          },
          [&](app_event::ReconnectFailed& failed) -> Next {
            handle_reconnect_failed(app, failed.error);
            return std::nullopt;
          },
          [&](app_event::Reconnected& reconnected) -> Next {
            handle_reconnected(app, std::move(reconnected.connection));
            return std::nullopt;
          },
          [&](app_event::DaemonResponse& response) -> Next {
            handle_response(app, response.id, std::move(response.payload));
            return std::nullopt;
          },
          [&](app_event::DaemonEvent& daemon_event) -> Next {
            handle_daemon_event(app, std::move(daemon_event.payload));
            return std::nullopt;
          },
          [&](app_event::InputError&) -> Next {
            app.should_quit = true;
            return std::nullopt;
          },
          [](app_event::Tick&) -> Next { return std::nullopt; },
          [&](app_event::Quit&) -> Next {
            app.should_quit = true;
            return std::nullopt;
          },
      },
      event);
}

}  // namespace

App make_app() {
  App app;
  push_mode(app);
  apply_sidebar_update(app.sidebar, sidebar_update::SetFocused{false});
  apply_status_bar_update(app.status_bar, status_bar_update::SetMouseCapture{app.mouse_capture});
  update_idle(app);
  return app;
}

void handle_app_event(App& app, AppEvent event) {
  // Depth first: the follow-up a handler returns is handled at once, before anything else. A
  // handler returns at most one, so the chain is a loop.
  std::optional<AppEvent> next = std::move(event);
  while (next) next = handle_one(app, std::move(*next));
  keep_sidebar_selection_in_view(app);
}

}  // namespace kov::tui
