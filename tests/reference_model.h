// A slow, literal model of the whole conversion, written apart from the
// streaming code: it translates the whole input at once, cuts it into pieces
// with plain string operations, lower-cases copies and searches with
// std::string::find. Tests compare the real converter against it on real
// maps and on generated input.
#ifndef TARVIK_TESTS_REFERENCE_MODEL_H_
#define TARVIK_TESTS_REFERENCE_MODEL_H_

#include <string>
#include <string_view>
#include <vector>

#include "mapfilter/run_options.h"

namespace tarvik::test {

// The pieces the converter sees for the raw bytes `input`.
std::vector<std::string> referencePieces(std::string_view input);

// The bytes of the converted file for the raw bytes `input`.
std::string referenceConvert(std::string_view input, const RunOptions& options);

}  // namespace tarvik::test

#endif  // TARVIK_TESTS_REFERENCE_MODEL_H_
