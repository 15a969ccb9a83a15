#include "platform/input.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

LineReader standardInput = {0, {}, 0, false};

namespace {

constexpr size_t ReadChunk = 65536;

// Appends what one read() gives; false at the end of input or on an error.
bool fill(LineReader& r) {
  if (r.ended) return false;
  // Drop consumed bytes before growing, so the buffer never exceeds the
  // longest line plus one chunk.
  if (r.begin > 0) {
    r.buffer.erase(0, r.begin);
    r.begin = 0;
  }
  size_t old = r.buffer.size();
  r.buffer.resize(old + ReadChunk);
  ssize_t n;
  do {
    n = read(r.fd, r.buffer.data() + old, ReadChunk);
  } while (n < 0 && errno == EINTR);
  r.buffer.resize(old + (n > 0 ? size_t(n) : 0));
  if (n <= 0) r.ended = true;
  return n > 0;
}

uint32_t clampCount(uint64_t n) {
  return n > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                  : uint32_t(n);
}

}  // namespace

bool readLine(LineReader& r, std::string& line) {
  size_t scanned = 0;  // bytes after begin known to hold no line feed
  for (;;) {
    size_t feed = r.buffer.find('\n', r.begin + scanned);
    if (feed != std::string::npos) {
      line.assign(r.buffer, r.begin, feed - r.begin);
      r.begin = feed + 1;
      if (r.begin == r.buffer.size()) {
        r.buffer.clear();
        r.begin = 0;
      }
      return true;
    }
    scanned = r.buffer.size() - r.begin;
    if (!fill(r)) break;
  }
  if (r.begin < r.buffer.size()) {
    line.assign(r.buffer, r.begin, std::string::npos);
    r.buffer.clear();
    r.begin = 0;
    return true;
  }
  return false;
}

uint32_t pendingInput(LineReader& r) {
  uint64_t held = r.buffer.size() - r.begin;
  if (r.ended) return clampCount(held > 0 ? held : 1);

  pollfd p = {r.fd, POLLIN, 0};
  int ready = poll(&p, 1, 0);
  if (ready == 0) return clampCount(held);
  if (ready < 0 && errno == EINTR) return clampCount(held);
  if (ready < 0) return clampCount(held > 0 ? held : 1);

  int queued = 0;
  if (!(p.revents & POLLNVAL) && ioctl(r.fd, FIONREAD, &queued) == 0 && queued > 0)
    return clampCount(held + uint64_t(queued));
  // Readable with nothing queued: end of input, an error, or a device that
  // cannot count. The next read tells which.
  return clampCount(held > 0 ? held : 1);
}

bool readInputLine(std::string& line) { return readLine(standardInput, line); }

uint32_t inputAvailable() { return pendingInput(standardInput); }

bool inputIsTerminal() { return isatty(standardInput.fd) == 1; }

bool errorIsTerminal() { return isatty(2) == 1; }
