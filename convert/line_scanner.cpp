#include "convert/line_scanner.h"

#include <algorithm>
#include <string>

namespace tarvik {

LineScanner::LineScanner(std::string_view triggers, const VectorSet& vectors) {
  std::string distinct;  // the triggers that are no line-end bytes, each once
  for (const char c : triggers) {
    uint8_t& byteClass = table_.classes[static_cast<unsigned char>(c)];
    if (byteClass != ScanTable::kPlainClass || kLineEndBytes.find(c) != std::string_view::npos) {
      continue;
    }
    byteClass = ScanTable::kTriggerClass;
    distinct.push_back(c);
  }
  for (const char c : kLineEndBytes) {
    table_.classes[static_cast<unsigned char>(c)] = ScanTable::kLineEndClass;
  }
  table_.fewTriggers = distinct.size() <= table_.triggerVectors.size();
  kernels_ = table_.fewTriggers ? &vectors.kernels : &kPortableKernels;
  for (size_t i = 0; i < table_.triggerVectors.size(); ++i) {
    table_.triggerVectors[i].fill(i < distinct.size() ? distinct[i] : '\n');
  }
  // For the vector scans, the first range of 32 byte values from 0x20 on
  // that holds no trigger: 0x20 to 0x3F, the digits and punctuation of
  // coordinates, for the triggers inside objects. Of the seven ranges, two
  // triggers rule out two at most.
  const auto inPlainRange = [this](const std::array<char, 16>& vector) {
    return (static_cast<uint8_t>(vector[0]) & ScanTable::kPlainRangeBits) == table_.plainRange;
  };
  while (std::any_of(table_.triggerVectors.begin(), table_.triggerVectors.end(), inPlainRange)) {
    table_.plainRange = static_cast<uint8_t>(table_.plainRange + 0x20);
  }
}

}  // namespace tarvik
