// King safety: hand-counted kings, the escape-square and queen-contact
// terms, the evaluation-warning mark, the board terms of the driver, the
// root corrections and colour symmetry. The pawn entry is filled by hand:
// per-file counts from the board and the flags each case names.
#include <gtest/gtest.h>

#include <string>

#include "board/makemove.h"
#include "eval/king.h"
#include "eval/passed.h"
#include "eval/pawns.h"
#include "eval/prepare.h"
#include "eval/root.h"
#include "eval/tables.h"
#include "eval/terms.h"
#include "eval_fixture.h"

namespace {

enum Mode { Middlegame, Ending, EndingByCaptures };

// The locked-wing flags name a colour; the others do not.
uint16_t flipFlags(uint16_t f) {
  const uint16_t locked = PawnLockedWhiteQueenside | PawnLockedBlackQueenside |
                          PawnLockedWhiteKingside | PawnLockedBlackKingside;
  const uint16_t swapped = uint16_t(((f & 0x05) << 1) | ((f & 0x0A) >> 1));
  return uint16_t((f & ~locked) | swapped);
}

class KingTest : public EvalTest {
 protected:
  EvalInfo& setup(const std::string& fen, Mode mode = Middlegame, uint16_t flags = 0,
                  const EvalSettings& settings = EvalSettings{}) {
    ply = &setupEval(fen, settings);
    fillEntry(flags);
    info = EvalInfo{&position, ply, &entry, &scratch, gameStage, mode != Middlegame,
                    mode == EndingByCaptures};
    return info;
  }

  void fillEntry(uint16_t flags) {
    entry = PawnEntry{};
    for (int s = 1; s < SquareNb; ++s)
      if (kindOf(position.board[s]) == Pawn) {
        ++entry.filePawns[Squares.file[s]];
        ++entry.colorFilePawns[colorOf(position.board[s])][Squares.file[s]];
      }
    entry.flags = flags;
  }

  PlyState* ply = nullptr;
  PawnEntry entry{};
  PasserScratch scratch{};
  EvalInfo info{};
};

// A black king on g8 behind f7, g7, h7; the white queen reaches no square
// near it. Unattacked: A = A0[0] = 6, weighted 2/3, 1/2 or whole by the
// centre; (-4 - (6 + 10) * 0 / 64) * 6 / 10 = -2; +14 (g7) +20 (h7).
const char* const QuietShelter = "6k1/5ppp/8/8/8/8/4PPPP/3Q2K1 w - - 0 1";
// Qh5 and Ng5 both hit h7: a supported contact, and h8 has no way out.
const char* const SupportedContact = "6nk/6pp/8/6NQ/8/8/5PPP/6K1 w - - 0 1";

struct SafetyCase {
  const char* fen;
  Mode mode;
  uint16_t flags;
  int32_t black;  // the black king's safety; the flipped white king's too
  const char* why;
};

const SafetyCase SafetyCases[] = {
    {QuietShelter, Middlegame, 0, 4 - 2 + 34, "A = 6 at two thirds"},
    {QuietShelter, Middlegame, PawnClosedCentre, 6 - 2 + 34, "A = 6 whole"},
    {QuietShelter, Middlegame, PawnOpenCentre, 3 - 2 + 34, "A = 6 halved"},
    // A bishop on f7 instead of the pawn: D = 1, (2 - 4) * 6 / 10 = -1.
    {"6k1/5bpp/8/8/8/8/4PPPP/3Q2K1 w - - 0 1", Middlegame, 0, 4 - 1 + 34, "a piece in front"},
    // White's king on b1: +21 (g7), +3 (White's h-pawn), +26 (h7); no white
    // g-pawn -6.
    {"6k1/5ppp/8/8/8/8/PPP1P2P/1K1Q4 w - - 0 1", Middlegame, 0, 4 - 2 + 50 - 6,
     "enemy king on the far wing"},
    // The e5 pawn hits f6: A = A0[1] = 2 -> 1, S1 = 1: (-4 - 4) * 6 / 10 = -4;
    // +21 (g7) +20 (h7); no white g-pawn -6.
    {"6k1/5ppp/8/4P3/8/8/PPP1P2P/3Q2K1 w - - 0 1", Middlegame, 0, 1 - 4 + 41 - 6, "pawn on e5"},
    // Contact on h7 (one defender) -20, no escape -27; A = A0[2] - 7 = -10,
    // 2/3 of it -6; a = 2, x = 1, S1 = 2 (g6, h6), S2 = 1 (g5), p = 4:
    // ((-6 - 4) * 2 - 4 - 21 - 1) * 7 / 10 = -32; +14 (g7) +20 (h7).
    {SupportedContact, Middlegame, 0, -20 - 27 - 6 - 32 + 34, "supported queen, no escape"},
    // Only the pawn on g6 attacks (f7, h7): a = 2, A = A0[1] = 2, 2/3 of it 1;
    // D = 1 (g6 held by king and f7), p = 1 (f7) + 2 (h6): S = -12;
    // ((-6 + 1) * 2 - 4 + 2 - 12) * 6 / 10 = -14; the pawn in front +30, h6 +8.
    {"8/5pk1/6Pp/8/8/8/5PP1/3Q2K1 w - - 0 1", Middlegame, 0, 1 - 14 + 30 + 8,
     "enemy pawn in front, pawns beside and in front"},
    // Queenside, enemy king on the far wing, phase 9: A = 6 -> 4,
    // -4 * 9 / 10 = -3; +26 (a7) +21 (b7); no white b-pawn -9.
    {"1k6/ppp5/8/8/8/8/5PPP/3Q1RK1 w - - 0 1", Middlegame, 0, 4 - 3 + 47 - 9, "queenside shelter"},
    // Only c7 left: S = -25, (-4 + 6 - 25) * 9 / 10 = -20; -9; with rooks and
    // the kings apart: no b-pawn -15, no a-pawn on either side -30.
    {"1k6/2p5/8/8/8/8/5PPP/3Q1RK1 w - - 0 1", Middlegame, 0, 4 - 20 - 9 - 15 - 30,
     "queenside files open for the rooks"},
    // The same with a white a-pawn: +3, and -15 instead of -30.
    {"1k6/2p5/8/8/8/8/P4PPP/3Q1RK1 w - - 0 1", Middlegame, 0, 4 - 20 + 3 - 9 - 15 - 15,
     "only White keeps an a-pawn"},
    // Kings on the same wing, phase 9: A = 6 -> 4, -4 * 9 / 10 = -3; +14 (b7);
    // no a-pawns and the queen on the b-file -20.
    {"1k6/1pp5/8/8/8/8/1PP2PPP/1QKR4 w - - 0 1", Middlegame, 0, 4 - 3 + 14 - 20,
     "same wing, a-file open"},
    {"1k6/1pp5/p7/8/8/8/1PP2PPP/1QKR4 w - - 0 1", Middlegame, 0, 4 - 3 + 8 + 14,
     "same wing, a6 pawn"},
    // Qh3 alone on h7 and h8: -5 each; A = A0[1] - 6 = -4 -> -2; a = 2 + 1,
    // S1 = 1 (h6), S2 = 2 (f5, h5): ((-9 - 2) * 2 - 4 - 2) * 9 / 10 = -25;
    // +14 (g7); same wing, no h-pawns, queen on the h-file -20.
    {"6k1/5pp1/8/8/8/7Q/5PP1/5RK1 w - - 0 1", Middlegame, 0, -10 - 2 - 25 + 14 - 20,
     "lone queen on an open h-file"},
    // Rook and knight on f7 (one defender): n = 2, x = 1, phase 4, on the
    // edge: -(6 * 2 + 20 * 1) * 4 / 10.
    {"6k1/R4ppp/8/4N3/8/8/5PPP/6K1 w - - 0 1", Ending, 0, -12, "ending, king on the edge"},
    // f7 twice, g6 once (three defenders): n = 3, x = 1: -(3 + 1) * 4 / 2.
    {"8/R4pkp/6p1/4N3/8/8/5PPP/6K1 w - - 0 1", Ending, 0, -8, "ending, king off the edge"},
    {"6k1/6p1/6P1/8/8/8/8/N5K1 w - - 0 1", Ending, 0, -15, "ending, light attacker: the ram alone"},
    // Queen, phase 6: the shelter of h7 alone (p = 2) counts: -25 * 6 / 10.
    {"6k1/7p/8/8/8/8/4PPPP/3Q2K1 w - - 0 1", Ending, 0, -15, "ending against a queen"},
};

TEST_F(KingTest, HandCountedKings) {
  for (const SafetyCase& c : SafetyCases) {
    EXPECT_EQ(kingSafety(setup(c.fen, c.mode, c.flags), Black), c.black) << c.why;
    EXPECT_EQ(kingSafety(setup(flipFen(c.fen), c.mode, flipFlags(c.flags)), White), c.black)
        << c.why << " (flipped)";
  }
}

// Each pair differs only by a black knight on g8, the last square the king
// on h8 could step to: closing it costs -27 with a supported queen contact
// (another attacker, or a slider behind the queen on its line), else -12.
struct EscapeCase {
  const char* closed;
  const char* open;
  int32_t cost;
  const char* why;
};

const EscapeCase EscapeCases[] = {
    {SupportedContact, "7k/6pp/8/6NQ/8/8/5PPP/6K1 w - - 0 1", -27, "knight beside the queen"},
    {"6nk/6pp/8/7Q/8/7R/5PP1/6K1 w - - 0 1", "7k/6pp/8/7Q/8/7R/5PP1/6K1 w - - 0 1", -27,
     "rook behind the queen"},
    {"6nk/6pp/8/7Q/8/8/5PPP/6K1 w - - 0 1", "7k/6pp/8/7Q/8/8/5PPP/6K1 w - - 0 1", -12,
     "queen alone"},
    {"6nk/6pp/8/7Q/8/7B/5PP1/6K1 w - - 0 1", "7k/6pp/8/7Q/8/7B/5PP1/6K1 w - - 0 1", -12,
     "a bishop behind on a file backs nothing"},
};

TEST_F(KingTest, NoEscapeSquare) {
  for (const EscapeCase& c : EscapeCases) {
    const int32_t closed = kingSafety(setup(c.closed), Black);
    const int32_t open = kingSafety(setup(c.open), Black);
    EXPECT_EQ(closed - open, c.cost) << c.why;
    const int32_t closedFlipped = kingSafety(setup(flipFen(c.closed)), White);
    const int32_t openFlipped = kingSafety(setup(flipFen(c.open)), White);
    EXPECT_EQ(closedFlipped - openFlipped, c.cost) << c.why << " (flipped)";
  }
}

struct WarningCase {
  const char* fen;
  int32_t flagA;
  bool marked;
  const char* why;
};

const WarningCase WarningCases[] = {
    {SupportedContact, 1, true, "supported contact, h7 defended once, attacker to move"},
    {SupportedContact, 0, false, "switch off"},
    {"6nk/6pp/8/6NQ/8/8/5PPP/6K1 b - - 0 1", 1, false, "defender to move"},
    {"6bk/6pp/8/6NQ/8/8/5PPP/6K1 w - - 0 1", 1, false, "h7 defended twice"},
    {"6nk/6pp/8/7Q/8/7R/5PP1/6K1 w - - 0 1", 1, true, "rook behind the queen"},
    {"6nk/6pp/8/7Q/8/8/5PPP/6K1 w - - 0 1", 1, false, "queen alone"},
};

TEST_F(KingTest, EvaluationWarningMark) {
  for (const WarningCase& c : WarningCases) {
    EvalSettings settings;
    settings.combinationsFlagA = c.flagA;
    kingSafety(setup(c.fen, Middlegame, 0, settings), Black);
    EXPECT_EQ(ply->evalWarning != 0, c.marked) << c.why;
    kingSafety(setup(flipFen(c.fen), Middlegame, 0, settings), White);
    EXPECT_EQ(ply->evalWarning != 0, c.marked) << c.why << " (flipped)";
  }
}

// Driver terms, White's view.
const char* const CastledApart = "2kr1q2/ppp2ppp/8/8/8/8/PP3PPP/R2Q1RK1 w - - 0 1";

struct BoardCase {
  const char* fen;
  uint16_t flags;
  int32_t board;
  const char* why;
};

const BoardCase BoardCases[] = {
    // Both kings on e1/e8 between their rooks, only White has lost castling:
    // -4 * Black's phase 16. Tables and files are the same for both kings.
    {"r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQK2R w kq - 0 1", 0, -64,
     "uncastled king between rooks"},
    // Without Black's queen: -2 * Black's phase 10.
    {"r1b1k2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQK2R w kq - 0 1", 0, -20,
     "uncastled king, no enemy queen"},
    // Stern table: g1 -3 - 2, c8 -5 - (-2): -5 + 3. Rooks a1, f1 do not
    // enclose g1. Open files: c8 has a single c-pawn -2 and an empty d-file
    // -1, times White's phase 12; nothing at g1.
    {CastledApart, 0, -2 + 36, "stern table and open files"},
    {CastledApart, PawnClosedCentre, 36, "closed centre: no stern table"},
    {CastledApart, PawnLockedBlackKingside, -2 + 36 + 20, "Black cannot open the g-file"},
    {CastledApart, PawnLockedWhiteKingside, -2 + 36, "locked wing without a king there"},
    {CastledApart, PawnLockedWhiteQueenside, -2 + 36, "c8 is not on the a- or b-file"},
};

TEST_F(KingTest, BoardTermsOfTheDriver) {
  for (const BoardCase& c : BoardCases) {
    KingTerms terms{};
    evaluateKings(setup(c.fen, Middlegame, c.flags), terms);
    EXPECT_EQ(terms.board, c.board) << c.why;
  }
}

// The king tables follow the material a capture leaves.
struct CaptureCase {
  const char* fen;
  const char* from;
  const char* to;
  int32_t board;
  const char* why;
};

const CaptureCase CaptureCases[] = {
    // Black keeps R, R, N: the white king on e1 takes the active table,
    // 8 - (-11); the black king the stern one, -12 - (-11). Black's phase 7
    // spares White's uncastled king, White's 13 does not spare Black's: +52.
    // The e-file is empty, the d-file too: -4 * 7 for White, -4 * 13 for Black.
    {"r3k2r/ppp2ppp/2n5/3q4/3Q4/2N5/PPP2PPP/R3K2R w - - 0 1", "d4", "d5", 19 + 1 + 52 - 28 + 52,
     "queen gone, light opponent"},
    // An ending by captures: only the ending corrections, g1: -5 - (2 + 6),
    // e8: -2 - (-11).
    {"r3k3/ppp2ppp/8/3q4/3Q4/8/PPP2PPP/R5K1 w - - 0 1", "d4", "d5", -13 - 9, "ending by captures"},
};

TEST_F(KingTest, KingTablesAfterCaptures) {
  const auto square = [](const char* n) { return makeSquare(n[0] - 'a', n[1] - '1'); };
  for (const CaptureCase& c : CaptureCases) {
    PlyState& root = setupEval(c.fen);
    const int from = square(c.from), to = square(c.to);
    root.move = makeMoveWord(from, to, position.board[from], position.board[to]);
    PlyState* child = makeMove(position, root);
    ASSERT_NE(child, nullptr) << c.why;
    fillEntry(0);
    const bool byCaptures = endingByCaptures(position, *child);
    EvalInfo node{&position, child, &entry, &scratch, gameStage, byCaptures, byCaptures};
    KingTerms terms{};
    evaluateKings(node, terms);
    EXPECT_EQ(terms.board, c.board) << c.why;
    unmakeMove(position, root);
  }
}

struct SymmetryCase {
  const char* fen;
  Mode mode;
  uint16_t flags;
};

const SymmetryCase SymmetryCases[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", Middlegame, 0},
    {"r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R2QKB1R w KQ - 0 8", Middlegame,
     PawnClosedCentre},
    {"2kr3r/ppp2ppp/2n5/4q3/4P3/2N2Q2/PPP2PPP/R4RK1 b - - 0 1", Middlegame, PawnOpenCentre},
    {SupportedContact, Middlegame, PawnLockedBlackKingside},
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
     EndingByCaptures, 0},
    {"8/R4pkp/6p1/4N3/8/8/5PPP/6K1 w - - 0 1", Ending, 0},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", Middlegame,
     PawnLockedWhiteKingside | PawnLockedBlackQueenside},
    {"1k1r3r/pp3ppp/8/3q4/3Q4/8/PP3PPP/2KR3R w - - 0 1", EndingByCaptures, 0},
    {"1k6/pp6/P7/8/4p3/8/5PPP/q5K1 w - - 0 1", Ending, 0},
    {"r4rk1/5ppp/4p1P1/1q6/8/2Q5/PP3PP1/1K1R3R b - - 0 1", Middlegame, PawnLockedWhiteQueenside},
    // Two black queens: which one threatens must not depend on list order.
    {"r3k2r/Pppp1ppp/5n2/nP1PP3/BBPb2N1/Pq3N1P/1q4P1/Rb1Q2RK w k - 0 1", Middlegame, 0},
};

TEST_F(KingTest, ColourFlipNegatesTheKings) {
  for (const SymmetryCase& c : SymmetryCases) {
    KingTerms terms{}, flipped{};
    const int32_t v = evaluateKings(setup(c.fen, c.mode, c.flags), terms);
    const int32_t w = evaluateKings(setup(flipFen(c.fen), c.mode, flipFlags(c.flags)), flipped);
    EXPECT_EQ(v, -w) << c.fen;
    EXPECT_EQ(terms.white, flipped.black) << c.fen;
    EXPECT_EQ(terms.board, -flipped.board) << c.fen;
  }
}

struct WingCase {
  const char* fen;
  bool sameWing;
};

const WingCase WingCases[] = {
    {"r4rk1/pppq1b2/2n5/8/8/2N5/PPPQ1B2/R4RK1 w - - 0 1", true},  // corner tweaks on g1, g8
    {"1k1r3r/pp3ppp/8/3q4/3Q4/8/PP3PPP/2KR3R w - - 0 1", true},
    {CastledApart, false},
    {"3k4/8/8/8/8/8/8/2K5 w - - 0 1", false},  // the d-file is no wing
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false},
};

// A corrected king value is the target table's value whatever the root
// built into pieceSquare; the stern table lies below the opening table.
TEST_F(KingTest, RootCorrectionsLeadToTheirTables) {
  for (const WingCase& c : WingCases) {
    setup(c.fen);
    EXPECT_EQ(kingCorrections.sameWing, c.sameWing) << c.fen;
    for (int color = White; color <= Black; ++color)
      for (int s = 1; s < SquareNb; ++s) {
        const int32_t inUse = pieceSquare[makePiece(color, King)][s];
        ASSERT_EQ(inUse + kingCorrections.active[color][s], tableValue(kingActiveTable, color, s));
        ASSERT_EQ(inUse + kingCorrections.ending[color][s], tableValue(kingEndingTable, color, s));
        ASSERT_LT(kingCorrections.middlegame[color][s], 0);
      }
  }
}

}  // namespace
