#pragma once
// The rows of App::jobs or App::crons, oldest first, indexed by id: finding a row, changing it
// and counting the running ones cost the same whatever the list holds, so one event about one
// job costs one row. Rows are read in place; every change goes through the list, which keeps the
// index and the count in step.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kov::tui {

// `Row` has a text member `id`; `counts_as_running(const Row&)` says which rows count as running.
template <class Row>
class RowList {
 public:
  RowList() = default;
  RowList(std::initializer_list<Row> rows) { assign(std::vector<Row>(rows)); }

  std::size_t size() const { return rows_.size(); }
  bool empty() const { return rows_.empty(); }
  const Row& operator[](std::size_t position) const { return rows_[position]; }
  auto begin() const { return rows_.cbegin(); }
  auto end() const { return rows_.cend(); }
  // How many rows count as running.
  std::uint32_t running() const { return running_; }

  // The position of the first row with `id`.
  std::optional<std::size_t> position(std::string_view id) const {
    auto entry = by_id_.find(id);
    if (entry == by_id_.end()) return std::nullopt;
    return position_of(entry->second.first_serial);
  }
  const Row* find(std::string_view id) const {
    std::optional<std::size_t> at = position(id);
    return at ? &rows_[*at] : nullptr;
  }

  // The rows of `rows`, in that order, in place of all.
  void assign(std::vector<Row> rows) {
    rows_.clear();
    serials_.clear();
    by_id_.clear();
    running_ = 0;
    for (Row& row : rows) push_back(std::move(row));
  }

  void push_back(Row row) {
    const std::uint64_t serial = next_serial_++;
    auto [entry, added] = by_id_.try_emplace(row.id, Ids{serial, 0});
    ++entry->second.rows;
    if (counts_as_running(row)) ++running_;
    rows_.push_back(std::move(row));
    serials_.push_back(serial);
  }

  // Changes the row at `position` through `change(Row&)`, which keeps its id.
  template <class Change>
  void update(std::size_t position, Change&& change) {
    Row& row = rows_[position];
    if (counts_as_running(row)) --running_;
    std::invoke(std::forward<Change>(change), row);
    if (counts_as_running(row)) ++running_;
  }

  // Removes every row with `id`; the others keep their order. Rows at either end go at once.
  void erase(std::string_view id) {
    auto entry = by_id_.find(id);
    if (entry == by_id_.end()) return;
    const std::size_t first = position_of(entry->second.first_serial);
    std::size_t left = entry->second.rows;
    by_id_.erase(entry);
    for (std::size_t at = first; left > 0 && at < rows_.size();) {
      if (rows_[at].id != id) {
        ++at;
        continue;
      }
      if (counts_as_running(rows_[at])) --running_;
      rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(at));
      serials_.erase(serials_.begin() + static_cast<std::ptrdiff_t>(at));
      --left;
    }
  }

 private:
  struct Ids {
    std::uint64_t first_serial;  // of the first row with the id
    std::size_t rows;            // how many rows have it
  };
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
      return std::hash<std::string_view>{}(text);
    }
  };

  std::size_t position_of(std::uint64_t serial) const {
    return static_cast<std::size_t>(std::lower_bound(serials_.begin(), serials_.end(), serial) -
                                    serials_.begin());
  }

  std::deque<Row> rows_;
  std::deque<std::uint64_t> serials_;  // one per row, ascending: the order rows came in
  std::unordered_map<std::string, Ids, TextHash, std::equal_to<>> by_id_;
  std::uint64_t next_serial_ = 0;
  std::uint32_t running_ = 0;
};

}  // namespace kov::tui
