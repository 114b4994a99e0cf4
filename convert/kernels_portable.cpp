// The portable kernels: one byte at a time, for builds without vector
// instructions and for scanners with more triggers than the vector kernels
// compare with. They copy no plain lines and translate in no steps, so the
// reader's stretches and the writer's line-at-a-time path do all of it.
#include <cstddef>

#include "convert/kernels.h"
#include "convert/plain_run.h"

namespace tarvik {
namespace {

LineScan scan(const ScanTable& table, const char* begin, const char* limit) {
  return scanBytes(table, begin, limit, 0, false);
}

size_t plainLines(const ScanTable& table, const char* begin, const char* limit, bool crLf) {
  return plainLinesFrom(table, begin, limit, crLf, begin, begin);
}

void translate(const char** /*in*/, const char* /*end*/, char** /*out*/, const char* /*outEnd*/) {}

}  // namespace

const Kernels kPortableKernels = {scan, plainLines, nullptr, translate};

}  // namespace tarvik
