// A heap array that reports a failed allocation by its result instead of an
// exception, for buffers whose size comes from a picture.
#pragma once

#include <cstddef>
#include <memory>
#include <new>

namespace lumo::platform::imaging {

template <typename T>
class Buffer {
 public:
  // Makes room for n elements (contents undefined); false when memory ran out.
  bool allocate(size_t n) {
    data_.reset(n ? new (std::nothrow) T[n] : nullptr);
    size_ = data_ ? n : 0;
    return n == 0 || data_ != nullptr;
  }
  T* data() { return data_.get(); }
  const T* data() const { return data_.get(); }
  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }
  size_t size() const { return size_; }

 private:
  std::unique_ptr<T[]> data_;
  size_t size_ = 0;
};

}  // namespace lumo::platform::imaging
