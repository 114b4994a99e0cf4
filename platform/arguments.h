// The command line as run control reads it.
//
// Each platform provides this in a file of its own (arguments_posix.cpp,
// ...). On POSIX systems an argument is the bytes the program was given. On
// Windows it is the program's UTF-16 command line in WTF-8 (see
// platform/wide_text.h), so that a file name in any script, even one the
// system's ANSI code page cannot spell, reaches the file functions intact.
#ifndef TARVIK_PLATFORM_ARGUMENTS_H_
#define TARVIK_PLATFORM_ARGUMENTS_H_

#include <string>
#include <vector>

namespace tarvik {

// The arguments after the program name; `argc` and `argv` are main's.
std::vector<std::string> commandLineArguments(int argc, char** argv);

}  // namespace tarvik

#endif  // TARVIK_PLATFORM_ARGUMENTS_H_
