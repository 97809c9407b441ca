// Advisory locks that keep two runs of a program out of each other's files.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/platform.h"

namespace plat {

LockState take_lock(Lock& lock, const std::string& path) {
  release_lock(lock);
  // Read-only is enough for flock, and works on folders as well as files.
  int fd = ::open(resolve_path(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return LockState::Unavailable;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    ::close(fd);
    return err == EWOULDBLOCK ? LockState::Busy : LockState::Unavailable;
  }
  lock.fd = fd;
  return LockState::Taken;
}

void release_lock(Lock& lock) {
  if (lock.fd >= 0) ::close(lock.fd);
  lock.fd = -1;
}

bool same_file(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return ::stat(resolve_path(a).c_str(), &sa) == 0 && ::stat(resolve_path(b).c_str(), &sb) == 0 &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace plat
