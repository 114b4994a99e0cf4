// The owner, group and permission bits of a new output, and whether an
// older output that is another user's may be replaced or written at all.
//
// The user's own older output passes its permission bits and group to the
// new file. Another user's passes its owner, group and permission bits too
// (or, written in place, keeps them), but only where no one who cannot
// read the map could then read the copy: otherwise a file planted at the
// output's name in a shared folder would get a copy of a map its planter
// may not read. With no older output, the new file takes the map's
// permission bits within the umask, plus read and write for its owner, and
// the map's group; where the user may not give it that group, it gets no
// group bits. Set-id and sticky bits are never given.
#ifndef TARVIK_PLATFORM_OUTPUT_MAKE_POSIX_H_
#define TARVIK_PLATFORM_OUTPUT_MAKE_POSIX_H_

#include <sys/stat.h>

#include "platform/file.h"

namespace tarvik {

// True when the older output `older`, a regular file, may take the map's
// conversion, or pass its make to the file that does: it is the user's own,
// or every user its permission bits let read it may read the map `map` as
// its own permission bits tell. A user who owns a file may always give
// themselves leave to read it, so its owner counts as a reader.
bool mayHoldCopy(const struct stat& older, const FileIdentity& map);

// The process's umask, which the system applies to every file it makes.
mode_t currentUmask();

// The permission bits the new output is to have: those of `older`, the
// output it replaces, or, with `older` null, those a new output takes from
// `map` within the umask `mask`.
mode_t newOutputMode(const struct stat* older, const FileIdentity& map, mode_t mask);

// Gives the new file `fd`, which the system made in the folder `folder`
// with the permission bits `made` within the umask `mask`, the owner and
// group of `older`, or the map's group with `older` null, and the bits
// `mode`; each only where the file does not have it already. What the user
// may not set is left as the system made it, the group's permission bits
// excepted, which are then dropped.
void makeLike(int fd, const struct stat* older, const FileIdentity& map, const struct stat& folder,
              mode_t made, mode_t mode, mode_t mask);

}  // namespace tarvik

#endif  // TARVIK_PLATFORM_OUTPUT_MAKE_POSIX_H_
