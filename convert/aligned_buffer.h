// A fixed-size byte buffer that starts on a page boundary.
//
// The kernel copies file data to and from user memory fastest when the user
// buffer is aligned like the page cache, which the 16-byte offset that
// malloc gives large blocks is not. The buffer holds exactly the bytes asked
// for, so that a memory checker sees any read past its end.
#ifndef TARVIK_CONVERT_ALIGNED_BUFFER_H_
#define TARVIK_CONVERT_ALIGNED_BUFFER_H_

#include <cstddef>
#include <new>

namespace tarvik {

class AlignedBuffer final {
 public:
  static constexpr size_t kAlignment = 4096;

  // REQUIRES: size > 0. Throws std::bad_alloc when the memory cannot be
  // had. (It asks without exceptions and throws itself, so that a memory
  // checker that ends the program on a failed allocation that may throw
  // lets this one fail.)
  explicit AlignedBuffer(size_t size)
      : data_(
            static_cast<char*>(::operator new (size, std::align_val_t{kAlignment}, std::nothrow))),
        size_(size) {
    if (data_ == nullptr) throw std::bad_alloc();
  }
  ~AlignedBuffer() { ::operator delete (data_, std::align_val_t{kAlignment}); }
  AlignedBuffer(const AlignedBuffer&) = delete;
  AlignedBuffer& operator=(const AlignedBuffer&) = delete;

  char* data() { return data_; }
  size_t size() const { return size_; }

 private:
  char* const data_;
  const size_t size_;
};

}  // namespace tarvik

#endif  // TARVIK_CONVERT_ALIGNED_BUFFER_H_
