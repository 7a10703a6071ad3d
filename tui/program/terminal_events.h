#pragma once
// The terminal input of kov-tui, read on its own thread ("tui-events"): every terminal event
// becomes an AppEvent on the application-event channel.

#include <optional>

#include "common/chan.h"
#include "tui/app/app_event.h"
#include "tui/term/event.h"
#include "tui/term/input_reader.h"

namespace kov::tui {

// Keys (every kind), mouse, paste and resize; focus changes give none.
std::optional<AppEvent> app_event_from_terminal(term::Event event);

// The body of the "tui-events" thread: sends each terminal event; a failed wait or read sends one
// AppEvent::InputError ("terminal event poll failed: {}" / "terminal event read failed: {}") and
// ends; so does a send that finds the channel closed.
void read_terminal_events(term::InputReader& reader, common::Sender<AppEvent> sender);

}  // namespace kov::tui
