/*
 * Gathers host names from ssh's own configuration, then from the environment variables that the
 * discovery settings list, into one ordered set. Each source is cut into words or pieces, and one
 * budget shared by the whole run is charged for each candidate before it is examined. Text from
 * the environment and from host files is reduced to a bare host or expanded from bracket ranges,
 * and must then pass the discoverability check; `Host` words have lighter checks of their own.
 * Running out of budget is no error: what was found is returned and a warning is logged at the
 * end.
 */
#include "client/config/host_discovery.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "client/config/client_config.h"
#include "client/config/path_display.h"
#include "common/error.h"
#include "common/logging.h"
#include "common/utf8.h"
#include "common/white_space.h"

namespace kov::client {
namespace {

// A numeric range may yield at most this many names beyond its first.
constexpr uint64_t kMaxRangeSpan = 4096;

constexpr std::string_view kLogTarget = "host_discovery";

// The names one discovery may still produce; once they are used up, further names are dropped.
class NameBudget {
 public:
  // Whether one more name may be produced.
  bool take() {
    // The flag is set by a refused request, not by the last grant: exactly 4096 candidates leave
    // `left_` at 0 without a warning, and the 4097th causes one.
    if (left_ == 0) {
      exhausted_ = true;
      return false;
    }
    --left_;
    return true;
  }
  size_t left() const { return left_; }
  bool exhausted() const { return exhausted_; }

 private:
  size_t left_ = kMaxDiscoveredNames;
  bool exhausted_ = false;
};

bool contains(const std::vector<std::string>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

bool ascii_equal_ignore_case(std::string_view a, std::string_view b) {
  // The four-iterator form of std::equal also compares lengths, so `hosts` does not match `host`.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

// Calls `f` with the words of each line: cut at `#`, trimmed, split at white space.
template <class F>
void for_each_line_words(std::string_view text, F&& f) {
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a newline has `end` at npos: the substr above takes all that remains,
    // and the empty text set here ends the loop.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    // The cut is made at a `#` anywhere in the line, even inside a word: `gpu1#old` gives `gpu1`.
    // Without a `#`, find returns npos and the line stays whole.
    line = line.substr(0, line.find('#'));
    f(common::split_white_space(line));
  }
}

void add_ssh_config_hosts(std::string_view text, HostSet& hosts, NameBudget& budget) {
  for_each_line_words(text, [&](const std::vector<std::string_view>& words) {
    // One `Host` line may carry several names, so each word after the keyword is looked at on its
    // own; a pattern among them does not discard its neighbours.
    if (words.empty() || !ascii_equal_ignore_case(words[0], "host")) return;
    for (size_t i = 1; i < words.size(); ++i) {
      std::string_view word = words[i];
      if (word.starts_with('!') || word.find_first_of("*?") != std::string_view::npos) continue;
      // These words do not pass through is_discoverable_host, so a leading `-`, which ssh would
      // take for an option, has to be refused here too.
      if (word.starts_with('-')) continue;
      if (budget.take()) hosts.emplace(word);
    }
  });
}

void add_if_discoverable(std::string_view host, HostSet& hosts) {
  // A name with surrounding blanks is no host name, even though the check trims.
  if (common::trim_white_space(host).size() != host.size()) return;
  if (is_discoverable_host(host)) hosts.emplace(host);
}

// endpoint_host within the budget.
void add_endpoint_host(std::string_view text, HostSet& hosts, NameBudget& budget) {
  // The budget pays for the attempt, not the result: an empty piece, a refused name or a duplicate
  // costs one as well. This bounds the work, not just the size of the set.
  if (budget.take()) endpoint_host(text, hosts);
}

// Pieces between white space, commas and semicolons; empty pieces included.
std::vector<std::string_view> split_host_list(std::string_view text) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  // Walking by code point lets white space of several bytes act as a separator; adding `len` moves
  // `start` past the whole character, not into its middle.
  common::for_each_code_point(text, [&](char32_t c, size_t pos, size_t len) {
    if (c == ',' || c == ';' || common::is_white_space(c)) {
      pieces.push_back(text.substr(start, pos - start));
      start = pos + len;
    }
  });
  pieces.push_back(text.substr(start));
  return pieces;
}

// An unsigned decimal: digits, with an optional leading `+`.
std::optional<uint64_t> parse_bound(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  // The digits are checked first, so a second sign such as in `+-5` is refused. After that
  // from_chars can fail only on a number too large for 64 bits, which gives none.
  if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  uint64_t value = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

void expand_range_item(std::string_view prefix, std::string_view item, std::string_view suffix,
                       std::vector<std::string>& names, size_t max_names) {
  size_t dash = item.find('-');
  if (dash == std::string_view::npos) {
    // A single item is copied as text, not parsed, so `07` keeps its zero and a word such as `a`
    // works too.
    if (!item.empty()) names.push_back(fmt::format("{}{}{}", prefix, item, suffix));
    return;
  }
  std::string_view low_text = item.substr(0, dash);
  std::string_view high_text = item.substr(dash + 1);
  auto low = parse_bound(low_text);
  auto high = parse_bound(high_text);
  // The order of these tests matters: the subtraction is unsigned and would wrap if `low` were
  // above `high`. A range that fails a test adds no names, while the other items of the same
  // brackets still count.
  if (!low || !high || *low > *high || *high - *low > kMaxRangeSpan) return;
  // The wider bound sets the zero fill: `08-10` has width 2 and gives `08`, `09`, `10`.
  size_t width = std::max(low_text.size(), high_text.size());
  if (width > kMaxRangeNumberWidth) return;
  for (uint64_t n = *low; names.size() < max_names; ++n) {
    names.push_back(fmt::format("{}{:0{}}{}", prefix, n, width, suffix));
    // The end is tested after the name is added and before `++n`. A condition `n <= *high` would
    // never turn false when `high` is the largest 64-bit number, because `n` would wrap to 0.
    if (n == *high) break;
  }
}

void expand_piece(std::string_view piece, std::vector<std::string>& names, size_t max_names) {
  // The first bracket pair alone is expanded. In `r[1-2]n[3-4]` the suffix is `n[3-4]`, so the
  // names are `r1n[3-4]` and `r2n[3-4]`, which is_discoverable_host later refuses for their
  // brackets. A piece whose bracket is not closed is kept as it stands.
  size_t open = piece.find('[');
  size_t close = open == std::string_view::npos ? open : piece.find(']', open);
  if (close == std::string_view::npos) {
    names.emplace_back(piece);
    return;
  }
  std::string_view prefix = piece.substr(0, open);
  std::string_view inner = piece.substr(open + 1, close - open - 1);
  std::string_view suffix = piece.substr(close + 1);
  // Testing the limit before each item keeps a single item, which is added without a test of its
  // own, from exceeding `max_names`.
  while (names.size() < max_names) {
    size_t comma = inner.find(',');
    expand_range_item(prefix, inner.substr(0, comma), suffix, names, max_names);
    if (comma == std::string_view::npos) break;
    inner.remove_prefix(comma + 1);
  }
}

void warn_when_exhausted(const NameBudget& budget) {
  if (!budget.exhausted()) return;
  common::log_event(common::LogLevel::Warn, kLogTarget,
                    "ssh host discovery produced too many names; the rest are dropped",
                    {{"limit", std::to_string(kMaxDiscoveredNames)}});
}

std::string read_host_file(const std::string& path) {
  std::optional<std::string> text = read_optional_config(path);
  // An absent file is an error here, unlike the ssh config, because a variable chosen in the
  // settings names it.
  if (!text) {
    throw common::Error(fmt::format("configured hostfile {} does not exist",
                                    display_path(std::filesystem::path(path))));
  }
  return std::move(*text);
}

}  // namespace

bool is_discoverable_host(std::string_view text) {
  std::string_view host = common::trim_white_space(text);
  if (host.empty() || host.starts_with('!') || host.starts_with('-')) return false;
  if (host.find_first_of("*?") != std::string_view::npos) return false;
  for (char c : host) {
    // The colon is allowed for IPv6 addresses such as `fe80::1`; loopback addresses are sorted out
    // below.
    bool name_char = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     c == '-' || c == '.' || c == ':' || c == '_';
    if (!name_char) return false;
  }
  if (host == "::1" || host == "127.0.0.1" || ascii_equal_ignore_case(host, "localhost")) {
    return false;
  }
  // A number alone is refused, so the host file line `node1 4` yields `node1` and not a host
  // called `4`.
  return !std::all_of(host.begin(), host.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void endpoint_host(std::string_view text, HostSet& hosts) {
  std::string_view rest = common::trim_white_space(text);
  constexpr std::string_view kWrapping = "\"'[]";
  size_t first = rest.find_first_not_of(kWrapping);
  if (first == std::string_view::npos) return;
  // Quotes and brackets are peeled off both ends in one go: `'gpu1'` becomes `gpu1` and
  // `[fe80::1]` becomes `fe80::1`. Text made of nothing else has already returned.
  rest = rest.substr(first, rest.find_last_not_of(kWrapping) - first + 1);
  for (std::string_view scheme : {"tcp://", "udp://", "http://", "https://"}) {
    if (rest.starts_with(scheme)) {
      rest.remove_prefix(scheme.size());
      break;
    }
  }
  rest = rest.substr(0, rest.find('/'));
  if (rest.empty()) return;
  std::string_view host = rest;
  if (rest.starts_with('[')) {
    // A bracketed address; a port after the `]` is ignored.
    host = rest.substr(1);
    host = host.substr(0, host.find(']'));
    if (host.empty()) return;
  } else if (std::count(rest.begin(), rest.end(), ':') == 1) {
    // Exactly one colon can introduce a port, as in `node:22`; an address with more colons, such
    // as `fe80::1`, is left whole.
    size_t colon = rest.find(':');
    std::string_view port = rest.substr(colon + 1);
    if (std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      host = rest.substr(0, colon);
    }
  }
  add_if_discoverable(host, hosts);
}

std::vector<std::string> expand_bracket_ranges(std::string_view value, size_t max_names) {
  std::vector<std::string> names;
  size_t depth = 0;
  size_t start = 0;
  // Blank pieces from doubled or trailing commas give no name, and nothing is added once the limit
  // is reached.
  auto take_piece = [&](size_t end) {
    std::string_view piece = common::trim_white_space(value.substr(start, end - start));
    if (!piece.empty() && names.size() < max_names) expand_piece(piece, names, max_names);
  };
  for (size_t i = 0; i < value.size() && names.size() < max_names; ++i) {
    char c = value[i];
    if (c == '[') {
      ++depth;
    } else if (c == ']') {
      // A stray `]` must not take the unsigned depth below zero: it would wrap to a huge value and
      // no later comma would split the list.
      if (depth > 0) --depth;
    } else if (c == ',' && depth == 0) {
      // Commas split at depth 0 only: `gpu[01-03,07],login` gives the pieces `gpu[01-03,07]` and
      // `login`, and expand_piece handles the inner comma.
      take_piece(i);
      start = i + 1;
    }
  }
  // The last piece has no comma after it. When the loop stopped because the limit was reached, the
  // size test in `take_piece` makes this call do nothing.
  take_piece(value.size());
  return names;
}

HostSet discover_ssh_hosts(const HostDiscoveryConfig& config, const Environment& env) {
  std::optional<std::string> home = env.get_non_empty("HOME");
  if (!home) throw common::Error("HOME is not set; set HOME or disable transport.auto_detect_ssh");
  HostSet hosts;
  NameBudget budget;
  const std::filesystem::path ssh_config = std::filesystem::path(*home) / ".ssh" / "config";
  if (std::optional<std::string> text = read_optional_config(ssh_config)) {
    add_ssh_config_hosts(*text, hosts, budget);
  }
  // With no variables configured the walk over the environment is skipped, so the ssh config alone
  // decides the result.
  if (config.env_hosts.empty() && config.env_endpoints.empty() && config.env_hostfiles.empty() &&
      config.env_bracket_ranges.empty()) {
    warn_when_exhausted(budget);
    return hosts;
  }
  for (const auto& [name, raw_value] : env.variables) {
    // Names and values that are not text cannot be matched or parsed; they are passed over.
    if (!common::is_valid_utf8(name) || !common::is_valid_utf8(raw_value)) continue;
    std::string_view value = common::trim_white_space(raw_value);
    if (value.empty()) continue;
    // A variable named in both lists is parsed once. The tests below are separate, so a variable
    // may also serve as a host file or a bracket range.
    if (contains(config.env_hosts, name) || contains(config.env_endpoints, name)) {
      for (std::string_view piece : split_host_list(value)) {
        add_endpoint_host(piece, hosts, budget);
      }
    }
    if (contains(config.env_hostfiles, name)) {
      std::string text = read_host_file(std::string(value));
      for_each_line_words(text, [&](const std::vector<std::string_view>& words) {
        for (std::string_view word : words) add_endpoint_host(word, hosts, budget);
      });
    }
    if (contains(config.env_bracket_ranges, name)) {
      // One name more than is left tells whether the value had more to give.
      for (const std::string& host : expand_bracket_ranges(value, budget.left() + 1)) {
        // With 10 names left, up to 11 are asked for; the eleventh `take` fails and marks the
        // budget exhausted, which brings the warning.
        if (budget.take()) add_if_discoverable(host, hosts);
      }
    }
  }
  warn_when_exhausted(budget);
  return hosts;
}

}  // namespace kov::client
