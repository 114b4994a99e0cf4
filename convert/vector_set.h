// The vector instructions that the line scanner's and the text writer's
// inner loops may use.
//
// Their baseline loops use SSE2, which every x86-64 processor has (or no
// vector instructions at all, elsewhere and with TARVIK_PORTABLE_SCANNER).
// Newer processors (AMD's from Zen 4; Intel's Ice Lake and Tiger Lake, and
// its servers from Ice Lake-SP) also have AVX-512 with its byte
// instructions (BW, VBMI2) and BMI2: with them a loop takes 64 bytes a
// step, and the writer puts in a CR before each LF with no branch for each. Those loops are
// compiled for that instruction set alone, in the same files, and chosen at run time.
#ifndef TARVIK_CONVERT_VECTOR_SET_H_
#define TARVIK_CONVERT_VECTOR_SET_H_

#if defined(__x86_64__) && defined(__GNUC__) && !defined(TARVIK_PORTABLE_SCANNER)
#define TARVIK_AVX512 1
#endif

namespace tarvik {

enum class VectorSet {
  kBaseline,
  kAvx512,  // AVX-512 F, BW and VBMI2, and BMI2
};

// The widest set that both the processor and the operating system support
// (the system must save the AVX-512 registers), found on the first call.
VectorSet bestVectorSet();

// `wanted`, or kBaseline where the processor lacks it.
inline VectorSet supportedVectorSet(VectorSet wanted) {
  return wanted == VectorSet::kAvx512 ? bestVectorSet() : VectorSet::kBaseline;
}

}  // namespace tarvik

#endif  // TARVIK_CONVERT_VECTOR_SET_H_
