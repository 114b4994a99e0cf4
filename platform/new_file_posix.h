// The new file that a run writes its output into, beside the output, and
// that takes the output's name when the run commits it.
//
// Where the system can make one and name it later (Linux, O_TMPFILE, named
// from its descriptor on Linux 6.10 and later, else through /proc), the file
// has no name at all while it is written, so that a run killed then leaves
// nothing. When it is committed it is linked to the
// output's name in one step if no file holds that name; else it is linked
// under a name of its own ("<name>.tmp-" and six letters) and renamed over
// the output, with every catchable signal held back between the two calls,
// so that only a SIGKILL in that moment can leave it.
//
// Elsewhere it has a name of its own from the start. Every catchable signal
// is held back from before it is made until the handlers that remove it on
// each signal that would end the process stand, and again while it is
// closed and renamed; a SIGKILL while it exists leaves it.
#ifndef TARVIK_PLATFORM_NEW_FILE_POSIX_H_
#define TARVIK_PLATFORM_NEW_FILE_POSIX_H_

#include <sys/types.h>

#include <memory>
#include <string>

#include "platform/file.h"
#include "platform/signals_posix.h"
#include "platform/unique_fd_posix.h"

namespace tarvik {

class NewFile final {
 public:
  // Makes a new file for the output `name` in `folder`, and stores it in
  // *made. A file with no name is made with the permission bits `mode`
  // (within the umask), a named one, which others could open while it is
  // written, with 0600. `folder` must outlive the object. Fails with the
  // error of the folder that takes no new file.
  static FileStatus make(int folder, const std::string& name, mode_t mode,
                         std::unique_ptr<NewFile>* made);

  // Removes the file, unless it has been given the output's name.
  ~NewFile();
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  // The file, open for writing; -1 once giveName() has been called.
  int fd() const { return fd_.get(); }

  // The permission bits the file was made with, before the umask.
  mode_t madeWith() const { return ownName_.empty() ? mode_ : 0600; }

  // Closes the file and gives it the output's name, in one step that
  // replaces whatever the name held. `replaces`: a file held the name when
  // the run began. Fails, with the name as it was and no file left, when
  // the close, the link or the rename fails. Called at most once.
  FileStatus giveName(bool replaces);

 private:
  NewFile(int folder, std::string name, mode_t mode, int fd, std::string ownName);

  FileStatus giveUnnamedFileName(bool replaces);
  FileStatus giveNamedFileName();

  const int folder_;
  const std::string name_;
  const mode_t mode_;
  UniqueFd fd_;
  std::string ownName_;  // empty for a file with no name
  // Set once the named file is made, until it is renamed or removed.
  std::unique_ptr<SignalActions> removal_;
  bool given_ = false;
};

}  // namespace tarvik

#endif  // TARVIK_PLATFORM_NEW_FILE_POSIX_H_
