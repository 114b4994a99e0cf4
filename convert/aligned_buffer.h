// A fixed-size byte buffer that starts on a page boundary.
//
// The kernel copies file data to and from user memory fastest when the user
// buffer is aligned like the page cache: with the 16-byte offset that malloc
// gives large blocks, reading a map from the page cache ran at half speed on
// the machines we measured.
#ifndef TARVIK_CONVERT_ALIGNED_BUFFER_H_
#define TARVIK_CONVERT_ALIGNED_BUFFER_H_

#include <cstddef>
#include <cstdint>
#include <memory>

namespace tarvik {

class AlignedBuffer final {
 public:
  static constexpr size_t kAlignment = 4096;

  explicit AlignedBuffer(size_t size)
      : storage_(new char[size + kAlignment]),
        data_(storage_.get() +
              (kAlignment - reinterpret_cast<uintptr_t>(storage_.get()) % kAlignment) % kAlignment),
        size_(size) {}

  char* data() { return data_; }
  const char* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  std::unique_ptr<char[]> storage_;
  char* data_;
  size_t size_;
};

}  // namespace tarvik

#endif  // TARVIK_CONVERT_ALIGNED_BUFFER_H_
