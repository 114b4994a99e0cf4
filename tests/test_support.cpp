/*
 * Gives tests real files to work on, read and written in binary so that line ends compare byte for
 * byte.
 */
#include "tests/test_support.h"

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace tarvik::test {

TempDir::TempDir() {
  // create_directory fails on a name that exists, so racing tests each get
  // a folder of their own.
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const auto candidate =
        std::filesystem::temp_directory_path() / ("tarvik-test-" + std::to_string(random()));
    // An existing directory gives false and leads to another name; other errors, such as a missing
    // parent, throw at once.
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir() {
  // Drops file errors, since an exception leaving a destructor would end the test program.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  // An empty file sets failbit on `bytes` here, yet str() still gives "".
  bytes << in.rdbuf();
  return bytes.str();
}

void writeFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> fileNames(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  // directory_iterator promises no order, so comparisons with a fixed list need this.
  std::sort(names.begin(), names.end());
  return names;
}

std::filesystem::path realMapsFolder() {
  const std::filesystem::path folder = TARVIK_REAL_MAPS_DIR;
  std::error_code ignored;
  // With the error_code, a failed lookup counts as no folder instead of throwing.
  return std::filesystem::is_directory(folder, ignored) ? folder : std::filesystem::path();
}

}  // namespace tarvik::test
