// A little memory held back so that running out of memory can be reported.
//
// Memory that runs out is reported as any failure is, through the
// std::bad_alloc that run control catches. That exception needs memory of
// its own, and with none left the C++ runtime ends the process instead
// (std::terminate, an abort). So the tool holds a reserve from its start and
// gives it back the first time an allocation fails, before that exception
// is made: the failed allocation is tried once more, and throws if it fails
// again, with the reserve's memory there for the exception.
#ifndef TARVIK_APP_MEMORY_RESERVE_H_
#define TARVIK_APP_MEMORY_RESERVE_H_

#include <new>

namespace tarvik {

// Holds the reserve, and is the new-handler, for its life; only one lives at
// a time. Allocates with malloc, so that its own failure throws nothing.
class MemoryReserve final {
 public:
  MemoryReserve();
  ~MemoryReserve();
  MemoryReserve(const MemoryReserve&) = delete;
  MemoryReserve& operator=(const MemoryReserve&) = delete;

  // False when even the reserve could not be had: then any allocation may
  // end the process, and the run should report the want of memory at once.
  bool held() const { return held_; }

 private:
  const bool held_;
  std::new_handler previous_ = nullptr;
};

}  // namespace tarvik

#endif  // TARVIK_APP_MEMORY_RESERVE_H_
