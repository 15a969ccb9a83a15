// Generation modes, evasions, quiet checks, removal of tried moves and the
// validity test for moves from elsewhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "board/makemove.h"
#include "board/movecheck.h"
#include "board/movegen.h"
#include "board/movetext.h"
#include "board/setup.h"
#include "board_fixture.h"

namespace {

// Keeps the moves make accepts, unmaking each at once; the set discards order and duplicates.
std::set<std::string> legalSet(PlyState& ps, const std::vector<Move>& moves) {
  std::set<std::string> out;
  for (Move m : moves) {
    ps.move = m;
    if (!makeMove(position, ps)) continue;
    unmakeMove(position, ps);
    out.insert(uci(m));
  }
  return out;
}

TEST(Generate, StartPositionModes) {
  // Castling is generated on the rights alone; make tests the path.
  PlyState& root = setupStart();
  // Two castlings, 16 pawn moves and 4 knight moves make up the 22 quiet moves, listed in
  // generation order.
  const std::vector<std::string> expected = {
      "e1g1", "e1c1", "a2a3", "a2a4", "b2b3", "b2b4", "c2c3", "c2c4", "d2d3", "d2d4", "e2e3",
      "e2e4", "f2f3", "f2f4", "g2g3", "g2g4", "h2h3", "h2h4", "b1c3", "b1a3", "g1h3", "g1f3"};
  EXPECT_EQ(uci(generated(root, GenQuiet)), expected);
  EXPECT_EQ(root.movesGenerated, 22);
  EXPECT_TRUE(generated(root, GenTactical).empty());
  EXPECT_EQ(uci(generated(root, GenAll)), expected);
  // Even an empty tactical list keeps its closing sentinel.
  EXPECT_EQ(root.tacticalEnd - root.tacticalBegin, 1);  // just the sentinel
  EXPECT_EQ(root.generated, GeneratedTactical | GeneratedQuiet);
  // Make refuses both castlings while pieces still stand between the king and the rooks, which
  // leaves 20 moves.
  EXPECT_EQ(legalMoves(root).size(), 20u);
}

TEST(Generate, PromotionsByFlag) {
  // Without the last argument set, only the queen promotion counts as tactical. With it all four
  // come out, ordered queen, rook, knight, bishop.
  PlyState& root = setupFen("8/P6k/8/8/8/8/8/K7 w - -");
  EXPECT_EQ(uci(generated(root, GenTactical, false)), std::vector<std::string>{"a7a8q"});
  EXPECT_EQ(uci(generated(root, GenTactical, true)),
            (std::vector<std::string>{"a7a8q", "a7a8r", "a7a8n", "a7a8b"}));
  // The capture on f1 comes before the push to g1, each with its four promotions.
  PlyState& black = setupFen("k7/8/8/8/8/8/6p1/K4N2 b - -");
  EXPECT_EQ(uci(generated(black, GenTactical, true)),
            (std::vector<std::string>{"g2f1q", "g2f1r", "g2f1n", "g2f1b", "g2g1q", "g2g1r",
                                      "g2g1n", "g2g1b"}));
}

// Positions in check: the evasion generator must give exactly the legal
// moves that full generation gives once make has filtered it.
const char* CheckPositions[] = {
    "4k3/8/8/8/8/8/4r3/R3K3 w Q -",    // adjacent rook: capture or step aside
    "4k3/8/8/8/1b6/8/8/R3K2R w KQ -",  // bishop: blocks, castling refused
    "4k3/8/8/8/8/3n4/8/R3K2R w KQ -",  // knight
    "4k3/8/8/8/4r3/3n4/8/4K3 w - -",   // double check
    "4k3/8/8/3pP3/4K3/8/8/8 w - d6",   // pawn check taken en passant
    "8/8/8/8/8/8/5pk1/K5R1 b - -",     // capture that promotes
    "4k3/8/8/8/8/8/8/q3K2R w K -",     // rank check
    "3k4/8/8/8/8/8/PPP5/1K5r w - -",   // back-rank mate: nothing at all
    "8/8/8/8/r6K/8/2P5/k7 w - -",      // double step blocks
    "8/8/8/8/8/r6K/1P6/k7 w - -",      // single step blocks or captures
    "K6r/2P5/8/8/8/8/8/k7 w - -",      // promotion blocks
};

// The reference is full generation filtered by make. Setting FlagInCheck makes GenTactical produce
// the evasions, and their make-filtered set must match the reference.
TEST(Generate, EvasionsGiveExactlyTheLegalMoves) {
  for (const char* fen : CheckPositions) {
    PlyState& root = setupFen(fen);
    const std::set<std::string> all = legalSet(root, generated(root, GenAll));
    root.flags |= FlagInCheck;
    const std::set<std::string> evasions = legalSet(root, generated(root, GenTactical));
    EXPECT_EQ(evasions, all) << fen;
  }
}

// Rook and knight both give check here, so blocking or capturing cannot answer both and every
// generated move must be the king's.
TEST(Generate, DoubleCheckGivesOnlyKingMoves) {
  PlyState& root = setupFen("4k3/8/8/8/4r3/3n4/2B5/3RK3 w - -");
  root.flags |= FlagInCheck;
  for (Move m : generated(root, GenTactical)) EXPECT_EQ(kindOf(movingPiece(m)), King) << uci(m);
}

// f1 lies on the rook's ray behind the king and must not be generated; e2 is off the ray.
TEST(Generate, KingNeverStepsAlongTheCheckingRay) {
  PlyState& root = setupFen("8/8/8/8/8/8/8/r3K2k w - -");
  root.flags |= FlagInCheck;
  const std::vector<std::string> moves = uci(generated(root, GenQuiet));
  EXPECT_EQ(std::count(moves.begin(), moves.end(), "e1f1"), 0);
  EXPECT_EQ(std::count(moves.begin(), moves.end(), "e1e2"), 1);
}

// In Chess960 a castling move names the rook's square (f1g1 here), while standard castling names
// the king's destination (e1g1).
TEST(Generate, Chess960CastlingDestinationIsTheRookSquare) {
  PlyState& root = setupFen("7k/8/8/8/8/8/8/5KR1 w G -", true);
  std::vector<Move> quiet = generated(root, GenQuiet);
  ASSERT_TRUE(quiet[0] & MoveCastling);
  EXPECT_EQ(uci(quiet[0]), "f1g1");
  PlyState& standard = setupFen("6k1/8/8/8/8/8/8/4K2R w K -", false);
  quiet = generated(standard, GenQuiet);
  ASSERT_TRUE(quiet[0] & MoveCastling);
  EXPECT_EQ(uci(quiet[0]), "e1g1");
}

// Direct checks by the moving piece, found the slow way.
std::set<std::string> directChecks(PlyState& ps) {
  std::set<std::string> out;
  for (Move m : generated(ps, GenQuiet)) {
    if (kindOf(movingPiece(m)) == King || (m & MoveCastling)) continue;
    ps.move = m;
    PlyState* child = makeMove(position, ps);
    if (!child) continue;
    // ps.side is the side that just moved, so this entry lists its attackers of the opponent's
    // king.
    const AttackEntry& e = position.attacks[ps.side][kingSquare(position, 1 - ps.side)];
    if (std::find(e.attackers, e.attackers + e.count, moveTo(m)) != e.attackers + e.count)
      out.insert(uci(m));
    unmakeMove(position, ps);
  }
  return out;
}

TEST(Generate, QuietChecksAreTheDirectChecks) {
  const char* fens[] = {
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
      "4k3/8/8/8/8/8/3P1P2/R3K2R w - -",
      "8/8/8/2k5/8/8/1P1P4/4K1N1 w - -",
      "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 b - -",
  };
  for (const char* fen : fens) {
    PlyState& root = setupFen(fen);
    const std::set<std::string> expected = directChecks(root);
    EXPECT_EQ(legalSet(root, generated(root, GenQuietChecks)), expected) << fen;
  }
}

// Moves set as hashMove and pickMove are left out of a fresh generation, one each, and both lists
// still end in a sentinel.
TEST(Generate, TriedMovesAreRemovedAndTheSentinelKept) {
  PlyState& root = setupFen("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -");
  const std::vector<Move> all = generated(root, GenAll);
  const Move hash = findMove(root, "e2a6"), pick = findMove(root, "a2a3");
  root.hashMove = hash;
  root.pickMove = pick;
  const std::vector<Move> rest = generated(root, GenAll);
  root.hashMove = root.pickMove = 0;
  EXPECT_EQ(rest.size(), all.size() - 2);
  EXPECT_EQ(std::count(rest.begin(), rest.end(), hash), 0);
  EXPECT_EQ(std::count(rest.begin(), rest.end(), pick), 0);
  EXPECT_EQ(root.tacticalEnd[-1].score, ScoreSentinel);
  EXPECT_EQ(root.quietEnd[-1].score, ScoreSentinel);
}

// Killers from this ply and from two plies earlier enter with fixed scores, the current one a
// point higher. The killer's history value must read 7 again afterwards.
TEST(Generate, KillersEnterTheQuietListWithFixedScores) {
  PlyState& root = setupStart();
  PlyState& ply2 = position.ply[2];
  ply2 = root;
  ply2.plyIndex = 2;
  const Move current = findMove(root, "g1f3"), older = findMove(root, "b1c3");
  position.killers[2][0] = current;
  position.killers[0][0] = older;
  position.history[White][moveIndex(current)] = 7;
  // Clearing generated forces the quiet list to be built again.
  ply2.generated = 0;
  generateMoves(position, ply2, GenQuiet, true);
  int32_t currentScore = 0, olderScore = 0;
  for (MoveEntry* e = ply2.quietBegin; e->score != ScoreSentinel; ++e) {
    if (e->move == current) currentScore = e->score;
    if (e->move == older) olderScore = e->score;
  }
  EXPECT_EQ(currentScore, 2147483147);
  EXPECT_EQ(olderScore, 2147483146);
  EXPECT_EQ(position.history[White][moveIndex(current)], 7);  // restored
  // Killers and history belong to the shared position, so they are reset for later tests.
  position.killers[2][0] = position.killers[0][0] = 0;
  position.history[White][moveIndex(current)] = 0;
}

// makeMoveWord takes origin, destination and moving piece, with the victim fourth and the flags
// sixth. Squares count from 1 at a1, so 57 is a8 and 64 is h8.
TEST(MoveValid, StoredMovesAgainstTheBoard) {
  PlyState& root = setupFen("r3k2r/8/8/8/3p4/8/4P3/R3K2R w KQkq -");
  const uint32_t flags = root.flags;
  struct {
    Move m;
    int valid;
    const char* why;
  } cases[] = {
      {makeMoveWord(1, 4, WRook), 1, "rook a1-d1"},
      {makeMoveWord(1, 57, WRook, BRook), 1, "rook takes a8"},
      {makeMoveWord(1, 57, WRook), 0, "victim missing from the move"},
      {makeMoveWord(1, 57, WRook, BQueen), 0, "victim changed"},
      {makeMoveWord(5, 13, WKing), 0, "destination now occupied"},
      {makeMoveWord(2, 10, WKnight), 0, "origin does not hold the piece"},
      {makeMoveWord(13, 29, WPawn, 0, 0, MoveDoubleStep), 1, "double step"},
      {makeMoveWord(13, 29, WPawn), 0, "double step without its flag"},
      {makeMoveWord(13, 37, WPawn), 0, "pawn jumping three"},
      {makeMoveWord(8, 64, WRook, BRook), 1, "rook takes h8"},
      {makeMoveWord(1, 3, WRook), 1, "rook a1-c1"},
      {makeMoveWord(5, 7, WKing, 0, 0, MoveCastling), 1, "short castling"},
      {makeMoveWord(5, 3, WKing, 0, 0, MoveCastling), 1, "long castling"},
  };
  // The move is checked against the board and the given flags only, so the same word can be tried
  // again with altered flags.
  for (auto c : cases) EXPECT_EQ(isMoveValid(position, c.m, flags), c.valid) << c.why;
  // Short castling fails once its right is cleared, and again when the flags mark check.
  EXPECT_EQ(isMoveValid(position, makeMoveWord(5, 7, WKing, 0, 0, MoveCastling), flags & ~CastleWhiteH), 0);
  EXPECT_EQ(isMoveValid(position, makeMoveWord(5, 7, WKing, 0, 0, MoveCastling), flags | FlagInCheck), 0);

  // A rook move stored in another position must not jump over a piece.
  PlyState& blocked = setupFen("4k3/8/8/8/8/8/P7/R3K3 w - -");
  // a1 to a3 is refused because a2 holds a pawn, while a1 to c1 is open.
  EXPECT_EQ(isMoveValid(position, makeMoveWord(1, 17, WRook), blocked.flags), 0);
  EXPECT_EQ(isMoveValid(position, makeMoveWord(1, 3, WRook), blocked.flags), 1);
}

}  // namespace

namespace {

// givesDirectCheck against making the move and asking the attack table
// whether the arriving piece attacks the king.
TEST(DirectCheck, AgreesWithTheBoardAfterMake) {
  const char* fens[] = {
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
      "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
      "5k2/8/8/8/8/8/8/4K2R w K -",        // castling rook checks along the f-file
      "3k4/1P6/8/8/8/8/8/4K3 w - -",       // promotions, some checking
      "4k3/4p3/8/8/8/8/4Q3/4K3 w - -",     // queen on the king's file
  };
  for (const char* fen : fens) {
    PlyState& root = setupFen(fen);
    // Each move is made and the attack table read; after unmake, givesDirectCheck is asked on the
    // restored position.
    for (Move m : legalMoves(root)) {
      if (m & MoveCastling) continue;  // below
      root.move = m;
      // legalMoves returns only moves that make accepts, so a null child here is a failure.
      ASSERT_NE(makeMove(position, root), nullptr);
      const AttackEntry& e = position.attacks[root.side][kingSquare(position, 1 - root.side)];
      const bool direct =
          std::find(e.attackers, e.attackers + e.count, moveTo(m)) != e.attackers + e.count;
      unmakeMove(position, root);
      EXPECT_EQ(givesDirectCheck(position, m), direct) << fen << " " << uci(m);
    }
  }
  // Castling with the rook arriving on the king's file.
  PlyState& root = setupFen("5k2/8/8/8/8/8/8/4K2R w K -");
  // After e1g1 the rook stands on f1 and checks the king on f8; a king on g8 is not checked.
  EXPECT_TRUE(givesDirectCheck(position, findMove(root, "e1g1")));
  PlyState& quiet = setupFen("6k1/8/8/8/8/8/8/4K2R w K -");
  EXPECT_FALSE(givesDirectCheck(position, findMove(quiet, "e1g1")));
}

}  // namespace
