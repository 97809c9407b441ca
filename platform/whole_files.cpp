// Files written whole or not at all, and appends of whole lines.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"

namespace plat {
namespace {

constexpr std::size_t kChunk = 1 << 16;

std::string folder_of(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string failure(const std::string& path, int err) {
  return "Cannot write " + path + ": " + std::strerror(err);
}

// Every byte or the reason why not; a signal in the middle is no failure.
int write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

// Short, so that any legal name of the final file leaves room for it, and
// hidden, so that a picker open meanwhile never lists it.
int create_temporary(const std::string& folder, std::string& temp) {
  static std::atomic<unsigned> serial{0};
  for (int tries = 0; tries < 100; ++tries) {
    char name[48];
    std::snprintf(name, sizeof name, ".vx%ld-%u.tmp", static_cast<long>(::getpid()),
                  serial.fetch_add(1));
    temp = folder + name;
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

void drop_temporary(FileWrite& w) {
  if (w.fd >= 0) ::close(w.fd);
  w.fd = -1;
  if (!w.temp.empty()) ::unlink(w.temp.c_str());
  w.temp.clear();
  w.buffer.clear();
}

void send_buffer(FileWrite& w) {
  if (w.error == 0 && !w.buffer.empty())
    w.error = write_all(w.fd, w.buffer.data(), w.buffer.size());
  w.buffer.clear();
}

}  // namespace

bool begin_file(FileWrite& w, const std::string& path, std::string* why) {
  drop_temporary(w);
  w.path = resolve_path(path);
  w.error = 0;
  w.fd = create_temporary(folder_of(w.path), w.temp);
  if (w.fd < 0) {
    int err = errno;
    w.temp.clear();
    if (why) *why = failure(w.path, err);
    w.error = err;
    return false;
  }
  // A file that is replaced keeps its permissions.
  struct stat old;
  if (::stat(w.path.c_str(), &old) == 0 && S_ISREG(old.st_mode))
    (void)::fchmod(w.fd, old.st_mode & 07777);
  w.buffer.reserve(kChunk);
  return true;
}

void write_part(FileWrite& w, std::string_view bytes) {
  if (w.fd < 0 || w.error != 0) return;
  if (w.buffer.size() + bytes.size() > kChunk) send_buffer(w);
  if (bytes.size() >= kChunk) {
    if (w.error == 0) w.error = write_all(w.fd, bytes.data(), bytes.size());
    return;
  }
  w.buffer.append(bytes);
}

bool finish_file(FileWrite& w, std::string* why, bool sync) {
  if (w.fd < 0) {
    if (why) *why = failure(w.path, w.error ? w.error : EBADF);
    return false;
  }
  send_buffer(w);
  if (w.error == 0 && sync && ::fsync(w.fd) != 0) w.error = errno;
  if (::close(w.fd) != 0 && w.error == 0) w.error = errno;
  w.fd = -1;
  // rename replaces a symbolic link of that name instead of writing through it.
  if (w.error == 0 && ::rename(w.temp.c_str(), w.path.c_str()) != 0) w.error = errno;
  if (w.error != 0) {
    if (why) *why = failure(w.path, w.error);
    drop_temporary(w);
    return false;
  }
  w.temp.clear();
  w.buffer.clear();
  return true;
}

void abandon_file(FileWrite& w) {
  drop_temporary(w);
}

bool write_whole_file(const std::string& path, std::string_view bytes, std::string* why,
                      bool sync) {
  FileWrite w;
  if (!begin_file(w, path, why)) return false;
  write_part(w, bytes);
  return finish_file(w, why, sync);
}

bool append_lines(const std::string& path, std::string_view lines, std::string* why) {
  const std::string real = resolve_path(path);
  // Not blocking: a FIFO without a reader fails at once instead of hanging.
  int fd = ::open(real.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) {
    if (why) *why = failure(real, errno);
    return false;
  }
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  struct stat before;
  const bool regular = ::fstat(fd, &before) == 0 && S_ISREG(before.st_mode);
  int err = 0;
  // One write, so lines of other writers never fall inside these.
  ssize_t n = ::write(fd, lines.data(), lines.size());
  if (n < 0) {
    err = errno;
  } else if (static_cast<std::size_t>(n) != lines.size()) {
    // The rest either goes too or tells why it cannot.
    err = write_all(fd, lines.data() + n, lines.size() - static_cast<std::size_t>(n));
  }
  // A part of a line is worse than none.
  if (err != 0 && n > 0 && regular) (void)::ftruncate(fd, before.st_size);
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err != 0) {
    if (why) *why = failure(real, err);
    return false;
  }
  return true;
}

void ignore_file_size_signal() {
  // Past a file-size limit the write then fails and is reported, instead of
  // the signal ending the program with a file cut short.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, nullptr);
}

}  // namespace plat
