// The search's probe: a position from the board's piece lists, the side to
// move and en passant handed to the tables, and distances turned into
// scores that count plies.
#include "egtb/probe.h"

#include <string>
#include <vector>

#include "board_fixture.h"
#include "egtb/tablebase.h"
#include "egtb/tbindex.h"
#include "egtb/tbrecords.h"
#include "tb_fixture.h"

namespace {

uint64_t indexOf(int record, int side, std::vector<const char*> names, int ep = TbNoEnPassant) {
  uint8_t sq[TbPiecesMax];
  for (size_t i = 0; i < names.size(); ++i) sq[i] = uint8_t(square(names[i]));
  return tbIndex(record, side, sq, ep);
}

TEST_F(TablebaseTest, SearchScoresFromTheTables) {
  const fs::path a = folder("a");
  const int kqk = record("kqk"), krk = record("krk"), kpkp = record("kpkp");
  writeSparse(a / "kqk.nbw", sizeOf(kqk, 0),
              {{indexOf(kqk, 0, {"a1", "b1", "c3"}), "\x7e"},    // 126: wins in 1
               {indexOf(kqk, 0, {"a1", "b1", "d4"}), "\x64"}});  // 100: wins in 27
  writeSparse(a / "kqk.nbb", sizeOf(kqk, 1), {{indexOf(kqk, 1, {"a1", "b1", "c3"}), "\x82"}});
  writeSparse(a / "krk.nbw", sizeOf(krk, 0));
  writeSparse(a / "krk.nbb", sizeOf(krk, 1));
  writeSparse(a / "kpkp.nbw", sizeOf(kpkp, 0));
  writeSparse(a / "kpkp.nbb", sizeOf(kpkp, 1),
              {{indexOf(kpkp, 1, {"e1", "e4", "e8", "d4"}, square("e3")), "\x3c"}});  // 60: 67

  const struct {
    const char* fen;
    int32_t expected;
  } cases[] = {
      {"8/8/8/8/8/2k5/8/KQ6 w - - 0 1", 29999},
      {"8/8/8/8/8/2k5/8/KQ6 b - - 0 1", -30000},  // 130 = -126: lost in 1
      {"kq6/8/8/3K4/8/8/8/8 b - - 0 1", 29947},   // Black's queen, the board turned
      {"8/8/8/8/8/2k5/8/K6Q w - - 0 1", 0},
      {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 0},
      {"4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", DatabaseNotCovered},  // castling is unknown to them
      {"4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1", 29867},
      {"8/8/8/8/8/2k5/8/KQ5Q w - - 0 1", DatabaseNotCovered}  // no kqqk table,
  };
  for (const auto& c : cases) {
    PlyState& ps = setupFen(c.fen);
    EXPECT_EQ(probeTablebases(position, ps), DatabaseNotCovered) << "before set-up: " << c.fen;
  }
  ASSERT_EQ(TBInitExtern(a.string().c_str(), 0), 4);
  for (const auto& c : cases) {
    PlyState& ps = setupFen(c.fen);
    EXPECT_EQ(probeTablebases(position, ps), c.expected) << c.fen;
  }
}

}  // namespace
