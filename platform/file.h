// Files as the tool needs them: one existing input read from start to end,
// one output created or truncated beside it, and standard output for the
// messages. None of them translates line ends: that happens above them, the
// same on every platform. The two files are raw byte streams; standard
// output on Windows converts its text to the console's or the code page's
// encoding (see standardOutput()). Neither file is locked.
//
// Each platform provides these in a file of its own (file_posix.cpp, ...).
#ifndef TARVIK_PLATFORM_FILE_H_
#define TARVIK_PLATFORM_FILE_H_

#include <cstdint>
#include <memory>
#include <string>

#include "platform/byte_stream.h"

namespace tarvik {

// What OutputFile::create needs to know of its input: which file it is, so
// that an output path that leads back to it can be refused, and what the
// output is made like.
struct FileIdentity {
  // The file system and the file's number on it (POSIX: st_dev and st_ino;
  // Windows: the volume serial number and the file index). Two open files
  // with the same pair are the same file.
  uint64_t device = 0;
  uint64_t index = 0;
  // A regular file, as opposed to a pipe, a device or a socket; `size` is
  // its length in bytes, and 0 for anything else.
  bool regular = false;
  uint64_t size = 0;
  // The POSIX permission bits (0777 and the set-id and sticky bits); 0 on
  // Windows, which has none.
  uint32_t permissions = 0;
};

// Paths are bytes on POSIX systems and WTF-8 on Windows, as the command line
// gives them (platform/arguments.h).
class InputFile : public ByteSource {
 public:
  // Opens the existing file at `path`, exactly as given, for reading.
  // Returns null when it cannot be opened or names a directory.
  static std::unique_ptr<InputFile> open(const std::string& path);

  // The open file's identity, read when it was opened.
  virtual const FileIdentity& identity() const = 0;
};

class OutputFile : public ByteSink {
 public:
  // Creates the file at `path`, or truncates it if it exists. Returns null
  // when it cannot be opened for writing, and also when `path` names the
  // same file as `input` (through a link, say), in which case nothing has
  // been truncated. On POSIX systems a file that did not exist is created
  // with the input's permission bits for owner, group and others (0777),
  // within the umask, and always readable and writable by its owner, so
  // that a map only some may read gives an output no more widely readable;
  // an existing file keeps its own. Where the platform can (Linux), the
  // writes to a regular output reserve its disk blocks a step of 8 MiB ahead
  // of themselves, never past the input's size, which leaves the file's
  // size and bytes as they are: at any moment at most a step and one write
  // lie reserved past what is written.
  static std::unique_ptr<OutputFile> create(const std::string& path, const InputFile& input);

  // Closes the file, first cutting a regular file at the length that this
  // object wrote, which gives back the reserved blocks that the output did
  // not fill and any that the file held past its end when it was opened.
  // A second run that writes the same map's output at the same time loses
  // none of its bytes to the cut, as both write the same bytes to the same
  // length. Returns false if the close reports an error. Nothing is
  // forced to the disk first, so a write that the system takes into its
  // cache and fails to put on the disk later goes unseen. Called at most
  // once; the destructor closes a file that was not closed and ignores the
  // result.
  virtual bool close() = 0;
};

// Opens the null device on each of the standard input, output and error that
// the process was started without (POSIX: descriptors 0 to 2 closed), so that
// no file opened later takes its number and receives what is meant for that
// stream: with standard output closed, the output map would otherwise open
// as descriptor 1 and get the messages. Call once, before any file is
// opened. Returns false when one of them could not be opened; Windows needs
// nothing here, as no file becomes a standard handle by being opened.
bool openClosedStandardStreams();

// The process's standard output, with no line-end translation. On POSIX
// systems the bytes go out as they are. On Windows they are taken as WTF-8
// (see platform/wide_text.h): a console shows them as the characters they
// spell, and a file or pipe gets them in the ANSI code page when all of a
// write fits it, in UTF-8 otherwise.
ByteSink& standardOutput();

}  // namespace tarvik

#endif  // TARVIK_PLATFORM_FILE_H_
