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

mode_t currentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

mode_t newOutputMode(const struct stat* older, const FileIdentity& map, mode_t mask) {
  if (older != nullptr) return older->st_mode & 0777;
  return (static_cast<mode_t>(map.permissions) & 0777 & ~mask) | 0600;
}

void makeLike(int fd, const struct stat* older, const FileIdentity& map, const struct stat& folder,
              mode_t made, mode_t mode, mode_t mask) {
  const uid_t user = ::geteuid();
  // A folder with the set-group-ID bit gives its own group to a new file.
  const gid_t madeGroup = (folder.st_mode & S_ISGID) != 0 ? folder.st_gid : ::getegid();
  const uid_t owner = older != nullptr ? older->st_uid : user;
  const gid_t group = older != nullptr ? older->st_gid : static_cast<gid_t>(map.group);
  bool grouped = true;
  if (owner != user || group != madeGroup) {
    grouped = ::fchown(fd, owner, group) == 0 || ::fchown(fd, static_cast<uid_t>(-1), group) == 0;
  }
  if (!grouped) mode &= ~static_cast<mode_t>(070);
  if (mode != (made & ~mask)) (void)::fchmod(fd, mode);
}

}  // namespace tarvik
