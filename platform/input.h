// Line input on a file descriptor: whole lines of any length, and a count of
// waiting input that never blocks. Works on pipes, terminals and files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// ------------------------------------------------------------------ records

struct LineReader {
  int fd;
  std::string buffer;  // bytes read from fd but not yet handed out
  size_t begin;        // first unread byte in buffer
  bool ended;          // a read met the end of input or failed
};

// ------------------------------------------------------------------ globals

extern LineReader standardInput;  // input.cpp; file descriptor 0

// --------------------------------------------------------------- operations

// One line without its line feed; blocks until the line feed or the end of
// input arrives. A last line without a line feed is still a line. False at
// the end of input or on a read error, and from then on.
bool readLine(LineReader& reader, std::string& line);

// Bytes waiting: those held by the reader plus what the kernel reports.
// Never blocks. At the end of input or on an error it reports at least 1,
// so that the caller goes on to readLine and learns of it there.
uint32_t pendingInput(LineReader& reader);

// The same two for standard input.
bool readInputLine(std::string& line);
uint32_t inputAvailable();

// True when standard input is a terminal rather than a pipe or a file.
bool inputIsTerminal();
// Standard error is a terminal: progress lines are for a person then.
bool errorIsTerminal();
