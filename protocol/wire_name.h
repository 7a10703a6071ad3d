#pragma once
// The names of a value enum's variants as its declaration table gives them: the wire name
// ("needs_refresh", "observer") that listings print, and the declared name ("NeedsRefresh",
// "Observer") that debug text uses.

#include <cstddef>
#include <string_view>
#include <type_traits>

#include "protocol/codec.h"

namespace kov::protocol {

template <class E>
requires std::is_enum_v<E> std::string_view wire_name(E value) {
  return codec::desc_of<E>().variants.at(static_cast<std::size_t>(value)).wire_name;
}

template <class E>
requires std::is_enum_v<E> std::string_view declared_name(E value) {
  return codec::desc_of<E>().variants.at(static_cast<std::size_t>(value)).debug_name();
}

}  // namespace kov::protocol
