#pragma once
// The codec engine: every protocol type is declared ONCE as a table (the members of a record,
// the variants of a union, the names of a value enum) and its JSON encoding, its decoding
// (object and array forms, every error text of the protocol) and its debug text all
// derive from that one table, so names and orders cannot drift apart. The tables are runtime
// descriptors (`TypeDesc`); the templates below only fill them in.
//
// ============================== How to declare a type ==============================
//
// Header (the C++ shape of the value; one line of codec boilerplate per struct):
//
//   struct PageInfo {                       // a record
//     std::uint64_t offset = 0;
//     std::uint64_t limit = 0;
//     std::optional<std::string> next;      // optional T: std::optional<T>
//     bool more = true;                     // the default of a defaulted member = its initializer
//     KOV_CODEC(PageInfo);                  // declares kov_desc() and a defaulted operator==
//   };
//
//   enum class OpenHint { Stream, Fg };     // a value enum: enumerators 0..N-1 in wire order
//   KOV_CODEC_ENUM(OpenHint);
//
//   struct Ack { KOV_CODEC(Ack); };                                 // member-less struct variant
//   struct Cancelled { std::string reason; KOV_CODEC(Cancelled); };   // struct variant
//   struct Stream { KOV_UNIT(Stream); };                            // unit variant: empty struct
//   // An externally tagged union derives from std::variant; alternatives in declaration order.
//   // A newtype variant's alternative is the held type itself (here std::vector<PageInfo>).
//   struct Reply : std::variant<Ack, Cancelled, Stream, std::vector<PageInfo>> {
//     using variant::variant;
//     KOV_CODEC(Reply);
//   };
//
//   struct File { std::string path; KOV_CODEC(File); };
//   struct Inline { KOV_UNIT(Inline); };
//   struct Source : std::variant<Inline, File> {   // an internally tagged union
//     using variant::variant;
//     KOV_CODEC(Source);
//   };
//
// Source file (the tables; `using namespace codec` is implied inside the macros):
//
//   KOV_RECORD(PageInfo, "PageInfo", lenient,
//              field("offset", &PageInfo::offset),
//              field("limit", &PageInfo::limit, usize),        // u64 that reads "usize"
//              field("next", &PageInfo::next),                 // optional: missing/null = absent
//              field("more", &PageInfo::more).defaulted())     // missing = its initializer
//   KOV_ENUM(OpenHint, "OpenHint", {"stream", "Stream"}, {"fg", "Fg"})
//   KOV_RECORD(Ack, "Ack", lenient)
//   KOV_RECORD(Cancelled, "Cancelled", lenient, field("reason", &Cancelled::reason))
//   KOV_EXTERNAL_UNION(Reply, "Reply",
//                      struct_variant("Ack"), struct_variant("Cancelled"),
//                      unit_variant("stream", "Stream"), newtype_variant("PageList"))
//   KOV_RECORD(File, "File", lenient, field("path", &File::path))
//   KOV_INTERNAL_UNION(Source, "Source", "kind", integer_tags,
//                      unit_variant("inline", "Inline"), struct_variant("file", "File"))
//
// Member presence: a plain member is required; a std::optional member is optional
// (missing or null: absent; written as null); `.defaulted()` keeps the initializer when missing
// (null refused); `.skip_if_none()` on a std::optional member is the "left out when absent" form
// (also defaulted: the array form may end before it). `lenient` records skip unknown members,
// `strict` ones refuse them. Variant names: the first string is the wire name, the second (if
// given) the declared name used by the debug text and by "struct variant U::V" texts.
//
// C++ types of the value kinds: std::string (string), bool, std::uint16_t (u16),
// std::uint32_t (u32), std::uint64_t (u64; `usize` marker for usize), std::int32_t (i32),
// std::int64_t (i64), std::vector<std::uint8_t> (bytes), std::vector<T> (list of T),
// std::map<std::string, std::string> (map of string to string), std::optional<T>, and any type
// declared with KOV_CODEC / KOV_CODEC_ENUM. Decoding fills a default-constructed value.
//
// Entry points: to_json(v) / write_json(out, v); from_json<T>(text) / from_value<T>(value);
// debug_text(v). The envelope (Message, ResponsePayload, serialize_message, ...) is in
// protocol/envelope.h.
//
// ============================ File layout of the wire types ============================
// (the engine does not depend on them)
//   protocol/<record>.h + .cc                one file per record or value enum
//                                            (job_info, page_info, script_records, ...)
//   protocol/request_payload.h + .cc         RequestPayload, 36 struct variants (strict)
//   protocol/event_payload.h + .cc           EventPayload, 15 variants
//   protocol/ok_payload.h + .cc              OkPayload, 27 variants
//   protocol/message.h + message.cc          the real envelope, instantiating envelope.h:
//       using ResponsePayload = BasicResponsePayload<OkPayload>;
//       using Request = BasicRequest<RequestPayload>;  using Response = BasicResponse<OkPayload>;
//       using Event = BasicEvent<EventPayload>;
//       using Message = BasicMessage<RequestPayload, EventPayload, OkPayload>;
//       Message deserialize_message(std::string_view body);   // = deserialize_message_as<Message>
//       (serialize_message, debug_message, debug_response_payload, deserialize_response_payload
//        and encode_message_frame are templates in envelope.h that work for any instantiation.)
//   Variant structs whose names clash (SessionInfo, ScriptInfo, JobOutput, ...) live in nested
//   namespaces; only the strings in the tables reach the wire and the debug text.
//   A compiled worked example with test-only payload unions: tests/protocol/example_types.{h,cc}.
//
// ==================================== API change log ====================================
// (additive changes only since the first commit; none so far)

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "protocol/json_value.h"

namespace kov::protocol::json {
struct TaggedRead;
}

namespace kov::protocol::codec {

enum class Kind : std::uint8_t {
  string,
  boolean,
  u16,
  u32,
  u64,
  usize,
  i32,
  i64,
  bytes,
  list,
  map,
  optional,
  record,
  external_union,
  internal_union,
  value_enum,
};

struct TypeDesc;
using DescFn = const TypeDesc& (*)();

enum class Presence : std::uint8_t { required, optional, defaulted, skip_if_none };

struct MemberDesc {
  std::string_view name;
  std::size_t offset = 0;
  DescFn type = nullptr;
  Presence presence = Presence::required;

  // Missing: keeps the value the default-constructed record has. Null is refused.
  MemberDesc defaulted() const {
    MemberDesc m = *this;
    m.presence = Presence::defaulted;
    return m;
  }
  // Left out of the output when absent; missing, null or past the end of the array: absent.
  MemberDesc skip_if_none() const {
    MemberDesc m = *this;
    m.presence = Presence::skip_if_none;
    return m;
  }
};

enum class Form : std::uint8_t { unit, newtype, record };

struct VariantDesc {
  std::string_view wire_name;
  std::string_view declared_name;  // empty: same as the wire name
  Form form = Form::unit;
  DescFn type = nullptr;  // filled by the union builders: the alternative's descriptor

  std::string_view debug_name() const { return declared_name.empty() ? wire_name : declared_name; }
};

enum class Strictness : bool { lenient, strict };
inline constexpr Strictness lenient = Strictness::lenient;
inline constexpr Strictness strict = Strictness::strict;

enum class Tags : bool { names_only, names_or_index };
inline constexpr Tags names_only = Tags::names_only;
inline constexpr Tags integer_tags = Tags::names_or_index;  // a number selects by index

struct UsizeMarker {};
inline constexpr UsizeMarker usize{};

// The runtime descriptor of one C++ type. Built once (function-local static) per type.
struct TypeDesc {
  Kind kind = Kind::string;
  std::string_view name;  // records, unions, enums: the type's name ("PageInfo", "Message")

  // record
  std::vector<MemberDesc> members;
  Strictness strictness = Strictness::lenient;
  std::vector<std::string_view> member_names;  // for "unknown field" lists

  // external_union, internal_union, value_enum
  std::vector<VariantDesc> variants;
  std::vector<std::string_view> wire_names;  // for "unknown variant" lists
  std::string_view tag;                      // internal_union: the tag member ("type", "kind")
  Tags tags = Tags::names_only;
  std::size_t (*index_of)(const void*) = nullptr;     // current variant
  void* (*select)(void*, std::size_t) = nullptr;      // set variant i (default), return it
  const void* (*alternative)(const void*) = nullptr;  // the held alternative

  // list, optional
  DescFn element = nullptr;
  std::size_t (*size)(const void*) = nullptr;             // optional: 0 or 1
  const void* (*at)(const void*, std::size_t) = nullptr;  // optional: the value
  void* (*append)(void*) = nullptr;                       // optional: emplace
  void (*clear)(void*) = nullptr;                         // optional: reset
  void (*reserve)(void*, std::size_t) = nullptr;
};

// ---- engine (type-erased) ----
void encode(const TypeDesc& desc, const void* value, std::string& out);
// Decodes into a default-constructed value; strings are moved out of `value`.
void decode(const TypeDesc& desc, json::Value& value, void* out);
void debug(const TypeDesc& desc, const void* value, std::string& out);
// The body of an internally tagged union whose tag was already read (json::read_tagged).
void decode_tagged_body(const TypeDesc& desc, json::TaggedRead& read, void* out);

const TypeDesc& builtin_desc(Kind kind);

// ---- mapping C++ types to descriptors ----
template <class T, bool Usize = false>
const TypeDesc& desc_of();

namespace detail {

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};
template <class T>
struct is_vector : std::false_type {};
template <class T>
struct is_vector<std::vector<T>> : std::true_type {};

template <class T>
concept HasStaticDesc = requires {
  { T::kov_desc() } -> std::same_as<const TypeDesc&>;
};
template <class T>
concept HasAdlDesc = requires(T* p) {
  { kov_desc(p) } -> std::same_as<const TypeDesc&>;
};

template <class T, bool Usize>
TypeDesc list_desc() {
  TypeDesc d;
  d.kind = Kind::list;
  d.element = &desc_of<T, Usize>;
  d.size = [](const void* p) { return static_cast<const std::vector<T>*>(p)->size(); };
  d.at = [](const void* p, std::size_t i) -> const void* {
    return &(*static_cast<const std::vector<T>*>(p))[i];
  };
  d.append = [](void* p) -> void* { return &static_cast<std::vector<T>*>(p)->emplace_back(); };
  d.clear = [](void* p) { static_cast<std::vector<T>*>(p)->clear(); };
  d.reserve = [](void* p, std::size_t n) { static_cast<std::vector<T>*>(p)->reserve(n); };
  return d;
}

template <class T, bool Usize>
TypeDesc optional_desc() {
  TypeDesc d;
  d.kind = Kind::optional;
  d.element = &desc_of<T, Usize>;
  d.size = [](const void* p) -> std::size_t {
    return static_cast<const std::optional<T>*>(p)->has_value() ? 1 : 0;
  };
  d.at = [](const void* p, std::size_t) -> const void* {
    return &**static_cast<const std::optional<T>*>(p);
  };
  d.append = [](void* p) -> void* { return &static_cast<std::optional<T>*>(p)->emplace(); };
  d.clear = [](void* p) { static_cast<std::optional<T>*>(p)->reset(); };
  return d;
}

}  // namespace detail

template <class T, bool Usize>
const TypeDesc& desc_of() {
  if constexpr (std::is_same_v<T, std::string>) {
    return builtin_desc(Kind::string);
  } else if constexpr (std::is_same_v<T, bool>) {
    return builtin_desc(Kind::boolean);
  } else if constexpr (std::is_same_v<T, std::uint16_t>) {
    return builtin_desc(Kind::u16);
  } else if constexpr (std::is_same_v<T, std::uint32_t>) {
    return builtin_desc(Kind::u32);
  } else if constexpr (std::is_same_v<T, std::uint64_t>) {
    return builtin_desc(Usize ? Kind::usize : Kind::u64);
  } else if constexpr (std::is_same_v<T, std::int32_t>) {
    return builtin_desc(Kind::i32);
  } else if constexpr (std::is_same_v<T, std::int64_t>) {
    return builtin_desc(Kind::i64);
  } else if constexpr (std::is_same_v<T, std::vector<std::uint8_t>>) {
    return builtin_desc(Kind::bytes);
  } else if constexpr (std::is_same_v<T, std::map<std::string, std::string>>) {
    return builtin_desc(Kind::map);
  } else if constexpr (detail::is_optional<T>::value) {
    static const TypeDesc d = detail::optional_desc<typename T::value_type, Usize>();
    return d;
  } else if constexpr (detail::is_vector<T>::value) {
    static const TypeDesc d = detail::list_desc<typename T::value_type, Usize>();
    return d;
  } else if constexpr (detail::HasStaticDesc<T>) {
    return T::kov_desc();
  } else if constexpr (detail::HasAdlDesc<T>) {
    return kov_desc(static_cast<T*>(nullptr));
  } else {
    static_assert(sizeof(T) == 0,
                  "no codec declaration for this type (KOV_CODEC / KOV_CODEC_ENUM)");
  }
}

// ---- declaration builders ----

template <class T, class M>
std::size_t member_offset(M T::*pm) {
  alignas(T) static unsigned char probe[sizeof(T)];
  const T* object = reinterpret_cast<const T*>(probe);
  return static_cast<std::size_t>(reinterpret_cast<const unsigned char*>(&(object->*pm)) - probe);
}

template <class T, class M>
MemberDesc field(std::string_view name, M T::*pm) {
  return MemberDesc{name, member_offset(pm), &desc_of<M, false>,
                    detail::is_optional<M>::value ? Presence::optional : Presence::required};
}
template <class T, class M>
MemberDesc field(std::string_view name, M T::*pm, UsizeMarker) {
  return MemberDesc{name, member_offset(pm), &desc_of<M, true>,
                    detail::is_optional<M>::value ? Presence::optional : Presence::required};
}

constexpr VariantDesc unit_variant(std::string_view wire, std::string_view declared = {}) {
  return VariantDesc{wire, declared, Form::unit, nullptr};
}
constexpr VariantDesc newtype_variant(std::string_view wire, std::string_view declared = {}) {
  return VariantDesc{wire, declared, Form::newtype, nullptr};
}
constexpr VariantDesc struct_variant(std::string_view wire, std::string_view declared = {}) {
  return VariantDesc{wire, declared, Form::record, nullptr};
}

// Non-template halves (codec.cc): check the declaration and fill the name lists.
TypeDesc record(std::string_view name, Strictness strictness, std::vector<MemberDesc> members);
TypeDesc finish_union(TypeDesc desc);  // throws std::logic_error on a bad declaration

namespace detail {

template <class... A>
std::variant<A...> variant_base(const std::variant<A...>*);
template <class U>
using variant_base_t = decltype(variant_base(static_cast<const U*>(nullptr)));

template <class U, std::size_t... I>
void fill_union_ops(TypeDesc& d, std::index_sequence<I...>) {
  using V = variant_base_t<U>;
  d.index_of = [](const void* p) {
    return static_cast<const V*>(static_cast<const U*>(p))->index();
  };
  d.select = [](void* p, std::size_t i) -> void* {
    using Fn = void* (*)(V&);
    static constexpr Fn table[] = {[](V& v) -> void* { return &v.template emplace<I>(); }...};
    return table[i](*static_cast<V*>(static_cast<U*>(p)));
  };
  d.alternative = [](const void* p) -> const void* {
    using Fn = const void* (*)(const V&);
    static constexpr Fn table[] = {[](const V& v) -> const void* { return std::get_if<I>(&v); }...};
    const V& v = *static_cast<const V*>(static_cast<const U*>(p));
    return table[v.index()](v);
  };
  constexpr DescFn types[] = {[]() -> DescFn {
    using A = std::variant_alternative_t<I, V>;
    if constexpr (detail::HasStaticDesc<A> || detail::HasAdlDesc<A> ||
                  detail::is_vector<A>::value || detail::is_optional<A>::value ||
                  !std::is_class_v<A> || std::is_same_v<A, std::string> ||
                  std::is_same_v<A, std::map<std::string, std::string>>) {
      return &desc_of<A, false>;
    } else {
      return nullptr;  // an empty struct standing for a unit variant
    }
  }()...};
  if (d.variants.size() != sizeof...(I)) {
    throw std::logic_error(std::string(d.name) + ": variant table and std::variant differ in size");
  }
  for (std::size_t i = 0; i < d.variants.size(); ++i) {
    d.variants[i].type = types[i];
  }
}

}  // namespace detail

// An externally tagged union: U derives from std::variant<alternatives in declaration order>.
template <class U>
TypeDesc external_union(std::string_view name, std::initializer_list<VariantDesc> variants) {
  TypeDesc d;
  d.kind = Kind::external_union;
  d.name = name;
  d.variants = variants;
  detail::fill_union_ops<U>(
      d, std::make_index_sequence<std::variant_size_v<detail::variant_base_t<U>>>());
  return finish_union(std::move(d));
}

// An internally tagged union: the variant's wire name stands in the member `tag`.
template <class U>
TypeDesc internal_union(std::string_view name, std::string_view tag, Tags tags,
                        std::initializer_list<VariantDesc> variants) {
  TypeDesc d;
  d.kind = Kind::internal_union;
  d.name = name;
  d.tag = tag;
  d.tags = tags;
  d.variants = variants;
  detail::fill_union_ops<U>(
      d, std::make_index_sequence<std::variant_size_v<detail::variant_base_t<U>>>());
  return finish_union(std::move(d));
}

// A value enum: an externally tagged union of unit variants held in a C++ enum whose
// enumerators are 0..N-1 in declaration order. Entries: {"wire", "Declared"}.
template <class E>
TypeDesc value_enum(std::string_view name, std::initializer_list<VariantDesc> variants) {
  static_assert(std::is_enum_v<E>);
  TypeDesc d;
  d.kind = Kind::value_enum;
  d.name = name;
  d.variants = variants;
  d.index_of = [](const void* p) { return static_cast<std::size_t>(*static_cast<const E*>(p)); };
  d.select = [](void* p, std::size_t i) -> void* {
    *static_cast<E*>(p) = static_cast<E>(i);
    return p;
  };
  return finish_union(std::move(d));
}

// ---- typed entry points ----
template <class T>
void write_json(std::string& out, const T& value) {
  encode(desc_of<T>(), &value, out);
}
template <class T>
std::string to_json(const T& value) {
  std::string out;
  out.reserve(128);
  write_json(out, value);
  return out;
}
template <class T>
T from_value(json::Value& value) {
  T out{};
  decode(desc_of<T>(), value, &out);
  return out;
}
// Reads the text (json::read) and decodes it as T.
void decode_text(const TypeDesc& desc, std::string_view text, void* out);
template <class T>
T from_json(std::string_view text) {
  T out{};
  decode_text(desc_of<T>(), text, &out);
  return out;
}
template <class T>
std::string debug_text(const T& value) {
  std::string out;
  debug(desc_of<T>(), &value, out);
  return out;
}

}  // namespace kov::protocol::codec

// ---- declaration macros ----

// Inside a struct: declares its descriptor and a defaulted operator==.
#define KOV_CODEC(Type)                                      \
  static const ::kov::protocol::codec::TypeDesc& kov_desc(); \
  friend bool operator==(const Type&, const Type&) = default

// Inside the empty struct of a unit variant (it needs no table): a defaulted operator==.
#define KOV_UNIT(Type) friend bool operator==(const Type&, const Type&) = default

// After an enum, in its namespace.
#define KOV_CODEC_ENUM(Enum) const ::kov::protocol::codec::TypeDesc& kov_desc(Enum*)

// In a source file, in the namespace of the type.
#define KOV_RECORD(Type, Name, Strictness, ...)                        \
  const ::kov::protocol::codec::TypeDesc& Type::kov_desc() {           \
    using namespace ::kov::protocol::codec;                            \
    static const TypeDesc d = record(Name, Strictness, {__VA_ARGS__}); \
    return d;                                                          \
  }

#define KOV_EXTERNAL_UNION(Type, Name, ...)                              \
  const ::kov::protocol::codec::TypeDesc& Type::kov_desc() {             \
    using namespace ::kov::protocol::codec;                              \
    static const TypeDesc d = external_union<Type>(Name, {__VA_ARGS__}); \
    return d;                                                            \
  }

#define KOV_INTERNAL_UNION(Type, Name, Tag, TagKinds, ...)                              \
  const ::kov::protocol::codec::TypeDesc& Type::kov_desc() {                            \
    using namespace ::kov::protocol::codec;                                             \
    static const TypeDesc d = internal_union<Type>(Name, Tag, TagKinds, {__VA_ARGS__}); \
    return d;                                                                           \
  }

#define KOV_ENUM(Enum, Name, ...)                                    \
  const ::kov::protocol::codec::TypeDesc& kov_desc(Enum*) {          \
    using namespace ::kov::protocol::codec;                          \
    static const TypeDesc d = value_enum<Enum>(Name, {__VA_ARGS__}); \
    return d;                                                        \
  }
