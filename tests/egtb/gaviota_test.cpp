// Every legal position of the three-piece endings, as the generated files
// hold it, against Gaviota's tables read through their public probe.
// Skipped where they are not installed.
#include <gtest/gtest.h>

#include "board/types.h"
#include "egtb/generate.h"
#include "tables_fixture.h"

#ifdef QUENWALD_GAVIOTA
#include <gtb-probe.h>
#include <sys/stat.h>
#endif

namespace {

#ifdef QUENWALD_GAVIOTA

unsigned char gaviotaPiece(int code) {
  // Kinds other than king, queen, rook, bishop and knight are sent as a pawn.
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
    // When the tables folder does not exist, `paths` stays null, `ready` stays false and the
    // destructor does nothing.
    if (stat(QUENWALD_GAVIOTA_TABLES, &st) != 0) return;
    paths = tbpaths_add(tbpaths_init(), QUENWALD_GAVIOTA_TABLES);
    tb_init(0, tb_CP1, paths);
    tbcache_init(16 * 1024 * 1024, 0);
    // Ready only when tb_availability reports the bit valued 2.
    ready = (tb_availability() & 2) != 0;
  }
  ~GaviotaSession() {
    if (!paths) return;
    tbcache_done();
    tb_done();
    tbpaths_done(paths);
  }
};

// A stored byte as Gaviota's answer: who mates, in how many plies.
struct Verdict {
  unsigned info;
  unsigned plies;
};

Verdict expectedVerdict(int8_t b, int side) {
  // A positive byte b is a win for the side to move in 2 * (127 - b) - 1 plies, so 126 is mate in
  // 1. A negative byte is a loss in 2 * (b + 126) plies, so -126 means already mated, in 0 plies.
  if (b == TbByteDraw) return {tb_DRAW, 0};
  const bool moverWins = b > 0;
  const unsigned plies = moverWins ? unsigned(2 * (127 - b) - 1) : unsigned(2 * (b + 126));
  // White wins when the mover wins with White to move, or loses with Black to move.
  const bool whiteWins = moverWins == (side == White);
  return {whiteWins ? unsigned(tb_WMATE) : unsigned(tb_BMATE), plies};
}

TEST(GeneratedGaviota, EveryThreePiecePositionAgrees) {
  const GaviotaSession gaviota;
  if (!gaviota.ready) GTEST_SKIP() << "Gaviota tables not found in " QUENWALD_GAVIOTA_TABLES;
  for (const char* name : {"kqk", "krk", "kbk", "knk", "kpk"}) {
    const int record = generatedRecord(name);
    ASSERT_NE(record, 0) << name;
    long compared = 0, mismatches = 0;
    ModelPosition p;
    for (int side = 0; side < 2; ++side)
      for (int a = 0; a < 64; ++a)
        for (int b = 0; b < 64; ++b)
          for (int c = 0; c < 64; ++c) {
            // Name order: the first king, its piece, the second king.
            const int pieceCode = makePiece(White, name[1] == 'q'   ? Queen
                                                   : name[1] == 'r' ? Rook
                                                   : name[1] == 'b' ? Bishop
                                                   : name[1] == 'n' ? Knight
                                                                    : Pawn);
            // White king on a, White's piece on b, Black king on c, `side` to move, and -1 for no
            // en-passant square.
            p = ModelPosition{{{WKing, a}, {pieceCode, b}, {makePiece(Black, King), c}}, side, -1};
            if (!modelLegal(p)) continue;
            const int8_t stored = modelByte(p);
            // Gaviota's square and piece lists end with tb_NOSQUARE and tb_NOPIECE.
            unsigned wSq[3] = {unsigned(a), unsigned(b), tb_NOSQUARE};
            unsigned bSq[2] = {unsigned(c), tb_NOSQUARE};
            unsigned char wPc[3] = {tb_KING, gaviotaPiece(pieceCode), tb_NOPIECE};
            unsigned char bPc[2] = {tb_KING, tb_NOPIECE};
            unsigned info = tb_UNKNOWN, plies = 0;
            const bool probed = tb_probe_hard(side == White ? tb_WHITE_TO_MOVE : tb_BLACK_TO_MOVE,
                                              tb_NOSQUARE, tb_NOCASTLE, wSq, bSq, wPc, bPc, &info,
                                              &plies);
            const Verdict want = expectedVerdict(stored, side);
            ++compared;
            // Draws match on the verdict alone; wins must also match in plies.
            if (probed && info == want.info && (info == tb_DRAW || plies == want.plies)) continue;
            // Only the first five mismatches of an ending are reported, but all of them are
            // counted.
            if (++mismatches <= 5)
              ADD_FAILURE() << name << " side " << side << " squares " << a << " " << b << " "
                            << c << ": stored " << int(stored) << ", Gaviota "
                            << (probed ? int(info) : -1) << " in " << plies << " plies";
          }
    EXPECT_EQ(mismatches, 0) << name;
    // More than 100000 compared positions shows the loops reached a real share of the ending.
    EXPECT_GT(compared, 100000) << name;
  }
}

#else

TEST(GeneratedGaviota, EveryThreePiecePositionAgrees) {
  // The same test name, so a build without the library shows it as skipped rather than absent.
  GTEST_SKIP() << "built without Gaviota's probe library (libgaviotatb-dev)";
}

#endif

}  // namespace
