/*
 * Wraps POSIX file calls: whole-file replacement through a temporary file and a rename, appends
 * and rewrites coordinated by flock, folder checks, and positioned reads that retry on EINTR.
 * appendShared and rewriteExclusive both go through openLocked, which returns a descriptor only
 * when the inode it locked is still the one under the path, so an append never lands in a file
 * that a rewrite has just renamed away.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

bool writeFileReplacing(const std::string& path, std::string_view bytes, std::string& error) {
  // The pid suffix keeps the temporary names of processes sharing a folder apart, e.g. book.txt
  // written by process 412 goes first to book.txt.tmp412.
  const std::string temp = path + ".tmp" + std::to_string(getpid());
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) {
    error = "cannot write " + temp + ": " + std::strerror(errno);
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // errno is saved before fclose can overwrite it, so a failed fwrite reports its own error rather
  // than the close's.
  const int savedErrno = errno;
  if (std::fclose(f) != 0 || !written) {
    error = "cannot write " + temp + ": " + std::strerror(written ? errno : savedErrno);
    std::remove(temp.c_str());
    return false;
  }
  // rename replaces the name in one step only within one filesystem, which is why the temporary
  // file sits beside path.
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    error = "cannot rename " + temp + " to " + path + ": " + std::strerror(errno);
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

namespace {

// Opens `path` and takes the lock; retries while the file it locked is no
// longer the one under the name (a rewrite renamed a new one over it).
int openLocked(const std::string& path, int flags, int lock) {
  // Bounded at 100 tries so that repeated rewrites cannot keep it looping; -1 after that.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const int fd = open(path.c_str(), flags | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    int r;
    do r = flock(fd, lock);
    while (r != 0 && errno == EINTR);
    struct stat held, named;
    // Matching inode and device of the held descriptor against the name's current target detects a
    // rename that landed between open and flock.
    if (r == 0 && fstat(fd, &held) == 0 && stat(path.c_str(), &named) == 0 &&
        held.st_ino == named.st_ino && held.st_dev == named.st_dev)
      return fd;
    close(fd);
    // A lock that failed for another reason than EINTR gives -1 at once; only a replaced file
    // leads to another try.
    if (r != 0) return -1;
  }
  return -1;
}

}  // namespace

bool appendShared(const std::string& path, std::string_view bytes) {
  const int fd = openLocked(path, O_WRONLY | O_APPEND | O_CREAT, LOCK_SH);
  if (fd < 0) return false;
  // One write: O_APPEND places it whole at the end, whatever others do.
  const ssize_t n = write(fd, bytes.data(), bytes.size());
  close(fd);
  // A short write counts as failure.
  return n == ssize_t(bytes.size());
}

bool rewriteExclusive(const std::string& path,
                      bool (*rewrite)(const std::string& in, std::string& out, void* context),
                      void* context) {
  // Opened read-only yet locked exclusively: flock does not need write access.
  const int fd = openLocked(path, O_RDONLY, LOCK_EX);
  if (fd < 0) return false;
  std::string in, out;
  char buffer[65536];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) != 0) {
    // A signal retries the read; any other error gives false before rewrite is called, so the file
    // stays unchanged.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      return false;
    }
    in.append(buffer, size_t(n));
  }
  // The rename happens while the old file is still locked.
  std::string error;
  // A false from rewrite means nothing to change and still counts as success; the error text of
  // writeFileReplacing is dropped.
  const bool ok = !rewrite(in, out, context) || writeFileReplacing(path, out, error);
  // Closing releases the lock; an appender waiting on it then finds the old inode no longer named
  // and reopens the new file.
  close(fd);
  return ok;
}

bool makeFolder(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  // EEXIST covers another process making the folder between the stat and the mkdir.
  return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

bool isWritableDirectory(const std::string& path) {
  struct stat st;
  // X_OK is asked for as well, since creating files in a folder needs search permission on it.
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && access(path.c_str(), W_OK | X_OK) == 0;
}

bool fileSize(const std::string& path, uint64_t& size) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  size = uint64_t(st.st_size);
  return true;
}

long fileLength(std::FILE* file) {
  if (std::fseek(file, 0, SEEK_END) != 0) return -1;
  return std::ftell(file);
}

bool readBytesAt(std::FILE* file, long offset, void* out, size_t bytes) {
  return std::fseek(file, offset, SEEK_SET) == 0 && std::fread(out, 1, bytes, file) == bytes;
}

int openForReading(const char* path) {
  int fd;
  do fd = open(path, O_RDONLY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  return fd;
}

int64_t handleLength(int handle) {
  struct stat st;
  // Anything but a regular file gives -1, so a folder or a pipe is never read as data.
  if (fstat(handle, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return int64_t(st.st_size);
}

int64_t readUpTo(int handle, uint64_t offset, void* out, size_t bytes) {
  size_t done = 0;
  while (done < bytes) {
    // The loop continues because pread may return fewer bytes than asked; 0 means the file ended,
    // e.g. 100 bytes asked at offset 950 of a 1000-byte file gives 50.
    const ssize_t n =
        pread(handle, static_cast<char*>(out) + done, bytes - done, off_t(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += size_t(n);
  }
  return int64_t(done);
}

void closeHandle(int handle) { close(handle); }

bool pathExists(const char* path) {
  struct stat st;
  return stat(path, &st) == 0;
}

bool isDirectory(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}
