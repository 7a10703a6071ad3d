// libFuzzer target: deserialize_message on arbitrary frame bodies. A body that decodes must
// encode, decode again to the same message and encode to the same text; its debug text must be
// producible. Every other body must fail with a common::Error, nothing else.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/error.h"
#include "protocol/message.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kov::protocol;
  std::string_view body(reinterpret_cast<const char*>(data), size);
  Message message;
  try {
    message = deserialize_message(body);
  } catch (const kov::common::Error&) {
    return 0;
  }
  std::string text = serialize_message(message);
  Message again = deserialize_message(text);
  if (!(again == message)) __builtin_trap();
  if (serialize_message(again) != text) __builtin_trap();
  std::string debug = debug_message(message);
  if (debug.empty()) __builtin_trap();
  return 0;
}
