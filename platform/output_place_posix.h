// Where the output goes: the folder that is to hold it and its name there,
// once the symbolic links on the way to it have been followed.
//
// A link is followed only where Linux's own rule for shared folders would
// let it be (fs.protected_symlinks), whatever the system's setting: in a
// folder with the sticky bit that others may write (/tmp), only a link that
// belongs to the user or to the folder's owner. Another user's link planted
// there, at the output's name or on the way to it, would otherwise send the
// conversion to a file of the planter's choosing. The links are read one at
// a time and every folder is opened by the system, which checks the user's
// permission to search it; no folder is found by any other way.
#ifndef TARVIK_PLATFORM_OUTPUT_PLACE_POSIX_H_
#define TARVIK_PLATFORM_OUTPUT_PLACE_POSIX_H_

#include <sys/stat.h>

#include <string>

#include "platform/file.h"
#include "platform/unique_fd_posix.h"

namespace tarvik {

struct OutputPlace {
  UniqueFd folder;            // a way to the folder (O_PATH where there is one)
  struct stat folderInfo {};  // the folder's owner and mode
  std::string name;           // the output's name in it; no link, or nothing yet
  bool exists = false;        // a file holds the name
  struct stat info {};        // that file, as lstat gives it
};

// Follows `path` to the output's place and stores it in *place. Fails, and
// *place is then unchanged, with EACCES for a link that may not be
// followed, ELOOP for more than 40 links (a loop), EISDIR where the path
// ends in a folder, and the error of a folder that cannot be opened.
FileStatus findOutputPlace(const std::string& path, OutputPlace* place);

}  // namespace tarvik

#endif  // TARVIK_PLATFORM_OUTPUT_PLACE_POSIX_H_
