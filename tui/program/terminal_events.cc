/*
 * Translates terminal input into the application's own events and passes them to a channel, in the
 * order the reader delivers them.
 */
#include "tui/program/terminal_events.h"

namespace kov::tui {
std::optional<AppEvent> app_event_from_terminal(term::Event event) {
  if (auto* key = std::get_if<term::KeyEvent>(&event)) return app_event::Key{*key};
  if (auto* mouse = std::get_if<term::MouseEvent>(&event)) return app_event::Mouse{*mouse};
  if (auto* paste = std::get_if<term::PasteEvent>(&event)) {
    return app_event::Paste{std::move(paste->text)};
  }
  if (auto* resize = std::get_if<term::ResizeEvent>(&event)) {
    return app_event::Resize{resize->columns, resize->rows};
  }
  return std::nullopt;  // focus gained or lost
}

void read_terminal_events(term::InputReader& reader, common::Sender<AppEvent> sender) {
  term::run_terminal_input(
      reader,
      [&](term::Event&& event) {
        std::optional<AppEvent> app_event = app_event_from_terminal(std::move(event));
        // True keeps the reader going. A focus change has nothing to send, so it continues;
        // try_send gives a true value once the channel has closed, which ends reading.
        return !app_event || !sender.try_send(std::move(*app_event));
      },
      [&](std::string text) { sender.try_send(app_event::InputError{std::move(text)}); });
}

}  // namespace kov::tui
