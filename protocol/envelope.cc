/*
 * Decodes a message body in two steps: read_tagged finds the tag, then decode_tagged_body fills
 * the object.
 */
#include "protocol/envelope.h"

namespace kov::protocol {

KOV_RECORD(ResponseError, "Err", lenient, field("code", &ResponseError::code),
           field("message", &ResponseError::message))

void decode_message_text(const codec::TypeDesc& desc, std::string_view body, void* out) {
  // out is untyped, so it must point to an object of the type desc describes.
  json::TaggedRead read = json::read_tagged(body, desc.tag, desc.name, desc.wire_names);
  codec::decode_tagged_body(desc, read, out);
}

}  // namespace kov::protocol
