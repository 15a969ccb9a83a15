/*
 * Handles three book subcommands. build turns PGN games into a book file, import-polyglot converts
 * a Polyglot book, and show lists one position's book entries with each move's share. The runner
 * strips the command word and hands the remaining words to the command. Each command takes its
 * flags first and reads what is left as file names or FEN words.
 */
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
#include "book/builder.h"
#include "book/polyglot.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "services/output.h"
#include "services/words.h"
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
  // An absent flag leaves value at its default and succeeds.
  if (found == 0) return true;
  // A flag with no value, or with text outside [min, max], fails, so "--max-plies 0" or a trailing
  // "--max-plies" prints the message.
  if (found < 0 || !readNumberWord(text, min, max, value)) {
    std::fprintf(stderr, "quenwald: %s needs a number from %d to %d\n", flag, min, max);
    return false;
  }
  return true;
}

// Progress is worth showing only for inputs that take a while to read.
constexpr uint64_t ProgressMinBytes = 8u << 20;
// Set before building and read by showProgress, which as a plain callback has no other way to
// learn the start time.
int64_t buildStart;

void showProgress(uint64_t done, uint64_t total, uint64_t games) {
  if (total < ProgressMinBytes) return;
  const int64_t ms = std::max<int64_t>(1, tickMs() - buildStart);
  // Each report rewrites one line. For example, 250 of 1,000 bytes read after 2,000 ms with 5,000
  // games shows 25.0% and 2500 games/s.
  std::fprintf(stderr, "\r%5.1f%%  %llu games  %llu games/s ", 100.0 * double(done) / double(total),
               static_cast<unsigned long long>(games),
               static_cast<unsigned long long>(games * 1000 / uint64_t(ms)));
  // A newline ends the line once all bytes are done, so later output starts on a line of its own.
  if (done >= total) std::fprintf(stderr, "\n");
}

unsigned long long count(uint64_t v) { return static_cast<unsigned long long>(v); }

int buildCommand(ToolArgs& args) {
  BuildOptions options;
  if (!numberOption(args, "--max-plies", 1, PliesMax, options.maxPlies) ||
      !numberOption(args, "--min-games", 1, 1000000, options.minGames))
    return 2;
  // The first remaining item is the output file and every later one is a PGN input, so fewer than
  // two items print usage.
  if (args.items.size() < 2) return usage();
  const std::string out = args.items.front();
  const std::vector<std::string> pgns(args.items.begin() + 1, args.items.end());
  std::vector<BookRecord> records;
  BuildSummary summary{};
  std::string error;
  buildStart = tickMs();
  if (!buildBookRecords(pgns, options, records, summary, error,
                        errorIsTerminal() ? showProgress : nullptr) ||
      !writeBookFile(out, records, error)) {
    std::fprintf(stderr, "quenwald: %s\n", error.c_str());
    return 2;
  }
  const int64_t ms = std::max<int64_t>(1, tickMs() - buildStart);
  std::printf("games read: %llu (%llu games/s)\ngames skipped: %llu\n", count(summary.gamesRead),
              count(summary.gamesRead * 1000 / uint64_t(ms)), count(summary.gamesSkipped));
  for (const auto& [reason, n] : summary.skipReasons) std::printf("  %s: %llu\n", reason.c_str(), count(n));
  for (const std::string& example : summary.skipExamples) std::printf("  e.g. %s\n", example.c_str());
  std::printf("positions: %llu\nrecords: %llu\n", count(summary.positions), count(summary.records));
  return 0;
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
              count(summary.positions), count(summary.records), count(summary.unmatched));
  return 0;
}

int showCommand(ToolArgs& args) {
  // The engine's own book unless one is named.
  std::string path = findBookFile();
  // When no book file is found the default file name is used, and --book overrides both.
  if (path.empty()) path = BookFileName;
  // --book is taken out before the FEN is read, so it may stand among the FEN words.
  if (takeValue(args, "--book", path) < 0) return usage();
  const std::string fen = fenText(args);
  chess960 = 0;
  if (!setupToolPosition(fen)) return 2;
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
  // The shares come from bookCopies of each weight: copies of 3 and 1 give 75.0% and 25.0%. With
  // no copies at all, every share is 0.
  for (const BookRecord& r : records) total += bookCopies(r.weight, true);
  if (records.empty()) std::printf("not in book\n");
  for (const BookRecord& r : records) {
    Move m = 0;
    for (int i = 0; i < n && !m; ++i)
      if (sameBookMove(BookMove{r.from, r.to, r.promotion}, legal[i])) m = legal[i];
    const double share = total ? 100.0 * bookCopies(r.weight, true) / total : 0.0;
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
  if (command == "build") return buildCommand(args);
  if (command == "import-polyglot") return importCommand(args);
  if (command == "show") return showCommand(args);
  return usage();
}
