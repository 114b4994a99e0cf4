// Tests over the vector sets: a test suite derived from VectorSetTest runs
// once for each set this build has (named by the set), and reports a set
// that this processor lacks as skipped, by name, instead of running another.
#ifndef TARVIK_TESTS_VECTOR_SET_PARAMS_H_
#define TARVIK_TESTS_VECTOR_SET_PARAMS_H_

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/vector_set.h"

namespace tarvik::test {

class VectorSetTest : public ::testing::TestWithParam<const VectorSet*> {
 protected:
  void SetUp() override {
    if (!runs(vectors(), thisProcessor())) {
      GTEST_SKIP() << "this processor lacks the " << vectors().name << " set";
    }
  }
  const VectorSet& vectors() const { return *GetParam(); }
};

inline std::vector<const VectorSet*> everyVectorSet() {
  std::vector<const VectorSet*> sets;
  for (const VectorSet& set : vectorSets()) sets.push_back(&set);
  return sets;
}

inline std::string vectorSetName(const ::testing::TestParamInfo<const VectorSet*>& info) {
  return std::string(info.param->name);
}

}  // namespace tarvik::test

// Runs the suite `suite`, derived from VectorSetTest, with every set.
#define TARVIK_TEST_EVERY_VECTOR_SET(suite)                                                    \
  INSTANTIATE_TEST_SUITE_P(Sets, suite, ::testing::ValuesIn(::tarvik::test::everyVectorSet()), \
                           ::tarvik::test::vectorSetName)

#endif  // TARVIK_TESTS_VECTOR_SET_PARAMS_H_
