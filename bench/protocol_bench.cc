// Protocol benchmark: decoding frame bodies with a 1 MiB text string member (one line, lines of
// random length, 19-, 4- and 2-byte lines; the 4- and 2-byte lines also with each block copy this
// processor can run, as processors with fewer features decode them) and with a 1 MiB Base64
// member (decoded to bytes), and encoding a 1 MiB string member. Prints MB/s of frame body
// (1 MB = 10^6 bytes), the median of the runs.

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "protocol/json_string_blocks.h"
#include "protocol/message.h"

namespace {

using namespace kov::protocol;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kMiB = 1 << 20;
constexpr int kRuns = 60;

volatile std::size_t sink;

template <class F>
double median_seconds(F&& f) {
  std::vector<double> times;
  for (int i = 0; i < kRuns; ++i) {
    auto start = Clock::now();
    f();
    times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

void report(std::string_view what, std::size_t bytes, double seconds) {
  fmt::print("{:<52} {:>9.0f} MB/s  ({} bytes, {:.3f} ms)\n", what, bytes / seconds / 1e6, bytes,
             seconds * 1e3);
}

// Terminal-like output: lines of printable ASCII, each ending in a line feed (escaped in JSON).
std::string log_text(std::size_t size) {
  std::string text;
  text.reserve(size);
  std::mt19937 rng(1);
  while (text.size() < size) {
    std::size_t line = 20 + rng() % 100;
    for (std::size_t i = 0; i < line && text.size() < size - 1; ++i) {
      text += static_cast<char>('a' + rng() % 26);
    }
    text += '\n';
  }
  text.resize(size);
  return text;
}

// Job output of one line repeated (`yes`-style), cut to `size` bytes.
std::string repeated_lines(std::string_view line, std::size_t size) {
  std::string text;
  text.reserve(size + line.size());
  while (text.size() < size) text += line;
  text.resize(size);
  return text;
}

Message output_event(std::string text) {
  event::OutputChunk chunk;
  chunk.id = "J1";
  chunk.data = std::move(text);
  return Event{EventPayload{std::move(chunk)}};
}

}  // namespace

int main() {
  fmt::print("protocol_bench: median of {} runs\n", kRuns);
  std::vector<std::string_view> features;
  for (const json::NamedBlockCopy& copy : json::string_block_copies()) {
    features.push_back(copy.features);
  }
  fmt::print("string block copies of this processor, the first in use: {}\n",
             features.empty() ? "none" : fmt::format("{}", fmt::join(features, ", ")));

  for (bool lines : {false, true}) {
    std::string text = lines ? log_text(kMiB) : std::string(kMiB, 'x');
    std::string body = serialize_message(output_event(text));
    double s = median_seconds([&] {
      Message m = deserialize_message(body);
      sink = std::get<event::OutputChunk>(std::get<Event>(m).payload).data.size();
    });
    report(lines ? "decode: 1 MiB text member (lines, escaped LF)" : "decode: 1 MiB text member",
           body.size(), s);
  }

  // Short lines put an escaped line feed in every few bytes of the wire: a build log (19-byte
  // lines), and dense output such as `yes` (2-byte lines: every third byte is in an escape).
  for (std::string_view line : {"y built 0123456789\n", "abc\n", "y\n"}) {
    std::string body = serialize_message(output_event(repeated_lines(line, kMiB)));
    double s = median_seconds([&] {
      Message m = deserialize_message(body);
      sink = std::get<event::OutputChunk>(std::get<Event>(m).payload).data.size();
    });
    report(fmt::format("decode: 1 MiB text member ({}-byte lines)", line.size()), body.size(), s);
    if (line.size() > 4) continue;
    for (const json::NamedBlockCopy& copy : json::string_block_copies()) {
      const json::BlockCopy before = json::use_string_block_copy(copy.copy);
      s = median_seconds([&] {
        Message m = deserialize_message(body);
        sink = std::get<event::OutputChunk>(std::get<Event>(m).payload).data.size();
      });
      json::use_string_block_copy(before);
      report(fmt::format("  with the {} copy", copy.features), body.size(), s);
    }
  }

  {
    std::vector<std::uint8_t> bytes(kMiB);
    std::mt19937 rng(2);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
    event::FgOutput out;
    out.id = "J1";
    out.attachment_id = 1;
    out.data = bytes;
    std::string body = serialize_message(Message{Event{EventPayload{out}}});
    double s = median_seconds([&] {
      Message m = deserialize_message(body);
      sink = std::get<event::FgOutput>(std::get<Event>(m).payload).data.size();
    });
    report("decode: 1 MiB Base64 member to bytes", body.size(), s);
  }

  for (bool lines : {false, true}) {
    Message m = output_event(lines ? log_text(kMiB) : std::string(kMiB, 'x'));
    std::size_t size = serialize_message(m).size();
    double s = median_seconds([&] { sink = serialize_message(m).size(); });
    report(
        lines ? "encode: 1 MiB string member (lines, escaped LF)" : "encode: 1 MiB string member",
        size, s);
  }
  return 0;
}
