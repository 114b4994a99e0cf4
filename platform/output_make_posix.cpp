#include "platform/output_make_posix.h"

#include <unistd.h>

namespace tarvik {

bool mayHoldCopy(const struct stat& older, const FileIdentity& map) {
  const uid_t user = ::geteuid();
  if (older.st_uid == user) return true;
  const mode_t mapMode = static_cast<mode_t>(map.permissions);
  if ((mapMode & 0444) == 0444) return true;  // everyone may read the map
  const mode_t mode = older.st_mode;
  if ((mode & S_IROTH) != 0) return false;
  if ((mode & S_IRGRP) != 0 &&
      (static_cast<uint32_t>(older.st_gid) != map.group || (mapMode & S_IRGRP) == 0)) {
    return false;
  }
  // Root reads every file, and the user has just opened the map. A user of
  // the map's group is not counted: whose groups those are, the files do
  // not tell.
  const uid_t owner = older.st_uid;
  return owner == 0 || static_cast<uint32_t>(owner) == map.owner;
}

void makeLike(int fd, const struct stat* older, const FileIdentity& map) {
  mode_t mode;
  bool grouped;
  if (older != nullptr) {
    mode = older->st_mode & 0777;
    grouped = ::fchown(fd, older->st_uid, older->st_gid) == 0 ||
              ::fchown(fd, static_cast<uid_t>(-1), older->st_gid) == 0;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = (static_cast<mode_t>(map.permissions) & 0777 & ~mask) | 0600;
    grouped = ::fchown(fd, static_cast<uid_t>(-1), static_cast<gid_t>(map.group)) == 0;
  }
  if (!grouped) mode &= ~static_cast<mode_t>(070);
  (void)::fchmod(fd, mode);
}

}  // namespace tarvik
