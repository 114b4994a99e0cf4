#include "app/memory_reserve.h"

#include <cstddef>
#include <cstdlib>

namespace tarvik {
namespace {

// Small enough to come from the heap's own pages, where memory given back
// stays for the next allocation; far more than an exception takes.
constexpr size_t kReserveSize = size_t{32} << 10;

void* gReserve = nullptr;  // until given back

void giveBackReserve() {
  std::free(gReserve);
  gReserve = nullptr;
  std::set_new_handler(nullptr);
}

void* takeReserve() {
  gReserve = std::malloc(kReserveSize);
  return gReserve;
}

}  // namespace

MemoryReserve::MemoryReserve() : held_(takeReserve() != nullptr) {
  if (held_) previous_ = std::set_new_handler(giveBackReserve);
}

MemoryReserve::~MemoryReserve() {
  if (!held_) return;
  std::set_new_handler(previous_);
  std::free(gReserve);
  gReserve = nullptr;
}

}  // namespace tarvik
