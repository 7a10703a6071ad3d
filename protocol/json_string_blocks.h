#pragma once
// JSON string text copied 16 bytes or more at a time, its one-letter escapes (`\n`, `\"`, ...)
// decoded on the way: how the reader gets through long strings, such as job output, whether they
// are plain or dense with escapes (`yes` output: every third byte is part of one).

#include <array>
#include <span>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kov::protocol::json {

// Where a block copy stopped: the next byte to read and the next to write.
struct Copied {
  const char* p;
  char* w;
};

// What each one-letter escape stands for (by the letter after the backslash); 0: not one.
inline constexpr std::array<char, 256> kOneLetterEscapes = [] {
  std::array<char, 256> table{};
  table['"'] = '"';
  table['\\'] = '\\';
  table['/'] = '/';
  table['b'] = '\b';
  table['f'] = '\f';
  table['n'] = '\n';
  table['r'] = '\r';
  table['t'] = '\t';
  return table;
}();

// Copies string text from `p` to `w` while a whole block is left before `limit`, decoding the
// one-letter escapes. Stops at any other byte that needs a look of its own (the closing quote, a
// `\u` or unknown escape, a control byte, a byte of a UTF-8 sequence) or near `limit`; the text
// before the stop is decoded from `w`, nothing is checked past it. `w` must have room for
// `limit - p` bytes: the decoded text is never longer than the text read, so every block store
// stays inside it. No byte at or after `limit` is read.
using BlockCopy = Copied (*)(const char* p, char* w, const char* limit);

// The fastest block copy of this build and processor (byte shuffles where the processor has
// them); returns at once where there is none.
Copied copy_string_blocks(const char* p, char* w, const char* limit);

// A block copy and the processor features it is built on ("AVX2", ...).
struct NamedBlockCopy {
  std::string_view features;
  BlockCopy copy;
};

// Every block copy that this build and processor can run, the one copy_string_blocks uses
// first, so that each is held to the same contract and measured.
std::span<const NamedBlockCopy> string_block_copies();

// For tests: makes copy_string_blocks use `copy`, or none at all for nullptr (the reader then
// decodes byte by byte, as a build without SSE2 does), so that the reader is run with each copy
// a processor may get. Returns the copy used until now, to be given back.
BlockCopy use_string_block_copy(BlockCopy copy);

// Copies the one block of 16 bytes at `at.p` (at least 16 before `limit`) as a block copy does,
// its escapes decoded one after the other: they are found from the block's one mask, each is
// decoded and the rest of the block stored again one byte further left, so that the next block's
// load does not wait for them. True when the whole block is done (`at` after it, or after the
// letter of an escape at its end), false when it stopped at a byte for the caller (`at` is
// there). Inline, for the reader to try a block before it calls copy_string_blocks: text with
// UTF-8 meets a byte to look at every few bytes.
inline bool copy_block_by_escape(Copied& at, const char* limit) {
#if defined(__SSE2__)
  const char* block = at.p;
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(at.w), v);
  // A quote, a backslash, a byte below 0x20 or one of 0x80 and above (the signed compare counts
  // both as "< 0x20").
  const __m128i quote_or_backslash =
      _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\\')));
  auto mask = static_cast<unsigned>(
      _mm_movemask_epi8(_mm_or_si128(quote_or_backslash, _mm_cmplt_epi8(v, _mm_set1_epi8(0x20)))));
  if (mask == 0) {
    at.p += 16;
    at.w += 16;
    return true;
  }
  // Here the bytes from at.p to the end of the block are stored in place from at.w.
  while (mask != 0) {
    const int k = __builtin_ctz(mask);
    at.w += block + k - at.p;
    at.p = block + k;
    if (*at.p != '\\' || limit - at.p < 18) return false;
    const char decoded = kOneLetterEscapes[static_cast<unsigned char>(at.p[1])];
    if (decoded == 0) return false;
    *at.w++ = decoded;
    at.p += 2;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at.w),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(at.p)));
    mask &= ~((2u << (k + 1)) - 1);  // past the escape and its letter
  }
  if (at.p < block + 16) {
    at.w += block + 16 - at.p;
    at.p = block + 16;
  }
  return true;
#else
  (void)at;
  (void)limit;
  return false;
#endif
}

}  // namespace kov::protocol::json
