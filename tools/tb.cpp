/*
 * Runs the "tb" tool: it generates distance-to-mate tables for named records or for whole
 * piece-count groups, probes one FEN for its distance and best move, compresses table files into
 * verified .emd copies, or hands off to the speed test. runTbTool removes the subcommand word and
 * the --dir value from the arguments and sets up the record list, then dispatches to one of the
 * subcommands. Each subcommand returns 0 on success, 1 for a failure while working, and 2 after
 * usage or refused input. Generation reports through three callbacks that share a vector of
 * finished records, so a record built as another's dependency is not built again.
 */
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "board/game.h"
#include "board/legalmoves.h"
#include "board/makemove.h"
#include "board/position.h"
#include "board/setup.h"
#include "egtb/compress.h"
#include "egtb/generate.h"
#include "egtb/probe.h"
#include "egtb/tablebase.h"
#include "egtb/tbrecords.h"
#include "platform/files.h"
#include "platform/input.h"
#include "services/output.h"
#include "tools/args.h"
#include "tools/tbspeed.h"
#include "tools/tools.h"

namespace {

// The block cache size in KB that one probe command opens the tables with.
constexpr int32_t ProbeCacheKB = 4096;

int usage() {
  std::fprintf(stderr,
               "usage: quenwald tb generate NAME... [--dir DIR] [--compress]   (NAME: kqkr, ..., "
               "all3, all4, all5)\n"
               "       quenwald tb probe FEN [--dir DIR]\n"
               "       quenwald tb compress FILE... [--keep]\n"
               "       quenwald tb speed [--dir DIR]\n");
  // Returns 2, the usage-error status, so a caller can end with `return usage();`.
  return 2;
}

// ----------------------------------------------------------------- generate

void onDependency(void*, int record) {
  // Reports a record whose prerequisite tables were missing and were generated before it; the
  // context pointer is not used.
  std::fprintf(stderr, "%s: files missing, generated first\n", tbRecord(record).name);
}

// On a terminal the line is rewritten; elsewhere (a log) one line per pass.
void onProgress(void*, int record, int pass, int percent) {
  const bool terminal = errorIsTerminal();
  // Off a terminal only the 0% report of each pass prints, which gives one log line per pass.
  if (!terminal && percent != 0) return;
  // Pass 0 is move generation, and pass p ≥ 1 prints as "level p-1"; for example, pass 3 prints as
  // "level 2".
  const std::string what = pass == 0 ? "moves" : "level " + std::to_string(pass - 1);
  // On a terminal the text starts with a carriage return and ends without a newline, so the next
  // report overwrites it in place.
  std::fprintf(stderr, "%s%s %s: %3d%%%s", terminal ? "\r" : "", tbRecord(record).name,
               what.c_str(), percent, terminal ? "  " : "\n");
}

// `made` is generateCommand's vector<bool>, indexed by record; marking s.record here makes the
// later loop skip that record.
void onWritten(void* made, const TbTableSummary& s) {
  (*static_cast<std::vector<bool>*>(made))[size_t(s.record)] = true;
  // Blanks out a pending progress line before the summary is printed.
  if (errorIsTerminal()) std::fprintf(stderr, "\r%40s\r", "");
  std::printf("%-10s positions %llu  wins %llu  draws %llu  losses %llu  longest mate %d\n",
              tbFileName(s.record, s.side).c_str(), static_cast<unsigned long long>(s.positions),
              static_cast<unsigned long long>(s.wins), static_cast<unsigned long long>(s.draws),
              static_cast<unsigned long long>(s.losses), s.longestMate);
  // Flushed so that each summary appears at once, in order with the progress written to stderr.
  std::fflush(stdout);
}

// The records a name stands for; false (after a message) when none.
bool recordsOf(const std::string& name, std::vector<int>& out) {
  // "allN" with N a digit from 3 to 9 selects every record of N pieces; for example, "all4" gives
  // pieces = 4.
  if (name.size() == 4 && name.compare(0, 3, "all") == 0 && name[3] >= '3' && name[3] <= '9') {
    const int pieces = name[3] - '0';
    if (pieces > TbGeneratedPiecesMax) {
      std::fprintf(stderr, "quenwald: %s: tables of more than %d pieces are not generated\n",
                   name.c_str(), TbGeneratedPiecesMax);
      return false;
    }
    // Starts at 1, because tbRecordByName returns 0 for an unknown name.
    for (int r = 1; r < TbRecordCount; ++r)
      if (tbRecord(r).pieceCount == pieces) out.push_back(r);
    return true;
  }
  const int record = tbRecordByName(name.c_str());
  if (record == 0) {
    std::fprintf(stderr, "quenwald: unknown record %s\n", name.c_str());
    return false;
  }
  // A single named record obeys the same piece limit as an "allN" group.
  if (tbRecord(record).pieceCount > TbGeneratedPiecesMax) {
    std::fprintf(stderr, "quenwald: %s: tables of more than %d pieces are not generated\n",
                 name.c_str(), TbGeneratedPiecesMax);
    return false;
  }
  out.push_back(record);
  return true;
}

// Every name is resolved before the folder is checked and before anything is generated, so one bad
// name stops the command without doing any work. --compress is taken out of the words first so
// that it is not read as a name.
int generateCommand(ToolArgs& args, const std::string& dir) {
  const bool compress = takeFlag(args, "--compress");
  if (args.items.empty()) return usage();
  std::vector<int> records;
  for (const std::string& name : args.items)
    if (!recordsOf(name, records)) return 2;
  if (!folderReady(dir)) return 2;
  // Records made on the way as another's dependency are not made again.
  std::vector<bool> made(TbRecordCount);
  // Binds the three callbacks, with &made as the context they receive.
  const TbGenerateReport report{onDependency, onProgress, onWritten, &made};
  for (int record : records) {
    // Skips records that were listed twice (for example "kqkr all4") as well as records already
    // built as a dependency.
    if (made[size_t(record)]) continue;
    std::string error;
    // The first failure stops the remaining records with status 1; the leading newline ends any
    // open progress line.
    if (!generateTables(record, dir, report, error, compress)) {
      std::fprintf(stderr, "\nquenwald: %s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}

// -------------------------------------------------------------------- probe

// The tables' distance for the side to move; bare kings are a draw,
// which no table holds.
bool probeBoard(const Position& pos, const PlyState& ps, int32_t& score) {
  // A piece total of 2 means only the two kings are left.
  if (ps.pieceTotal == 2) {
    score = 0;
    return true;
  }
  return probeTablebaseDistance(pos, ps, score);
}

int probeCommand(ToolArgs& args, const std::string& dir) {
  const std::string fen = fenText(args);
  if (fen.empty()) return usage();
  // The FEN is read as standard chess, not Chess960.
  chess960 = 0;
  if (!setupToolPosition(fen)) return 2;
  TBInitExtern(dir.c_str(), ProbeCacheKB);
  PlyState& root = prepareRootBoard(position);
  int32_t score = 0;
  if (!probeBoard(position, root, score)) {
    // A position the tables lack is reported, not treated as an error, and the status is 0.
    std::printf("not in tables\n");
    TBExit();
    return 0;
  }
  // The move to the successor the tables rank best: for a win the quickest
  // loss for the opponent, for a loss the slowest win, else a draw.
  Move legal[MovesPerPly];
  const int n = generateLegalMoves(position, root, legal);
  Move best = MoveNone;
  int32_t bestRank = 0;
  for (int i = 0; i < n; ++i) {
    root.move = legal[i];
    PlyState* child = makeMove(position, root);
    // Moves that makeMove refuses, returning null, are skipped.
    if (!child) continue;
    int32_t after = 0;
    // The child's score is from the opponent's point of view, the side to move after the move.
    const bool known = probeBoard(position, *child, after);
    unmakeMove(position, root);
    if (!known) continue;
    // Example: a child score of -1 ranks 999 and -5 ranks 995, so the quickest loss for the
    // opponent wins; a child score of 7 ranks -993 and 3 ranks -997, so the slowest opponent win
    // is preferred; draws rank 0, between the two.
    const int32_t rank = after < 0 ? 1000 + after : after > 0 ? -1000 + after : 0;
    // The first known move is always taken; on a tie the earlier move stays.
    if (best == MoveNone || rank > bestRank) best = legal[i], bestRank = rank;
  }
  // Clears the move left over from the trial loop.
  root.move = MoveNone;
  // A positive distance prints unchanged; a negative one prints as -score-1, so -3 gives "mated
  // 2".
  if (score > 0) std::printf("mate %d", score);
  // As UCI counts: the moves the loser still makes, 0 when mated now.
  else if (score < 0)
    std::printf("mated %d", -score - 1);
  else
    std::printf("draw");
  if (best != MoveNone) std::printf(" bestmove %s", moveText(best).c_str());
  std::printf("\n");
  TBExit();
  return 0;
}

// ----------------------------------------------------------------- compress

bool readWhole(const std::string& path, std::string& bytes) {
  // An empty file yields an empty string and true without reading anything.
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  const long length = fileLength(file);
  // A negative length from fileLength counts as a read failure.
  bool ok = length >= 0;
  if (ok) {
    bytes.assign(size_t(length), '\0');
    ok = length == 0 || readBytesAt(file, 0, bytes.data(), bytes.size());
  }
  std::fclose(file);
  return ok;
}

// The original goes only when its compressed copy reads back whole.
bool readsBack(const std::string& path, const std::string& original) {
  std::string decoded;
  // Decodes the written .emd file and compares it byte for byte with the source.
  return decompressFile(path, decoded) && decoded == original;
}

// On a terminal the percentage is rewritten in place; elsewhere only the
// start and the end of each file show.
void onCompressProgress(void* name, int percent) {
  const bool terminal = errorIsTerminal();
  // Off a terminal only the 0% and 100% reports print.
  if (!terminal && percent != 0 && percent != 100) return;
  // On a terminal the newline comes only at 100%; elsewhere every printed report ends its own
  // line.
  std::fprintf(stderr, "%s%s: compressing %3d%%%s", terminal ? "\r" : "",
               static_cast<const char*>(name), percent, terminal && percent < 100 ? "" : "\n");
}

// Files are handled in order, and the first failure stops the command; files done before it keep
// their .emd copies.
int compressCommand(ToolArgs& args) {
  const bool keep = takeFlag(args, "--keep");
  if (args.items.empty()) return usage();
  for (const std::string& path : args.items) {
    std::string bytes;
    // An input already ending in ".emd" is refused with status 2.
    if (path.size() >= 4 && path.compare(path.size() - 4, 4, ".emd") == 0) {
      std::fprintf(stderr, "quenwald: %s: already compressed\n", path.c_str());
      return 2;
    }
    if (!readWhole(path, bytes)) {
      std::fprintf(stderr, "quenwald: %s: cannot be read\n", path.c_str());
      return 1;
    }
    // An empty file is refused with status 2, which also keeps the ratio below from dividing by
    // zero.
    if (bytes.empty()) {
      std::fprintf(stderr, "quenwald: %s: empty, nothing to compress\n", path.c_str());
      return 2;
    }
    // The file's path is passed as the progress context, so onCompressProgress can name the file.
    const std::string packed =
        compressTable(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                      onCompressProgress, const_cast<char*>(path.c_str()));
    const std::string target = path + ".emd";
    std::string error;
    // An empty result from compressTable counts as failure; the message uses the writer's error
    // text when it has one.
    if (packed.empty() || !writeFileReplacing(target, packed, error)) {
      std::fprintf(stderr, "quenwald: %s: %s\n", target.c_str(),
                   error.empty() ? "cannot be compressed" : error.c_str());
      return 1;
    }
    // On a mismatch the new .emd file is deleted and the original is left in place.
    if (!readsBack(target, bytes)) {
      std::remove(target.c_str());
      std::fprintf(stderr, "quenwald: %s: does not read back; %s kept\n", target.c_str(),
                   path.c_str());
      return 1;
    }
    // The original is removed only after its copy has read back whole, and not at all with --keep.
    if (!keep && std::remove(path.c_str()) != 0) {
      std::fprintf(stderr, "quenwald: %s: cannot be removed\n", path.c_str());
      return 1;
    }
    // For example, 1000 bytes packed to 250 prints "(25.0%)".
    std::printf("%s: %zu -> %zu bytes (%.1f%%)\n", target.c_str(), bytes.size(), packed.size(),
                100.0 * double(packed.size()) / double(bytes.size()));
  }
  return 0;
}

}  // namespace

int runTbTool(int argc, const char* const* argv) {
  ToolArgs args = toolArgs(argc, argv);
  if (args.items.empty()) return usage();
  // The first word is the subcommand; the words after it go to the subcommand.
  const std::string command = args.items.front();
  args.items.erase(args.items.begin());
  std::string dir = ".";
  // --dir, default ".", is removed before dispatch, so no subcommand sees it among its words;
  // compress does not use it.
  if (takeValue(args, "--dir", dir) < 0) return usage();
  // Must come before any record lookup by recordsOf, tbRecord or tbFileName.
  initTbRecords();
  if (command == "generate") return generateCommand(args, dir);
  if (command == "probe") return probeCommand(args, dir);
  if (command == "compress") return compressCommand(args);
  if (command == "speed") {
    const int r = runTbSpeed(args, dir);
    // runTbSpeed's status 2 means extra arguments, so the usage text is printed here.
    return r == 2 ? usage() : r;
  }
  return usage();
}
