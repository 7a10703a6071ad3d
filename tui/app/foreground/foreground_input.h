#pragma once
// Keys, pastes and requests from the user to the attached foreground job: the bytes a key sends,
// the paste rule, detach, claiming and releasing control, and the untracked sender every
// foreground request goes through.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/foreground_attachment_info.h"
#include "protocol/request_payload.h"
#include "tui/term/event.h"

namespace kov::tui {

struct App;

// The bytes a terminal sends for `key` (cursor keys, Home and End in application form when
// `application_cursor`), or nothing for a key the job never sees.
std::optional<std::string> encode_key_for_pty(const term::KeyEvent& key, bool application_cursor);

// A key's `bytes` for the attached job when this client controls it; otherwise dropped. They
// wait in the attachment with the keys before them, so that the keys handled before one frame
// reach the job as one FgInput, in order, however fast they come (one request per key would
// overrun the writer queue of 64); past 64 KiB they go out at once.
void send_foreground_input(App& app, std::string bytes);
// Sends the key bytes waiting for the job as one FgInput. The run loop calls it before each
// frame, the dispatcher before each event that is not a key, and every other foreground request
// before it is queued, so nothing overtakes the keys typed before it.
void flush_foreground_input(App& app);
// A paste while attached, as one FgInput after the keys before it: bracketed when the job
// switched bracketed paste on.
void paste_to_foreground(App& app, std::string_view text);
// FgDetach; the attachment ends with the FgExited that follows.
void detach_foreground(App& app);
// Ctrl+]: claim control as an observer, release it as the controller, one request at a time.
void toggle_foreground_control(App& app);
// The role a claim or release in flight for this attachment asks for (the first by request id).
std::optional<protocol::ForegroundRole> pending_role_change(const App& app, std::string_view job_id,
                                                            std::uint64_t attachment_id);
// Untracked, after the key bytes waiting for the job: dropped offline; a refusal logs
// "failed to send {label}: {refusal}".
void send_foreground_request(App& app, protocol::RequestPayload request, std::string_view label);

}  // namespace kov::tui
