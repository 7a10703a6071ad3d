#pragma once
// The envelope of every frame with the real payload unions: a request, a response or an event.

#include <string_view>

#include "protocol/envelope.h"
#include "protocol/event_payload.h"
#include "protocol/ok_payload.h"
#include "protocol/request_payload.h"

namespace kov::protocol {

using ResponsePayload = BasicResponsePayload<OkPayload>;
using Request = BasicRequest<RequestPayload>;
using Response = BasicResponse<OkPayload>;
using Event = BasicEvent<EventPayload>;
using Message = BasicMessage<RequestPayload, EventPayload, OkPayload>;

// Decodes one frame body; throws common::Error with the decode error's one line of text.
Message deserialize_message(std::string_view body);

}  // namespace kov::protocol
