#include "protocol/json_reader.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <string>

#include "common/error.h"
#include "protocol/decode_error.h"
#include "protocol/json_string_blocks.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kov::protocol::json {
namespace {

static_assert(sizeof(Value) <= 40, "a buffered value stays small");

class Reader {
 public:
  explicit Reader(std::string_view text)
      : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()) {}

  // Fails with the position just after the last byte read (`at`, default: the cursor).
  [[noreturn]] void fail_at(const char* at, std::string_view message) const {
    std::size_t line = 1;
    const char* line_start = begin_;
    for (const char* q = begin_; q < at; ++q) {
      if (*q == '\n') {
        ++line;
        line_start = q + 1;
      }
    }
    throw common::Error(fmt::format("{} at line {} column {}", message, line, at - line_start));
  }
  [[noreturn]] void fail(std::string_view message) const { fail_at(p_, message); }
  // Fails on the byte under the cursor (counts it as read).
  [[noreturn]] void fail_here(std::string_view message) const {
    fail_at(p_ < end_ ? p_ + 1 : end_, message);
  }
  [[noreturn]] void rethrow_with_position(const common::Error& e) const { fail(e.message()); }

  void skip_ws() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\t' || *p_ == '\r')) ++p_;
  }

  bool at_end() const { return p_ == end_; }
  char peek() const { return *p_; }

  void expect_end() {
    skip_ws();
    if (p_ != end_) fail_here("trailing characters");
  }

  void enter(int& budget) {
    if (--budget == 0) fail_here("recursion limit exceeded");
  }

  void value(Value& out, int budget) {
    skip_ws();
    if (p_ == end_) fail("EOF while parsing a value");
    switch (*p_) {
      case 'n':
        literal("null");
        out.type = Type::null;
        return;
      case 't':
        literal("true");
        out.type = Type::boolean;
        out.boolean = true;
        return;
      case 'f':
        literal("false");
        out.type = Type::boolean;
        out.boolean = false;
        return;
      case '"':
        ++p_;
        string(out.set_string());
        return;
      case '[':
        enter(budget);
        ++p_;
        array_rest(out.set_array(), budget);
        return;
      case '{':
        enter(budget);
        ++p_;
        object_rest(out.set_object(), budget);
        return;
      default:
        if (*p_ == '-' || (*p_ >= '0' && *p_ <= '9')) {
          number(out);
          return;
        }
        fail_here("expected value");
    }
  }

  // After '[': elements up to and including ']'.
  void array_rest(std::vector<Value>& items, int budget) {
    skip_ws();
    if (p_ < end_ && *p_ == ']') {
      ++p_;
      return;
    }
    for (;;) {
      value(items.emplace_back(), budget);
      if (!comma_or_close(']')) return;
    }
  }

  // After '{': members up to and including '}'.
  void object_rest(std::vector<Member>& members, int budget) {
    skip_ws();
    if (p_ < end_ && *p_ == '}') {
      ++p_;
      return;
    }
    for (;;) {
      Member& m = members.emplace_back();
      key(m.name);
      value(m.value, budget);
      if (!comma_or_close('}')) return;
    }
  }

  // Reads `"name" :`.
  void key(std::string& name) {
    skip_ws();
    if (p_ == end_) fail("EOF while parsing an object");
    if (*p_ != '"') fail_here("key must be a string");
    ++p_;
    string(name);
    colon();
  }

  void colon() {
    skip_ws();
    if (p_ == end_) fail("EOF while parsing an object");
    if (*p_ != ':') fail_here("expected `:`");
    ++p_;
  }

  // After a member or element: true on ',', false on the closing bracket.
  bool comma_or_close(char close) {
    skip_ws();
    if (p_ == end_) fail(close == ']' ? "EOF while parsing a list" : "EOF while parsing an object");
    if (*p_ == ',') {
      ++p_;
      if (close == ']') {
        skip_ws();
        if (p_ < end_ && *p_ == ']') fail_here("trailing comma");
      } else {
        skip_ws();
        if (p_ < end_ && *p_ == '}') fail_here("trailing comma");
      }
      return true;
    }
    if (*p_ == close) {
      ++p_;
      return false;
    }
    fail_here(close == ']' ? "expected `,` or `]`" : "expected `,` or `}`");
  }

  void literal(std::string_view word) {
    for (char c : word) {
      if (p_ == end_) fail("EOF while parsing a value");
      if (*p_ != c) fail_here("expected ident");
      ++p_;
    }
  }

  void number(Value& out) {
    const char* start = p_;
    bool negative = false;
    if (*p_ == '-') {
      negative = true;
      ++p_;
    }
    if (p_ == end_) fail("EOF while parsing a value");
    const char* digits = p_;
    if (*p_ == '0') {
      ++p_;
      if (p_ < end_ && *p_ >= '0' && *p_ <= '9') fail_here("invalid number");
    } else if (*p_ >= '1' && *p_ <= '9') {
      while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    } else {
      fail_here("invalid number");
    }
    const char* digits_end = p_;
    bool is_float = false;
    if (p_ < end_ && *p_ == '.') {
      is_float = true;
      ++p_;
      if (p_ == end_) fail("EOF while parsing a value");
      if (!(*p_ >= '0' && *p_ <= '9')) fail_here("invalid number");
      while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      is_float = true;
      ++p_;
      if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (p_ == end_) fail("EOF while parsing a value");
      if (!(*p_ >= '0' && *p_ <= '9')) fail_here("invalid number");
      while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    }
    if (!is_float) {
      std::uint64_t magnitude = 0;
      auto [ptr, ec] = std::from_chars(digits, digits_end, magnitude);
      if (ec == std::errc() && ptr == digits_end) {
        if (!negative) {
          out.type = Type::uint;
          out.uint = magnitude;
          return;
        }
        constexpr std::uint64_t kMinMagnitude = std::uint64_t{1} << 63;
        if (magnitude != 0 && magnitude <= kMinMagnitude) {
          out.type = Type::negint;
          out.negint = magnitude == kMinMagnitude ? std::numeric_limits<std::int64_t>::min()
                                                  : -static_cast<std::int64_t>(magnitude);
          return;
        }
      }
      // -0 and integers out of range are floating point.
    }
    double d = 0;
    auto [ptr, ec] = std::from_chars(start, p_, d);
    if (ec == std::errc::result_out_of_range) {
      if (overflows(start, p_)) fail("number out of range");
      d = negative ? -0.0 : 0.0;
    } else if (ec != std::errc() || ptr != p_) {
      fail("invalid number");
    }
    out.type = Type::floating;
    out.floating = d;
  }

  // For a number that from_chars found out of range: overflow (true) or underflow (false).
  // Compares the decimal exponent of the first non-zero digit, plus the exponent part, to 0.
  static bool overflows(const char* s, const char* e) {
    if (*s == '-') ++s;
    const char* mantissa_end = s;
    while (mantissa_end < e && *mantissa_end != 'e' && *mantissa_end != 'E') ++mantissa_end;
    const char* point = s;
    while (point < mantissa_end && *point != '.') ++point;
    long long lead = 0;  // 10^lead is the weight of the first non-zero digit
    bool found = false;
    for (const char* q = s; q < mantissa_end; ++q) {
      if (*q == '.' || *q == '0') continue;
      lead = q < point ? static_cast<long long>(point - q) - 1 : -static_cast<long long>(q - point);
      found = true;
      break;
    }
    if (!found) return false;
    long long exponent = 0;
    const char* q = mantissa_end;
    if (q < e) {
      ++q;
      bool neg = false;
      if (q < e && (*q == '+' || *q == '-')) neg = *q++ == '-';
      for (; q < e; ++q) {
        if (exponent < 1000000000LL) exponent = exponent * 10 + (*q - '0');
      }
      if (neg) exponent = -exponent;
    }
    return lead + exponent > 0;
  }

  // Steps over plain string text: stops at a quote, a backslash, a control byte, a byte of a
  // UTF-8 sequence, or at `limit`, where the block scan hands over to the byte loop.
  void skip_plain(const char* limit) {
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i space = _mm_set1_epi8(0x20);
    while (limit - p_ >= 16) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p_));
      // Signed compare: bytes below 0x20 and bytes 0x80 and above both count as "< 0x20".
      __m128i special =
          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                       _mm_cmplt_epi8(v, space));
      int mask = _mm_movemask_epi8(special);
      if (mask != 0) {
        p_ += __builtin_ctz(static_cast<unsigned>(mask));
        return;
      }
      p_ += 16;
    }
#endif
    while (p_ < end_) {
      unsigned char c = static_cast<unsigned char>(*p_);
      if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) return;
      ++p_;
    }
  }

  // After the opening quote: the string's text, up to and including the closing quote.
  void string(std::string& out) {
    const char* run = p_;
    if (plain_string()) {
      out.append(run, static_cast<std::size_t>(p_ - 1 - run));
      return;
    }
    const char* raw_end = raw_string_end(run);
    const std::size_t old_size = out.size();
    out.resize(old_size + static_cast<std::size_t>(raw_end - run));
    char* w = decode_escaped(out.data() + old_size, run, raw_end);
    out.resize(static_cast<std::size_t>(w - out.data()));
  }

  // As string(), but the text without escapes stays where it is in the input, and text with
  // escapes is decoded into `buffer`.
  std::string_view string_in_place(DecodeBuffer& buffer) {
    const char* run = p_;
    if (plain_string()) return {run, static_cast<std::size_t>(p_ - 1 - run)};
    // The rest of the input bounds the string: room for it spares a pass to find the quote.
    char* decoded = buffer.reserve(static_cast<std::size_t>(end_ - run));
    char* w = decode_escaped(decoded, run, end_);
    return {decoded, static_cast<std::size_t>(w - decoded)};
  }

  std::size_t offset() const {
    return static_cast<std::size_t>(p_ - begin_);
  }
  void seek(std::size_t offset) {
    p_ = begin_ + std::min(offset, static_cast<std::size_t>(end_ - begin_));
  }

 private:
  // Steps over a string's plain text (checking it): true when it ends without an escape (the
  // closing quote is stepped over too), false at its first backslash.
  bool plain_string() {
    for (;;) {
      skip_plain(end_);
      if (p_ == end_) fail("EOF while parsing a string");
      unsigned char c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        ++p_;
        return true;
      }
      if (c == '\\') return false;
      if (c < 0x20) fail_here("control character (\\u0000-\\u001F) found while parsing a string");
      utf8_sequence();
    }
  }

  // The rest of a string that has escapes, from its first backslash up to and including its
  // closing quote; `run` is where its text starts and `raw_end` is at or after its closing quote
  // (raw_string_end, or the end of the input). The decoded text is written from `w`, which has room
  // for the raw text (never shorter than what it decodes to); returns the end of the decoded text.
  // From each escape on, blocks are copied with their one-letter escapes decoded
  // (copy_string_blocks): a build log has one in every line, `yes` output one in every three
  // bytes.
  char* decode_escaped(char* w, const char* run, const char* raw_end) {
    std::memcpy(w, run, static_cast<std::size_t>(p_ - run));
    w += p_ - run;
    for (;;) {
      // Blocks first: up to the closing quote (or `raw_end`), whole blocks are copied and
      // one-letter escapes decoded; what stops them is handled below one byte at a time. The
      // first block is tried here, the rest (once one is copied whole) by copy_string_blocks:
      // text with UTF-8 stops the blocks every few bytes.
      if (raw_end - p_ >= 16) {
        Copied copied{p_, w};
        if (copy_block_by_escape(copied, raw_end)) {
          copied = copy_string_blocks(copied.p, copied.w, raw_end);
        }
        p_ = copied.p;
        w = copied.w;
      }
      const char* plain = p_;
      skip_plain(p_);
      std::memcpy(w, plain, static_cast<std::size_t>(p_ - plain));
      w += p_ - plain;
      if (p_ == end_) fail("EOF while parsing a string");
      unsigned char c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        ++p_;
        return w;
      }
      if (c == '\\') {
        ++p_;
        w = escape(w);
        // Each escape decodes to fewer bytes than it takes; its end cannot pass the closing
        // quote found above, or the quote was not the string's end.
        if (p_ > raw_end) fail("invalid escape");
        continue;
      }
      if (c < 0x20) fail_here("control character (\\u0000-\\u001F) found while parsing a string");
      const char* sequence = p_;
      utf8_sequence();
      std::memcpy(w, sequence, static_cast<std::size_t>(p_ - sequence));
      w += p_ - sequence;
    }
  }

 public:
  // Where the string whose text starts at `begin` ends: its first quote not escaped by a
  // backslash, or the end of the input. An upper bound of its decoded length; nothing is checked.
  const char* raw_string_end(const char* begin) const {
    const char* q = p_;
    while (q < end_) {
      q = static_cast<const char*>(std::memchr(q, '"', static_cast<std::size_t>(end_ - q)));
      if (!q) return end_;
      const char* b = q;
      while (b > begin && b[-1] == '\\') --b;
      if (((q - b) & 1) == 0) return q;
      ++q;
    }
    return end_;
  }

  // At a byte >= 0x80: checks one strict UTF-8 sequence and steps over it.
  void utf8_sequence() {
    const unsigned char* s = reinterpret_cast<const unsigned char*>(p_);
    std::size_t left = static_cast<std::size_t>(end_ - p_);
    unsigned char c = s[0];
    std::size_t n;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      n = 3;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 4;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      fail_here("invalid UTF-8 in string");
    }
    for (std::size_t i = 1; i < n; ++i) {
      if (i >= left) {
        p_ = end_;
        fail("EOF while parsing a string");
      }
      unsigned char b = s[i];
      unsigned char l = i == 1 ? lo : 0x80, h = i == 1 ? hi : 0xBF;
      if (b < l || b > h) {
        p_ += i;
        fail_here("invalid UTF-8 in string");
      }
    }
    p_ += n;
  }

  // After a backslash.
  char* escape(char* w) {
    if (p_ == end_) fail("EOF while parsing a string");
    char c = *p_;
    switch (c) {
      case '"':
        *w++ = '"';
        break;
      case '\\':
        *w++ = '\\';
        break;
      case '/':
        *w++ = '/';
        break;
      case 'b':
        *w++ = '\b';
        break;
      case 'f':
        *w++ = '\f';
        break;
      case 'n':
        *w++ = '\n';
        break;
      case 'r':
        *w++ = '\r';
        break;
      case 't':
        *w++ = '\t';
        break;
      case 'u': {
        ++p_;
        std::uint32_t cp = hex4();
        if (cp >= 0xDC00 && cp <= 0xDFFF) fail("lone trailing surrogate in hex escape");
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          if (p_ == end_) fail("EOF while parsing a string");
          if (*p_ != '\\') fail_here("unexpected end of hex escape");
          ++p_;
          if (p_ == end_) fail("EOF while parsing a string");
          if (*p_ != 'u') fail_here("unexpected end of hex escape");
          ++p_;
          std::uint32_t low = hex4();
          if (low < 0xDC00 || low > 0xDFFF) fail("lone leading surrogate in hex escape");
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        return put_utf8(w, cp);
      }
      default:
        fail_here("invalid escape");
    }
    ++p_;
    return w;
  }

  std::uint32_t hex4() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      if (p_ == end_) fail("EOF while parsing a string");
      char c = *p_;
      std::uint32_t d;
      if (c >= '0' && c <= '9') {
        d = static_cast<std::uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        d = static_cast<std::uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        d = static_cast<std::uint32_t>(c - 'A' + 10);
      } else {
        fail_here("invalid escape");
      }
      v = v * 16 + d;
      ++p_;
    }
    return v;
  }

  static char* put_utf8(char* w, std::uint32_t cp) {
    if (cp < 0x80) {
      *w++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
      *w++ = static_cast<char>(0xC0 | (cp >> 6));
      *w++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      *w++ = static_cast<char>(0xE0 | (cp >> 12));
      *w++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      *w++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      *w++ = static_cast<char>(0xF0 | (cp >> 18));
      *w++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      *w++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      *w++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return w;
  }

  // ---- the envelope's tag scan ----

  std::size_t tag_value(const Value& v, std::string_view type_name,
                        const std::vector<std::string_view>& names) {
    (void)type_name;
    if (v.type != Type::string) fail(invalid_type(v, "variant identifier").message());
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i] == v.string) return i;
    }
    fail(unknown_variant_error(v.string, names).message());
  }

  TaggedRead tagged(std::string_view tag, std::string_view type_name,
                    const std::vector<std::string_view>& names) {
    TaggedRead r;
    int budget = kDepthBudget;
    skip_ws();
    if (p_ < end_ && *p_ == '{') {
      enter(budget);
      ++p_;
      bool seen = false;
      skip_ws();
      if (p_ < end_ && *p_ == '}') {
        ++p_;
      } else {
        for (;;) {
          skip_ws();
          if (p_ == end_) fail("EOF while parsing an object");
          if (*p_ != '"') fail_here("key must be a string");
          ++p_;
          std::string name;
          string(name);
          if (name == tag) {
            if (seen) fail(duplicate_field(tag).message());
            colon();
            Value v;
            value(v, budget);
            r.variant = tag_value(v, type_name, names);
            seen = true;
          } else {
            colon();
            Member& m = r.members.emplace_back();
            m.name = std::move(name);
            value(m.value, budget);
          }
          if (!comma_or_close('}')) break;
        }
      }
      if (!seen) fail(missing_field(tag).message());
    } else if (p_ < end_ && *p_ == '[') {
      enter(budget);
      ++p_;
      r.array_form = true;
      skip_ws();
      if (p_ < end_ && *p_ == ']') {
        ++p_;
        fail(missing_field(tag).message());
      }
      Value v;
      value(v, budget);
      r.variant = tag_value(v, type_name, names);
      while (comma_or_close(']')) value(r.elements.emplace_back(), budget);
    } else {
      Value v;
      value(v, budget);
      fail(invalid_type(v, fmt::format("internally tagged enum {}", type_name)).message());
    }
    expect_end();
    return r;
  }

  // ---- an object read member by member ----

  template <class F>
  void positioned(F&& f) {
    try {
      f();
    } catch (const common::Error& e) {
      rethrow_with_position(e);
    }
  }

  void visit_object(ObjectVisitor& visitor) {
    int budget = kDepthBudget;
    skip_ws();
    if (p_ < end_ && *p_ == '{') {
      enter(budget);
      ++p_;
      skip_ws();
      if (p_ < end_ && *p_ == '}') {
        ++p_;
      } else {
        for (;;) {
          Member member;
          skip_ws();
          if (p_ == end_) fail("EOF while parsing an object");
          if (*p_ != '"') fail_here("key must be a string");
          ++p_;
          string(member.name);
          positioned([&] { visitor.name(member.name); });
          colon();
          value(member.value, budget);
          positioned([&] { visitor.value(member); });
          if (!comma_or_close('}')) break;
        }
      }
      positioned([&] { visitor.end(); });
    } else {
      Value v;
      value(v, budget);
      positioned([&] { visitor.other(v); });
    }
    expect_end();
  }

 private:
  const char* begin_;
  const char* p_;
  const char* end_;
};

}  // namespace

void read_object(std::string_view text, ObjectVisitor& visitor) {
  Reader reader(text);
  reader.visit_object(visitor);
}

Value read(std::string_view text) {
  Reader reader(text);
  Value v;
  reader.value(v, kDepthBudget);
  reader.expect_end();
  return v;
}

TaggedRead read_tagged(std::string_view text, std::string_view tag, std::string_view type_name,
                       const std::vector<std::string_view>& wire_names) {
  Reader reader(text);
  return reader.tagged(tag, type_name, wire_names);
}

StringRead read_string_at(std::string_view text, std::size_t from, DecodeBuffer& buffer) {
  Reader reader(text);
  reader.seek(from);
  const std::string_view value = reader.string_in_place(buffer);
  return {value, reader.offset()};
}

}  // namespace kov::protocol::json
