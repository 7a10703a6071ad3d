#include "protocol/json_string_blocks.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace kov::protocol::json {
namespace {

#if defined(__SSE2__)

// Every block escape by escape: the copy of processors without AVX2.
Copied copy_blocks_by_escape(const char* p, char* w, const char* limit) {
  Copied at{p, w};
  while (limit - at.p >= 16 && copy_block_by_escape(at, limit)) {
  }
  return at;
}

// The letter of an escape is looked up in 16 slots: its low four bits plus a step for its high
// four bits put the eight letters in eight slots (" 2, / 15, \ 12, b 4, f 8, n 16 = 0, r 5,
// t 7).
using Table16 = std::array<std::uint8_t, 16>;
constexpr Table16 kSlotStep = {0, 0, 0, 0, 0, 0, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr std::uint8_t slot_of(char letter) {
  const auto c = static_cast<std::uint8_t>(letter);
  return static_cast<std::uint8_t>(((c & 15) + kSlotStep[c >> 4]) & 15);
}
// The letter each slot holds (0xFF for none: the slot of 0xFF is 15, the slash's), and what it
// stands for.
constexpr Table16 kSlotLetter = [] {
  Table16 table;
  table.fill(0xFF);
  for (int c = 0; c < 256; ++c) {
    if (kOneLetterEscapes[c] != 0)
      table[slot_of(static_cast<char>(c))] = static_cast<std::uint8_t>(c);
  }
  return table;
}();
constexpr Table16 kSlotDecoded = [] {
  Table16 table{};
  for (int c = 0; c < 256; ++c) {
    if (kOneLetterEscapes[c] != 0) {
      table[slot_of(static_cast<char>(c))] = static_cast<std::uint8_t>(kOneLetterEscapes[c]);
    }
  }
  return table;
}();
constexpr bool every_letter_has_its_slot() {
  for (int c = 0; c < 256; ++c) {
    if (kOneLetterEscapes[c] != 0 && kSlotLetter[slot_of(static_cast<char>(c))] != c) return false;
  }
  return true;
}
static_assert(every_letter_has_its_slot());

// A table of 16 in both halves of a 32-byte register, for byte shuffles.
__attribute__((target("avx2"))) __m256i table(const Table16& bytes) {
  return _mm256_broadcastsi128_si256(
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data())));
}

// For each set of bytes of 8 to drop (one bit each): the byte shuffle that packs the kept ones
// to the front, for the low 8 bytes of 16 and for the high 8, and how many are kept.
struct Packing {
  std::array<std::array<std::uint8_t, 8>, 256> low;
  std::array<std::array<std::uint8_t, 8>, 256> high;
  std::array<std::uint8_t, 256> kept;
};
constexpr Packing kPacking = [] {
  Packing packing{};
  for (unsigned drop = 0; drop < 256; ++drop) {
    std::uint8_t kept = 0;
    for (std::uint8_t i = 0; i < 8; ++i) {
      if ((drop >> i & 1) == 0) {
        packing.low[drop][kept] = i;
        packing.high[drop][kept] = static_cast<std::uint8_t>(i + 8);
        ++kept;
      }
    }
    for (std::uint8_t i = kept; i < 8; ++i) {
      packing.low[drop][i] = packing.high[drop][i] = 0x80;  // a zero byte
    }
    packing.kept[drop] = kept;
  }
  return packing;
}();

// The packing shuffle of 16 bytes of which the `drop` ones (its low 16 bits) are dropped.
__m128i packing_shuffle(std::uint32_t drop) {
  return _mm_unpacklo_epi64(
      _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kPacking.low[drop & 0xFF].data())),
      _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kPacking.high[(drop >> 8) & 0xFF].data())));
}

// Stores the high 8 bytes of `bytes` at `w`.
__attribute__((target("avx2"))) void store_high_half(char* w, __m128i bytes) {
  const auto half = static_cast<std::uint64_t>(_mm_extract_epi64(bytes, 1));
  std::memcpy(w, &half, sizeof half);
}

// Blocks of 32 bytes dense with escapes are decoded in one pass each with byte shuffles: each
// escape's backslash takes the value its letter stands for (the letters are looked up all at
// once, one byte further on), then the letters are dropped and each quarter of the rest packed
// with its own shuffle. This holds for a block whose special bytes are backslashes, each followed
// by one of the eight letters (a quote or a backslash among them), with no three backslashes in a
// row; the letter of an escape at the block's last byte is the next block's first. Stops before
// any other block (after the carried letter), or near `limit`.
[[gnu::noinline]] __attribute__((target("avx2"))) Copied copy_shuffled_blocks(const char* p,
                                                                              char* w,
                                                                              const char* limit) {
  const __m256i quote = _mm256_set1_epi8('"');
  const __m256i backslash = _mm256_set1_epi8('\\');
  const __m256i space = _mm256_set1_epi8(0x20);
  const __m256i low_bits = _mm256_set1_epi8(0x0F);
  const __m256i slot_step = table(kSlotStep);
  const __m256i slot_letter = table(kSlotLetter);
  const __m256i slot_decoded = table(kSlotDecoded);
  std::uint32_t carry = 0;  // 1: the block's first byte is the letter of an escape decoded
  while (limit - p >= 33) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i is_backslash = _mm256_cmpeq_epi8(v, backslash);
    const auto backslashes = static_cast<std::uint32_t>(_mm256_movemask_epi8(is_backslash));
    // Signed compare: bytes below 0x20 and bytes 0x80 and above both count as "< 0x20".
    const auto others = static_cast<std::uint32_t>(_mm256_movemask_epi8(
        _mm256_or_si256(_mm256_cmpeq_epi8(v, quote), _mm256_cmpgt_epi8(space, v))));
    if ((backslashes | others | carry) == 0) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(w), v);
      p += 32;
      w += 32;
      continue;
    }
    // An escape starts at a backslash that is not the letter of the one before; its letter is
    // dropped. A backslash that is neither (the third of three) leaves the block.
    const std::uint32_t starts = backslashes & ~((backslashes << 1) | carry);
    const std::uint32_t letters = (starts << 1) | carry;
    if (((others | backslashes) & ~(starts | letters)) != 0) break;
    const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
    const __m256i slot = _mm256_add_epi8(
        _mm256_and_si256(next, low_bits),
        _mm256_shuffle_epi8(slot_step, _mm256_and_si256(_mm256_srli_epi16(next, 4), low_bits)));
    const auto letters_known = static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_shuffle_epi8(slot_letter, slot), next)));
    if ((starts & ~letters_known) != 0) break;
    // Every backslash takes the value of the byte after it; only the starts' values are kept.
    const __m256i text =
        _mm256_blendv_epi8(v, _mm256_shuffle_epi8(slot_decoded, slot), is_backslash);
    const __m256i packed = _mm256_shuffle_epi8(
        text, _mm256_set_m128i(packing_shuffle(letters >> 16), packing_shuffle(letters)));
    const __m128i front = _mm256_castsi256_si128(packed);
    const __m128i back = _mm256_extracti128_si256(packed, 1);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(w), front);
    w += kPacking.kept[letters & 0xFF];
    store_high_half(w, front);
    w += kPacking.kept[(letters >> 8) & 0xFF];
    _mm_storel_epi64(reinterpret_cast<__m128i*>(w), back);
    w += kPacking.kept[(letters >> 16) & 0xFF];
    store_high_half(w, back);
    w += kPacking.kept[letters >> 24];
    carry = starts >> 31;
    p += 32;
  }
  return {p + carry, w};  // the letter carried over is decoded already
}

// A table of 16 in each quarter of 64 bytes, for byte shuffles of a 64-byte register.
using Table64 = std::array<std::uint8_t, 64>;
constexpr Table64 in_each_quarter(const Table16& table) {
  Table64 quarters{};
  for (std::size_t i = 0; i < quarters.size(); ++i) quarters[i] = table[i % 16];
  return quarters;
}
constexpr Table64 kSlotStep64 = in_each_quarter(kSlotStep);
constexpr Table64 kSlotLetter64 = in_each_quarter(kSlotLetter);
constexpr Table64 kSlotDecoded64 = in_each_quarter(kSlotDecoded);

// As copy_shuffled_blocks, 64 bytes at a time, where the processor can drop any bytes of a
// register in one step (AVX-512 VBMI2): the letters are dropped with one compress of the block.
[[gnu::noinline]] __attribute__((target("avx512f,avx512bw,avx512vbmi2,popcnt"))) Copied
copy_compressed_blocks(const char* p, char* w, const char* limit) {
  const __m512i quote = _mm512_set1_epi8('"');
  const __m512i backslash = _mm512_set1_epi8('\\');
  const __m512i space = _mm512_set1_epi8(0x20);
  const __m512i low_bits = _mm512_set1_epi8(0x0F);
  const __m512i slot_step = _mm512_loadu_si512(kSlotStep64.data());
  const __m512i slot_letter = _mm512_loadu_si512(kSlotLetter64.data());
  const __m512i slot_decoded = _mm512_loadu_si512(kSlotDecoded64.data());
  std::uint64_t carry = 0;  // 1: the block's first byte is the letter of an escape decoded
  while (limit - p >= 65) {
    const __m512i v = _mm512_loadu_si512(p);
    const std::uint64_t backslashes = _mm512_cmpeq_epi8_mask(v, backslash);
    const std::uint64_t others =
        _mm512_cmpeq_epi8_mask(v, quote) | _mm512_cmplt_epi8_mask(v, space);
    if ((backslashes | others | carry) == 0) {
      _mm512_storeu_si512(w, v);
      p += 64;
      w += 64;
      continue;
    }
    const std::uint64_t starts = backslashes & ~((backslashes << 1) | carry);
    const std::uint64_t letters = (starts << 1) | carry;
    if (((others | backslashes) & ~(starts | letters)) != 0) break;
    const __m512i next = _mm512_loadu_si512(p + 1);
    const __m512i slot = _mm512_add_epi8(
        _mm512_and_si512(next, low_bits),
        _mm512_shuffle_epi8(slot_step, _mm512_and_si512(_mm512_srli_epi16(next, 4), low_bits)));
    const std::uint64_t letters_known =
        _mm512_cmpeq_epi8_mask(_mm512_shuffle_epi8(slot_letter, slot), next);
    if ((starts & ~letters_known) != 0) break;
    const __m512i text =
        _mm512_mask_blend_epi8(backslashes, v, _mm512_shuffle_epi8(slot_decoded, slot));
    _mm512_storeu_si512(w, _mm512_maskz_compress_epi8(~letters, text));
    w += 64 - __builtin_popcountll(letters);
    carry = starts >> 63;
    p += 64;
  }
  return {p + carry, w};  // the letter carried over is decoded already
}

// Blocks copied escape by escape after a block the dense copy leaves, before it tries again.
constexpr int kBlocksByEscape = 4;

// Text dense with escapes goes through `kDense` (copy_shuffled_blocks or
// copy_compressed_blocks). Text that has other bytes to look at is copied escape by escape: first
// (so that text with a byte of UTF-8 every few bytes goes back to the reader as soon as it meets
// one) and for a few blocks after any block the dense copy leaves.
template <BlockCopy kDense>
Copied copy_blocks_dense(const char* p, char* w, const char* limit) {
  Copied at{p, w};
  for (;;) {
    for (int i = 0; i < kBlocksByEscape; ++i) {
      if (limit - at.p < 16 || !copy_block_by_escape(at, limit)) return at;
    }
    at = kDense(at.p, at.w, limit);
  }
}

std::span<const NamedBlockCopy> available_copies() {
  static const NamedBlockCopy kAll[] = {
      {"AVX-512 VBMI2", copy_blocks_dense<copy_compressed_blocks>},
      {"AVX2", copy_blocks_dense<copy_shuffled_blocks>},
      {"SSE2", copy_blocks_by_escape}};
  __builtin_cpu_init();
  const std::span<const NamedBlockCopy> all(kAll);
  // The runtime library counts a feature only where the system also saves its registers.
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
      __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("popcnt")) {
    return all;
  }
  return __builtin_cpu_supports("avx2") ? all.subspan(1) : all.subspan(2);
}

#else

std::span<const NamedBlockCopy> available_copies() {
  return {};
}

#endif

}  // namespace

std::span<const NamedBlockCopy> string_block_copies() {
  static const std::span<const NamedBlockCopy> copies = available_copies();
  return copies;
}

namespace {

Copied no_copy(const char* p, char* w, const char*) {
  return {p, w};
}

Copied choose_and_copy(const char* p, char* w, const char* limit);

// The copy that copy_string_blocks calls: chosen at its first call (without a guard to pass at
// every call: text with UTF-8 calls it every few bytes).
std::atomic<BlockCopy> fastest_copy{choose_and_copy};

Copied choose_and_copy(const char* p, char* w, const char* limit) {
  const BlockCopy fastest = string_block_copies().empty() ? no_copy : string_block_copies()[0].copy;
  fastest_copy.store(fastest, std::memory_order_relaxed);
  return fastest(p, w, limit);
}

}  // namespace

Copied copy_string_blocks(const char* p, char* w, const char* limit) {
  return fastest_copy.load(std::memory_order_relaxed)(p, w, limit);
}

BlockCopy use_string_block_copy(BlockCopy copy) {
  return fastest_copy.exchange(copy != nullptr ? copy : no_copy);
}

}  // namespace kov::protocol::json
