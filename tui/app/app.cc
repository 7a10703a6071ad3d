/*
 * Takes one event at a time, finds the handler for its variant and applies the result to the App.
 * Handlers in other folders do the real work; the small state changes are made right here. A
 * handler that wants something more done returns another event, and handle_app_event feeds it back
 * in until none is left. Input held back for a foreground job is sent before any event that is not
 * a key, and the sidebar is adjusted once at the end.
 */
#include "tui/app/app.h"

#include "common/overloaded.h"
#include "tui/app/daemon/connection_changes.h"
#include "tui/app/daemon/daemon_replies.h"
#include "tui/app/foreground/foreground_attachment.h"
#include "tui/app/foreground/foreground_input.h"
#include "tui/app/keys/key_routing.h"
#include "tui/app/keys/mouse_routing.h"
#include "tui/app/keys/paste_routing.h"
#include "tui/app/lists/job_lists.h"
#include "tui/app/lists/kill_picker.h"
#include "tui/app/mode.h"
#include "tui/app/prompt/local_commands.h"
#include "tui/app/screen/clipboard.h"
#include "tui/app/targets/targets_dialog.h"

namespace kov::tui {

namespace {

using common::Overloaded;

// One event by the rule of its variant; returns the follow-up event its handler asks for.
std::optional<AppEvent> handle_one(App& app, AppEvent event) {
  using Next = std::optional<AppEvent>;
  // The visitor needs a lambda for each variant of AppEvent, so a new variant does not compile
  // until it is handled here. The lambdas name Next as their return type because std::visit
  // requires one common type. They take the event by non-const reference so that payloads can be
  // moved out of it.
  return std::visit(
      Overloaded{
          [&](app_event::Key& key) -> Next { return route_key(app, key.key); },
          [&](app_event::Mouse& mouse) -> Next {
            // While a foreground job is attached, mouse events are dropped, so a click cannot act
            // on the App's own screen.
            if (app.foreground) return std::nullopt;
            return route_mouse(app, mouse.mouse);
          },
          [&](app_event::Paste& paste) -> Next {
            route_paste(app, paste.text);
            return std::nullopt;
          },
          [&](app_event::Resize& resize) -> Next {
            app.terminal_width = resize.columns;
            app.terminal_height = resize.rows;
            // The App's size is stored in either case, so it is already right when the foreground
            // job ends.
            if (app.foreground) resize_foreground(app, resize.columns, resize.rows);
            return std::nullopt;
          },
          [&](app_event::Submit& submit) -> Next {
            // The line may itself ask for a further event, which is passed back to the loop in
            // handle_app_event.
            return handle_submit(app, std::move(submit.text));
          },
          [&](app_event::ToggleMode&) -> Next {
            if (!app.foreground) toggle_mode(app);
            return std::nullopt;
          },
          [&](app_event::ToggleSidebar&) -> Next {
            // Chooses the opposite of what is visible now, not of the stored mode, so one press
            // has a visible effect whatever the mode was before.
            app.sidebar_mode = sidebar_visible(app) ? SidebarMode::Hidden : SidebarMode::Shown;
            return std::nullopt;
          },
          [&](app_event::ToggleMouseCapture&) -> Next {
            app.mouse_capture = !app.mouse_capture;
            // The status bar keeps its own copy of this flag. Without the update it would go on
            // showing the old mouse state.
            apply_status_bar_update(app.status_bar,
                                    status_bar_update::SetMouseCapture{app.mouse_capture});
            return std::nullopt;
          },
          [&](app_event::Copy&) -> Next {
            copy_to_clipboard(app);
            return std::nullopt;
          },
          [&](app_event::Clear&) -> Next {
            clear_command_log(app);
            return std::nullopt;
          },
          [&](app_event::ToggleTargets&) -> Next {
            toggle_targets_dialog(app);
            return std::nullopt;
          },
          [&](app_event::OpenKillPicker&) -> Next {
            open_kill_picker(app);
            return std::nullopt;
          },
          [&](app_event::KillSelected&) -> Next { return kill_selected(app); },
          [&](app_event::Connected&) -> Next {
            handle_connected(app);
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
            // The connection is moved out of the event, so the event must not be used for it after
            // this call.
            handle_reconnected(app, std::move(reconnected.connection));
            return std::nullopt;
          },
          [&](app_event::DaemonResponse& response) -> Next {
            route_daemon_response(app, response.id, std::move(response.payload));
            return std::nullopt;
          },
          [&](app_event::DaemonEvent& daemon_event) -> Next {
            handle_daemon_event(app, std::move(daemon_event.payload));
            return std::nullopt;
          },
          [&](app_event::InputError&) -> Next {
            // Sets a flag and nothing more: the rest of handle_app_event still runs, and leaving
            // is up to the caller that reads the flag.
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
  // The sidebar and the status bar hold copies of App values, so these calls bring them in line
  // once before the first event. A new copied value needs its first push here as well.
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
  // The loop ends when a handler returns no event, so handlers must not keep asking for each other
  // in a circle.
  while (next) {
    // Keys for a foreground job wait to go out together before the frame; an event of any other
    // kind sends them first, so that nothing it does overtakes them.
    if (!std::holds_alternative<app_event::Key>(*next)) flush_foreground_input(app);
    // The event is moved into the parameter of handle_one before next is overwritten with the
    // result, so reusing next is fine.
    next = handle_one(app, std::move(*next));
  }
  // Runs once after the whole chain, because any of the events may have moved the selection or
  // changed the list, and drawing does not store a corrected offset.
  keep_sidebar_selection_in_view(app);
}

}  // namespace kov::tui
