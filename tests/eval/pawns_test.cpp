// Pawn structure: the cached pawn entry (scores, passers, scale, flags),
// its colour symmetry and hash behaviour, the per-node pawn terms and the
// lone bishop's colour term.
#include "eval/pawns.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "eval/root.h"
#include "eval/terms.h"
#include "eval_fixture.h"

namespace {

int mirrorSquare(int s) { return s ? ((s - 1) ^ 56) + 1 : 0; }
uint64_t mirrorBoard(uint64_t b) { return __builtin_bswap64(b); }

class PawnTest : public EvalTest {
 protected:
  void TearDown() override {
    setPawnHashSize(PawnHashMinEntries);
    EvalTest::TearDown();
  }

  // The entry of a FEN built from scratch, after the root is prepared.
  static PawnEntry entryOf(const std::string& fen, const EvalSettings& settings = {}) {
    PlyState& root = setupEval(fen, settings);
    PawnEntry e;
    evaluatePawns(position, root, e);
    return e;
  }

  // What the driver hands to the per-node terms.
  static EvalInfo infoOf(const std::string& fen) {
    PlyState& root = setupEval(fen);
    return EvalInfo{&position, &root, &probePawnHash(position, root), nullptr, gameStage,
                    false,     false};
  }
};

// Every field but key and stamp, one per line, so that a mismatch names it.
std::string dump(const PawnEntry& e) {
  std::ostringstream out;
  const auto row = [&](const char* name, const int8_t* v, int n) {
    out << name;
    for (int i = 0; i < n; ++i) out << ' ' << int(v[i]);
    out << '\n';
  };
  row("filePawns", e.filePawns, 10);
  for (int c = White; c <= Black; ++c) {
    out << "colour " << c << '\n';
    row(" colorFilePawns", e.colorFilePawns[c], 10);
    row(" rearmost", e.rearmost[c], 10);
    row(" onColour", e.onColour[c], 2);
    row(" blocked", e.blocked[c], 2);
    row(" nonPassedOnColour", e.nonPassedOnColour[c], 2);
    out << std::hex << " passed " << e.passed[c] << "\n weak " << e.weak[c] << "\n backward "
        << e.backward[c] << "\n pawnAttacks " << e.pawnAttacks[c] << "\n outposts " << e.outposts[c]
        << "\n kingRegion " << e.kingRegion[c] << std::dec << '\n';
    out << " count " << int(e.count[c]) << " isolated " << int(e.isolatedCount[c]) << '\n';
  }
  out << "pawnScore " << e.pawnScore << "\npawnEndingScore " << e.pawnEndingScore
      << "\nendingCorrection " << e.endingCorrection << "\nflags " << std::hex << e.flags
      << std::dec << "\nrookTerms " << int(e.rookTermWhite) << ' ' << int(e.rookTermBlack)
      << "\nbishopPairTerms " << int(e.bishopPairTermWhite) << ' ' << int(e.bishopPairTermBlack)
      << "\naverageFile " << int(e.averageFile) << "\nopenFiles " << int(e.openFiles)
      << "\nfewPawnsTerm " << int(e.fewPawnsTerm) << "\nspanScale " << int(e.spanScale)
      << "\nkeySquare " << int(e.keySquare) << '\n';
  return out.str();
}

// The entry the colour-flipped position must have: colours exchanged, ranks
// mirrored (which also exchanges light and dark squares), scores negated.
PawnEntry colourFlipped(const PawnEntry& e) {
  PawnEntry m = e;
  for (int c = White; c <= Black; ++c) {
    const int o = 1 - c;
    for (int f = 0; f < 10; ++f) {
      m.colorFilePawns[c][f] = e.colorFilePawns[o][f];
      m.rearmost[c][f] = int8_t(9 - e.rearmost[o][f]);
    }
    for (int k = 0; k < 2; ++k) {
      m.onColour[c][k] = e.onColour[o][1 - k];
      m.blocked[c][k] = e.blocked[o][1 - k];
      m.nonPassedOnColour[c][k] = e.nonPassedOnColour[o][1 - k];
    }
    m.count[c] = e.count[o];
    m.isolatedCount[c] = e.isolatedCount[o];
    m.passed[c] = mirrorBoard(e.passed[o]);
    m.weak[c] = mirrorBoard(e.weak[o]);
    m.backward[c] = mirrorBoard(e.backward[o]);
    m.pawnAttacks[c] = mirrorBoard(e.pawnAttacks[o]);
    m.outposts[c] = mirrorBoard(e.outposts[o]);
    m.kingRegion[c] = mirrorBoard(e.kingRegion[o]);
  }
  m.pawnScore = int16_t(-e.pawnScore);
  m.pawnEndingScore = int16_t(-e.pawnEndingScore);
  m.endingCorrection = int16_t(-e.endingCorrection);
  const uint16_t paired[3][2] = {{PawnLockedWhiteQueenside, PawnLockedBlackQueenside},
                                 {PawnLockedWhiteKingside, PawnLockedBlackKingside},
                                 {PawnWhitePasserFar, PawnBlackPasserFar}};
  m.flags = e.flags & (PawnOpenCentre | PawnClosedCentre | PawnFortress);
  for (const auto& p : paired) {
    if (e.flags & p[0]) m.flags |= p[1];
    if (e.flags & p[1]) m.flags |= p[0];
  }
  m.rookTermWhite = int8_t(-e.rookTermBlack);
  m.rookTermBlack = int8_t(-e.rookTermWhite);
  m.bishopPairTermWhite = int8_t(-e.bishopPairTermBlack);
  m.bishopPairTermBlack = int8_t(-e.bishopPairTermWhite);
  m.fewPawnsTerm = int8_t(-e.fewPawnsTerm);
  m.keySquare = int8_t(mirrorSquare(e.keySquare));
  return m;
}

// Full sets of pieces keep these in the opening stage, where no pawn counts
// as passed, so that the scores below hold the structure terms alone.
TEST_F(PawnTest, ScorePartsOfSimpleStructures) {
  struct Case {
    const char* fen;
    int pawnScore, pawnEndingScore, rookTermBlack, isolatedWhite;
  };
  const Case cases[] = {
      // Doubled d-pawns: -7 twice, -2 half-open, -15 isolated (-31); each pawn
      // weak: -10 for the d-file, -2 half-open (and -5 for Black's rooks);
      // two isolated pawns -2; two pawns more +4.
      {"rnbqkbnr/8/8/8/8/3P4/3P4/RNBQKBNR w KQkq - 0 1", -31 - 24 - 2 + 4, 0, -2 - 10, 2},
      // Eight pawns against none: +49, less 3 for each rook pawn (given back
      // in pawn endings).
      {"rnbqkbnr/8/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 49 - 6, 6, 0, 0},
  };
  for (const Case& c : cases) {
    const PawnEntry e = entryOf(c.fen);
    EXPECT_EQ(e.pawnScore, c.pawnScore) << c.fen;
    EXPECT_EQ(e.pawnEndingScore, c.pawnEndingScore) << c.fen;
    EXPECT_EQ(e.rookTermBlack, c.rookTermBlack) << c.fen;
    EXPECT_EQ(e.rookTermWhite, 0) << c.fen;
    EXPECT_EQ(e.isolatedCount[White], c.isolatedWhite) << c.fen;
  }
}

TEST_F(PawnTest, SpanScaleForPawnsOnFewFiles) {
  struct Case {
    const char* fen;
    int spanScale;
  };
  const Case cases[] = {
      {"4k3/1p1p4/8/8/8/8/1PPP4/4K3 w - - 0 1", 73},  // b..d, 3 v 2, no passer
      {"4k3/1p6/8/8/8/8/1P1P4/4K3 w - - 0 1", 78},    // the d-pawn is passed
      {"4k3/1p3p2/8/8/8/8/1PPP4/4K3 w - - 0 1", 0},   // b..f
      {"4k3/1p6/8/8/8/8/1PPP4/4K3 w - - 0 1", 0},     // 3 v 1
  };
  for (const Case& c : cases) EXPECT_EQ(entryOf(c.fen).spanScale, c.spanScale) << c.fen;
}

// The Passed Pawns options scale only the passer tables, so the difference
// between two settings is the passers' table values alone.
TEST_F(PawnTest, StaticPasserValues) {
  struct Case {
    const char* fen;
    bool endgameOption;
    int difference;  // pawnScore at 200 minus at 100
  };
  const Case cases[] = {
      // Middlegame root: a c6 passer is worth 108 instead of 54.
      {"rq3rk1/5ppp/2P5/8/8/8/5PPP/RQ3RK1 w - - 0 1", false, 108 - 54},
      // Ending root: c5 and d5 each 44, and only the c-pawn is connected (70).
      {"6k1/6pp/8/2PP4/8/8/6PP/6K1 w - - 0 1", true, 44 + 44 + 70},
  };
  for (const Case& c : cases) {
    EvalSettings doubled;
    (c.endgameOption ? doubled.passedPawnsEndgamePct : doubled.passedPawnsPct) = 200;
    const PawnEntry base = entryOf(c.fen);
    const PawnEntry more = entryOf(c.fen, doubled);
    EXPECT_EQ(more.pawnScore - base.pawnScore, c.difference) << c.fen;
    EXPECT_EQ(dump(colourFlipped(entryOf(flipFen(c.fen), doubled))), dump(more)) << c.fen;
  }
}

TEST_F(PawnTest, FlagsOfCentreWingsAndFortress) {
  struct Case {
    const char* fen;
    uint16_t flags;
  };
  const Case cases[] = {
      // Four or more pawns on the d- and e-files and five each on c..e and d..f.
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", PawnClosedCentre},
      {"r1bq1rk1/pp1nbppp/3p4/2pPp3/2P1P3/2N5/PP2BPPP/R1BQ1RK1 w - - 0 1", PawnClosedCentre},
      {"4k3/2pp1p2/8/8/8/8/2PPPP2/4K3 w - - 0 1", 0},  // half-closed
      {"4k3/pp6/8/8/8/8/PP6/4K3 w - - 0 1", PawnOpenCentre},
      // a4 and b3 against a5 and b4: no pawn can take, neither side opens a file.
      {"4k3/8/8/p7/Pp6/1P6/8/4K3 w - - 0 1",
       PawnOpenCentre | PawnLockedWhiteQueenside | PawnLockedBlackQueenside},
      // a4 and b5 can take each other.
      {"4k3/8/p7/1p6/P7/1P6/8/4K3 w - - 0 1", PawnOpenCentre},
      // A closed chain across the board: neither king gets through.
      {"8/k7/8/p1p1p1p1/PpPpPpPp/1P1P1P1P/8/K7 w - - 0 1",
       PawnFortress | PawnClosedCentre | PawnLockedWhiteQueenside | PawnLockedBlackQueenside |
           PawnLockedWhiteKingside | PawnLockedBlackKingside},
      // Without White's g- and h-pawns a king walks through g4.
      {"8/k7/8/p1p1p1p1/PpPpPp2/1P1P1P2/8/K7 w - - 0 1",
       PawnClosedCentre | PawnLockedWhiteQueenside | PawnLockedBlackQueenside},
      {"8/k3P3/8/8/8/8/8/K7 w - - 0 1", PawnWhitePasserFar | PawnOpenCentre},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(entryOf(c.fen).flags, c.flags) << c.fen;
  }
}

TEST_F(PawnTest, PreferOpenPositionsCountsAgainstTheEngine) {
  const char* closed = "r1bq1rk1/pp1nbppp/3p4/2pPp3/2P1P3/2N5/PP2BPPP/R1BQ1RK1 w - - 0 1";
  const char* halfClosed = "4k3/2pp1p2/8/8/8/8/2PPPP2/4K3 w - - 0 1";
  for (const auto& [fen, penalty] : {std::pair{closed, 20}, std::pair{halfClosed, 7}}) {
    EvalSettings s;
    s.preferOpenPositions = 1;
    const int base = entryOf(fen).pawnScore;
    s.engineSide = White;
    EXPECT_EQ(entryOf(fen, s).pawnScore, base - penalty) << fen;
    s.engineSide = Black;
    EXPECT_EQ(entryOf(fen, s).pawnScore, base + penalty) << fen;
  }
}

const char* const VariedFens[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 9",
    "r1bq1rk1/pp1nbppp/3p4/2pPp3/2P1P3/2N5/PP2BPPP/R1BQ1RK1 w - - 0 10",
    "rq3rk1/5ppp/2P5/3P4/8/8/5PPP/RQ3RK1 w - - 0 1",
    "r4rk1/1p3ppp/p1p5/3P4/1P6/P4N2/5PPP/2R2RK1 b - - 0 20",
    "8/5k2/8/1PP3p1/6P1/8/p4K2/8 w - - 0 1",
    "4k3/pp3p1p/4p3/8/8/2P1P3/P1P2PPP/4K3 w - - 0 1",
    "4k3/2p5/1p1p4/1P1P4/2P5/8/8/4K3 b - - 0 1",
    "8/k7/8/p1p1p1p1/PpPpPpPp/1P1P1P1P/8/K7 w - - 0 1",
    "4k3/1p6/p7/P7/1P6/8/6p1/4K3 w - - 0 1",
    "2r3k1/5ppp/8/3p4/3P4/8/5PPP/2R3K1 w - - 0 1",
    "8/8/4k3/4p3/4P3/4K3/8/8 w - - 0 1",
    "4k3/8/8/8/8/8/8/R3K3 w - - 0 1",
};

TEST_F(PawnTest, ColourFlipMirrorsTheEntry) {
  for (const char* fen : VariedFens) {
    const std::string flipped = flipFen(fen);
    EXPECT_EQ(dump(colourFlipped(entryOf(flipped))), dump(entryOf(fen))) << fen;
    EvalSettings engineWhite, engineBlack;
    engineWhite.preferOpenPositions = engineBlack.preferOpenPositions = 1;
    engineBlack.engineSide = Black;
    EXPECT_EQ(dump(colourFlipped(entryOf(flipped, engineBlack))), dump(entryOf(fen, engineWhite)))
        << fen;
  }
}

TEST_F(PawnTest, TheEntryIsTheSameWhoeverIsToMove) {
  for (const char* fen : VariedFens) {
    std::string other = fen;
    other[other.find(' ') + 1] = other[other.find(' ') + 1] == 'w' ? 'b' : 'w';
    EXPECT_EQ(dump(entryOf(other)), dump(entryOf(fen))) << fen;
  }
}

TEST_F(PawnTest, AHashHitEqualsARebuild) {
  setPawnHashSize(4096);
  for (const char* fen : VariedFens) {
    PlyState& root = setupEval(fen);
    clearPawnHash();
    // A cleared slot is no entry, also for the keys of a board without pawns.
    EXPECT_EQ(findPawnEntry(root), nullptr) << fen;
    const PawnEntry& built = probePawnHash(position, root);
    EXPECT_EQ(findPawnEntry(root), &built) << fen;
    const PawnEntry& hit = probePawnHash(position, root);
    EXPECT_EQ(&hit, &built) << fen;
    PawnEntry fresh;
    evaluatePawns(position, root, fresh);
    EXPECT_EQ(dump(hit), dump(fresh)) << fen;
    EXPECT_EQ(hit.key, fresh.key) << fen;
    EXPECT_EQ(hit.stamp, fresh.stamp) << fen;
  }
  // Other options: the old entry no longer counts.
  PlyState& root = setupEval(VariedFens[1]);
  probePawnHash(position, root);
  EvalSettings s;
  s.passedPawnsPct = 150;
  EXPECT_EQ(findPawnEntry(setupEval(VariedFens[1], s)), nullptr);
}

// The entry outlives a new root that changes the evaluation's root values or
// options but none of the entry's own inputs, and only such a root; what
// survives is what a rebuild under the new root gives.
TEST_F(PawnTest, AnEntryOutlivesRootsThatLeaveItsInputsAlone) {
  setPawnHashSize(4096);
  const auto with = [](auto change) {
    EvalSettings s;
    change(s);
    return s;
  };
  const EvalSettings usual;
  const EvalSettings openForWhite = with([](EvalSettings& s) { s.preferOpenPositions = 1; });
  const struct {
    const char* what;
    const char* before;
    EvalSettings beforeSettings;
    const char* after;
    EvalSettings afterSettings;
    bool kept;
  } cases[] = {
      {"the white king to the other wing",
       "r4rk1/pppq1b2/2n5/8/3P4/2N5/PPPQ1B2/R4RK1 w - - 0 1", usual,
       "r4rk1/pppq1b2/2n5/8/3P4/2N5/PPPQ1B2/R1K2R2 w - - 0 1", usual, true},
      {"castling rights given up", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
       usual, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w kq - 0 1", usual, true},
      {"an option the pawns do not read", VariedFens[1], usual, VariedFens[1],
       with([](EvalSettings& s) { s.kingSafetyPct = 150; }), true},
      {"rooks exchanged: the root becomes an ending",
       "r1b2rk1/pp3ppp/2n2n2/8/8/2N2N2/PP3PPP/R1B2RK1 w - - 0 1", usual,
       "2b3k1/pp3ppp/2n2n2/8/8/2N2N2/PP3PPP/2B3K1 w - - 0 1", usual, false},
      {"the endgame passer values", VariedFens[1], usual, VariedFens[1],
       with([](EvalSettings& s) { s.passedPawnsEndgamePct = 60; }), false},
      {"the centre preference changes sides", VariedFens[1], openForWhite, VariedFens[1],
       with([](EvalSettings& s) { s.preferOpenPositions = 1, s.engineSide = Black; }), false},
  };
  for (const auto& c : cases) {
    clearPawnHash();
    probePawnHash(position, setupEval(c.before, c.beforeSettings));
    const uint32_t oldEvalStamp = evalStamp;
    PlyState& root = setupEval(c.after, c.afterSettings);
    const PawnEntry* kept = findPawnEntry(root);
    EXPECT_EQ(kept != nullptr, c.kept) << c.what;
    if (!kept) continue;
    // Cached evaluations did not survive this root change.
    EXPECT_NE(evalStamp & 0xFFFF, oldEvalStamp & 0xFFFF) << c.what;
    PawnEntry fresh;
    evaluatePawns(position, root, fresh);
    EXPECT_EQ(dump(*kept), dump(fresh)) << c.what;
  }
}

TEST_F(PawnTest, HashSizeIsAPowerOfTwoWithinLimits) {
  const std::pair<int, int> cases[] = {{0, PawnHashMinEntries},
                                       {-3, PawnHashMinEntries},
                                       {3000, 2048},
                                       {4096, 4096},
                                       {1 << 24, PawnHashMaxEntries}};
  for (const auto& [asked, size] : cases) {
    setPawnHashSize(asked);
    EXPECT_EQ(pawnHashSize(), size) << asked;
  }
}

TEST_F(PawnTest, PerNodeTermsOfAttackedPawns) {
  struct Case {
    const char* fen;
    int color;
    const char* square;
    int expected;
  };
  // Knights c6 and f5 attack the weak d4, the knight f3 defends it.
  const char* weak = "7k/8/2n5/5n2/3P4/5N2/8/K7 w - - 0 1";
  // c3 is backward behind b4 and d4; the knight a4 attacks it, e2 defends it.
  const char* backward = "7k/8/2p5/8/nP1P4/2P5/4N3/K7 w - - 0 1";
  const Case cases[] = {
      {weak, White, "d4", 3 - 20},
      {"7k/8/2n5/5n2/3P4/8/8/K7 w - - 0 1", White, "d4", -20 - 5},
      {backward, White, "c3", -6},
      {"7k/8/2p5/8/nP1P4/2P5/8/K7 w - - 0 1", White, "c3", -6 - 5},
      {"7k/8/2p5/8/nP1P4/2P5/4N3/K7 w - - 0 1", White, "b4", 0},  // not attacked
  };
  for (const Case& c : cases) {
    const EvalInfo info = infoOf(c.fen);
    EXPECT_EQ(evaluatePawnTerms(info, c.color, sq(c.square)), c.expected) << c.fen;
    const EvalInfo flipped = infoOf(flipFen(c.fen));
    EXPECT_EQ(evaluatePawnTerms(flipped, 1 - c.color, mirrorSquare(sq(c.square))), c.expected)
        << flipFen(c.fen);
  }
  const PawnEntry& e = *infoOf(weak).pawns;
  EXPECT_EQ(e.weak[White], uint64_t(1) << (sq("d4") - 1));
  const PawnEntry& b = *infoOf(backward).pawns;
  EXPECT_EQ(b.backward[White], uint64_t(1) << (sq("c3") - 1));
  EXPECT_EQ(b.weak[White], 0u);
}

TEST_F(PawnTest, BishopColourOfALoneBishop) {
  struct Case {
    const char* fen;
    int expected;  // White's bishop, White's view
  };
  // White pawns c2, e2, g2 on light squares, d2 on dark; Black's d7 on a
  // light square, c7, e7, g7 on dark ones; no passers.
  const Case cases[] = {
      {"4k3/2ppp1p1/8/8/8/8/2PPP1P1/1N2KB2 w - - 0 1", -5},     // light bishop: 3 - 1
      {"4k3/2ppp1p1/8/8/8/8/2PPP1P1/1NB1K3 w - - 0 1", 5},      // dark bishop: 1 - 3
      {"4k3/2ppp1p1/8/8/8/8/2PPP1P1/4KB2 w - - 0 1", -5 - 8},   // alone: (1 - 3) x 4
      {"4k3/2ppp1p1/8/8/8/8/2PPP1P1/R3KB2 w - - 0 1", -5 - 4},  // with a rook: x 2
  };
  for (const Case& c : cases) {
    EXPECT_EQ(evaluateBishopColour(infoOf(c.fen), White), c.expected) << c.fen;
    EXPECT_EQ(evaluateBishopColour(infoOf(flipFen(c.fen)), Black), c.expected) << flipFen(c.fen);
  }
}

}  // namespace
