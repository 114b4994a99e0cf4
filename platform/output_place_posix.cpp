#include "platform/output_place_posix.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvik {
namespace {

// As many links in one path as Linux follows before it gives up (ELOOP).
constexpr int kMaxLinks = 40;

#if defined(O_PATH)
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#else
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#endif

// Opens the folder `name` in `folder` (AT_FDCWD: the current one) without
// following a link there, and reads its owner and mode.
FileStatus openFolder(int folder, const char* name, UniqueFd* opened, struct stat* info) {
  int fd;
  do {
    fd = ::openat(folder, name, kFolderFlags);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return {errno};
  UniqueFd owned(fd);
  if (::fstat(fd, info) != 0) return {errno};
  *opened = std::move(owned);
  return {};
}

// Linux's rule for following a link (fs/namei.c, may_follow_link): in a
// sticky folder that others may write, only a link of the follower's or of
// the folder's owner is followed.
bool mayFollow(const struct stat& folder, const struct stat& link) {
  constexpr mode_t kShared = S_ISVTX | S_IWOTH;
  if ((folder.st_mode & kShared) != kShared) return true;
  const uid_t user = ::geteuid();
  return link.st_uid == user || link.st_uid == folder.st_uid;
}

// What the link `name` in `folder` holds; false with errno set when it
// cannot be read.
bool readLink(int folder, const std::string& name, std::string* target) {
  target->assign(256, '\0');
  for (;;) {
    const ssize_t length = ::readlinkat(folder, name.c_str(), target->data(), target->size());
    if (length < 0) return false;
    if (static_cast<size_t>(length) < target->size()) {
      target->resize(static_cast<size_t>(length));
      return true;
    }
    target->resize(target->size() * 2);
  }
}

// Pushes the parts of `path` onto `pending` so that the first part is at
// its back, to be taken first. A path that ends in '/' names a folder,
// which "." at the end keeps in mind.
void pushParts(std::string_view path, std::vector<std::string>* pending) {
  if (!path.empty() && path.back() == '/') pending->emplace_back(".");
  while (!path.empty()) {
    const size_t slash = path.rfind('/');
    const std::string_view part = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (!part.empty()) pending->emplace_back(part);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
  }
}

}  // namespace

FileStatus findOutputPlace(const std::string& path, OutputPlace* place) {
  if (path.empty()) return {ENOENT};
  UniqueFd folder;
  struct stat folderInfo {};
  FileStatus status = openFolder(AT_FDCWD, path[0] == '/' ? "/" : ".", &folder, &folderInfo);
  if (!status.ok()) return status;
  std::vector<std::string> pending;
  pushParts(path, &pending);
  int links = 0;
  while (!pending.empty()) {
    std::string name = std::move(pending.back());
    pending.pop_back();
    const bool last = pending.empty();
    if (name == "." || name == "..") {
      if (last) return {EISDIR};
      if (name == ".") continue;
    }
    struct stat info {};
    if (::fstatat(folder.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT || !last) return {errno};
      info.st_mode = 0;  // nothing there yet: the output is made under this name
    }
    if (S_ISLNK(info.st_mode)) {
      if (++links > kMaxLinks) return {ELOOP};
      if (!mayFollow(folderInfo, info)) return {EACCES};
      std::string target;
      if (!readLink(folder.get(), name, &target)) return {errno};
      if (target.empty()) return {ENOENT};
      if (target[0] == '/') {
        status = openFolder(AT_FDCWD, "/", &folder, &folderInfo);
        if (!status.ok()) return status;
      }
      pushParts(target, &pending);
      continue;
    }
    if (last) {
      place->folder = std::move(folder);
      place->folderInfo = folderInfo;
      place->name = std::move(name);
      place->exists = info.st_mode != 0;
      place->info = info;
      return {};
    }
    UniqueFd next;
    status = openFolder(folder.get(), name.c_str(), &next, &folderInfo);
    if (!status.ok()) return status;
    folder = std::move(next);
  }
  return {EISDIR};
}

}  // namespace tarvik
