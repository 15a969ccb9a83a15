// Leaf counts of public perft positions at depths quick enough for a
// sanitized build; the deep counts run in bench/perft_suite.sh.
#include <gtest/gtest.h>

#include "board/perft.h"
#include "board/setup.h"
#include "board_fixture.h"

namespace {

struct PerftCase {
  const char* name;
  const char* fen;
  bool chess960;
  int depth;
  uint64_t nodes;
};

const PerftCase PerftCases[] = {
    {"start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false, 4, 197281},
    {"kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", false, 3,
     97862},
    {"rook endgame, en passant and checks", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", false, 5,
     674624},
    {"promotions and castling", "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
     false, 3, 9467},
    {"mirrored promotions", "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1",
     false, 3, 9467},
    {"promotion by capture", "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", false, 3,
     62379},
    {"middlegame", "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
     false, 3, 89890},
    {"960 castling h and f", "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9",
     true, 4, 326672},
    {"960 castling h and e", "2nnrbkr/p1qppppp/8/1ppb4/6PP/3PP3/PPP2P2/BQNNRBKR w HEhe - 1 9",
     true, 3, 18002},
    {"960 white only", "b1q1rrkb/pppppppp/3nn3/8/P7/1PPP4/4PPPP/BQNNRKRB w GE - 1 9", true, 4,
     273318},
    // X-FEN castling fields (KQkq: the outermost rook of that side); counts
    // from a reference engine in its Chess960 mode.
    {"960 X-FEN corner rooks", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", true, 3, 13744},
    {"960 X-FEN as HFhf", "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w KQkq - 2 9", true,
     4, 326672},
    {"960 X-FEN outer of two rooks", "4k1rr/8/8/8/8/8/8/4K1RR w Kk - 0 1", true, 3, 7036},
    {"960 X-FEN two rooks each side", "1r2k1rr/pppppppp/8/8/8/8/PPPPPPPP/1R2K1RR w KQkq - 0 1",
     true, 4, 269594},
    {"960 inner rook by its file", "r1r1k3/8/8/8/8/8/8/R1R1K3 w Cc - 0 1", true, 3, 9179},
};

class Perft : public ::testing::TestWithParam<PerftCase> {};

TEST_P(Perft, LeafCountMatchesPublishedValue) {
  const PerftCase& c = GetParam();
  PlyState& root = setupFen(c.fen, c.chess960);
  EXPECT_EQ(perft(position, root, c.depth), c.nodes) << c.fen;
}

INSTANTIATE_TEST_SUITE_P(Positions, Perft, ::testing::ValuesIn(PerftCases),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           for (char& ch : n)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

TEST(PerftDepth, DepthBeyondThePlyRecordsIsClamped) {
  // The same root placed four records before the end can only go three
  // plies deep, whatever depth is asked for.
  PlyState& root = setupFen(PerftCases[1].fen);
  PlyState& late = position.ply[MaxPly - 4];
  late = root;
  late.plyIndex = MaxPly - 4;
  EXPECT_EQ(perft(position, late, 1000), 97862u);
  EXPECT_EQ(perft(position, root, 0), 1u);
}

}  // namespace
