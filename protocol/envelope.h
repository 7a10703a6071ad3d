#pragma once
// The message envelope, generic over the three payload unions so that the real
// unions (protocol/message.h, see the layout note in codec.h) and small test-only unions plug in
// the same way: `Message` (internally tagged by `type`), its records `Request`, `Response`,
// `Event`, and `ResponsePayload` (externally tagged: `Ok` newtype, `Err` record).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "common/error.h"
#include "protocol/codec.h"
#include "protocol/frame.h"
#include "protocol/json_reader.h"

namespace kov::protocol {

// The `Err` variant of ResponsePayload (unknown members ignored).
struct ResponseError {
  std::string code;
  std::string message;
  KOV_CODEC(ResponseError);
};

template <class OkPayloadT>
struct BasicResponsePayload : std::variant<OkPayloadT, ResponseError> {
  using std::variant<OkPayloadT, ResponseError>::variant;
  static const codec::TypeDesc& kov_desc() {
    static const codec::TypeDesc d = codec::external_union<BasicResponsePayload>(
        "ResponsePayload", {codec::newtype_variant("Ok"), codec::struct_variant("Err")});
    return d;
  }
  friend bool operator==(const BasicResponsePayload&, const BasicResponsePayload&) = default;
};

template <class RequestPayloadT>
struct BasicRequest {
  std::uint32_t id = 0;
  std::optional<std::string> operation_id;  // the clients never set it
  RequestPayloadT payload;
  static const codec::TypeDesc& kov_desc() {
    static const codec::TypeDesc d =
        codec::record("Request", codec::strict,
                      {codec::field("id", &BasicRequest::id),
                       codec::field("operation_id", &BasicRequest::operation_id).skip_if_none(),
                       codec::field("payload", &BasicRequest::payload)});
    return d;
  }
  friend bool operator==(const BasicRequest&, const BasicRequest&) = default;
};

template <class OkPayloadT>
struct BasicResponse {
  std::uint32_t id = 0;
  BasicResponsePayload<OkPayloadT> payload;
  static const codec::TypeDesc& kov_desc() {
    static const codec::TypeDesc d = codec::record(
        "Response", codec::strict,
        {codec::field("id", &BasicResponse::id), codec::field("payload", &BasicResponse::payload)});
    return d;
  }
  friend bool operator==(const BasicResponse&, const BasicResponse&) = default;
};

template <class EventPayloadT>
struct BasicEvent {
  EventPayloadT payload;
  static const codec::TypeDesc& kov_desc() {
    static const codec::TypeDesc d =
        codec::record("Event", codec::strict, {codec::field("payload", &BasicEvent::payload)});
    return d;
  }
  friend bool operator==(const BasicEvent&, const BasicEvent&) = default;
};

template <class RequestPayloadT, class EventPayloadT, class OkPayloadT>
struct BasicMessage : std::variant<BasicRequest<RequestPayloadT>, BasicResponse<OkPayloadT>,
                                   BasicEvent<EventPayloadT>> {
  using Request = BasicRequest<RequestPayloadT>;
  using Response = BasicResponse<OkPayloadT>;
  using Event = BasicEvent<EventPayloadT>;
  using ResponsePayload = BasicResponsePayload<OkPayloadT>;
  using std::variant<Request, Response, Event>::variant;
  static const codec::TypeDesc& kov_desc() {
    static const codec::TypeDesc d = codec::internal_union<BasicMessage>(
        "Message", "type", codec::names_only,
        {codec::struct_variant("request", "Request"), codec::struct_variant("response", "Response"),
         codec::struct_variant("event", "Event")});
    return d;
  }
  friend bool operator==(const BasicMessage&, const BasicMessage&) = default;
};

template <class M>
concept MessageType = requires {
  typename M::ResponsePayload;
}
&&requires(const M& m) {
  m.index();
};

// Decodes a frame body as the internally tagged union `desc` (the envelope's entry point: the
// tag is scanned while the text is read, so its errors carry the reader's position).
void decode_message_text(const codec::TypeDesc& desc, std::string_view body, void* out);

// The compact JSON text of a Message; the buffer starts at 128 bytes.
template <MessageType M>
std::string serialize_message(const M& message) {
  return codec::to_json(message);
}
template <MessageType M>
void serialize_message(const M& message, std::string& out) {
  codec::write_json(out, message);
}
// Decodes one frame body; throws common::Error with the decode error's one line of text.
template <MessageType M>
M deserialize_message_as(std::string_view body) {
  M out{};
  decode_message_text(codec::desc_of<M>(), body, &out);
  return out;
}
template <MessageType M>
std::string debug_message(const M& message) {
  return codec::debug_text(message);
}
// serialize_message plus frame_body, failures under "encode request": the frame to write.
template <MessageType M>
std::string encode_message_frame(const M& message) {
  return common::with_context(std::string(kEncodeRequest),
                              [&] { return frame_body(serialize_message(message)); });
}
template <class P>
P deserialize_response_payload(json::Value& value) {
  return codec::from_value<P>(value);
}
template <class P>
std::string debug_response_payload(const P& payload) {
  return codec::debug_text(payload);
}

}  // namespace kov::protocol
