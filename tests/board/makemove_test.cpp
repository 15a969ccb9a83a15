// Make and unmake: incremental state against from-scratch builds, refusals
// that change nothing, and what make records in the child.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "board/geometry.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/setup.h"
#include "board/validate.h"
#include "board_fixture.h"

namespace {

// What unmake must give back exactly (attackers compared as sets).
struct Snapshot {
  uint8_t board[SquareNb];
  uint8_t listSquares[ColorNb * ListSize];
  uint8_t pieceCount[PieceNb];
  TypeList typeList[PieceNb];
  AttackEntry attacks[ColorNb][SquareNb];
  int capturedTop;
  uint32_t* repetitionTop;

  // Attacker lists are sorted, but only their first count entries, so the same attackers listed in
  // another order compare equal.
  explicit Snapshot(const Position& pos) {
    std::memcpy(board, pos.board, sizeof board);
    std::memcpy(listSquares, pos.listSquares, sizeof listSquares);
    std::memcpy(pieceCount, pos.pieceCount, sizeof pieceCount);
    std::memcpy(typeList, pos.typeList, sizeof typeList);
    std::memcpy(attacks, pos.attacks, sizeof attacks);
    for (auto& side : attacks)
      for (AttackEntry& e : side) std::sort(e.attackers, e.attackers + e.count);
    capturedTop = pos.capturedTop;
    repetitionTop = pos.repetitionTop;
  }
  // Attack entries and type lists compare only their counted prefix, so stale slots never
  // mismatch; type-list slots stay unsorted and so must come back in their order.
  bool operator==(const Snapshot& o) const {
    for (int c = 0; c < ColorNb; ++c)
      for (int s = 0; s < SquareNb; ++s) {
        const AttackEntry &a = attacks[c][s], &b = o.attacks[c][s];
        if (a.count != b.count || a.sliderCount != b.sliderCount ||
            !std::equal(a.attackers, a.attackers + a.count, b.attackers))
          return false;
      }
    for (int code = 0; code < PieceNb; ++code)
      if (typeList[code].count != o.typeList[code].count ||
          !std::equal(typeList[code].slots, typeList[code].slots + typeList[code].count,
                      o.typeList[code].slots))
        return false;
    return !std::memcmp(board, o.board, sizeof board) &&
           !std::memcmp(listSquares, o.listSquares, sizeof listSquares) &&
           !std::memcmp(pieceCount, o.pieceCount, sizeof pieceCount) &&
           capturedTop == o.capturedTop && repetitionTop == o.repetitionTop;
  }
};

// Material, phase, signature and piece total recomputed from the board.
void expectMaterialFromScratch(const PlyState& ps) {
  int32_t material[2] = {0, 0}, signature[2] = {0, 0};
  int phase[2] = {0, 0}, total = 0;
  // Squares start at 1, so board[0] is skipped.
  for (int s = 1; s < SquareNb; ++s) {
    int p = position.board[s];
    if (!p) continue;
    ++total;
    material[colorOf(p)] += MaterialValue[p];
    phase[colorOf(p)] += PhaseWeight[p];
    // A dark-squared bishop adds SignatureBishopDark instead of its table value, so the signature
    // tells the bishop colours apart.
    signature[colorOf(p)] +=
        kindOf(p) == Bishop && Squares.dark[s] ? SignatureBishopDark : SignatureValue[p];
  }
  for (int c = 0; c < ColorNb; ++c) {
    EXPECT_EQ(ps.material[c], material[c]);
    EXPECT_EQ(ps.phase[c], phase[c]);
    EXPECT_EQ(ps.materialSignature[c], signature[c]);
  }
  EXPECT_EQ(ps.pieceTotal, total);
}

// The sum from side's view: its own pieces add, the other side's subtract.
int32_t pstFromScratch(int side) {
  int32_t sum = 0;
  for (int s = 1; s < SquareNb; ++s)
    if (int p = position.board[s]) sum += colorOf(p) == side ? pieceSquare[p][s] : -pieceSquare[p][s];
  return sum;
}

// Walks every legal move to `depth`, checking each child and each unmake.
void walk(PlyState& ps, int depth, int& nodes) {
  // Taken before any move, so every refusal and every unmake is compared with the same parent
  // state.
  const Snapshot before(position);
  std::vector<Move> moves = generated(ps, GenAll);
  // The null move is tried only when the side to move is not in check.
  if (!(ps.flags & FlagInCheck)) moves.push_back(MoveNull);
  for (Move m : moves) {
    ps.move = m;
    PlyState* child = makeMove(position, ps);
    // A refused move must leave every snapshot field unchanged.
    if (!child) {
      ASSERT_TRUE(before == Snapshot(position)) << "refused " << uci(m);
      continue;
    }
    ++nodes;
    const char* why = "";
    ASSERT_TRUE(positionIsConsistent(position, *child, &why)) << uci(m) << ": " << why;
    // The top of the repetition stack must be the child's key[1].
    ASSERT_EQ(*position.repetitionTop, child->key[1]);
    expectMaterialFromScratch(*child);
    ASSERT_EQ(child->pstScore, pstFromScratch(child->side)) << uci(m);
    // Nothing is searched below a null move, so two null moves never follow each other.
    if (depth > 1 && m != MoveNull) walk(*child, depth - 1, nodes);
    // Unmake takes the parent ply, whose move field still holds m.
    unmakeMove(position, ps);
    ASSERT_TRUE(before == Snapshot(position)) << "unmake " << uci(m);
  }
}

class MakeUnmake : public ::testing::TestWithParam<std::pair<const char*, bool>> {};

// The values fall in -40..56: for piece 1 on square 1, (131 + 17) % 97 - 40 gives 11.
TEST_P(MakeUnmake, EveryMoveKeepsIncrementalStateExact) {
  // Distinct piece-square values expose a wrong square in the update.
  for (int p = 0; p < PieceNb; ++p)
    for (int s = 1; s < SquareNb; ++s) pieceSquare[p][s] = (p * 131 + s * 17) % 97 - 40;
  PlyState& root = setupFen(GetParam().first, GetParam().second);
  int nodes = 0;
  walk(root, 3, nodes);
  EXPECT_GT(nodes, 0);
  // This reset to zero still runs after a failed ASSERT inside walk, because that ASSERT only
  // returns from walk.
  std::memset(pieceSquare, 0, sizeof pieceSquare);
}

// The bool selects Chess960 setup; the last two positions carry file-letter castling rights.
INSTANTIATE_TEST_SUITE_P(
    Positions, MakeUnmake,
    ::testing::Values(
        std::make_pair("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", false),
        std::make_pair("r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", false),
        std::make_pair("8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", false),
        std::make_pair("rnbqkbnr/pp1p1ppp/8/2pPp3/8/8/PPP1PPPP/RNBQKBNR w KQkq c6", false),
        std::make_pair("bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9", true),
        std::make_pair("1r2k1r1/8/8/8/8/8/8/RK4R1 w GAgb -", true)));

struct RefusalCase {
  const char* name;
  const char* fen;
  bool chess960;
  const char* move;  // generated but refused by make
};

// Each move comes out of full generation, yet makeMove alone must refuse it.
const RefusalCase Refusals[] = {
    {"pinned piece", "4r1k1/8/8/8/8/8/4N3/4K3 w - -", false, "e2c3"},
    {"en passant opening a rank", "8/8/8/K2pP2r/8/8/8/7k w - d6", false, "e5d6"},
    {"castling through attack", "4k3/8/8/8/8/8/5r2/R3K2R w KQ -", false, "e1g1"},
    {"castling through a piece", "4k3/8/8/8/8/8/8/RN2K2R w KQ -", false, "e1c1"},
    {"castling into check", "4k1r1/8/8/8/8/8/8/R3K2R w KQ -", false, "e1g1"},
    {"castling out of check", "4k3/4r3/8/8/8/8/8/R3K2R w KQ -", false, "e1g1"},
};

class Refusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusal, LeavesThePositionUntouched) {
  const RefusalCase& c = GetParam();
  PlyState& root = setupFen(c.fen, c.chess960);
  root.flags &= ~FlagInCheck;  // full generation, so that make alone must refuse
  Move found = 0;
  for (Move m : generated(root, GenAll))
    if (uci(m) == c.move) found = m;
  ASSERT_NE(found, 0u) << c.move << " not generated";
  const Snapshot before(position);
  root.move = found;
  EXPECT_EQ(makeMove(position, root), nullptr);
  EXPECT_TRUE(before == Snapshot(position));
  EXPECT_TRUE(positionIsConsistent(position, root));
}

// gtest test names allow only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Moves, Refusal, ::testing::ValuesIn(Refusals), [](const auto& info) {
  std::string n = info.param.name;
  std::replace(n.begin(), n.end(), ' ', '_');
  return n;
});

// *child is null when make refuses; otherwise the caller must unmake.
Move play(PlyState& ps, const std::string& text, PlyState** child) {
  Move m = findMove(ps, text);
  ps.move = m;
  *child = makeMove(position, ps);
  return m;
}

// A knight move keeps the repetition base. The pawn move, castling and the queen capture on d8
// each start a new base at the current stack top.
TEST(MakeMove, RepetitionBaseMovesOnlyAfterIrreversibleMoves) {
  struct {
    const char* move;
    bool keepsBase;
  } cases[] = {{"b1c3", true}, {"e2e4", false}, {"e1g1", false}, {"d1d8", false}};
  for (auto c : cases) {
    PlyState& root = setupFen("3qk3/8/8/8/8/8/4P3/1N1QK2R w K -");
    PlyState* child;
    play(root, c.move, &child);
    ASSERT_NE(child, nullptr) << c.move;
    EXPECT_EQ(child->repetitionBase == root.repetitionBase, c.keepsBase) << c.move;
    if (!c.keepsBase) {
      EXPECT_EQ(child->repetitionBase, position.repetitionTop) << c.move;
    }
    unmakeMove(position, root);
  }
  // A null move also starts a new base, leaves only the castling right in flags, and keeps key[1]
  // equal to the parent's.
  PlyState& root = setupFen("3qk3/8/8/8/8/8/4P3/1N1QK2R w K -");
  root.move = MoveNull;
  PlyState* child = makeMove(position, root);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->repetitionBase, position.repetitionTop);
  EXPECT_EQ(child->flags, CastleWhiteH);
  EXPECT_EQ(child->key[1], root.key[1]);
}

TEST(MakeMove, CheckSetsTheBitAndCountsForTheCheckedSide) {
  PlyState& root = setupFen("4k3/8/8/8/8/8/8/R3K3 w - -");
  PlyState* child;
  play(root, "a1a8", &child);
  ASSERT_NE(child, nullptr);
  EXPECT_TRUE(child->flags & FlagInCheck);
  // Only the side now in check has its count raised.
  EXPECT_EQ(child->checksReceived[Black], 1);
  EXPECT_EQ(child->checksReceived[White], 0);
}

TEST(MakeMove, Chess960CastlingWithKingOnB1) {
  for (int p = 0; p < PieceNb; ++p)
    for (int s = 1; s < SquareNb; ++s) pieceSquare[p][s] = p * 100 + s;
  PlyState& root = setupFen("1k6/8/8/8/8/8/8/RK6 w A -", true);
  PlyState* child;
  play(root, "b1a1", &child);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(position.board[3], WKing);  // c1
  EXPECT_EQ(position.board[4], WRook);  // d1
  EXPECT_EQ(position.board[1], 0);
  EXPECT_EQ(position.board[2], 0);
  // The child's score is from Black's side, so its negation must equal the root's score plus the
  // king's and rook's square changes.
  const int32_t change = pieceSquare[WKing][3] - pieceSquare[WKing][2] + pieceSquare[WRook][4] -
                         pieceSquare[WRook][1];
  EXPECT_EQ(-child->pstScore, root.pstScore + change);
  // Castling clears the one white right this position had.
  EXPECT_EQ(child->flags & CastleAll, 0u);
  std::memset(pieceSquare, 0, sizeof pieceSquare);
}

TEST(MakeMove, PromotionUpdatesTypeListsAndUnmakeRemovesTheEntry) {
  PlyState& root = setupFen("1r2k3/P7/8/8/8/8/8/4K3 w - -");
  const int queens = position.typeList[WQueen].count;
  PlyState* child;
  play(root, "a7b8q", &child);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(position.typeList[WQueen].count, queens + 1);
  EXPECT_EQ(position.pieceCount[WQueen], 1);
  EXPECT_EQ(position.pieceCount[WPawn], 0);
  EXPECT_EQ(position.pieceCount[BRook], 0);
  // capturedKinds records the rook taken by the promoting pawn.
  EXPECT_EQ(child->capturedKinds, CapturedKindBit[BRook]);
  // Unmake must drop the new queen's type-list slot and restore the rook.
  unmakeMove(position, root);
  EXPECT_EQ(position.typeList[WQueen].count, queens);
  EXPECT_EQ(position.pieceCount[BRook], 1);
}

}  // namespace
