/*
 * Lists the records of a learning file, one line each, showing the position as the first two FEN
 * fields, then the move, score, depth and flags.
 */
#include "tools/tools.h"

#include <cstdio>
#include <string>
#include <vector>

#include "book/learning.h"
#include "platform/files.h"
#include "services/output.h"
#include "tools/args.h"

namespace {

// The FEN's first two fields from a record's board and side.
std::string boardText(const uint8_t board[64], int side) {
  static constexpr char Letters[] = ".KPN.BRQ.kpn.brq";
  std::string text;
  // Ranks are written from the eighth down. Each run of empty squares becomes one digit, written
  // before the next piece or at the end of the rank.
  for (int rank = 7; rank >= 0; --rank) {
    int empty = 0;
    for (int file = 0; file < 8; ++file) {
      const uint8_t code = board[rank * 8 + file];
      if (!code) {
        ++empty;
        continue;
      }
      if (empty) text += char('0' + empty), empty = 0;
      // The low four bits of each code pick the letter.
      text += Letters[code & 15];
    }
    if (empty) text += char('0' + empty);
    if (rank) text += '/';
  }
  return text + (side ? " b" : " w");
}

}  // namespace

int runLearnTool(int argc, const char* const* argv) {
  ToolArgs args = toolArgs(argc, argv);
  if (args.items.empty() || args.items[0] != "show" || args.items.size() > 2) {
    std::fprintf(stderr, "usage: quenwald learn show [FILE]\n");
    return 2;
  }
  // Without a file name, the default learning file is read.
  const std::string path = args.items.size() == 2 ? args.items[1] : LearningFileName;
  uint64_t size = 0;
  // fileSize serves only to check that the file can be opened, and the size itself is not used.
  if (!fileSize(path, size)) {
    std::fprintf(stderr, "quenwald: cannot open %s\n", path.c_str());
    return 2;
  }
  for (const LearnRecord& r : readLearnRecords(path)) {
    std::printf("%s  move %s  score %d  depth %d%s%s%s\n", boardText(r.board, r.side).c_str(),
                r.move ? moveText(r.move).c_str() : "none", r.score, r.depth,
                r.flags & LearnFromPvLine ? "  from a line" : "",
                r.secondMove ? ("  reply " + moveText(r.secondMove)).c_str() : "",
                r.userPinned ? "  with user values" : "");
  }
  return 0;
}
