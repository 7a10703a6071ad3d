/*
 * Walks TypeDesc tables to turn type-erased C++ values into JSON or debug text, and parsed
 * json::Value trees back into values. Each direction has one recursive switch on the kind
 * (decode_value, encode_value, debug_value) that descends through members, elements and
 * alternatives by way of the descriptor's function pointers. The void pointer passed along must
 * point at an object of the type the descriptor was built for, since the casts check nothing.
 * Decoding moves strings and members out of the input tree, and an error thrown midway can leave
 * the output partly filled. The builders near the end check each table once, and the walks rely on
 * those checks.
 */
#include "protocol/codec.h"

#include <fmt/format.h>

#include <limits>
#include <map>
#include <stdexcept>

#include "common/error.h"
#include "protocol/base64.h"
#include "protocol/debug_text.h"
#include "protocol/decode_error.h"
#include "protocol/json_reader.h"
#include "protocol/json_writer.h"

namespace kov::protocol::codec {
namespace {

// Offsets count bytes, so the base is cast to char* before adding. The offset must come from the
// same record type that base points at.
void* member_ptr(void* base, const MemberDesc& m) {
  return static_cast<char*>(base) + m.offset;
}
const void* member_ptr(const void* base, const MemberDesc& m) {
  return static_cast<const char*>(base) + m.offset;
}

// ---------------------------------------------------------------- decoding

// Where a record is decoded: alone, or as the body of a record-shaped variant.
struct RecordContext {
  const TypeDesc* union_desc = nullptr;  // null: a plain record
  // Set together with union_desc; the expectation texts dereference it once union_desc is
  // non-null.
  const VariantDesc* variant = nullptr;

  std::string length_expectation(const TypeDesc& record) const {
    if (union_desc == nullptr) return struct_expectation(record.name, record.members.size());
    return struct_variant_expectation(union_desc->name, variant->debug_name(),
                                      record.members.size());
  }
  std::string type_expectation(const TypeDesc& record) const {
    if (union_desc == nullptr) return fmt::format("struct {}", record.name);
    return "struct variant";
  }
};

void decode_value(const TypeDesc& d, json::Value& v, void* out);

// The stored type T must be able to hold max, so the cast after the range check loses no bits. For
// u16, 65535 is stored and 65536 is refused as out of range rather than wrapped.
template <class T>
void decode_unsigned(json::Value& v, void* out, std::uint64_t max, std::string_view name) {
  if (v.type == json::Type::uint) {
    if (v.uint > max) throw invalid_integer(v.uint, false, name);
    *static_cast<T*>(out) = static_cast<T>(v.uint);
    return;
  }
  if (v.type == json::Type::negint) {
    // The value is converted to unsigned before it is subtracted, because negating the smallest
    // int64 directly would overflow. For -5 this yields the magnitude 5, with the flag marking the
    // sign.
    throw invalid_integer(0 - static_cast<std::uint64_t>(v.negint), true, name);
  }
  throw invalid_type(v, name);
}

// The reader delivers integers as either uint or negint, so each branch needs one bound only: a
// uint cannot fall below min, nor a negint rise above max. For i32, 2147483647 and -2147483648 are
// stored, while 2147483648 is refused.
template <class T>
void decode_signed(json::Value& v, void* out, std::int64_t min, std::int64_t max,
                   std::string_view name) {
  if (v.type == json::Type::uint) {
    if (v.uint > static_cast<std::uint64_t>(max)) throw invalid_integer(v.uint, false, name);
    *static_cast<T*>(out) = static_cast<T>(v.uint);
    return;
  }
  if (v.type == json::Type::negint) {
    if (v.negint < min) throw invalid_integer(0 - static_cast<std::uint64_t>(v.negint), true, name);
    *static_cast<T*>(out) = static_cast<T>(v.negint);
    return;
  }
  throw invalid_type(v, name);
}

// Presence plays no part here. A null for an optional member is absorbed by its optional
// descriptor, while a null for a defaulted string or number fails as a wrong type.
void decode_member(const MemberDesc& m, json::Value& v, void* record) {
  decode_value(m.type(), v, member_ptr(record, m));
}

// Tells which members the array form may end before. Presence::optional is not among them: such a
// member may be missing from an object, but in an array it needs an element, null if absent.
bool defaulted(const MemberDesc& m) {
  return m.presence == Presence::defaulted || m.presence == Presence::skip_if_none;
}

// Returns the member count when no name matches, so callers must compare against it before
// indexing.
std::size_t find_member(const TypeDesc& d, std::string_view name) {
  for (std::size_t i = 0; i < d.members.size(); ++i) {
    if (d.members[i].name == name) return i;
  }
  return d.members.size();
}

// Fills the record in the order of the input, not of the table, and tracks which members have
// arrived. Members that are absent and not required keep whatever the record held on entry, which
// is why it should be freshly default-constructed.
void decode_record_members(const TypeDesc& d, std::vector<json::Member>& members, void* out) {
  const std::size_t count = d.members.size();
  std::uint64_t seen_small = 0;
  std::vector<bool> seen_large;
  // Shifting a 64-bit word by 64 or more is undefined, so larger records switch to a vector.
  // Exactly 64 members still fit, as the highest shift is then 63.
  if (count > 64) seen_large.assign(count, false);
  auto seen = [&](std::size_t i) {
    return count > 64 ? static_cast<bool>(seen_large[i]) : ((seen_small >> i) & 1) != 0;
  };
  auto mark = [&](std::size_t i) {
    if (count > 64) {
      seen_large[i] = true;
    } else {
      seen_small |= std::uint64_t{1} << i;
    }
  };
  for (json::Member& member : members) {
    std::size_t i = find_member(d, member.name);
    if (i == count) {
      // A lenient record drops the unknown member without looking at its value, and repeats of an
      // unknown name are not counted as duplicates.
      if (d.strictness == Strictness::strict)
        throw unknown_field_error(member.name, d.member_names);
      continue;
    }
    // Checked before decoding, so a repeated member is reported as a duplicate even if its second
    // value is malformed too.
    if (seen(i)) throw duplicate_field(d.members[i].name);
    mark(i);
    decode_member(d.members[i], member.value, out);
  }
  // Runs only after all input members were decoded, so a bad value is reported ahead of a missing
  // member. With several missing, the first in table order is named.
  for (std::size_t i = 0; i < count; ++i) {
    if (!seen(i) && d.members[i].presence == Presence::required) {
      throw missing_field(d.members[i].name);
    }
  }
}

// Matches elements to members by position, starting at index first. That index must not exceed the
// number of elements, or the subtraction below would wrap around.
void decode_record_elements(const TypeDesc& d, std::vector<json::Value>& elements,
                            std::size_t first, void* out, const RecordContext& ctx) {
  const std::size_t present = elements.size() - first;
  const std::size_t count = d.members.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (i < present) {
      decode_member(d.members[i], elements[first + i], out);
    } else if (!defaulted(d.members[i])) {
      // The reported length is the index of the member that could not be filled, which may exceed
      // the number of elements given. With members required, defaulted, required and one element,
      // index 1 is passed over and the error says 2.
      throw invalid_length(i, ctx.length_expectation(d));
    }
  }
  // Surplus elements are refused even for lenient records, since strictness governs named members
  // only. The check comes last, so a bad value in an earlier element is reported first.
  if (present > count) throw invalid_length(present, elements_in_sequence(count));
}

void decode_record(const TypeDesc& d, json::Value& v, void* out, const RecordContext& ctx) {
  if (v.type == json::Type::object) {
    decode_record_members(d, v.object, out);
  } else if (v.type == json::Type::array) {
    decode_record_elements(d, v.array, 0, out, ctx);
  } else {
    throw invalid_type(v, ctx.type_expectation(d));
  }
}

// Throws instead of returning a not-found value, so callers can index variants with the result
// directly.
std::size_t find_variant(const TypeDesc& d, std::string_view name) {
  for (std::size_t i = 0; i < d.variants.size(); ++i) {
    if (d.variants[i].wire_name == name) return i;
  }
  throw unknown_variant_error(name, d.wire_names);
}

// Accepts a bare string for a unit variant, or an object whose single key names the variant. Value
// enums take this path too, with d.select writing the enumerator instead of constructing an
// alternative.
void decode_external(const TypeDesc& d, json::Value& v, void* out) {
  if (v.type == json::Type::string) {
    std::size_t i = find_variant(d, v.string);
    const VariantDesc& var = d.variants[i];
    // The name is known at this point but its variant carries data, so the error concerns the form
    // and not the name.
    if (var.form == Form::newtype) throw invalid_type("unit variant", "newtype variant");
    if (var.form == Form::record) throw invalid_type("unit variant", "struct variant");
    d.select(out, i);
    return;
  }
  if (v.type != json::Type::object) throw invalid_type(v, "string or map");
  // An empty object is refused here as well, which makes the front() call below valid.
  if (v.object.size() != 1) throw invalid_value("map", "map with a single key");
  json::Member& m = v.object.front();
  std::size_t i = find_variant(d, m.name);
  const VariantDesc& var = d.variants[i];
  switch (var.form) {
    // The object form also works for a unit variant if its body is null or empty: {"stream":null}
    // and {"stream":{}} both select what "stream" does.
    case Form::unit:
      if (m.value.type == json::Type::null ||
          (m.value.type == json::Type::object && m.value.object.empty())) {
        d.select(out, i);
        return;
      }
      throw invalid_type(m.value, "unit");
    case Form::newtype: {
      // d.select replaces the held alternative with a default-constructed one and returns its
      // address to decode into. If the body then fails, the union stays on the new variant.
      void* alt = d.select(out, i);
      decode_value(var.type(), m.value, alt);
      return;
    }
    case Form::record: {
      void* alt = d.select(out, i);
      decode_record(var.type(), m.value, alt, RecordContext{&d, &var});
      return;
    }
  }
}

// Turns the tag value into a variant index. With integer tags and two variants, 0 and 1 select by
// table position and 2 is out of range; with names_only, a number is refused as a wrong type.
std::size_t decode_tag(const TypeDesc& d, const json::Value& v) {
  if (v.type == json::Type::string) return find_variant(d, v.string);
  if (v.type == json::Type::uint && d.tags == Tags::names_or_index) {
    if (v.uint >= d.variants.size()) {
      throw invalid_integer(v.uint, false,
                            fmt::format("variant index 0 <= i < {}", d.variants.size()));
    }
    return static_cast<std::size_t>(v.uint);
  }
  throw invalid_type(v, "variant identifier");
}

// Reads from members or from elements according to array_form, and the caller passes the other one
// empty. The index must already be valid. Only unit and record forms arrive here, because
// finish_union rejects newtype variants in an internal union.
void decode_internal_body(const TypeDesc& d, std::size_t index, bool array_form,
                          std::vector<json::Member>& members, std::vector<json::Value>& elements,
                          std::size_t first, void* out) {
  const VariantDesc& var = d.variants[index];
  void* alt = d.select(out, index);
  if (var.form == Form::record) {
    if (array_form) {
      decode_record_elements(var.type(), elements, first, alt, RecordContext{&d, &var});
    } else {
      decode_record_members(var.type(), members, alt);
    }
    return;
  }
  // A unit variant takes no members: held-back members are skipped, elements refused.
  if (array_form && elements.size() > first) {
    throw invalid_length(elements.size() - first, elements_in_sequence(0));
  }
}

// The tag may stand anywhere in an object, so the other members are held back until the variant is
// known. In an array the tag must be the first element.
void decode_internal(const TypeDesc& d, json::Value& v, void* out) {
  if (v.type == json::Type::object) {
    std::vector<json::Member> held;
    held.reserve(v.object.size());
    bool seen = false;
    std::size_t index = 0;
    for (json::Member& m : v.object) {
      if (m.name == d.tag) {
        if (seen) throw duplicate_field(d.tag);
        // A bad tag throws at once, ahead of any error in the members held back. The tag itself is
        // not held, so a strict variant record does not see it as an unknown member.
        index = decode_tag(d, m.value);
        seen = true;
      } else {
        held.push_back(std::move(m));
      }
    }
    if (!seen) throw missing_field(d.tag);
    std::vector<json::Value> none;
    decode_internal_body(d, index, false, held, none, 0, out);
    return;
  }
  if (v.type == json::Type::array) {
    if (v.array.empty()) throw missing_field(d.tag);
    std::size_t index = decode_tag(d, v.array.front());
    std::vector<json::Member> none;
    // The tag is still element 0 of the array, so the variant's members start at element 1.
    decode_internal_body(d, index, true, none, v.array, 1, out);
    return;
  }
  throw invalid_type(v, fmt::format("internally tagged enum {}", d.name));
}

void decode_value(const TypeDesc& d, json::Value& v, void* out) {
  switch (d.kind) {
    case Kind::string:
      if (v.type != json::Type::string) throw invalid_type(v, "a string");
      *static_cast<std::string*>(out) = std::move(v.string);
      return;
    case Kind::boolean:
      if (v.type != json::Type::boolean) throw invalid_type(v, "a boolean");
      *static_cast<bool*>(out) = v.boolean;
      return;
    case Kind::u16:
      return decode_unsigned<std::uint16_t>(v, out, 0xFFFF, "u16");
    case Kind::u32:
      return decode_unsigned<std::uint32_t>(v, out, 0xFFFFFFFF, "u32");
    case Kind::u64:
      return decode_unsigned<std::uint64_t>(v, out, ~std::uint64_t{0}, "u64");
    // Stored exactly like u64; only the name in error texts differs.
    case Kind::usize:
      return decode_unsigned<std::uint64_t>(v, out, ~std::uint64_t{0}, "usize");
    case Kind::i32:
      return decode_signed<std::int32_t>(v, out, std::numeric_limits<std::int32_t>::min(),
                                         std::numeric_limits<std::int32_t>::max(), "i32");
    case Kind::i64:
      return decode_signed<std::int64_t>(v, out, std::numeric_limits<std::int64_t>::min(),
                                         std::numeric_limits<std::int64_t>::max(), "i64");
    case Kind::bytes:
      *static_cast<std::vector<std::uint8_t>*>(out) = deserialize_base64_bytes(v);
      return;
    case Kind::list: {
      if (v.type != json::Type::array) throw invalid_type(v, "a sequence");
      // Earlier contents are discarded, so decoding replaces a list rather than extending it.
      d.clear(out);
      d.reserve(out, v.array.size());
      const TypeDesc& element = d.element();
      // Each address from d.append is used before the next append, which could otherwise move the
      // elements and invalidate it.
      for (json::Value& e : v.array) decode_value(element, e, d.append(out));
      return;
    }
    case Kind::map: {
      if (v.type != json::Type::object) throw invalid_type(v, "a map");
      auto& map = *static_cast<std::map<std::string, std::string>*>(out);
      map.clear();
      for (json::Member& m : v.object) {
        if (m.value.type != json::Type::string) throw invalid_type(m.value, "a string");
        // A repeated key is not an error here, unlike in a record: {"a":"1","a":"2"} leaves a =
        // "2".
        map.insert_or_assign(std::move(m.name), std::move(m.value.string));
      }
      return;
    }
    case Kind::optional:
      if (v.type == json::Type::null) {
        d.clear(out);
        return;
      }
      // d.append emplaces a fresh value, so nothing of an earlier one survives.
      decode_value(d.element(), v, d.append(out));
      return;
    case Kind::record:
      return decode_record(d, v, out, RecordContext{});
    case Kind::external_union:
    case Kind::value_enum:
      return decode_external(d, v, out);
    case Kind::internal_union:
      return decode_internal(d, v, out);
  }
}

// ---------------------------------------------------------------- encoding

// Booleans and integers read the same in JSON and in debug text.
void write_scalar(Kind kind, const void* value, std::string& out) {
  switch (kind) {
    case Kind::boolean:
      return write_bool(out, *static_cast<const bool*>(value));
    case Kind::u16:
      return write_u64(out, *static_cast<const std::uint16_t*>(value));
    case Kind::u32:
      return write_u64(out, *static_cast<const std::uint32_t*>(value));
    case Kind::i32:
      return write_i64(out, *static_cast<const std::int32_t*>(value));
    case Kind::i64:
      return write_i64(out, *static_cast<const std::int64_t*>(value));
    // Any other kind would be read as a 64-bit unsigned integer, so callers must pass boolean and
    // integer kinds only.
    default:  // u64, usize
      return write_u64(out, *static_cast<const std::uint64_t*>(value));
  }
}

void encode_value(const TypeDesc& d, const void* value, std::string& out);

// Writes members without braces, so an internal union can place them in the same object as its
// tag. Passing first as false makes even the first member start with a comma.
void encode_members(const TypeDesc& d, const void* record, std::string& out, bool first) {
  for (const MemberDesc& m : d.members) {
    const void* p = member_ptr(record, m);
    const TypeDesc& type = m.type();
    // The kind is tested before type.size is called, because descriptors other than list and
    // optional leave that pointer null. An absent member with plain optional presence is not
    // skipped and is written as null.
    if (m.presence == Presence::skip_if_none && type.kind == Kind::optional && type.size(p) == 0) {
      continue;
    }
    if (!first) out += ',';
    // Cleared only for a member that is written, so skipping the leading one leaves no stray
    // comma.
    first = false;
    write_json_string(out, m.name);
    out += ':';
    encode_value(type, p, out);
  }
}

void encode_record(const TypeDesc& d, const void* record, std::string& out) {
  out += '{';
  encode_members(d, record, out, true);
  out += '}';
}

void encode_value(const TypeDesc& d, const void* value, std::string& out) {
  switch (d.kind) {
    case Kind::string:
      return write_json_string(out, *static_cast<const std::string*>(value));
    case Kind::boolean:
    case Kind::u16:
    case Kind::u32:
    case Kind::u64:
    case Kind::usize:
    case Kind::i32:
    case Kind::i64:
      return write_scalar(d.kind, value, out);
    case Kind::bytes:
      return write_base64_string(out, *static_cast<const std::vector<std::uint8_t>*>(value));
    case Kind::list: {
      out += '[';
      const TypeDesc& element = d.element();
      std::size_t n = d.size(value);
      for (std::size_t i = 0; i < n; ++i) {
        if (i > 0) out += ',';
        encode_value(element, d.at(value, i), out);
      }
      out += ']';
      return;
    }
    case Kind::map: {
      out += '{';
      bool first = true;
      // std::map iterates in key order, so the output is sorted whatever order the entries were
      // added in.
      for (const auto& [k, v] : *static_cast<const std::map<std::string, std::string>*>(value)) {
        if (!first) out += ',';
        first = false;
        write_json_string(out, k);
        out += ':';
        write_json_string(out, v);
      }
      out += '}';
      return;
    }
    case Kind::optional:
      // An optional holding an empty optional also ends up as null, so the two states cannot be
      // told apart when read back.
      if (d.size(value) == 0) return write_null(out);
      return encode_value(d.element(), d.at(value, 0), out);
    case Kind::record:
      return encode_record(d, value, out);
    case Kind::value_enum:
      // The enum's numeric value is used as the index unchecked, so it must lie within 0 to N-1.
      return write_json_string(out, d.variants[d.index_of(value)].wire_name);
    case Kind::external_union: {
      const VariantDesc& var = d.variants[d.index_of(value)];
      // A unit variant becomes a bare string such as "stream", while the other forms become a
      // single-key object such as {"Cancelled":{"reason":"x"}}.
      if (var.form == Form::unit) return write_json_string(out, var.wire_name);
      out += '{';
      write_json_string(out, var.wire_name);
      out += ':';
      if (var.form == Form::newtype) {
        encode_value(var.type(), d.alternative(value), out);
      } else {
        encode_record(var.type(), d.alternative(value), out);
      }
      out += '}';
      return;
    }
    case Kind::internal_union: {
      const VariantDesc& var = d.variants[d.index_of(value)];
      out += '{';
      write_json_string(out, d.tag);
      out += ':';
      write_json_string(out, var.wire_name);
      // The tag is already written, hence first = false: a file variant gives
      // {"kind":"file","path":"a"}, and a unit variant just {"kind":"inline"}.
      if (var.form == Form::record) encode_members(var.type(), d.alternative(value), out, false);
      out += '}';
      return;
    }
  }
}

// ---------------------------------------------------------------- debug text

void debug_value(const TypeDesc& d, const void* value, std::string& out);

// The name is a parameter because a variant's body is printed under the variant's name, not its
// record's. A record without members prints as the bare name. No member is left out, so an absent
// skip_if_none member shows as None.
void debug_record(std::string_view name, const TypeDesc& d, const void* record, std::string& out) {
  out += name;
  if (d.members.empty()) return;
  out += " { ";
  bool first = true;
  for (const MemberDesc& m : d.members) {
    if (!first) out += ", ";
    first = false;
    out += m.name;
    out += ": ";
    debug_value(m.type(), member_ptr(record, m), out);
  }
  out += " }";
}

void debug_value(const TypeDesc& d, const void* value, std::string& out) {
  switch (d.kind) {
    case Kind::string:
      return append_debug_string(out, *static_cast<const std::string*>(value));
    case Kind::boolean:
    case Kind::u16:
    case Kind::u32:
    case Kind::u64:
    case Kind::usize:
    case Kind::i32:
    case Kind::i64:
      return write_scalar(d.kind, value, out);
    case Kind::bytes:
      return append_debug_bytes(out, *static_cast<const std::vector<std::uint8_t>*>(value));
    case Kind::list: {
      out += '[';
      const TypeDesc& element = d.element();
      std::size_t n = d.size(value);
      for (std::size_t i = 0; i < n; ++i) {
        if (i > 0) out += ", ";
        debug_value(element, d.at(value, i), out);
      }
      out += ']';
      return;
    }
    case Kind::map: {
      out += '{';
      bool first = true;
      for (const auto& [k, v] : *static_cast<const std::map<std::string, std::string>*>(value)) {
        if (!first) out += ", ";
        first = false;
        append_debug_string(out, k);
        out += ": ";
        append_debug_string(out, v);
      }
      out += '}';
      return;
    }
    case Kind::optional:
      if (d.size(value) == 0) {
        out += "None";
        return;
      }
      out += "Some(";
      debug_value(d.element(), d.at(value, 0), out);
      out += ')';
      return;
    case Kind::record:
      return debug_record(d.name, d, value, out);
    case Kind::value_enum:
      out += d.variants[d.index_of(value)].debug_name();
      return;
    // How a union is tagged on the wire does not show in debug text; only the form of the variant
    // decides the layout.
    case Kind::external_union:
    case Kind::internal_union: {
      const VariantDesc& var = d.variants[d.index_of(value)];
      switch (var.form) {
        case Form::unit:
          out += var.debug_name();
          return;
        case Form::newtype:
          out += var.debug_name();
          out += '(';
          debug_value(var.type(), d.alternative(value), out);
          out += ')';
          return;
        case Form::record:
          return debug_record(var.debug_name(), var.type(), d.alternative(value), out);
      }
      return;
    }
  }
}

}  // namespace

// Holds one descriptor per kind, built on the first call and kept afterwards so the returned
// references stay valid. Entries carry nothing but their kind, so only kinds that need no further
// data, such as string, integers, bytes and map, work with the walks above.
const TypeDesc& builtin_desc(Kind kind) {
  static const auto table = [] {
    // The size relies on value_enum being the last enumerator. A kind added after it would index
    // past the end of the table.
    std::vector<TypeDesc> t(static_cast<std::size_t>(Kind::value_enum) + 1);
    for (std::size_t i = 0; i < t.size(); ++i) t[i].kind = static_cast<Kind>(i);
    return t;
  }();
  return table[static_cast<std::size_t>(kind)];
}

// Runs while KOV_RECORD initialises a function-local static, so a bad table throws on the first
// use of the type, not at program start.
TypeDesc record(std::string_view name, Strictness strictness, std::vector<MemberDesc> members) {
  TypeDesc d;
  d.kind = Kind::record;
  d.name = name;
  d.strictness = strictness;
  d.members = std::move(members);
  for (const MemberDesc& m : d.members) {
    if (m.presence == Presence::skip_if_none && m.type().kind != Kind::optional) {
      throw std::logic_error(
          fmt::format("{}.{}: skip_if_none needs a std::optional member", name, m.name));
    }
    d.member_names.push_back(m.name);
  }
  return d;
}

// Expects the alternatives' descriptors to be filled in already, as fill_union_ops does for both
// union kinds. The order of the checks matters: a null type is caught before v.type() is called.
TypeDesc finish_union(TypeDesc d) {
  for (const VariantDesc& v : d.variants) {
    d.wire_names.push_back(v.wire_name);
    if (d.kind == Kind::value_enum && v.form != Form::unit) {
      throw std::logic_error(fmt::format("{}: a value enum has only unit variants", d.name));
    }
    if (d.kind != Kind::value_enum && v.form != Form::unit && v.type == nullptr) {
      throw std::logic_error(
          fmt::format("{}::{}: no descriptor for the variant", d.name, v.wire_name));
    }
    if (v.form == Form::record && v.type().kind != Kind::record) {
      throw std::logic_error(
          fmt::format("{}::{}: a struct variant needs a record", d.name, v.wire_name));
    }
    // Such a variant has no place for its value beside the tag: encode_value would write the tag
    // alone and lose the content.
    if (d.kind == Kind::internal_union && v.form == Form::newtype) {
      throw std::logic_error(fmt::format(
          "{}::{}: no newtype variants in an internally tagged union", d.name, v.wire_name));
    }
  }
  return d;
}

// Appends to out without clearing it, so callers can build a larger text around the value.
void encode(const TypeDesc& desc, const void* value, std::string& out) {
  encode_value(desc, value, out);
}

void decode(const TypeDesc& desc, json::Value& value, void* out) {
  decode_value(desc, value, out);
}

void debug(const TypeDesc& desc, const void* value, std::string& out) {
  debug_value(desc, value, out);
}

// The elements here no longer include the tag, so matching starts at 0, where decode_internal
// starts at 1. read.variant is used as an index without a check and must come from this same
// descriptor's variants.
void decode_tagged_body(const TypeDesc& desc, json::TaggedRead& read, void* out) {
  decode_internal_body(desc, read.variant, read.array_form, read.members, read.elements, 0, out);
}

// The whole text is parsed before any decoding starts. The tree is local, so decode_value is free
// to move strings out of it.
void decode_text(const TypeDesc& desc, std::string_view text, void* out) {
  json::Value v = json::read(text);
  decode_value(desc, v, out);
}

}  // namespace kov::protocol::codec
