// Every block copy of this build and processor against a plain decoder of the same text: the
// text decoded up to where a copy stops, the stop at a byte that needs a look of its own (or near
// the end), and nothing read or written outside the exact buffers (AddressSanitizer).

#include "protocol/json_string_blocks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace kov::protocol::json {
namespace {

// What a one-letter escape's letter stands for, or nothing.
std::optional<char> one_letter(char letter) {
  switch (letter) {
    case '"':
    case '\\':
    case '/':
      return letter;
    case 'b':
      return '\b';
    case 'f':
      return '\f';
    case 'n':
      return '\n';
    case 'r':
      return '\r';
    case 't':
      return '\t';
    default:
      return std::nullopt;
  }
}

bool needs_a_look(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return c == '"' || c == '\\' || byte < 0x20 || byte >= 0x80;
}

// The text from `p` to `stop` decoded byte by byte, or nothing when `stop` is not where a byte or
// a one-letter escape ends, or a byte between needs a look of its own.
std::optional<std::string> plain_decode(const char* p, const char* stop) {
  std::string out;
  while (p < stop) {
    if (*p == '\\') {
      if (stop - p < 2) return std::nullopt;
      const std::optional<char> decoded = one_letter(p[1]);
      if (!decoded) return std::nullopt;
      out += *decoded;
      p += 2;
    } else if (needs_a_look(*p)) {
      return std::nullopt;
    } else {
      out += *p++;
    }
  }
  return out;
}

// Pieces of string text, dense with escapes as job output can be.
std::string generated_text(std::mt19937& rng, std::size_t size) {
  static const char* const kPieces[] = {R"(y\n)",
                                        R"(abc\n)",
                                        R"(\n)",
                                        R"(\t)",
                                        R"(\")",
                                        R"(\\)",
                                        R"(\/)",
                                        R"(\b)",
                                        R"(\f)",
                                        R"(\r)",
                                        R"(\\\\)",
                                        R"(\\\")",
                                        "x",
                                        "0123456789abcdef",
                                        "\xc3\xa9",
                                        R"(\u00e9)",
                                        R"(\ud83d\ude00)",
                                        R"(y built 0123456789\n)"};
  std::string text;
  while (text.size() < size) {
    // Mostly the dense pieces; now and then one that stops a copy.
    const std::size_t pick = rng() % 100;
    text += kPieces[pick < 90 ? pick % 14 : 14 + pick % 4];
  }
  return text;
}

// Decodes `text` as the reader does: a copy, then one item by hand where it stopped, again.
// Checks each stop; returns the whole text decoded.
std::string decode_with(BlockCopy copy, const std::string& text) {
  // The text and the output in buffers of their exact sizes.
  const std::unique_ptr<char[]> in(new char[text.size()]);
  std::memcpy(in.get(), text.data(), text.size());
  const std::unique_ptr<char[]> out(new char[text.size()]);
  const char* p = in.get();
  const char* const limit = in.get() + text.size();
  char* w = out.get();
  std::string decoded;
  while (p < limit) {
    const Copied copied = copy(p, w, limit);
    if (copied.p < p || copied.p > limit || copied.w - w > copied.p - p) {
      ADD_FAILURE() << "read or wrote out of bounds from offset " << (p - in.get());
      return decoded;
    }
    const std::optional<std::string> expected = plain_decode(p, copied.p);
    if (!expected) {
      ADD_FAILURE() << "stopped inside an escape or past a byte to look at, at offset "
                    << (copied.p - in.get());
      return decoded;
    }
    EXPECT_EQ(std::string(w, copied.w), *expected) << "at offset " << (p - in.get());
    decoded += *expected;
    p = copied.p;
    w = copied.w;
    if (p == limit) break;
    // Far from the end, a copy stops only where the plain path must take over.
    if (limit - p >= 33) {
      const bool one_letter_escape = *p == '\\' && one_letter(p[1]).has_value();
      EXPECT_TRUE(needs_a_look(*p) && !one_letter_escape)
          << "stopped at offset " << (p - in.get()) << " before a byte it could copy";
    }
    // One item by hand: a byte, a one-letter escape (decoded), or the six bytes of a \u escape
    // (kept as they are: the copies leave them to the reader).
    std::string piece;
    if (*p == '\\' && p[1] == 'u') {
      piece.assign(p, 6);
    } else if (*p == '\\') {
      piece = *one_letter(p[1]);
    } else {
      piece = *p;
    }
    p += *p == '\\' && p[1] != 'u' ? 2 : piece.size();
    std::memcpy(w, piece.data(), piece.size());
    w += piece.size();
    decoded += piece;
  }
  return decoded;
}

// The reference: every one-letter escape decoded, every other byte (\u escapes too) as it is.
std::string reference(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && text[i + 1] != 'u') {
      out += *one_letter(text[++i]);
    } else {
      out += text[i];
    }
  }
  return out;
}

TEST(JsonStringBlocks, EveryCopyDecodesDenseTextAsThePlainDecoderDoes) {
  ASSERT_FALSE(string_block_copies().empty());
  std::mt19937 rng(7);
  std::vector<std::string> texts;
  // Megabyte texts as `yes` and a build log write them, then mixed ones of every small size
  // (every place of a block for the last escape and the end).
  std::string yes;
  while (yes.size() < (1u << 20)) yes += R"(y\n)";
  std::string four;
  while (four.size() < (1u << 20)) four += R"(abc\n)";
  texts.push_back(yes);
  texts.push_back(four);
  texts.push_back(generated_text(rng, 1 << 20));
  for (std::size_t size = 1; size < 200; ++size) texts.push_back(generated_text(rng, size));
  for (std::size_t i = 0; i < texts.size(); ++i) {
    for (const NamedBlockCopy& copy : string_block_copies()) {
      SCOPED_TRACE("text " + std::to_string(i) + ", " + std::string(copy.features) + " copy");
      EXPECT_EQ(decode_with(copy.copy, texts[i]), reference(texts[i]));
    }
  }
}

TEST(JsonStringBlocks, StopsAtWhatTheReaderMustLookAt) {
  // A byte of each kind after dense escapes, at every place of the blocks around it: every copy
  // stops right on it, with the text before it decoded.
  const std::string stops[] = {"\"", R"(\u0041)", R"(\x)", "\x01", "\xc3\xa9", "\x7f\x80"};
  for (const std::string& stop : stops) {
    for (std::size_t before = 0; before < 48; ++before) {
      std::string text;
      for (std::size_t i = 0; i < before; ++i) text += i % 3 == 2 ? R"(\n)" : "y";
      const std::size_t offset = text.size();
      text += stop;
      text += std::string(64, 'z');
      const std::unique_ptr<char[]> in(new char[text.size()]);
      std::memcpy(in.get(), text.data(), text.size());
      const std::unique_ptr<char[]> out(new char[text.size()]);
      for (const NamedBlockCopy& copy : string_block_copies()) {
        SCOPED_TRACE(::testing::PrintToString(stop) + " after " + std::to_string(before) + ", " +
                     std::string(copy.features) + " copy");
        const Copied copied = copy.copy(in.get(), out.get(), in.get() + text.size());
        if (stop == "\x7f\x80") {
          // DEL is plain text: the copy goes on to the byte after it.
          EXPECT_EQ(copied.p - in.get(), static_cast<std::ptrdiff_t>(offset + 1));
          continue;
        }
        EXPECT_EQ(copied.p - in.get(), static_cast<std::ptrdiff_t>(offset));
        EXPECT_EQ(std::string(out.get(), copied.w), reference(text.substr(0, offset)));
      }
    }
  }
}

}  // namespace
}  // namespace kov::protocol::json
