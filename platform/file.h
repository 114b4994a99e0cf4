// Files as the tool needs them: one existing input read from start to end,
// one output beside it, replaced whole when the run succeeds, and standard
// output for the messages. None of them translates line ends: that happens above them, the
// same on every platform. The two files are raw byte streams; standard
// output on Windows converts its text to the console's or the code page's
// encoding (see standardOutput()). Neither file is locked.
//
// Each platform provides these in files of its own (file_posix.cpp and
// output_file_posix.cpp with the files it draws on, ...).
#ifndef TARVIK_PLATFORM_FILE_H_
#define TARVIK_PLATFORM_FILE_H_

#include <cstdint>
#include <memory>
#include <string>

#include "platform/byte_stream.h"

namespace tarvik {

// How a file operation ended: 0, or the system's number for why it failed
// (errno on POSIX, GetLastError() on Windows). Run control turns a failure
// into the message the user reads.
// A failure for want of the process's memory, rather than the file's, is
// marked as such.
struct FileStatus {
  int error = 0;
  bool outOfMemory = false;
  bool ok() const { return error == 0; }
};

// What OutputFile::create needs needs to know of its input: which file it is, so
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
  // The POSIX permission bits (0777 and the set-id and sticky bits), owner
  // and group; 0 on Windows, which has none of them.
  uint32_t permissions = 0;
  uint32_t owner = 0;
  uint32_t group = 0;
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

struct OpenedOutput;

class OutputFile : public ByteSink {
 public:
  // Prepares to replace the file at `path` with what is written to the
  // object, or to create it. A symbolic link at `path` is followed, and the
  // file it leads to is the one replaced; on POSIX systems only where Linux
  // would follow it in a shared folder (platform/output_place_posix.h).
  //
  // The bytes go to a new file in the output's folder, which takes the
  // output's name only at commit(): until then the name holds what it held
  // before, and a run that fails or is killed leaves it so. Where the system
  // can (Linux), the new file has no name at all until commit(), and only a
  // SIGKILL at the moment it takes the output's place can leave it, as
  // "<path>.tmp-" and six letters (platform/new_file_posix.h); elsewhere it
  // has that name from the start, removed on every failure and on each
  // signal that ends the process and can be caught (POSIX), or when the
  // process ends however it ends, where the system can promise it
  // (Windows).
  //
  // The new file is made like the output it replaces
  // (platform/output_make_posix.h): its permission bits, and its owner and
  // group where the user may give them, or, with no output before, the
  // input's permission bits within the umask and group.
  //
  // Where the system can (Linux), the new file's disk blocks are reserved
  // ahead of the writes, the input's size at first; commit() gives back
  // what the output did not fill.
  //
  // Written in place instead, truncated, as a plain open for writing would:
  // an existing output that is not a regular file (a device, a pipe), and an
  // existing output in a folder that refuses a new file.
  //
  // Fails, having changed nothing, when the output cannot be written: its
  // folder cannot be opened, a link on the way may not be followed or loops,
  // the existing output may not be written by the user (on Windows: it is
  // read-only, or its access list denies writing), it is another user's
  // file that would let someone read the copy who may not read the input,
  // or `path` leads to the same file as `input` (through a link, say).
  static OpenedOutput create(const std::string& path, const InputFile& input);

  // Puts the bytes written in the output's place: the new file is closed and
  // renamed over the output's name, so that the name goes from what it held
  // before to the whole of what was written, in one step. Fails, with the
  // old output as it was and no new file left, when the close, the link or
  // the rename fails. An output written in place is closed, cut at the
  // length written. Nothing is forced to the disk first. Called at most
  // once; destroying the object without commit() throws away what was
  // written (an output written in place keeps it).
  virtual FileStatus commit() = 0;
};

// The output that OutputFile::create opened, or null and why not.
struct OpenedOutput {
  std::unique_ptr<OutputFile> file;
  FileStatus status;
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
