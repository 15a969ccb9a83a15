#include "tools/tools.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "board/game.h"
#include "board/legalmoves.h"
#include "board/position.h"
#include "board/setup.h"
#include "book/book.h"
#include "book/polyglot.h"
#include "services/output.h"
#include "tools/args.h"

namespace {

constexpr int PliesMax = MaxPly - 2;

int usage() {
  std::fprintf(stderr,
               "usage: quenwald book build OUT.pbk GAMES.pgn [GAMES.pgn...] [--max-plies N] "
               "[--min-games N]\n"
               "       quenwald book import-polyglot BOOK.bin OUT.pbk [--max-plies N]\n"
               "       quenwald book show [FEN] [--book FILE]\n");
  return 2;
}

// "--name N" in [min, max]; false (after a message) when it is malformed.
bool numberOption(ToolArgs& args, const char* flag, int min, int max, int& value) {
  std::string text;
  const int found = takeValue(args, flag, text);
  if (found == 0) return true;
  ToolArgs one{{text}};
  if (found < 0 || !takeNumber(one, min, max, value)) {
    std::fprintf(stderr, "quenwald: %s needs a number from %d to %d\n", flag, min, max);
    return false;
  }
  return true;
}

int importCommand(ToolArgs& args) {
  int plies = PolyglotPliesDefault;
  if (!numberOption(args, "--max-plies", 1, PliesMax, plies)) return 2;
  if (args.items.size() != 2) return usage();
  std::vector<BookRecord> records;
  ImportSummary summary;
  std::string error;
  if (!importPolyglot(args.items[0], plies, records, summary, error) ||
      !writeBookFile(args.items[1], records, error)) {
    std::fprintf(stderr, "quenwald: %s\n", error.c_str());
    return 2;
  }
  std::printf("positions: %llu\nrecords: %llu\nbook moves that are not legal: %llu\n",
              static_cast<unsigned long long>(summary.positions),
              static_cast<unsigned long long>(summary.records),
              static_cast<unsigned long long>(summary.unmatched));
  return 0;
}

int showCommand(ToolArgs& args) {
  std::string path = BookFileName;
  if (takeValue(args, "--book", path) < 0) return usage();
  const std::string fen = fenText(args);
  chess960 = 0;
  if (fen.empty()) {
    setStartPosition();
    newGame();
  } else if (!setGameFromFen(fen)) {
    std::fprintf(stderr, "quenwald: refused FEN: %s\n", fen.c_str());
    return 2;
  }
  loadSearchBoard(position);
  PlyState& root = prepareRootBoard(position);
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    std::fprintf(stderr, "quenwald: cannot open %s\n", path.c_str());
    return 2;
  }
  const std::vector<BookRecord> records = readBookEntries(file, bookKey(root));
  std::fclose(file);
  Move legal[MovesPerPly];
  const int n = generateLegalMoves(position, root, legal);
  int total = 0;
  for (const BookRecord& r : records)
    if (r.weight >= 1) total += std::min<int>(r.weight, BookWeightMax) * std::min<int>(r.weight, BookWeightMax);
  if (records.empty()) std::printf("not in book\n");
  for (const BookRecord& r : records) {
    Move m = 0;
    for (int i = 0; i < n && !m; ++i)
      if (sameBookMove(BookMove{r.from, r.to, r.promotion}, legal[i])) m = legal[i];
    const int w = r.weight >= 1 ? std::min<int>(r.weight, BookWeightMax) : 0;
    const double share = total ? 100.0 * w * w / total : 0.0;
    const std::string text = m ? moveText(m) : "?(" + std::to_string(r.from) + "-" +
                                                   std::to_string(r.to) + ")";
    std::printf("%-6s weight %2d  %5.1f%%%s\n", text.c_str(), r.weight, share,
                m ? "" : "  not legal here");
  }
  return 0;
}

}  // namespace

int runBookTool(int argc, const char* const* argv) {
  ToolArgs args = toolArgs(argc, argv);
  if (args.items.empty()) return usage();
  const std::string command = args.items.front();
  args.items.erase(args.items.begin());
  if (command == "import-polyglot") return importCommand(args);
  if (command == "show") return showCommand(args);
  return usage();
}
