// The line reader and the waiting-input count on pipes, files and /dev/null.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>

#include "platform/input.h"

namespace {

// Owns both ends of a fresh pipe. A write end of -1 marks it already closed, so the destructor
// closes the read end always and the write end only if closeWrite has not run.
struct Pipe {
  int read;
  int write;
  Pipe() {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    read = fds[0];
    write = fds[1];
  }
  ~Pipe() {
    close(read);
    if (write >= 0) close(write);
  }
  void put(const std::string& text) const {
    // The call is qualified because the member named write hides the POSIX function; the whole
    // text must go out in one call.
    ASSERT_EQ(::write(write, text.data(), text.size()), ssize_t(text.size()));
  }
  void closeWrite() {
    close(write);
    write = -1;
  }
};

// Aggregate-initialises a reader on fd with its other members empty, zero and false, the state
// every test starts from.
LineReader readerOn(int fd) { return LineReader{fd, {}, 0, false}; }

TEST(LineReader, SplitsLinesOfOneWriteAndKeepsCarriageReturns) {
  Pipe p;
  // One write holding four lines: the reader splits on the feed alone, so "\r" stays on the second
  // line, two feeds in a row give an empty line, and spaces are kept.
  p.put("isready\nposition startpos\r\n\n  go  \n");
  p.closeWrite();
  LineReader r = readerOn(p.read);
  std::string line;
  for (const char* expected : {"isready", "position startpos\r", "", "  go  "}) {
    ASSERT_TRUE(readLine(r, line));
    EXPECT_EQ(line, expected);
  }
  EXPECT_FALSE(readLine(r, line));
  EXPECT_FALSE(readLine(r, line));  // the end stays the end
}

TEST(LineReader, LastLineWithoutFeedIsStillALine) {
  Pipe p;
  p.put("a\nquit");
  p.closeWrite();
  LineReader r = readerOn(p.read);
  std::string line;
  ASSERT_TRUE(readLine(r, line));
  EXPECT_EQ(line, "a");
  ASSERT_TRUE(readLine(r, line));
  EXPECT_EQ(line, "quit");
  EXPECT_FALSE(readLine(r, line));
}

TEST(LineReader, ReadsALineFarLongerThanPipeAndChunk) {
  // Longer than the 64 KiB pipe buffer, so it arrives in many reads.
  std::string longLine = "position startpos moves";
  while (longLine.size() < 300000) longLine += " g1f3 g8f6 f3g1 f6g8";
  Pipe p;
  // The write runs on its own thread: a 300000-byte write into a 64 KiB pipe blocks until the
  // reader drains it, so doing it on this thread would never finish.
  std::thread writer([&] {
    p.put(longLine + "\nisready\n");
    p.closeWrite();
  });
  LineReader r = readerOn(p.read);
  std::string line;
  ASSERT_TRUE(readLine(r, line));
  EXPECT_EQ(line, longLine);
  ASSERT_TRUE(readLine(r, line));
  EXPECT_EQ(line, "isready");
  EXPECT_FALSE(readLine(r, line));
  writer.join();
}

TEST(PendingInput, OpenEmptyPipeReportsNothingWithoutBlocking) {
  Pipe p;
  LineReader r = readerOn(p.read);
  EXPECT_EQ(pendingInput(r), 0u);
}

TEST(PendingInput, CountsKernelBytesAndBytesHeldByTheReader) {
  Pipe p;
  LineReader r = readerOn(p.read);
  p.put("stop\n");
  // 5 is the length of "stop\n", all still in the kernel.
  EXPECT_EQ(pendingInput(r), 5u);
  p.put("isready\nquit\n");
  std::string line;
  ASSERT_TRUE(readLine(r, line));
  EXPECT_EQ(line, "stop");
  // "isready\nquit\n" now sits in the reader, not in the pipe: a poll that
  // looked only at the kernel would miss it.
  EXPECT_EQ(pendingInput(r), 13u);
  ASSERT_TRUE(readLine(r, line));
  // After "isready" is taken, only "quit\n" is left, 5 bytes held by the reader.
  EXPECT_EQ(pendingInput(r), 5u);
}

TEST(PendingInput, ClosedPipeWakesTheReaderWhichSeesTheEnd) {
  Pipe p;
  LineReader r = readerOn(p.read);
  p.closeWrite();
  // With the write end closed, the count is at least 1 so a poller calls readLine, which then
  // reports the end, and it stays at least 1 afterwards.
  EXPECT_GE(pendingInput(r), 1u);
  std::string line;
  EXPECT_FALSE(readLine(r, line));
  EXPECT_GE(pendingInput(r), 1u);
}

TEST(PendingInput, RegularFileReportsWhatIsLeft) {
  char path[] = "/tmp/quenwald-input-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "uci\nisready\n", 12), 12);
  // Rewinds so reading starts at the first byte: all 12 bytes are left, then 8 ("isready\n") after
  // "uci" is read.
  ASSERT_EQ(lseek(fd, 0, SEEK_SET), 0);
  LineReader r = readerOn(fd);
  EXPECT_EQ(pendingInput(r), 12u);
  std::string line;
  ASSERT_TRUE(readLine(r, line));
  EXPECT_EQ(line, "uci");
  EXPECT_EQ(pendingInput(r), 8u);
  ASSERT_TRUE(readLine(r, line));
  EXPECT_GE(pendingInput(r), 1u);  // at the end: wake the reader
  EXPECT_FALSE(readLine(r, line));
  close(fd);
  unlink(path);
}

TEST(PendingInput, DeviceThatCannotCountStillWakesTheReader) {
  int fd = open("/dev/null", O_RDONLY);
  ASSERT_GE(fd, 0);
  LineReader r = readerOn(fd);
  EXPECT_GE(pendingInput(r), 1u);
  std::string line;
  EXPECT_FALSE(readLine(r, line));
  close(fd);
}

TEST(PendingInput, ClosedDescriptorIsAnErrorNotAHang) {
  int fd = open("/dev/null", O_RDONLY);
  ASSERT_GE(fd, 0);
  // The descriptor is closed on purpose; the count must still be at least 1 so readLine runs and
  // returns false instead of leaving a poller waiting.
  close(fd);
  LineReader r = readerOn(fd);
  EXPECT_GE(pendingInput(r), 1u);
  std::string line;
  EXPECT_FALSE(readLine(r, line));
}

}  // namespace
