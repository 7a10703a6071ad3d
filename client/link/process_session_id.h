#pragma once
// The per-process session id that every handshake of this process carries.

#include <string>

namespace kov::client {

// Creates the id on first call (once per process, also when threads race); later calls do
// nothing. Form: "kov-{pid}-{unix time in ns}-0x{lower-case hex}".
void init_process_session_id();

// The id, created on demand.
const std::string& process_session_id();

}  // namespace kov::client
