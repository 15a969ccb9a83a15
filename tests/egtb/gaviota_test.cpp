// Every legal position of the three-piece endings against Gaviota's tables,
// read through their public probe. Skipped where they are not installed.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "board/types.h"
#include "egtb/retro.h"

#ifdef QUENWALD_GAVIOTA
#include <gtb-probe.h>
#include <sys/stat.h>
#endif

namespace {

#ifdef QUENWALD_GAVIOTA

unsigned char gaviotaPiece(int code) {
  switch (kindOf(code)) {
    case King: return tb_KING;
    case Queen: return tb_QUEEN;
    case Rook: return tb_ROOK;
    case Bishop: return tb_BISHOP;
    case Knight: return tb_KNIGHT;
    default: return tb_PAWN;
  }
}

// Opens Gaviota's tables for one test and closes them again, so that the
// leak check sees nothing of theirs left.
struct GaviotaSession {
  const char** paths = nullptr;
  bool ready = false;
  GaviotaSession() {
    struct stat st;
    if (stat(QUENWALD_GAVIOTA_TABLES, &st) != 0) return;
    paths = tbpaths_add(tbpaths_init(), QUENWALD_GAVIOTA_TABLES);
    tb_init(0, tb_CP1, paths);
    tbcache_init(16 * 1024 * 1024, 0);
    ready = (tb_availability() & 2) != 0;
  }
  ~GaviotaSession() {
    if (!paths) return;
    tbcache_done();
    tb_done();
    tbpaths_done(paths);
  }
};

// Our value turned into Gaviota's answer: who mates and in how many plies.
struct Verdict {
  unsigned info;
  unsigned plies;
};

Verdict expectedVerdict(int32_t v, int side) {
  const unsigned winnerIsWhite = (v > 0) == (side == White);
  if (v == RetroDraw) return {tb_DRAW, 0};
  if (v == RetroMated) return {side == White ? unsigned(tb_BMATE) : unsigned(tb_WMATE), 0};
  if (v > 0) return {winnerIsWhite ? unsigned(tb_WMATE) : unsigned(tb_BMATE), unsigned(2 * v - 1)};
  return {winnerIsWhite ? unsigned(tb_WMATE) : unsigned(tb_BMATE), unsigned(-2 * v)};
}

TEST(RetroGaviota, EveryThreePiecePositionAgrees) {
  const GaviotaSession gaviota;
  if (!gaviota.ready) GTEST_SKIP() << "Gaviota tables not found in " QUENWALD_GAVIOTA_TABLES;
  std::vector<RetroTable> known;
  for (const char* name : {"kqk", "krk", "kbk", "knk", "kpk"}) {
    RetroTable t;
    std::string error;
    ASSERT_TRUE(generateTable(name, t, error, &known)) << error;
    long compared = 0, mismatches = 0;
    const uint32_t size = retroTableSize(t.pieceCount);
    for (uint32_t index = 0; index < size; ++index) {
      const int32_t v = t.values[index];
      if (v == RetroIllegal) continue;
      const int side = int(index >> (6 * t.pieceCount));
      unsigned wSq[RetroPiecesMax + 1], bSq[RetroPiecesMax + 1];
      unsigned char wPc[RetroPiecesMax + 1], bPc[RetroPiecesMax + 1];
      int w = 0, b = 0;
      for (int i = 0; i < t.pieceCount; ++i) {
        const unsigned sq = (index >> (6 * (t.pieceCount - 1 - i))) & 63;
        if (colorOf(t.pieces[i]) == White) wSq[w] = sq, wPc[w++] = gaviotaPiece(t.pieces[i]);
        else bSq[b] = sq, bPc[b++] = gaviotaPiece(t.pieces[i]);
      }
      wSq[w] = bSq[b] = tb_NOSQUARE;
      wPc[w] = bPc[b] = tb_NOPIECE;
      unsigned info = tb_UNKNOWN, plies = 0;
      const bool probed = tb_probe_hard(side == White ? tb_WHITE_TO_MOVE : tb_BLACK_TO_MOVE,
                                        tb_NOSQUARE, tb_NOCASTLE, wSq, bSq, wPc, bPc, &info,
                                        &plies);
      const Verdict want = expectedVerdict(v, side);
      ++compared;
      if (probed && info == want.info && (info == tb_DRAW || plies == want.plies)) continue;
      if (++mismatches <= 5)
        ADD_FAILURE() << name << " index " << index << ": ours " << v << ", Gaviota "
                      << (probed ? int(info) : -1) << " in " << plies << " plies";
    }
    EXPECT_EQ(mismatches, 0) << name;
    EXPECT_GT(compared, 100000) << name;
    std::printf("%s: %ld positions agree with Gaviota\n", name, compared - mismatches);
    known.push_back(std::move(t));
  }
}

#else

TEST(RetroGaviota, EveryThreePiecePositionAgrees) {
  GTEST_SKIP() << "built without Gaviota's probe library (libgaviotatb-dev)";
}

#endif

}  // namespace
