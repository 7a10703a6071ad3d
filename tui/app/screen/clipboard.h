#pragma once
// Copying what the user is looking at to the system clipboard. kov-tui talks to no clipboard
// service: it writes an OSC 52 sequence to its own terminal, which puts the text on the
// clipboard (across ssh too). The App only queues the text; the run loop writes its sequence
// (term::osc52_sequence) between two frames, so it never splits one.

#include <functional>
#include <string>
#include <string_view>

#include "tui/app/state/screen/clipboard_write.h"

namespace kov::tui {

struct App;
struct CommandRecord;

// Queues the most relevant text on screen: the attached job's screen, else the Targets dialog
// (or its load error), else the active display tab, else the newest Command Log record. Nothing
// at all when there is none.
void copy_to_clipboard(App& app);

// A record as plain text: mode, input, status, label when present, then the body after an
// empty line when it is not empty. Lines joined with "\n", none at the end.
std::string record_clipboard_text(const CommandRecord& record);

// Hands every queued text, oldest first, to `write` (which writes its sequence and flushes,
// throwing on failure) and empties the queue. A failure is logged as warning "failed to copy
// content" with the fields `error` and `target`; the screen shows nothing either way.
void flush_clipboard_writes(App& app, const std::function<void(std::string_view)>& write);

}  // namespace kov::tui
