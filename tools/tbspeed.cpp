/*
 * Measures how fast the tables answer probes. It decodes random table indexes into legal
 * positions, up to PositionsPerTable per side of each present record, and shuffles them. It then
 * times one pass with freshly reopened tables (cold), an untimed pass plus WarmRounds timed passes
 * over the first WarmPositions positions (warm), and finally whole-file decoding of each .emd file
 * found. Each position is laid out as a ProbeInput for TBProbeList. A fixed-seed xorshift sequence
 * drives both the sampling and the shuffle, so every run probes the same positions in the same
 * order.
 */
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "egtb/compress.h"
#include "egtb/tablebase.h"
#include "egtb/tbindex.h"
#include "egtb/tbrecords.h"
#include "platform/clock.h"
#include "tools/args.h"
#include "tools/tbspeed.h"

namespace {

constexpr int SpeedCacheKB = 16384;
// Sampling for a side stops after 50 × this many tries, so tables whose indexes are rarely legal
// cannot loop for long.
constexpr int PositionsPerTable = 20000;
constexpr int WarmPositions = 1000;
constexpr int WarmRounds = 200;

// The argument layout of TBProbeList: counts copied from the record, and for each color 6 groups
// of 4 square slots, where group g starts at slot 4*g.
struct ProbeInput {
  int32_t counts[10];
  int32_t white[24];
  int32_t black[24];
  int32_t side;
};

// A fixed sequence, so that every run probes the same positions.
uint64_t nextRandom(uint64_t& state) {
  // xorshift64 with shifts 13, 7 and 17; a zero state would stay zero, so the seed must be
  // nonzero.
  state ^= state << 13, state ^= state >> 7, state ^= state << 17;
  return state;
}

// The position's pieces in the groups the probe takes; the first-named side
// is White, so the board needs no turning.
ProbeInput probeInput(const TbRecord& r, int side, const uint8_t* squares) {
  // Zero-initialised, so unused square slots are 0.
  ProbeInput p{};
  for (int i = 0; i < 10; ++i) p.counts[i] = r.counts[i];
  int32_t* groups[2] = {p.white, p.black};
  int filled[2][6] = {};
  int color = 0;
  // The record name's letters walk the squares in order; the second 'k' switches to Black. For
  // example, "kqkr" puts squares[0] in white slot 0, squares[1] in white slot 20 (group 5),
  // squares[2] in black slot 0 and squares[3] in black slot 16.
  for (int i = 0, letter = 0; r.name[letter]; ++letter, ++i) {
    const char c = r.name[letter];
    if (c == 'k' && letter > 0) color = 1;
    // King 0, pawn 1, knight 2, bishop 3, rook 4; any other letter goes to group 5.
    const int group = c == 'k' ? 0 : c == 'p' ? 1 : c == 'n' ? 2 : c == 'b' ? 3 : c == 'r' ? 4 : 5;
    groups[color][4 * group + filled[color][group]++] = squares[i];
  }
  p.side = side;
  return p;
}

// `answered` sums TBProbeList's return values, and the rate is probes × 1e6 / µs; for example,
// 20000 probes in 50000 µs give 400000 probes/s. The rate is 0 when no time elapsed.
double probesPerSecond(const std::vector<ProbeInput>& inputs, int rounds, int& answered) {
  answered = 0;
  const int64_t start = tickUs();
  for (int round = 0; round < rounds; ++round)
    for (const ProbeInput& p : inputs) {
      int32_t score;
      answered += TBProbeList(p.counts, p.white, p.black, p.side, 0, &score);
    }
  const int64_t us = tickUs() - start;
  return us > 0 ? double(inputs.size()) * rounds * 1e6 / double(us) : 0;
}

}  // namespace

// "quenwald tb speed [--dir DIR]": probes per second with a cold and a warm
// block cache, over random legal positions of every table found.
int runTbSpeed(const ToolArgs& args, const std::string& dir) {
  // Extra words give status 2, which runTbTool turns into the usage text.
  if (!args.items.empty()) return 2;
  initTbRecords();
  initTbIndex();
  // A zero return from TBInitExtern means no tables were found in `dir`.
  if (TBInitExtern(dir.c_str(), SpeedCacheKB) == 0) {
    std::fprintf(stderr, "tb speed: no tables in %s\n", dir.c_str());
    TBExit();
    return 1;
  }
  uint8_t present[TbRecordCount] = {};
  // Fills one presence flag per record index.
  TBHasEndgames(present, TbRecordCount);
  std::vector<ProbeInput> inputs;
  uint64_t state = 0x9E3779B97F4A7C15ull;
  int tables = 0;
  for (int record = 1; record < TbRecordCount; ++record) {
    if (!present[record]) continue;
    const TbRecord& r = tbRecord(record);
    // A symmetric record has a single side.
    const int sides = r.flags & TbSymmetric ? 1 : 2;
    tables += sides;
    for (int side = 0; side < sides; ++side)
      for (int found = 0, tries = 0; found < PositionsPerTable && tries < 50 * PositionsPerTable;
           ++tries) {
        uint8_t squares[TbPiecesMax];
        int ep;
        // Picks an index within the side's table size.
        const uint64_t index = nextRandom(state) % r.size[side];
        // Skips indexes that do not decode, that decode with an en-passant square, or that give an
        // illegal placement.
        if (!tbPositionAt(record, side, index, squares, &ep) || ep != TbNoEnPassant ||
            !tbLegalPlacement(record, side, squares, ep))
          continue;
        inputs.push_back(probeInput(r, side, squares));
        ++found;
      }
  }
  // Shuffled, so that consecutive probes rarely share a block.
  for (size_t i = inputs.size(); i > 1; --i) std::swap(inputs[i - 1], inputs[nextRandom(state) % i]);

  // Closes and reopens the tables so the cold pass starts with every file closed and the block
  // cache empty.
  TBExit();
  TBInitExtern(dir.c_str(), SpeedCacheKB);
  int answered = 0;
  const double cold = probesPerSecond(inputs, 1, answered);
  std::printf("tables %d  positions %zu  cache %d KB\n", tables, inputs.size(), SpeedCacheKB);
  std::printf("cold cache: %.0f probes/s (%d answered; every table file closed, the block cache "
              "empty)\n", cold, answered);
  const std::vector<ProbeInput> few(inputs.begin(),
                                    inputs.begin() + std::min<size_t>(inputs.size(), WarmPositions));
  // Untimed pass that loads these positions' blocks into the cache.
  probesPerSecond(few, 1, answered);
  const double warm = probesPerSecond(few, WarmRounds, answered);
  std::printf("warm cache: %.0f probes/s (%zu positions probed %d times)\n", warm, few.size(),
              WarmRounds);
  // Closes the tables before timing the decoding.
  TBExit();

  // Compressed files: every block decoded once, the whole file at a time.
  uint64_t decoded = 0;
  const int64_t start = tickUs();
  for (int record = 1; record < TbRecordCount; ++record) {
    if (!present[record]) continue;
    // Both sides are tried even for symmetric records; a side without an .emd file is simply
    // skipped.
    for (int side = 0; side < 2; ++side) {
      std::string bytes;
      const std::string path = dir + "/" + tbRecord(record).name + (side ? ".nbb" : ".nbw") + ".emd";
      if (decompressFile(path, bytes)) decoded += bytes.size();
    }
  }
  const int64_t us = tickUs() - start;
  // Bytes per microsecond equal MB per second, so decoded / us is the rate directly.
  if (decoded && us > 0)
    std::printf("decoding: %.1f MB of compressed tables at %.0f MB/s\n", double(decoded) / 1e6,
                double(decoded) / double(us));
  return 0;
}
