/*
 * Decodes a frame body through the envelope template, instantiated for `Message`.
 */
#include "protocol/message.h"

namespace kov::protocol {

Message deserialize_message(std::string_view body) {
  return deserialize_message_as<Message>(body);
}

}  // namespace kov::protocol
