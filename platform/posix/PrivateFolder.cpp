// The POSIX check that a folder is the user's own: in a shared temp folder another user could
// otherwise create it first and plant links in it.
#include "platform/PrivateFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace kerfline {

std::string PrivateFolderProblem(const std::string& path) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) {
    return "cannot be read: " + std::generic_category().message(errno);
  }
  if (S_ISLNK(info.st_mode)) return "is a symbolic link, not a folder";
  if (!S_ISDIR(info.st_mode)) return "is not a folder";
  if (info.st_uid != ::geteuid()) return "belongs to another user";
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "can be written by other users";
  return {};
}

}  // namespace kerfline
