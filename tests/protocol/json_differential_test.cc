// Differential test of our JSON reader against nlohmann-json (test-only) on valid documents:
// generated documents with every value kind, escapes, raw UTF-8, number forms and whitespace, and
// long strings dense with escapes as job output fills them.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "protocol/json_reader.h"
#include "protocol/json_string_blocks.h"

namespace kov::protocol::json {
namespace {

using Ordered = nlohmann::ordered_json;

// Compares our value to nlohmann's, field by field; returns "" or the first difference.
std::string diff(const Value& ours, const Ordered& theirs, const std::string& path) {
  // Puts the place before the kind of mismatch, as in "$.k1[2]: uint", so a failure deep in a
  // generated document can be found.
  auto fail = [&](std::string_view what) { return path + ": " + std::string(what); };
  switch (ours.type) {
    case Type::null:
      return theirs.is_null() ? "" : fail("null");
    case Type::boolean:
      return theirs.is_boolean() && theirs.get<bool>() == ours.boolean ? "" : fail("bool");
    // The number class must agree as well as the value: 1 and 1.0 are different here, since a
    // decoder for integers depends on the class.
    case Type::uint:
      return theirs.is_number_unsigned() && theirs.get<std::uint64_t>() == ours.uint ? ""
                                                                                     : fail("uint");
    case Type::negint:
      // is_number_integer() is also true for unsigned numbers in nlohmann-json, so these have to
      // be ruled out for the signed class.
      return theirs.is_number_integer() && !theirs.is_number_unsigned() &&
                     theirs.get<std::int64_t>() == ours.negint
                 ? ""
                 : fail("negint");
    case Type::floating:
      // The comparison is exact, with no tolerance: both readers must round the decimal text to
      // the same double.
      return theirs.is_number_float() && theirs.get<double>() == ours.floating ? "" : fail("float");
    case Type::string:
      return theirs.is_string() && theirs.get<std::string>() == ours.string ? "" : fail("string");
    case Type::array: {
      // The sizes are compared first because the loop indexes both arrays with the same i.
      if (!theirs.is_array() || theirs.size() != ours.array.size()) return fail("array");
      for (std::size_t i = 0; i < ours.array.size(); ++i) {
        std::string d = diff(ours.array[i], theirs[i], path + "[" + std::to_string(i) + "]");
        if (!d.empty()) return d;
      }
      return "";
    }
    case Type::object: {
      if (!theirs.is_object() || theirs.size() != ours.object.size()) return fail("object");
      std::size_t i = 0;
      // ordered_json iterates in the order of the text, so both member lists can be walked in step
      // and a changed order shows up as a difference. The size check above keeps ours.object[i] in
      // range.
      for (auto it = theirs.begin(); it != theirs.end(); ++it, ++i) {
        if (it.key() != ours.object[i].name) return fail("member order");
        std::string d = diff(ours.object[i].value, it.value(), path + "." + it.key());
        if (!d.empty()) return d;
      }
      return "";
    }
  }
  // Reached only if the type matches none of the cases, since each case returns.
  return fail("type");
}

// Writes random valid JSON text by recursive descent: value() picks a kind and calls itself for
// the contents of arrays and objects. The choices all draw on one engine, so the seed and the
// order of the calls fix the sequence of documents, and an added or removed pick() changes what
// follows it. The engine's numbers are set by the standard but those of uniform_int_distribution
// are not, so another standard library may give other documents for the same seed.
class Generator {
 public:
  explicit Generator(unsigned seed) : rng_(seed) {}

  std::string document() {
    std::string out;
    ws(out);
    value(out, 0);
    ws(out);
    return out;
  }

 private:
  std::size_t pick(std::size_t n) {
    // The bounds are inclusive, hence n - 1. The precondition is n >= 1: for 0 the subtraction
    // would wrap round to the largest size_t.
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_);
  }

  void ws(std::string& out) {
    // Three of the eight entries are empty, so many tokens touch without a gap. The others use
    // just the four bytes JSON accepts as whitespace.
    static constexpr const char* kWs[] = {"", "", "", " ", "\n", "\t", "\r\n", "  \t "};
    out += kWs[pick(8)];
  }

  void value(std::string& out, int depth) {
    // Kinds 0 to 4 are scalars and 5 to 7 are containers, so past depth 12 the smaller range ends
    // the recursion. That allows 13 nested containers, far below the reader's nesting budget. A
    // value has on average 3/8 * 2 = 0.75 children, which keeps documents small.
    std::size_t kind = pick(depth > 12 ? 5 : 8);
    switch (kind) {
      case 0:
        out += "null";
        return;
      case 1:
        out += pick(2) ? "true" : "false";
        return;
      case 2:
      case 3:
        number(out);
        return;
      case 4:
        string(out);
        return;
      case 5:
      case 6: {
        out += '[';
        std::size_t n = pick(5);
        for (std::size_t i = 0; i < n; ++i) {
          if (i) out += ',';
          ws(out);
          value(out, depth + 1);
          ws(out);
        }
        out += ']';
        return;
      }
      default: {
        out += '{';
        std::size_t n = pick(5);
        for (std::size_t i = 0; i < n; ++i) {
          if (i) out += ',';
          ws(out);
          // Distinct names (nlohmann keeps one of a repeated name).
          out += "\"k" + std::to_string(i) + (pick(3) == 0 ? "\\u00e9" : "") + "\"";
          ws(out);
          out += ':';
          ws(out);
          value(out, depth + 1);
          ws(out);
        }
        out += '}';
        return;
      }
    }
  }

  void number(std::string& out) {
    // The fixed forms sit at the edges of the number classes: the largest uint64 and one above it,
    // the smallest int64 and one below it, then the largest, smallest normal and smallest
    // subnormal double, and decimals that are hard to round.
    static constexpr const char* kFixed[] = {"0",
                                             "1",
                                             "-1",
                                             "18446744073709551615",
                                             "18446744073709551616",
                                             "-9223372036854775808",
                                             "-9223372036854775809",
                                             "9223372036854775807",
                                             "9223372036854775808",
                                             "0.0",
                                             "1.5",
                                             "-2.25e10",
                                             "1E+2",
                                             "1e-2",
                                             "123456789012345678901234567890",
                                             "0.1",
                                             "3.141592653589793",
                                             "2.2250738585072014e-308",
                                             "1.7976931348623157e308",
                                             "5e-324",
                                             "-0.0",
                                             "1e22",
                                             "1e23"};
    if (pick(2) == 0) {
      out += kFixed[pick(std::size(kFixed))];
      return;
    }
    if (pick(2)) out += '-';
    std::string digits = std::to_string(std::uniform_int_distribution<std::uint64_t>()(rng_));
    // Keeps a prefix of 1 to all digits, so that short numbers turn up as often as long ones.
    // Random 64-bit values would otherwise nearly all have 19 or 20 digits.
    digits.resize(1 + pick(digits.size()));
    if (digits.size() > 1 && digits[0] == '0') digits[0] = '7';
    out += digits;
    if (pick(3) == 0) out += "." + std::to_string(pick(100000));
    // The exponent reaches 299, so a long number can pass the double range: 11 digits with e299
    // are at least 1e309, above the maximum of about 1.8e308. The test counts such documents as
    // refused.
    if (pick(4) == 0)
      out += std::string(pick(2) ? "e" : "E") + (pick(2) ? "-" : "") + std::to_string(pick(300));
  }

  void string(std::string& out) {
    out += '"';
    std::size_t n = pick(12);
    for (std::size_t i = 0; i < n; ++i) {
      switch (pick(10)) {
        case 0: {
          static constexpr const char* kEsc[] = {"\\\"", "\\\\", "\\/", "\\b",
                                                 "\\f",  "\\n",  "\\r", "\\t"};
          out += kEsc[pick(8)];
          break;
        }
        case 1: {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(pick(0xD800)));
          out += buf;
          break;
        }
        case 2: {
          char buf[16];
          // A leading surrogate (D800 to DBFF) must be followed by a trailing one (DC00 to DFFF).
          // The two halves use upper and lower case hex digits, so both are read. The 12
          // characters and the terminator fit the 16 bytes.
          std::snprintf(buf, sizeof buf, "\\u%04X\\u%04x",
                        static_cast<unsigned>(0xD800 + pick(0x400)),
                        static_cast<unsigned>(0xDC00 + pick(0x400)));
          out += buf;
          break;
        }
        case 3: {
          // Sequences of two, three and four bytes, among them the highest code point U+10FFFF,
          // and the byte 0x7F, which JSON allows unescaped.
          static constexpr const char* kUtf8[] = {"\xc3\xa9",         "\xe4\xb8\xad",
                                                  "\xf0\x9f\x98\x80", "\xf4\x8f\xbf\xbf",
                                                  "\xef\xbf\xbd",     "\x7f"};
          out += kUtf8[pick(6)];
          break;
        }
        default: {
          std::size_t run = pick(40);
          for (std::size_t k = 0; k < run; ++k) {
            // Printable ASCII from the space to the tilde. A quote or a backslash would end the
            // string or start an escape, so x takes its place.
            char c = static_cast<char>(' ' + pick(95));
            out += (c == '"' || c == '\\') ? 'x' : c;
          }
          break;
        }
      }
    }
    out += '"';
  }

  std::mt19937 rng_;
};

TEST(JsonDifferential, GeneratedDocuments) {
  Generator gen(12345);
  int compared = 0;
  int refused = 0;
  for (int i = 0; i < 3000; ++i) {
    std::string doc = gen.document();
    Ordered theirs;
    try {
      theirs = Ordered::parse(doc);
    } catch (const nlohmann::json::exception& e) {
      // Only numbers past the double range are refused here; we refuse them too.
      EXPECT_THROW(read(doc), std::exception) << e.what() << "\n" << doc;
      ++refused;
      continue;
    }
    Value ours;
    try {
      ours = read(doc);
    } catch (const std::exception& e) {
      ADD_FAILURE() << "we refused a valid document: " << e.what() << "\n" << doc;
      // A document skipped here is in neither count, so the sum at the end fails too.
      continue;
    }
    std::string d = diff(ours, theirs, "$");
    EXPECT_EQ(d, "") << doc;
    ++compared;
  }
  // Keeps the test from passing on refusals alone: fewer than 100 of the 3000 documents may be out
  // of range.
  EXPECT_GT(compared, 2900);
  EXPECT_EQ(compared + refused, 3000);
}

// String text made of escapes and short runs between them, `size` bytes or a little more: every
// third byte of `yes` output is part of an escape, and any escape may meet any other in a block.
std::string dense_string_text(std::mt19937& rng, std::size_t size) {
  // The first 12 pieces decode to ASCII and the last 4 to multi-byte characters. The pick below
  // takes from the first group in 92 of 100 cases; 93, for example, gives 12 + 93 % 4 = 13, the
  // raw two-byte character.
  static const char* const kPieces[] = {
      R"(y\n)",    R"(abc\n)", R"(\n)",           R"(\t)",       R"(\")", R"(\\)",
      R"(\/)",     R"(\b)",    R"(\f)",           R"(\r)",       "x",     "0123456789abcdef",
      R"(\u00e9)", "\xc3\xa9", R"(\ud83d\ude00)", "\xe4\xb8\xad"};
  std::string text;
  // Whole pieces are added, so that no escape is cut. The longest has 16 bytes, so the text is at
  // most 15 bytes over size.
  while (text.size() < size) {
    const std::size_t pick = rng() % 100;
    text += kPieces[pick < 92 ? pick % 12 : 12 + pick % 4];
  }
  return text;
}

// The reader decodes strings with one block copy while this lives.
class UsingBlockCopy {
 public:
  // Keeps what the switch returns and hands it back in the destructor, so the setting is undone
  // even when an ASSERT leaves the test early. Copying is deleted because a second object would
  // undo it again.
  explicit UsingBlockCopy(BlockCopy copy) : before_(use_string_block_copy(copy)) {}
  ~UsingBlockCopy() { use_string_block_copy(before_); }
  UsingBlockCopy(const UsingBlockCopy&) = delete;
  UsingBlockCopy& operator=(const UsingBlockCopy&) = delete;

 private:
  BlockCopy before_;
};

TEST(JsonDifferential, StringsDenseWithEscapes) {
  std::mt19937 rng(2024);
  std::vector<std::string> texts;
  // Three raw bytes decode to two, so 1.5 MiB of text gives 524288 repeats and 1 MiB of string.
  std::string yes;
  while (yes.size() < (3u << 20) / 2) yes += R"(y\n)";
  texts.push_back(yes);  // 1 MiB of `yes` output
  texts.push_back(dense_string_text(rng, 1 << 20));
  // Small sizes with steps of 1 to 3 move the end of the string across many positions relative to
  // a block.
  for (std::size_t size = 1; size < 300; size += 1 + rng() % 3) {
    texts.push_back(dense_string_text(rng, size));
  }
  // The reader with each block copy this processor can run (the one it chooses first, the
  // copy of processors without AVX2 last), and with none, as a build without SSE2 reads.
  std::vector<NamedBlockCopy> copies(string_block_copies().begin(), string_block_copies().end());
  copies.push_back({"none", nullptr});
  DecodeBuffer buffer;
  for (const NamedBlockCopy& copy : copies) {
    // Lives for one pass of the loop, so the earlier setting is back before the next copy is
    // switched on.
    const UsingBlockCopy using_copy(copy.copy);
    for (const std::string& text : texts) {
      const std::string doc = R"({"data":")" + text + R"("})";
      SCOPED_TRACE(std::string(copy.features) + " copy: " + doc.substr(0, 200));
      const std::string theirs = Ordered::parse(doc)["data"].get<std::string>();
      const Value ours = read(doc);
      ASSERT_EQ(ours.type, Type::object);
      // A plain truth check, because a failed EXPECT_EQ would print both strings, which can be
      // over a megabyte.
      EXPECT_TRUE(ours.object[0].value.string == theirs);
      // In place, from a buffer of the string's exact size.
      const std::string quoted = "\"" + text + "\"";
      const std::unique_ptr<char[]> exact(new char[quoted.size()]);
      std::memcpy(exact.get(), quoted.data(), quoted.size());
      // Reading starts at 1, just past the opening quote, and end must be the position after the
      // closing one.
      const StringRead in_place =
          read_string_at(std::string_view(exact.get(), quoted.size()), 1, buffer);
      EXPECT_TRUE(in_place.value == theirs);
      EXPECT_EQ(in_place.end, quoted.size());
    }
  }
}

TEST(JsonDifferential, FixedDocuments) {
  // Covers what the generator does not aim at: an escaped NUL, the same character as a surrogate
  // pair and as raw UTF-8, and member names out of alphabetical order.
  const char* docs[] = {
      R"({"type":"request","id":7,"payload":{"Ping":{}}})",
      R"([1,-1,1.0,-0.5,1e3,"a\u0000b",true,false,null,[],{}])",
      R"({"a":{"b":{"c":[[[["deep"]]]]}}})",
      "\"\\ud834\\udd1e \xf0\x9d\x84\x9e\"",
      " \t\n\r[ 1 , 2 ] \t\n\r",
      R"({"z":1,"a":2,"m":3})",
  };
  for (const char* doc : docs) {
    EXPECT_EQ(diff(read(doc), Ordered::parse(doc), "$"), "") << doc;
  }
}

}  // namespace
}  // namespace kov::protocol::json
