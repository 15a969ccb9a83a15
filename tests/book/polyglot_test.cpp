// Polyglot books: the public key test vectors, move decoding (castling as
// king takes rook, promotions) and the import of a tiny book made here.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "book/book.h"
#include "book/polyglot.h"
#include "polyglot_fixture.h"

namespace {

namespace fs = std::filesystem;

// Published with the format: positions and their keys.
TEST(PolyglotKey, MatchesThePublicTestVectors) {
  const std::pair<const char*, uint64_t> cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0x463b96181691fc9cull},
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 0x823c9b50fd114196ull},
      {"rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2", 0x0756b94461c50fb0ull},
      {"rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 2", 0x662fafb965db29d4ull},
      {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", 0x22a48b5a8e47ff78ull},
      {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPPKPPP/RNBQ1BNR b kq - 0 3", 0x652a607ca3f242c1ull},
      {"rnbq1bnr/ppp1pkpp/8/3pPp2/8/8/PPPPKPPP/RNBQ1BNR w - - 0 4", 0x00fdd303c946bdd9ull},
      {"rnbqkbnr/p1pppppp/8/8/PpP4P/8/1P1PPPP1/RNBQKBNR b KQkq c3 0 3", 0x3c8123ea7b067637ull},
      {"rnbqkbnr/p1pppppp/8/8/P6P/R1p5/1P1PPPP1/1NBQKBNR b Kkq - 0 4", 0x5c3f9b829b279560ull},
  };
  // Each key is 64 bits and must equal the vector exactly.
  for (const auto& [fen, key] : cases) {
    PlyState& ps = setupFen(fen);
    EXPECT_EQ(polyglotKey(position, ps), key) << fen;
  }
}

TEST(PolyglotMove, CastlingIsTheKingTakingItsRookAndPromotionsKeepTheirPiece) {
  // Both sides may castle either way and the b7 pawn can promote straight ahead or by taking on
  // a8.
  PlyState& ps = setupFen("r3k2r/1P6/8/8/8/8/8/R3K2R w KQkq - 0 1");
  const std::vector<Move> legal = legalMoves(ps);
  struct Case {
    uint16_t move;
    const char* ours;
  } cases[] = {
      {polyglotMove("e1", "h1"), "e1g1"}, {polyglotMove("e1", "a1"), "e1c1"},  {polyglotMove("b7", "b8", 4), "b7b8q"},
      {polyglotMove("b7", "a8", 1), "b7a8n"}, {polyglotMove("e1", "f1"), "e1f1"}, {polyglotMove("b7", "b8"), nullptr},
      {polyglotMove("e1", "e3"), nullptr},
  };
  for (const Case& c : cases) {
    // A polyglot move is matched against the legal list: king takes its rook becomes the castling
    // move, and a pawn reaching the last rank without a promotion piece, or any move not in the
    // list, gives 0.
    const Move m = polyglotMoveToOurs(c.move, legal.data(), int(legal.size()));
    if (c.ours) EXPECT_EQ(uci(m), c.ours);
    else EXPECT_EQ(m, 0u) << uci(m);
  }
}

TEST(PolyglotImport, ATinyBookBecomesOurRecords) {
  const fs::path dir = fs::temp_directory_path() / ("quenwald-pg-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::string bytes;
  // Sorted by key, as a polyglot book is.
  putPolyglotEntry(bytes, PolyglotStartKey, polyglotMove("e2", "e4"), 10);
  putPolyglotEntry(bytes, PolyglotStartKey, polyglotMove("d2", "d4"), 5);
  putPolyglotEntry(bytes, PolyglotStartKey, polyglotMove("a2", "a3"), 1);    // half a step: 1
  putPolyglotEntry(bytes, PolyglotStartKey, polyglotMove("g2", "g4"), 0);    // never played
  putPolyglotEntry(bytes, PolyglotStartKey, polyglotMove("e2", "e5"), 10);   // not legal
  putPolyglotEntry(bytes, PolyglotAfterE4Key, polyglotMove("e7", "e5"), 3);
  const std::string bin = (dir / "tiny.bin").string();
  // Six entries: a weight of 0 is left out and e2e5 is counted as unmatched, not as an error.
  std::ofstream(bin, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));

  std::vector<BookRecord> records;
  ImportSummary summary;
  std::string error;
  ASSERT_TRUE(importPolyglot(bin, 30, records, summary, error)) << error;
  // Two keys, the start position and the position after e4; only e2e5 failed to match.
  EXPECT_EQ(summary.positions, 2u);
  EXPECT_EQ(summary.unmatched, 1u);

  PlyState& start = setupStart();
  // Book records carry the 32-bit book key, not the 64-bit polyglot key, so each record's move is
  // rebuilt from the legal moves of its position.
  const uint32_t startKey = bookKey(start);
  std::map<std::string, int> atStart, afterE4;
  for (const BookRecord& r : records) {
    PlyState& ps = r.key == startKey ? setupStart()
                                     : setupFen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
    ASSERT_EQ(r.key, bookKey(ps));
    Move m = 0;
    for (Move l : legalMoves(ps))
      if (sameBookMove(BookMove{r.from, r.to, r.promotion}, l)) m = l;
    (r.key == startKey ? atStart : afterE4)[uci(m)] = r.weight;
  }
  // The expected weights scale each position's largest to 11: d4's 5 of 10 gives 5.5, shown as 6,
  // a3's 1 gives 1.1, shown as 1, and after e4 the single entry of 3 becomes 11.
  EXPECT_EQ(atStart, (std::map<std::string, int>{{"e2e4", 11}, {"d2d4", 6}, {"a2a3", 1}}));
  EXPECT_EQ(afterE4, (std::map<std::string, int>{{"e7e5", 11}}));

  // A file that is no polyglot book is refused.
  std::ofstream(bin, std::ios::binary).write(bytes.data(), 17);
  // Seventeen bytes are not a whole number of 16-byte polyglot entries, so the file is refused.
  EXPECT_FALSE(importPolyglot(bin, 30, records, summary, error));
  fs::remove_all(dir);
}

}  // namespace
