#include "platform/arguments.h"

#include <windows.h>
// shellapi.h needs the types of windows.h.
#include <shellapi.h>

#include <string_view>

#include "platform/wide_text.h"

namespace tarvik {
namespace {

std::string wtf8FromWide(std::wstring_view wide) {
  return wtf8FromUtf16(std::u16string(wide.begin(), wide.end()));
}

// The C runtime's arguments, bytes in the ANSI code page, decoded here: the
// fallback for a system that cannot split the wide command line.
std::vector<std::string> argumentsFromAnsi(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    // The length counts the terminating NUL.
    const int length = MultiByteToWideChar(CP_ACP, 0, argv[i], -1, nullptr, 0);
    std::wstring wide(static_cast<size_t>(length > 0 ? length : 1), L'\0');
    if (length > 0) MultiByteToWideChar(CP_ACP, 0, argv[i], -1, wide.data(), length);
    wide.pop_back();
    args.push_back(wtf8FromWide(wide));
  }
  return args;
}

}  // namespace

std::vector<std::string> commandLineArguments(int argc, char** argv) {
  // The C runtime's argv went through the ANSI code page, which loses every
  // character it has no place for; the command line itself is UTF-16.
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return argumentsFromAnsi(argc, argv);
  std::vector<std::string> args;
  for (int i = 1; i < count; ++i) args.push_back(wtf8FromWide(wide[i]));
  LocalFree(wide);
  return args;
}

}  // namespace tarvik
