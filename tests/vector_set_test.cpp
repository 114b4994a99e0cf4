#include "convert/vector_set.h"

#include <gtest/gtest.h>

#if defined(TARVIK_WIDE_KERNELS)
#include <cpuid.h>
#endif

#include <string>
#include <string_view>

namespace tarvik {
namespace {

// Processors as they describe themselves: CPUID leaf 1 ECX, leaf 7 EBX and
// ECX, and XCR0 as a Linux of their time sets it.
struct Processor {
  const char* name;
  ProcessorWords words;
  std::string_view best;  // the set this build chooses
};

#if defined(TARVIK_WIDE_KERNELS)
constexpr Processor kProcessors[] = {
    {"Intel Core i7-2600 (Sandy Bridge): AVX, no AVX2",
     {0x1FBAE3FF, 0x00000000, 0x00000000, 0x07},
     "baseline"},
    {"Intel Core 2 (no XSAVE): SSE only", {0x0008E3FD, 0x00000000, 0x00000000, 0x00}, "baseline"},
    {"AVX2 processor whose system saves no YMM state",
     {0x7ED8320B, 0x209C01A9, 0x00000000, 0x03},
     "baseline"},
    {"AMD EPYC 7601 (Zen 1): AVX2 and BMI2, no AVX-512",
     {0x7ED8320B, 0x209C01A9, 0x00000000, 0x07},
     "avx2"},
    {"Intel Xeon Gold 6148 (Skylake-SP): AVX-512 F and BW, no VBMI2",
     {0x7FFEFBFF, 0xD39FFFFB, 0x00000018, 0x2E7},
     "avx2"},
    {"Intel Xeon Gold 6248 (Cascade Lake): AVX-512 F, BW and VNNI, no VBMI2",
     {0x7FFEFBFF, 0xD39FFFFB, 0x00000818, 0x2E7},
     "avx2"},
    {"Intel Core i7-1065G7 (Ice Lake): AVX2, and AVX-512 with VBMI2",
     {0x7FFAFBBF, 0xF2BF27EF, 0x40405F4E, 0x2E7},
     "avx2"},
    {"AMD Ryzen 9 7950X (Zen 4): AVX2, and AVX-512 with VBMI2",
     {0x7EF8320B, 0xF1BF97A9, 0x00405FCE, 0x2E7},
     "avx2"},
    {"Zen 4 under a system that does not save the ZMM state",
     {0x7EF8320B, 0xF1BF97A9, 0x00405FCE, 0x07},
     "avx2"},
    {"Zen 4 with XSAVE switched off by the system (OSXSAVE clear)",
     {0x76F8320B, 0xF1BF97A9, 0x00405FCE, 0x00},
     "baseline"},
};
#else
// A build without the wider sets has the baseline alone, whatever the
// processor.
constexpr Processor kProcessors[] = {
    {"AMD Ryzen 9 7950X (Zen 4)", {0x7EF8320B, 0xF1BF97A9, 0x00405FCE, 0x2E7}, "baseline"},
    {"Intel Core 2", {0x0008E3FD, 0, 0, 0}, "baseline"},
};
#endif

TEST(VectorSetTest, ChoosesTheBestSetEachProcessorRuns) {
  for (const Processor& p : kProcessors) {
    EXPECT_EQ(bestVectorSet(p.words).name, p.best) << p.name;
    const VectorSetChoice choice = chooseVectorSet("", p.words);
    EXPECT_EQ(choice.set->name, p.best) << p.name;
    EXPECT_EQ(choice.note, "") << p.name;
    // Every set after the best in the list runs there too, and none before.
    bool reached = false;
    for (const VectorSet& set : vectorSets()) {
      reached = reached || set.name == p.best;
      EXPECT_EQ(runs(set, p.words), reached) << p.name << ", " << set.name;
    }
  }
}

TEST(VectorSetTest, TheBaselineIsLastAndRunsAnywhere) {
  EXPECT_EQ(&vectorSets().back(), &baselineVectorSet());
  EXPECT_EQ(baselineVectorSet().name, "baseline");
  EXPECT_TRUE(runs(baselineVectorSet(), ProcessorWords{}));
}

#if defined(TARVIK_WIDE_KERNELS)
// The words the process reads of itself, wherever it reads them from, are
// what the processor answers.
TEST(VectorSetTest, ThisProcessorsWordsAreWhatCpuidSays) {
  unsigned eax = 0;
  unsigned ebx = 0;
  unsigned ecx = 0;
  unsigned edx = 0;
  ASSERT_GE(__get_cpuid_max(0, nullptr), 7u);
  __cpuid(1, eax, ebx, ecx, edx);
  EXPECT_EQ(thisProcessor().leaf1Ecx, ecx);
  __cpuid_count(7, 0, eax, ebx, ecx, edx);
  EXPECT_EQ(thisProcessor().leaf7Ebx, ebx);
  EXPECT_EQ(thisProcessor().leaf7Ecx, ecx);
}
#endif

// A forced set is used where the processor runs it; else the best, with a
// note of one line that says why.
TEST(VectorSetTest, AForcedSetIsUsedOrNoted) {
  for (const Processor& p : kProcessors) {
    for (const VectorSet& set : vectorSets()) {
      const VectorSetChoice choice = chooseVectorSet(set.name, p.words);
      if (runs(set, p.words)) {
        EXPECT_EQ(choice.set, &set) << p.name << ", " << set.name;
        EXPECT_EQ(choice.note, "") << p.name << ", " << set.name;
      } else {
        EXPECT_EQ(choice.set->name, p.best) << p.name << ", " << set.name;
        EXPECT_EQ(choice.note, "tarvik: TARVIK_VECTOR_SET=" + std::string(set.name) +
                                   ": this processor lacks it; using " + std::string(p.best) + "\n")
            << p.name;
      }
    }
  }
  const ProcessorWords& words = kProcessors[0].words;
  const struct {
    std::string_view forced;
    std::string_view shown;
  } unknown[] = {{"AVX2", "AVX2"},
                 {"sse2", "sse2"},
                 {"avx512", "avx512"},
                 {"avx2 ", "avx2 "},
                 {std::string_view("a\nb\x1b[2J\0", 8), "a?b?[2J?"},
                 {std::string_view(std::string_view("0123456789012345678901234567890123456789xyz")),
                  "0123456789012345678901234567890123456789..."}};
  for (const auto& u : unknown) {
    const VectorSetChoice choice = chooseVectorSet(u.forced, words);
    EXPECT_EQ(choice.set->name, kProcessors[0].best) << u.shown;
    const std::string prefix =
        "tarvik: TARVIK_VECTOR_SET=" + std::string(u.shown) + ": no such set";
    EXPECT_EQ(choice.note.substr(0, prefix.size()), prefix);
    EXPECT_EQ(choice.note.find('\n'), choice.note.size() - 1) << choice.note;
    EXPECT_NE(choice.note.find("; using " + std::string(kProcessors[0].best) + "\n"),
              std::string::npos)
        << choice.note;
  }
}

}  // namespace
}  // namespace tarvik
