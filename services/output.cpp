/*
 * Writes every output line. A module-wide mute flag gates sendLine, which adds the line feed,
 * writes and flushes. The other functions build text on formatMoveUci, whose buffer starts with a
 * blank: bestmove keeps it and moveText drops it.
 */
#include "services/output.h"

#include <cstdio>
#include <cstring>

#include "board/movetext.h"

namespace {

bool muted = false;

}  // namespace

void setOutputMuted(bool on) { muted = on; }

void sendLine(std::string_view text) {
  if (muted) return;
  // One write of the whole line; search lines fit the stack buffer, so
  // printing allocates nothing.
  char buf[2048];
  // The strict less-than leaves room for the line feed, so a 2047-character text still uses the
  // stack buffer and a 2048-character one goes to the heap.
  if (text.size() < sizeof buf) {
    std::memcpy(buf, text.data(), text.size());
    buf[text.size()] = '\n';
    std::fwrite(buf, 1, text.size() + 1, stdout);
  } else {
    std::string line(text);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
  }
  std::fflush(stdout);
}

void infoString(std::string_view text) {
  std::string line = "info string ";
  line += text;
  sendLine(line);
}

std::string formatBestMove(Move best, Move ponder) {
  char buf[8];
  std::string line = "bestmove";
  line.append(buf, size_t(formatMoveUci(best, buf)));
  if (ponder != MoveNone) {
    line += " ponder";
    line.append(buf, size_t(formatMoveUci(ponder, buf)));
  }
  return line;
}

std::string moveText(Move m) {
  char buf[8];
  int n = formatMoveUci(m, buf);
  return std::string(buf + 1, size_t(n - 1));
}
