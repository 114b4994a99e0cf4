/*
 * Copies argv past the program name; zero argc gives none.
 */
#include "platform/arguments.h"

namespace tarvik {

std::vector<std::string> commandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

}  // namespace tarvik
