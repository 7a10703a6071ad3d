#pragma once
// Room for decoded text that is used again and again: it grows to the largest size asked of it
// and is never zero-filled, so decoding a stream of chunks costs no allocation and no extra pass.

#include <cstddef>
#include <memory>

namespace kov::protocol {

class DecodeBuffer {
 public:
  // Room for `size` bytes, uninitialised; what the buffer held before is not kept.
  char* reserve(std::size_t size) {
    if (size > capacity_) {
      bytes_.reset(new char[size]);
      capacity_ = size;
    }
    return bytes_.get();
  }

 private:
  std::unique_ptr<char[]> bytes_;
  std::size_t capacity_ = 0;
};

}  // namespace kov::protocol
