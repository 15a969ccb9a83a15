// The dataset manager and its probes: entries by name, colours and sides,
// the reference king, unsound and truncated data, and answers derived from
// the positions after each move (checked against the board's own moves).
#include "egtb/bitbase/datasets.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "bb_fixture.h"
#include "board/makemove.h"
#include "board_fixture.h"

namespace {

int sq(const char* name) { return (name[0] - 'a') + 8 * (name[1] - '1'); }

const uint8_t* bytesOf(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

void load(const std::vector<TbeEntry>& entries) {
  const std::string file = tbeFileBytes(entries);
  ASSERT_EQ(loadDatasetBytes(bytesOf(file), file.size()), 1);
}

constexpr int KrkLevels = 16, KpkLevels = 17, FourLevels = 20;

class BitbaseDatasets : public testing::Test {
 protected:
  void SetUp() override { UnloadAll(); }
  void TearDown() override { UnloadAll(); }
};

TEST_F(BitbaseDatasets, LoadedMaterialIsFoundAndUnloaded) {
  EXPECT_EQ(GetMaxNumberOfPiecesLoaded(), 0);
  const int64_t empty = GetMemoryConsumption();
  EXPECT_EQ(Probe3(sq("e1"), sq("e8"), 1, 0, BbWhiteRook, sq("a1")), -1);
  load({{"krk.wtm0w", constantSegment(KrkLevels, BitbaseWin)},
        {"kqkr.btm2w", constantSegment(FourLevels, BitbaseLoss)}});
  EXPECT_EQ(GetMaxNumberOfPiecesLoaded(), 4);
  EXPECT_GT(GetMemoryConsumption(), empty);
  EXPECT_TRUE(Exists3(BbWhiteRook));
  EXPECT_TRUE(Exists3(BbBlackRook));  // the same material, colours exchanged
  EXPECT_TRUE(Exists4(BbBlackRook, BbWhiteQueen));
  EXPECT_TRUE(Exists6(0, BbBlackQueen, 0, BbWhiteRook));
  EXPECT_FALSE(Exists3(BbWhiteQueen));
  EXPECT_FALSE(Exists4(BbWhiteRook, BbBlackRook));
  EXPECT_FALSE(Exists3(BbWhiteKing));
  EXPECT_EQ(Probe3(sq("e1"), sq("e8"), 1, 0, BbWhiteRook, sq("a1")), BitbaseWin);
  EXPECT_EQ(Probe6(sq("e1"), sq("e8"), 1, 0, 0, 0, BbWhiteRook, sq("a1"), 0, 0, 0, 0), BitbaseWin);
  // kqkr with Black to move: only segment 2 (kings on d3, d4 and their images).
  EXPECT_EQ(Probe4(sq("d4"), sq("h8"), 0, 0, BbWhiteQueen, sq("a1"), BbBlackRook, sq("b7")),
            BitbaseLoss);
  UnloadAll();
  EXPECT_EQ(GetMaxNumberOfPiecesLoaded(), 0);
  EXPECT_EQ(GetMemoryConsumption(), empty);
  EXPECT_FALSE(Exists3(BbWhiteRook));
  EXPECT_EQ(Probe3(sq("e1"), sq("e8"), 1, 0, BbWhiteRook, sq("a1")), -1);
}

TEST_F(BitbaseDatasets, EntryNamesDecideMaterialSideAndSegment) {
  const struct {
    const char* name;
    int wtm;  // the side whose probe it answers, -1 when refused
  } cases[] = {
      {"krk.wtm0w", 1},   {"krk.btm0w", 0},   {"krk.xyzw0w", 0}, {"krk.awtm0w", 1},
      {"krk.wtm00w", 1},  {"krk.btm0b", 0},   {"krk.wtm0", -1},  {"krk.wtm0x", -1},
      {"krk.wtmw", -1},   {"krk.wtm0wb", -1}, {"kr.wtm0w", -1},  {"rkk.wtm0w", -1},
      {"kxk.wtm0w", -1},  {"krk.wt0w", -1},   {"krk", -1},       {"krk.wtm64w", -1},
      {"krk.", -1},       {"krk.abcde0w", -1}, {"kqqqqqqqk.wtm0w", -1},
  };
  for (const auto& c : cases) {
    UnloadAll();
    load({{c.name, constantSegment(KrkLevels, BitbaseLoss)}});
    // A probe from the reference king the name gives (e1 and e8 are images
    // of each other's files, so either king's segment 0 holds them).
    const int answer = Probe3(sq("d1"), sq("d8"), c.wtm == 0 ? 0 : 1, 0, BbWhiteRook, sq("a4"));
    EXPECT_EQ(answer, c.wtm >= 0 ? BitbaseLoss : -1) << c.name;
    EXPECT_EQ(GetMaxNumberOfPiecesLoaded(), c.wtm >= 0 ? 3 : 0) << c.name;
    // The other side has no data of its own: every move leads to a loss.
    if (c.wtm >= 0) {
      EXPECT_EQ(Probe3(sq("d1"), sq("d8"), c.wtm ? 0 : 1, 0, BbWhiteRook, sq("a4")), BitbaseWin)
          << c.name;
    }
  }
}

TEST_F(BitbaseDatasets, BlackRookKrkIsAnsweredFromTheWhiteRookDataWithTheSideFlipped) {
  // White to move: bit 0 of the index (the rook's file parity once the
  // board is turned) picks the answer. Black to move: always a loss.
  load({{"krk.wtm0w", bitSegment(KrkLevels, 0, BitbaseDraw, BitbaseWin)},
        {"krk.btm0w", constantSegment(KrkLevels, BitbaseLoss)}});
  // Ke1 ke3 Ra8 turns to Kd1 kd3 Rh8; Rb8 to Rg8.
  EXPECT_EQ(Probe3(sq("e1"), sq("e3"), 1, 0, BbWhiteRook, sq("a8")), BitbaseWin);
  EXPECT_EQ(Probe3(sq("e1"), sq("e3"), 1, 0, BbWhiteRook, sq("b8")), BitbaseDraw);
  EXPECT_EQ(Probe3(sq("e6"), sq("e8"), 0, 0, BbBlackRook, sq("a1")), BitbaseWin);
  EXPECT_EQ(Probe3(sq("e6"), sq("e8"), 0, 0, BbBlackRook, sq("b1")), BitbaseDraw);
  EXPECT_EQ(Probe3(sq("e6"), sq("e8"), 1, 0, BbBlackRook, sq("a1")), BitbaseLoss);
}

TEST_F(BitbaseDatasets, PermutationAndReferenceKingAreHonoured) {
  // Index bit 0 moves to bit 9, which the diagram reads.
  BitbaseSegment permuted = bitSegment(KrkLevels, 9, BitbaseDraw, BitbaseWin);
  permuted.permutation[0] = 9;
  permuted.permutation[9] = 0;
  // Black to move, indexed from Black's king: bit 6 is bit 0 of the other
  // king's square.
  load({{"krk.wtm0w", permuted},
        {"krk.btm0b", bitSegment(KrkLevels, 6, BitbaseDraw, BitbaseLoss)}});
  EXPECT_EQ(Probe3(sq("a1"), sq("c3"), 1, 0, BbWhiteRook, sq("h8")), BitbaseWin);
  EXPECT_EQ(Probe3(sq("a1"), sq("c3"), 1, 0, BbWhiteRook, sq("g8")), BitbaseDraw);
  // Black king c1, White's king on b3 (17) or c3 (18). Indexed from White's
  // king both would read 0 there (c1 turns to a3, or stays).
  EXPECT_EQ(Probe3(sq("b3"), sq("c1"), 0, 0, BbWhiteRook, sq("h8")), BitbaseLoss);
  EXPECT_EQ(Probe3(sq("c3"), sq("c1"), 0, 0, BbWhiteRook, sq("h8")), BitbaseDraw);
}

// A level whose entry names a node the level below does not have.
BitbaseSegment outOfLevel() {
  BitbaseSegment s = constantSegment(KrkLevels, BitbaseWin);
  packLevel(s.levels[5], 2, 1, {0, 1});  // node 1 of level 4 does not exist
  return s;
}

TEST_F(BitbaseDatasets, UnsoundSegmentsStayEmptyAndBrokenFilesLoadNothing) {
  load({{"krk.wtm0w", outOfLevel()}});
  EXPECT_TRUE(Exists3(BbWhiteRook));
  EXPECT_EQ(Probe3(sq("e1"), sq("e3"), 1, 0, BbWhiteRook, sq("a8")), -1);
  // The other side, loaded later, lets the empty one be derived.
  load({{"krk.btm0w", constantSegment(KrkLevels, BitbaseLoss)}});
  EXPECT_EQ(Probe3(sq("e1"), sq("e3"), 1, 0, BbWhiteRook, sq("a8")), BitbaseWin);
  // A later sound segment replaces it.
  load({{"krk.wtm0w", constantSegment(KrkLevels, BitbaseDraw)}});
  EXPECT_EQ(Probe3(sq("e1"), sq("e3"), 1, 0, BbWhiteRook, sq("a8")), BitbaseDraw);

  UnloadAll();
  const std::string file = tbeFileBytes({{"kqk.wtm0w", constantSegment(KrkLevels, 0)},
                                         {"krk.wtm0w", constantSegment(KrkLevels, 0)}});
  EXPECT_EQ(loadDatasetBytes(bytesOf(file), file.size() - 1), 0);
  EXPECT_FALSE(Exists3(BbWhiteQueen));  // the sound first entry is not used either
  EXPECT_EQ(GetMaxNumberOfPiecesLoaded(), 0);
}

TEST_F(BitbaseDatasets, ImpossibleInputAnswersNothing) {
  load({{"krk.wtm0w", constantSegment(KrkLevels, 0)},
        {"kpk.wtm0w", constantSegment(KpkLevels, 0)}});
  const int32_t e1 = sq("e1"), e8 = sq("e8");
  EXPECT_EQ(Probe3(e1, e1, 1, 0, BbWhiteRook, sq("a1")), -1);
  EXPECT_EQ(Probe3(e1, e8, 1, 0, BbWhiteRook, e8), -1);
  EXPECT_EQ(Probe3(64, e8, 1, 0, BbWhiteRook, sq("a1")), -1);
  EXPECT_EQ(Probe3(e1, e8, 1, 0, BbWhiteRook, -1), -1);
  EXPECT_EQ(Probe3(e1, e8, 1, 0, BbWhiteKing, sq("a1")), -1);
  EXPECT_EQ(Probe3(e1, e8, 1, 0, 13, sq("a1")), -1);
  EXPECT_EQ(Probe3(e1, e8, 1, 0, BbWhitePawn, sq("a8")), -1);
  EXPECT_EQ(Probe3(e1, e8, 1, 0, 0, 0), -1);
  EXPECT_EQ(Probe4(e1, e8, 1, 0, BbWhiteRook, sq("a1"), BbWhitePawn, sq("a1")), -1);
  // A target that is none is ignored.
  EXPECT_EQ(Probe3(e1, e8, 1, sq("c6"), BbWhitePawn, sq("a2")), 0);
}

TEST_F(BitbaseDatasets, EnPassantIsAnsweredFromTheMoves) {
  // Stored: White to move draws, Black to move wins, and in kpk (after the
  // capture) Black to move loses. So White wins only by taking en passant.
  load({{"kpkp.wtm0w", constantSegment(FourLevels, BitbaseDraw)},
        {"kpkp.wtm1w", constantSegment(FourLevels, BitbaseDraw)},
        {"kpkp.btm0w", constantSegment(FourLevels, BitbaseWin)},
        {"kpkp.btm1w", constantSegment(FourLevels, BitbaseWin)},
        {"kpk.btm0w", constantSegment(KpkLevels, BitbaseLoss)}});
  const int32_t a1 = sq("a1"), h8 = sq("h8");
  EXPECT_EQ(Probe4(a1, h8, 1, sq("d6"), BbWhitePawn, sq("e5"), BbBlackPawn, sq("d5")), BitbaseWin);
  EXPECT_EQ(Probe4(a1, h8, 1, 0, BbWhitePawn, sq("e5"), BbBlackPawn, sq("d5")), BitbaseDraw);
  // No pawn beside the one that stepped: the target changes nothing.
  EXPECT_EQ(Probe4(a1, h8, 1, sq("d6"), BbWhitePawn, sq("f5"), BbBlackPawn, sq("d5")), BitbaseDraw);
  // The same seen with colours exchanged: Black takes on e3.
  EXPECT_EQ(Probe4(h8 ^ 56, a1 ^ 56, 0, sq("d3"), BbWhitePawn, sq("d4"), BbBlackPawn, sq("e4")),
            BitbaseWin);
}

// ------------------------------------------------ derivation against the board

int pieceCodeFromTable(int piece) {
  constexpr int Codes[PieceNb] = {0, 1, 6, 5, 0, 4, 3, 2, 0, 7, 12, 11, 0, 10, 9, 8};
  return Codes[piece];
}

// The answer of the position on the search board, read as Probe6 takes it.
int probeBoard(const PlyState& ps) {
  int32_t king[2] = {}, code[4] = {}, at[4] = {};
  int n = 0;
  for (int s = 1; s <= 64; ++s) {
    const int c = pieceCodeFromTable(position.board[s]);
    if (c == BbWhiteKing || c == BbBlackKing) king[c == BbBlackKing] = s - 1;
    else if (c) code[n] = c, at[n++] = s - 1;
  }
  // A bare king facing a king and at most a minor: nothing can be won.
  if (n == 0 || (n == 1 && (code[0] % 6 == 4 || code[0] % 6 == 5))) return BitbaseDraw;
  const int ep = epSquare(ps.flags);
  return Probe6(king[0], king[1], ps.side == White, ep ? ep - 1 : 0, code[0], at[0], code[1], at[1],
                code[2], at[2], code[3], at[3]);
}

// The answer from the board's legal moves and the loaded data.
int answerFromMoves(PlyState& ps) {
  bool unknown = false, draw = false;
  const std::vector<Move> moves = legalMoves(ps);
  for (Move m : moves) {
    ps.move = m;
    PlyState* child = makeMove(position, ps);
    const int v = probeBoard(*child);
    unmakeMove(position, ps);
    if (v == BitbaseLoss) return BitbaseWin;
    unknown |= v == -1;
    draw |= v == BitbaseDraw;
  }
  if (moves.empty()) return inCheck(ps) ? BitbaseLoss : BitbaseDraw;
  return unknown ? -1 : draw ? BitbaseDraw : BitbaseLoss;
}

std::string fenOf(const std::string& material, const int* squares, bool wtm) {
  char board[64];
  for (char& c : board) c = '.';
  for (size_t i = 0; i < material.size(); ++i) board[squares[i]] = material[i];
  std::string fen;
  for (int r = 7; r >= 0; --r) {
    int gap = 0;
    for (int f = 0; f < 8; ++f) {
      const char c = board[8 * r + f];
      if (c == '.') {
        ++gap;
        continue;
      }
      if (gap) fen += char('0' + gap), gap = 0;
      fen += c;
    }
    if (gap) fen += char('0' + gap);
    if (r) fen += '/';
  }
  return fen + (wtm ? " w - - 0 1" : " b - - 0 1");
}

// All eight segments of kpkp with Black to move, and kpk after a capture.
std::vector<TbeEntry> kpkpBlackToMove() {
  std::vector<TbeEntry> data;
  for (int n = 0; n < 8; ++n)
    data.push_back({"kpkp.btm" + std::to_string(n) + "w",
                    n % 2 ? bitSegment(FourLevels, 13, BitbaseLoss, BitbaseDraw)
                          : bitSegment(FourLevels, 2, BitbaseWin, BitbaseLoss)});
  data.push_back({"kpk.btm0w", constantSegment(KpkLevels, BitbaseLoss)});
  return data;
}

TEST_F(BitbaseDatasets, AnswersDerivedForAMissingSideAgreeWithTheBoardsMoves) {
  // Material in probe order (kings first); the data the other side has;
  // positions to try besides random ones.
  const struct {
    const char* material;
    bool wtm;  // the side whose segments are missing
    std::vector<TbeEntry> data;
    std::vector<std::string> extra;
  } cases[] = {
      {"KkR", true, {{"krk.btm0w", bitSegment(KrkLevels, 3, BitbaseLoss, BitbaseDraw)}}, {}},
      {"KkR",
       false,
       {{"krk.wtm0w", bitSegment(KrkLevels, 8, BitbaseWin, BitbaseDraw)}},
       {"7k/8/6K1/8/8/8/8/R7 b - - 0 1", "k7/2K5/8/8/8/8/8/1R6 b - - 0 1"}},
      {"KkP",
       true,
       {{"kpk.btm0w", bitSegment(KpkLevels, 1, BitbaseLoss, BitbaseWin)},
        // Only the promotion to a rook wins.
        {"kqk.btm0w", constantSegment(KrkLevels, BitbaseDraw)},
        {"krk.btm0w", constantSegment(KrkLevels, BitbaseLoss)}},
       {"8/1P6/8/8/8/k7/8/4K3 w - - 0 1", "k7/2P5/1K6/8/8/8/8/8 w - - 0 1"}},
      {"KkPp",
       true,
       kpkpBlackToMove(),
       {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "8/8/8/k1Pp4/8/8/8/7K w - d6 0 1",
        "8/8/8/4Pp2/8/8/3k4/K7 w - f6 0 1"}},
      {"KkRn",
       false,
       {{"krkn.wtm0w", bitSegment(FourLevels, 4, BitbaseWin, BitbaseLoss)},
        {"krkn.wtm1w", constantSegment(FourLevels, BitbaseWin)},
        {"krkn.wtm2w", constantSegment(FourLevels, BitbaseDraw)},
        {"krk.wtm0w", constantSegment(KrkLevels, BitbaseWin)}},
       {"8/8/8/8/8/2k5/1n6/K6R b - - 0 1"}},
  };
  std::mt19937 rng(5);
  for (const auto& c : cases) {
    UnloadAll();
    load(c.data);
    const std::string material = c.material;
    std::vector<std::string> fens = c.extra;
    while (fens.size() < 150 + c.extra.size()) {
      int squares[4];
      uint64_t used = 0;
      bool pawnRanksOk = true;
      for (size_t i = 0; i < material.size(); ++i) {
        do squares[i] = int(rng() % 64);
        while (used >> squares[i] & 1);
        used |= uint64_t(1) << squares[i];
        if ((material[i] == 'P' || material[i] == 'p') && (squares[i] < 8 || squares[i] >= 56))
          pawnRanksOk = false;
      }
      const std::string fen = fenOf(material, squares, c.wtm);
      if (pawnRanksOk && parseFen((fen + " ").c_str()) == 1 && isSearchableSetup())
        fens.push_back(fen);
    }
    int decided = 0;
    for (const std::string& fen : fens) {
      PlyState& ps = setupFen(fen);
      const int got = probeBoard(ps);
      ASSERT_EQ(got, answerFromMoves(ps)) << fen;
      decided += got != -1;
    }
    EXPECT_GT(decided, 100) << c.material;
  }
}

}  // namespace
