#pragma once
// Chan<T>: the queue between threads and tasks. Bounded or unbounded, first in first out, any
// number of copyable senders and one receiver.
//
// - try_send never waits: it queues the value or gives it back, telling a full queue from a
//   closed one (the receiver is gone). A coroutine may instead wait for room with async_send:
//   that is how a producer of a bounded queue is held back until the receiver catches up.
// - When the last sender is gone the receiver still gets everything queued before, then sees
//   the end.
// - When the receiver is gone, what was queued is dropped at once and every later send fails.
// - The main thread receives with a blocking recv; an asio coroutine waits with ready(), which
//   takes nothing out of the queue, so it can lose a race (`||`) without losing an item, and
//   then takes the item with try_recv (async_recv does both).
//
// ready() and async_send() wake their coroutine through a timer on the coroutine's executor;
// senders and the receiver on any thread only post to that executor. The runtime runs every task
// on one io thread.

#include <asio/awaitable.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace kov::common {

enum class SendError { Full, Closed };

// A value that try_send did not queue, given back with the reason.
template <class T>
struct Unsent {
  SendError reason;
  T value;
};

namespace chan_detail {

template <class T>
struct State {
  std::mutex mutex;
  std::condition_variable available;  // for the blocking receive
  std::deque<T> items;
  std::optional<size_t> capacity;  // none: unbounded
  size_t senders = 1;
  bool receiver_alive = true;
  // Coroutines waiting in ready(): each wakes by letting its timer expire.
  std::vector<std::weak_ptr<asio::steady_timer>> waiters;
  // Coroutines waiting in async_send() for room, woken the same way.
  std::vector<std::weak_ptr<asio::steady_timer>> room_waiters;

  bool full() const { return capacity && items.size() >= *capacity; }

  // Called with the lock held; the caller posts the wake-ups after releasing it.
  std::vector<std::weak_ptr<asio::steady_timer>> take_waiters() {
    return std::exchange(waiters, {});
  }
  std::vector<std::weak_ptr<asio::steady_timer>> take_room_waiters() {
    return std::exchange(room_waiters, {});
  }
};

// The expiry that marks a woken waiter: long past, so a wait started after it ends at once.
inline constexpr asio::steady_timer::time_point kWoken{};

// Expires each timer on its own executor (a timer is only touched on its executor's thread).
// Expiring rather than cancelling also wakes a wait that has not started yet.
inline void wake(std::vector<std::weak_ptr<asio::steady_timer>> waiters) {
  for (auto& weak : waiters) {
    auto timer = weak.lock();
    if (!timer) continue;
    asio::post(timer->get_executor(), [weak] {
      if (auto t = weak.lock()) t->expires_at(kWoken);
    });
  }
}

}  // namespace chan_detail

template <class T>
struct Chan;

template <class T>
class Sender {
 public:
  Sender(const Sender& other) : state_(other.state_) {
    if (state_) {
      std::lock_guard lock(state_->mutex);
      ++state_->senders;
    }
  }
  Sender(Sender&& other) noexcept : state_(std::move(other.state_)) {}
  Sender& operator=(const Sender& other) {
    if (this != &other) {
      Sender copy(other);
      *this = std::move(copy);
    }
    return *this;
  }
  Sender& operator=(Sender&& other) noexcept {
    if (this != &other) {
      release();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  ~Sender() { release(); }

  // Queues `value` without waiting; none on success, else the value with the reason.
  std::optional<Unsent<T>> try_send(T value) const {
    std::unique_lock lock(state_->mutex);
    if (!state_->receiver_alive) return Unsent<T>{SendError::Closed, std::move(value)};
    if (state_->full()) return Unsent<T>{SendError::Full, std::move(value)};
    push_locked(lock, std::move(value));
    return std::nullopt;
  }

  // Waits until the queue has room, then queues `value`; none on success, else the value back
  // because the receiver is gone. An unbounded queue always has room. Cancelled (it lost a `||`),
  // it ends by throwing operation_aborted and the value is dropped.
  asio::awaitable<std::optional<T>> async_send(T value) const {
    // The timer to wait on is made only once the queue was found full, outside the lock; the
    // queue is looked at again before it is used.
    std::shared_ptr<asio::steady_timer> timer;
    for (;;) {
      {
        std::unique_lock lock(state_->mutex);
        if (!state_->receiver_alive) co_return std::optional<T>(std::move(value));
        if (!state_->full()) {
          push_locked(lock, std::move(value));
          co_return std::nullopt;
        }
        if (timer) {
          std::erase_if(state_->room_waiters, [](const auto& w) { return w.expired(); });
          state_->room_waiters.push_back(timer);
        }
      }
      if (!timer) {
        auto executor = co_await asio::this_coro::executor;
        timer =
            std::make_shared<asio::steady_timer>(executor, asio::steady_timer::time_point::max());
        continue;
      }
      auto [ec] = co_await timer->async_wait(asio::experimental::as_tuple(asio::use_awaitable));
      if (ec && timer->expiry() != chan_detail::kWoken) throw std::system_error(ec);
      timer.reset();  // a woken timer stays expired
    }
  }

  // True once the receiver is gone.
  bool is_closed() const {
    std::lock_guard lock(state_->mutex);
    return !state_->receiver_alive;
  }

 private:
  template <class U>
  friend Chan<U> bounded_chan(size_t capacity);
  template <class U>
  friend Chan<U> unbounded_chan();
  explicit Sender(std::shared_ptr<chan_detail::State<T>> state) : state_(std::move(state)) {}

  // Queues `value` with the lock held (the queue has room), then releases the lock and wakes the
  // receiver.
  void push_locked(std::unique_lock<std::mutex>& lock, T value) const {
    state_->items.push_back(std::move(value));
    std::vector<std::weak_ptr<asio::steady_timer>> waiters = state_->take_waiters();
    lock.unlock();
    state_->available.notify_one();
    chan_detail::wake(std::move(waiters));
  }

  void release() {
    if (!state_) return;
    std::vector<std::weak_ptr<asio::steady_timer>> waiters;
    bool last = false;
    {
      std::lock_guard lock(state_->mutex);
      last = --state_->senders == 0;
      if (last) waiters = state_->take_waiters();
    }
    if (last) {
      state_->available.notify_all();
      chan_detail::wake(std::move(waiters));
    }
    state_.reset();
  }

  std::shared_ptr<chan_detail::State<T>> state_;
};

template <class T>
class Receiver {
 public:
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&& other) noexcept {
    if (this != &other) {
      release();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  ~Receiver() { release(); }

  // The next item when one is queued; never waits.
  std::optional<T> try_recv() {
    std::unique_lock lock(state_->mutex);
    return pop_locked(lock);
  }

  // True when every sender is gone and nothing is left to receive.
  bool is_finished() const {
    std::lock_guard lock(state_->mutex);
    return state_->senders == 0 && state_->items.empty();
  }

  // Blocks the calling thread until an item arrives; none once finished.
  std::optional<T> recv() {
    std::unique_lock lock(state_->mutex);
    state_->available.wait(lock, [&] { return !state_->items.empty() || state_->senders == 0; });
    return pop_locked(lock);
  }

  // Completes once an item is queued or the channel is finished; takes nothing. Cancelled (it
  // lost a `||`), it ends by throwing operation_aborted and leaves the queue as it was.
  asio::awaitable<void> ready() {
    auto timer = std::make_shared<asio::steady_timer>(co_await asio::this_coro::executor,
                                                      asio::steady_timer::time_point::max());
    {
      std::lock_guard lock(state_->mutex);
      if (!state_->items.empty() || state_->senders == 0) co_return;
      std::erase_if(state_->waiters, [](const auto& w) { return w.expired(); });
      state_->waiters.push_back(timer);
    }
    auto [ec] = co_await timer->async_wait(asio::experimental::as_tuple(asio::use_awaitable));
    // A wake-up expires the timer; anything else that ended the wait is a cancellation.
    if (ec && timer->expiry() != chan_detail::kWoken) throw std::system_error(ec);
  }

  // Waits for the next item; none once finished.
  asio::awaitable<std::optional<T>> async_recv() {
    for (;;) {
      {
        std::unique_lock lock(state_->mutex);
        if (!state_->items.empty() || state_->senders == 0) co_return pop_locked(lock);
      }
      co_await ready();
    }
  }

 private:
  template <class U>
  friend Chan<U> bounded_chan(size_t capacity);
  template <class U>
  friend Chan<U> unbounded_chan();
  explicit Receiver(std::shared_ptr<chan_detail::State<T>> state) : state_(std::move(state)) {}

  // Takes the first item with the lock held, then releases the lock and wakes the senders that
  // wait for room.
  std::optional<T> pop_locked(std::unique_lock<std::mutex>& lock) {
    if (state_->items.empty()) return std::nullopt;
    std::optional<T> out(std::move(state_->items.front()));
    state_->items.pop_front();
    std::vector<std::weak_ptr<asio::steady_timer>> room = state_->take_room_waiters();
    lock.unlock();
    chan_detail::wake(std::move(room));
    return out;
  }

  void release() {
    if (!state_) return;
    std::deque<T> dropped;
    std::vector<std::weak_ptr<asio::steady_timer>> room;
    {
      std::lock_guard lock(state_->mutex);
      state_->receiver_alive = false;
      dropped.swap(state_->items);
      state_->waiters.clear();
      room = state_->take_room_waiters();
    }
    state_.reset();
    chan_detail::wake(std::move(room));  // the senders waiting for room find the queue closed
    // `dropped` goes here, outside the lock: an item's destructor may use other channels.
  }

  std::shared_ptr<chan_detail::State<T>> state_;
};

template <class T>
struct Chan {
  Sender<T> sender;
  Receiver<T> receiver;
};

// A channel that holds at most `capacity` items.
template <class T>
Chan<T> bounded_chan(size_t capacity) {
  auto state = std::make_shared<chan_detail::State<T>>();
  state->capacity = capacity;
  return Chan<T>{Sender<T>(state), Receiver<T>(state)};
}

template <class T>
Chan<T> unbounded_chan() {
  auto state = std::make_shared<chan_detail::State<T>>();
  return Chan<T>{Sender<T>(state), Receiver<T>(state)};
}

}  // namespace kov::common
