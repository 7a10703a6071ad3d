#pragma once
// One sample value for every variant of every protocol union, in wire order. This is the one
// place where each variant appears in the tests: the round trip and the fuzz seeds read it.

#include <vector>

#include "protocol/message.h"

namespace kov::protocol::testing {

std::vector<RequestPayload> request_samples();
std::vector<EventPayload> event_samples();
std::vector<OkPayload> ok_samples();
std::vector<ResponsePayload> response_samples();  // every OkPayload sample, then an Err
std::vector<JobStatus> job_status_samples();
std::vector<ScriptItemResult> script_item_result_samples();
std::vector<ScriptSource> script_source_samples();

// Every sample wrapped in its Message: requests, then responses, then events.
std::vector<Message> message_samples();

}  // namespace kov::protocol::testing
