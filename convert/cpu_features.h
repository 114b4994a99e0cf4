// What the processor offers beyond the instruction set the program is
// compiled for, asked once.
#ifndef TARVIK_CONVERT_CPU_FEATURES_H_
#define TARVIK_CONVERT_CPU_FEATURES_H_

namespace tarvik {

// True when the processor runs AVX2 instructions. Always false where the
// compiler cannot ask (not GCC or Clang on x86-64).
bool hasAvx2();

}  // namespace tarvik

#endif  // TARVIK_CONVERT_CPU_FEATURES_H_
