/*
 * Builds and checks the bitbase files for the endings named on the command line. The runner takes
 * a command word, pulls out the option flags, expands names such as all4 into a deduplicated
 * material list, and hands that list to generate or verify. Generation writes one file per
 * material with its progress on standard error, then writes the folder's list of bases.
 * Verification loads the folder's bitbases and the distance-to-mate tables for each material. It
 * probes every legal position without en passant, counts where the bitbase verdict and the sign of
 * the table byte differ, and times probes on a sample.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "egtb/bitbase/bbgenerate.h"
#include "egtb/bitbase/bbload.h"
#include "egtb/bitbase/datasets.h"
#include "egtb/bitbase/segment.h"
#include "egtb/tbindex.h"
#include "egtb/tbrecords.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/input.h"
#include "tools/args.h"
#include "tools/tools.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: quenwald bitbase generate NAME... [--dir DIR] [--tb-dir DIR] [--one-side]\n"
               "                                        (NAME: kqkr, ..., all3, all4, all5)\n"
               "       quenwald bitbase verify NAME... [--dir DIR] [--tb-dir DIR]\n");
  return 2;
}

// The materials the names stand for, normalised; false (after a message)
// when a name is none.
bool materialsOf(const std::vector<std::string>& names, std::vector<BbMaterial>& out) {
  for (const std::string& name : names) {
    std::vector<std::string> expanded;
    // A name of four characters made of all and a digit stands for every material with that many
    // pieces, and a digit outside BbGeneratedPiecesMin to BbGeneratedPiecesMax fails at once. A
    // longer name such as all10 goes to bbMaterialOf as a single name.
    if (name.size() == 4 && name.compare(0, 3, "all") == 0 && name[3] >= '0' && name[3] <= '9') {
      const int pieces = name[3] - '0';
      if (pieces < BbGeneratedPiecesMin || pieces > BbGeneratedPiecesMax) {
        std::fprintf(stderr, "quenwald: %s: bitbases hold %d to %d pieces\n", name.c_str(),
                     BbGeneratedPiecesMin, BbGeneratedPiecesMax);
        return false;
      }
      expanded = bbMaterialNames(pieces);
    } else {
      expanded.push_back(name);
    }
    for (const std::string& one : expanded) {
      BbMaterial m;
      if (!bbMaterialOf(one, m)) {
        std::fprintf(stderr, "quenwald: %s: not a material of %d to %d pieces\n", one.c_str(),
                     BbGeneratedPiecesMin, BbGeneratedPiecesMax);
        return false;
      }
      // Materials are kept once each, by name, in first-seen order, so a name given twice or also
      // produced by an allN expansion is listed only once.
      bool seen = false;
      for (const BbMaterial& o : out) seen = seen || o.name == m.name;
      if (!seen) out.push_back(m);
    }
  }
  return true;
}

// ----------------------------------------------------------------- generate

void onTables(void*, int record) {
  std::fprintf(stderr, "%s: distance-to-mate tables missing, generated first\n",
               tbRecord(record).name);
}

void onTablePass(void*, int record, int pass, int percent) {
  const bool terminal = errorIsTerminal();
  // On a terminal each report rewrites one line with a carriage return. Elsewhere only the 0%
  // report of each pass is printed, so a log gets one line per pass.
  if (!terminal && percent != 0) return;
  // Pass 0 is shown as moves, and any later pass as its number less one, so pass 3 prints as level
  // 2.
  const std::string what = pass == 0 ? "moves" : "level " + std::to_string(pass - 1);
  std::fprintf(stderr, "%s%s %s: %3d%%%s", terminal ? "\r" : "", tbRecord(record).name,
               what.c_str(), percent, terminal ? "  " : "\n");
}

void onSegment(void*, const std::string& entry, uint64_t bytes) {
  // Blanks out the progress line left on the terminal before the segment's own line is printed.
  if (errorIsTerminal()) std::fprintf(stderr, "\r%40s\r", "");
  std::fprintf(stderr, "%s: %llu bytes\n", entry.c_str(), static_cast<unsigned long long>(bytes));
}

int generateCommand(const std::vector<BbMaterial>& materials, const std::string& dir,
                    const std::string& tbDir, BbSides sides) {
  if (!folderReady(dir) || !folderReady(tbDir)) return 2;
  for (const BbMaterial& m : materials) {
    const BbGenerateReport report{{onTables, onTablePass, nullptr, nullptr}, onSegment, nullptr};
    const int64_t start = tickUs();
    std::string error;
    BbGenerated g;
    if (!generateBitbase(m, dir, tbDir, sides, report, g, error)) {
      std::fprintf(stderr, "quenwald: %s\n", error.c_str());
      return 1;
    }
    uint64_t bytes = 0;
    // The size is read from the written file, and bytes stays 0 when it cannot be read.
    fileSize(dir + "/" + m.name + ".tbe", bytes);
    // "wtm b": White to move, indexed from Black's king.
    std::string held;
    // White to move is listed first, so a result holding both sides prints something like "wtm b
    // btm w". Each part names the side whose king the index starts from.
    for (const int side : {1, 0})
      if (g.side[side])
        held += std::string(held.empty() ? "" : " ") + (side ? "wtm " : "btm ") +
                (g.blackReference[side] ? "b" : "w");
    std::printf("%-10s bytes %llu  %s  wins %llu  draws %llu  losses %llu  seconds %.1f\n",
                (m.name + ".tbe").c_str(), static_cast<unsigned long long>(bytes), held.c_str(),
                static_cast<unsigned long long>(g.verdicts[0]),
                static_cast<unsigned long long>(g.verdicts[1]),
                static_cast<unsigned long long>(g.verdicts[2]),
                double(tickUs() - start) / 1e6);
    std::fflush(stdout);
  }
  std::string error;
  if (!writeBasesList(dir, error)) {
    std::fprintf(stderr, "quenwald: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

// ------------------------------------------------------------------- verify

constexpr int ShownDisagreements = 5;
// The speed run keeps at most 2^16 positions, 65,536, and makes 2^22 probes, 4,194,304, cycling
// through them.
constexpr size_t SpeedSample = 1 << 16;  // positions kept for the speed measure
constexpr size_t SpeedProbes = 1 << 22;  // probes it makes

// One position in the form probe passes to Probe6: squares 0 to 63 with the file in the low three
// bits, and piece codes for up to four more men. A zero code closes a shorter list, which describe
// relies on.
struct ProbeInput {
  int8_t whiteKing, blackKing, whiteToMove;
  int8_t code[4], square[4];
};

int32_t probe(const ProbeInput& p) {
  return Probe6(p.whiteKing, p.blackKing, p.whiteToMove, 0, p.code[0], p.square[0], p.code[1],
                p.square[1], p.code[2], p.square[2], p.code[3], p.square[3]);
}

// A symmetry of the board the position may be seen in: with pawns only the
// mirror of files, else any of eight.
int turned(int g, bool pawns, int s) {
  // With pawns only the file mirror keeps their direction, so an odd g flips the file bits with s
  // ^ 7 and an even g leaves the square as it is.
  if (pawns) return g & 1 ? s ^ 7 : s;
  int f = s & 7, r = s >> 3;
  if (g & 1) f = 7 - f;
  if (g & 2) r = 7 - r;
  // Bit 1 mirrors files, bit 2 mirrors ranks and bit 4 swaps file and rank. For example, s = 10
  // (c2) with g = 7 gives file 5 and rank 6, which the swap turns into file 6, rank 5, square 46.
  if (g & 4) std::swap(f, r);
  return f + 8 * r;
}

// The position of a side table's squares (the record's name order, its
// first side's pawns moving up) on the board, with the first side White
// or, colours exchanged, Black; seen turned by `g`.
ProbeInput boardInput(const TbRecord& r, const uint8_t* squares, bool firstIsWhite,
                      bool firstToMove, int g) {
  ProbeInput p{};
  // A record whose name contains a p has pawns, so only the file mirror is allowed for it.
  const bool pawns = std::strchr(r.name, 'p') != nullptr;
  // XOR with 56 flips the rank, so when the first side is Black its pawns move down the board.
  const int flip = firstIsWhite ? 0 : 56;
  bool first = true;
  int n = 0;
  for (int i = 0; r.name[i]; ++i) {
    // The second k in the name starts the other side's men. For kqkr, k and q belong to the first
    // side, and k and r to the second.
    if (i > 0 && r.name[i] == 'k') first = false;
    const bool white = first == firstIsWhite;
    const int8_t sq = int8_t(turned(g, pawns, squares[i] ^ flip));
    if (r.name[i] == 'k') {
      (white ? p.whiteKing : p.blackKing) = sq;
      continue;
    }
    // The letter's index in qrbnp gives the piece, so a white queen is code 2 and a black rook
    // code 9, matching the letters describe prints.
    const int letter = int(std::strchr("qrbnp", r.name[i]) - "qrbnp");
    p.code[n] = int8_t((white ? 2 : 8) + letter);
    p.square[n++] = sq;
  }
  // White is to move when the first side both moves and is White, or when neither holds.
  p.whiteToMove = firstToMove == firstIsWhite;
  return p;
}

// Probes of positions met in the check (every 64th, mirror images and all),
// again and again: the file's diagrams stay in the cache as in a search
// that keeps to one ending.
double probesPerSecond(const std::vector<ProbeInput>& sample) {
  if (sample.empty()) return 0;
  int32_t sum = 0;
  size_t done = 0;
  const int64_t start = tickUs();
  // The whole sample is cycled each time, so done can pass SpeedProbes by up to one sample less
  // one. A full sample of 65,536 positions takes exactly 64 passes.
  while (done < SpeedProbes)
    for (const ProbeInput& p : sample) sum += probe(p), ++done;
  const int64_t us = std::max<int64_t>(1, tickUs() - start);
  return sum == -1 ? 0 : double(done) * 1e6 / double(us);  // the sum keeps the probes made
}

std::string describe(const ProbeInput& p) {
  static const char Codes[] = ".KQRBNPkqrbnp";
  // A square prints as a file letter from its low three bits and a rank digit from the rest, so
  // square 46 prints as g6.
  std::string s = std::string("K") + char('a' + (p.whiteKing & 7)) +
                  char('1' + (p.whiteKing >> 3)) + " k" + char('a' + (p.blackKing & 7)) +
                  char('1' + (p.blackKing >> 3));
  for (int i = 0; i < 4 && p.code[i]; ++i)
    s += std::string(" ") + Codes[p.code[i]] + char('a' + (p.square[i] & 7)) +
         char('1' + (p.square[i] >> 3));
  return s + (p.whiteToMove ? " white to move" : " black to move");
}

int verifyCommand(const std::vector<BbMaterial>& materials, const std::string& dir,
                  const std::string& tbDir) {
  if (!folderReady(tbDir)) return 2;
  uint64_t disagreements = 0;
  // The whole folder, as the engine would load it: a file that holds one
  // side to move answers the other through captures into other materials.
  loadBitbaseSet(dir.c_str(), nullptr, nullptr);
  for (const BbMaterial& m : materials) {
    std::vector<ProbeInput> sample;
    const std::string path = dir + "/" + m.name + ".tbe";
    // GetChecksumCond must return 0 and LoadDataset must return 1 for each file, or the whole run
    // stops with status 1.
    if (GetChecksumCond(path.c_str()) != 0 || LoadDataset(path.c_str()) != 1) {
      std::fprintf(stderr, "quenwald: %s cannot be loaded\n", path.c_str());
      return 1;
    }
    const TbGenerateReport quiet{onTables, onTablePass, nullptr, nullptr};
    BbTables t;
    std::string error;
    if (!loadBbTables(m, tbDir, quiet, t, error)) {
      std::fprintf(stderr, "quenwald: %s\n", error.c_str());
      return 1;
    }
    const TbRecord& r = tbRecord(t.record);
    // A symmetric record has one table, and each of its positions is checked twice below, once for
    // each colour assignment.
    const int sides = r.flags & TbSymmetric ? 1 : 2;
    uint64_t checked = 0, wrong = 0;
    for (int side = 0; side < sides; ++side)
      for (uint64_t index = 0; index < r.size[side]; ++index) {
        uint8_t squares[TbPiecesMax];
        int ep;
        // Indices that decode to no position, positions with en passant and illegal placements are
        // skipped here, and unavailable bytes just after.
        if (!tbPositionAt(t.record, side, index, squares, &ep) || ep != TbNoEnPassant ||
            !tbLegalPlacement(t.record, side, squares, ep))
          continue;
        const int8_t stored = int8_t(t.bytes[side][size_t(index)]);
        if (stored == TbByteUnavailable) continue;
        // Only the sign of the stored byte is compared: any positive value is a win, any negative
        // value a loss, and zero a draw.
        const int want = stored > 0 ? BitbaseWin : stored < 0 ? BitbaseLoss : BitbaseDraw;
        // A symmetric record's one table holds the other side to move too,
        // with colours exchanged.
        for (int exchanged = 0; exchanged < (sides == 1 ? 2 : 1); ++exchanged) {
          const bool firstIsWhite = t.whiteFirst != (exchanged == 1);
          const ProbeInput p =
              boardInput(r, squares, firstIsWhite, side == TbFirstToMove, int(index % 8));
          const int got = probe(p);
          ++checked;
          // Every 64th probe is kept for the speed measure until 65,536 are held.
          if (checked % 64 == 0 && sample.size() < SpeedSample) sample.push_back(p);
          if (got == want) continue;
          // Only the first five disagreements of each material are printed, but all of them are
          // counted.
          if (++wrong <= ShownDisagreements)
            std::printf("%s: %s: bitbase %d, tables %d\n", m.name.c_str(), describe(p).c_str(), got,
                        want);
        }
      }
    std::printf("%-10s positions %llu  disagreements %llu  probes per second %.0f\n",
                (m.name + ".tbe").c_str(), static_cast<unsigned long long>(checked),
                static_cast<unsigned long long>(wrong), probesPerSecond(sample));
    std::fflush(stdout);
    disagreements += wrong;
  }
  UnloadAll();
  return disagreements == 0 ? 0 : 1;
}

}  // namespace

int runBitbaseTool(int argc, const char* const* argv) {
  ToolArgs args = toolArgs(argc, argv);
  if (args.items.empty()) return usage();
  const std::string command = args.items.front();
  args.items.erase(args.items.begin());
  std::string dir = "quenwaldbases", tbDir = "tb";
  // Flags are taken out before the names are read, so they may stand anywhere after the command
  // word.
  const BbSides sides = takeFlag(args, "--one-side") ? BbSides::Smaller : BbSides::Both;
  // takeValue returns -1 when --dir or --tb-dir comes last with no value after it, and that prints
  // usage.
  if (takeValue(args, "--dir", dir) < 0 || takeValue(args, "--tb-dir", tbDir) < 0) return usage();
  if (args.items.empty()) return usage();
  std::vector<BbMaterial> materials;
  if (!materialsOf(args.items, materials)) return 2;
  // Names are checked before the command word, so an unknown command given with bad names reports
  // the names first.
  if (command == "generate") return generateCommand(materials, dir, tbDir, sides);
  if (command == "verify") return verifyCommand(materials, dir, tbDir);
  return usage();
}
