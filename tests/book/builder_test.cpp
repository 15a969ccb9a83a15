// Book records from a small PGN written into a scratch folder: which moves
// stay, their weights, the ply limit, and the games that are skipped.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "board/game.h"
#include "book/builder.h"

namespace {

namespace fs = std::filesystem;

// Start position: 1.e4 won, drawn, won; 1.d4 lost three times; 1.Nf3 in a
// game that plays it twice (drawn) and an unfinished one; 1.c4 drawn, once
// in a game that goes wrong at its third move; 1.b3 once; 1.Nc3 twice in
// one game. Then set-up games, and games that must be skipped.
constexpr const char* Fixture = R"([Event "e4 win"]
[Result "1-0"]

1. e4 e5 2. Nf3 Nc6 1-0

[Event "e4 draw"]
1. e4 e5 2. Nf3 1/2-1/2

[Event "e4 win again"]
1.e4 e5 2.Nf3 Nf6 1-0

[Event "d4"]
1. d4 d5 0-1

1. d4 d5 2. c4 0-1

1. d4 d5 2. Nf3 0-1

[Event "Nf3 and back"]
1. Nf3 Nf6 2. Ng1 Ng8 3. Nf3 Nf6 1/2-1/2

[Event "Nf3 unfinished"]
1. Nf3 Nf6 *

[Event "c4"]
1. c4 c5 1/2-1/2

[Event "c4 then nonsense"]
1. c4 c5 2. Ke3 Nc6 3. Nc3 1/2-1/2

[Event "b3 once"]
1. b3 e5 1-0

[Event "Nc3 twice in one game"]
1. Nc3 Nc6 2. Nb1 Nb8 3. Nc3 1-0

[FEN "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1"]
1. e4 Kd7 1-0

[SetUp "1"]
[FEN "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1"]
1. e4 Kd7 1-0

[FEN "not a position"]
1. e4 *

[Variant "Atomic"]
1. e4 *

[Event "broken]
1. e4 *

[Variant "Chess960"]
[FEN "1r4kr/8/8/8/8/8/8/1R4KR w HBhb - 0 1"]
1. O-O O-O 1/2-1/2

[Variant "Chess960"]
[FEN "1r4kr/8/8/8/8/8/8/1R4KR w HBhb - 0 1"]
1. O-O O-O 1/2-1/2
)";

constexpr const char* StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
constexpr const char* AfterE4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1";
constexpr const char* AfterD4 = "rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq - 0 1";
constexpr const char* AfterC4 = "rnbqkbnr/pppppppp/8/8/2P5/8/PP1PPPPP/RNBQKBNR b KQkq - 0 1";
constexpr const char* AfterC4C5 = "rnbqkbnr/pp1ppppp/8/2p5/2P5/8/PP1PPPPP/RNBQKBNR w KQkq - 0 2";
constexpr const char* AfterE4E5 = "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2";
constexpr const char* PawnEnding = "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1";
constexpr const char* Castles960 = "1r4kr/8/8/8/8/8/8/1R4KR w HBhb - 0 1";
constexpr const char* AfterWhiteCastles960 = "1r4kr/8/8/8/8/8/8/1R3RK1 b hb - 0 1";

using Weights = std::map<std::string, int>;  // move as e2e4 -> weight

// The book key of a FEN, from the game record's own key, not the builder's.
uint32_t keyOf(const char* fen, bool c960 = false) {
  chess960 = c960;
  std::string text;
  for (const char* p = fen; *p; ++p) text += *p;
  EXPECT_TRUE(setGameFromFen(text + " ")) << fen;
  chess960 = 0;
  return bookKey(game.keyHistory.back(), sideToMove());
}

std::string moveText(const BookRecord& r) {
  std::string s = std::string(Squares.name[r.from]) + Squares.name[r.to];
  if (r.promotion) s += PieceLetters[r.promotion];
  return s;
}

Weights weightsAt(const std::vector<BookRecord>& records, uint32_t key) {
  Weights w;
  for (const BookRecord& r : records)
    if (r.key == key) w[moveText(r)] = r.weight;
  return w;
}

class BookBuilder : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::path(::testing::TempDir()) /
          ("quenwald_builder_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::create_directories(dir);
    pgn = (dir / "games.pgn").string();
    std::ofstream(pgn) << Fixture;
  }
  void TearDown() override { fs::remove_all(dir); }

  std::vector<BookRecord> build(const BuildOptions& options) {
    std::vector<BookRecord> out;
    std::string error;
    EXPECT_TRUE(buildBookRecords({pgn}, options, out, summary, error)) << error;
    return out;
  }

  fs::path dir;
  std::string pgn;
  BuildSummary summary;
};

TEST_F(BookBuilder, KeepsPlayedMovesThatDoNotLoseAndWeighsThem) {
  const std::vector<BookRecord> records = build(BuildOptions{});
  // e4 has 2.5 points; Nf3 and c4 one each (the repeated Nf3 counts once,
  // the unfinished game as a draw); d4 lost every time; b3 and Nc3 were
  // played in one game each.
  EXPECT_EQ(weightsAt(records, keyOf(StartFen)), (Weights{{"e2e4", 11}, {"g1f3", 4}, {"c2c4", 4}}));
  // Black's results count for Black: e5 scored a draw and two losses, d5
  // three wins.
  EXPECT_EQ(weightsAt(records, keyOf(AfterE4)), Weights{});
  EXPECT_EQ(weightsAt(records, keyOf(AfterD4)), (Weights{{"d7d5", 11}}));
  EXPECT_EQ(weightsAt(records, keyOf(AfterE4E5)), (Weights{{"g1f3", 11}}));
  // The game that went wrong at Ke3 still counts for c4 and c5.
  EXPECT_EQ(weightsAt(records, keyOf(AfterC4)), (Weights{{"c7c5", 11}}));
  EXPECT_EQ(weightsAt(records, keyOf(AfterC4C5)), Weights{});
  EXPECT_EQ(weightsAt(records, keyOf(PawnEnding)), (Weights{{"e2e4", 11}}));
  // Chess960 castling keeps the engine's own move word: king to rook.
  EXPECT_EQ(weightsAt(records, keyOf(Castles960, true)), (Weights{{"g1h1", 11}}));
  EXPECT_EQ(weightsAt(records, keyOf(AfterWhiteCastles960, true)), (Weights{{"g8h8", 11}}));

  std::set<uint32_t> keys;
  for (const BookRecord& r : records) {
    keys.insert(r.key);
    EXPECT_GE(r.weight, 1);
    EXPECT_LE(r.weight, BookWeightMax);
  }
  EXPECT_EQ(summary.records, records.size());
  EXPECT_EQ(summary.positions, keys.size());
}

TEST_F(BookBuilder, CountsSkippedGamesWithTheirReasons) {
  chess960 = 0;
  setStartPosition();
  newGame();
  const uint32_t startKey = game.keyHistory.back();
  build(BuildOptions{});
  EXPECT_EQ(summary.gamesRead, 19u);
  EXPECT_EQ(summary.gamesSkipped, 4u);
  EXPECT_EQ(summary.skipReasons, (std::map<std::string, uint64_t>{
                                     {"illegal move", 1}, {"bad FEN", 1}, {"variant", 1}, {"broken tag", 1}}));
  EXPECT_EQ(summary.skipExamples,
            (std::vector<std::string>{"game 10: illegal move Ke3", "game 15: bad FEN not a position",
                                      "game 16: variant Atomic", "game 17: broken tag"}));
  // The engine's game and Chess960 switch are as they were.
  EXPECT_EQ(chess960, 0);
  EXPECT_EQ(game.history.size(), 1u);
  EXPECT_EQ(game.keyHistory.back(), startKey);
}

TEST_F(BookBuilder, MinGamesDecidesWhichMovesStay) {
  const struct {
    int minGames;
    Weights start;
  } cases[] = {
      {1, {{"e2e4", 11}, {"g1f3", 4}, {"c2c4", 4}, {"b2b3", 4}, {"b1c3", 4}}},
      {2, {{"e2e4", 11}, {"g1f3", 4}, {"c2c4", 4}}},
      {3, {{"e2e4", 11}}},  // d4 has the games but lost them
      {4, {}},
  };
  for (const auto& c : cases) {
    BuildOptions options;
    options.minGames = c.minGames;
    EXPECT_EQ(weightsAt(build(options), keyOf(StartFen)), c.start) << c.minGames;
  }
}

TEST_F(BookBuilder, StopsEachGameAtMaxPlies) {
  BuildOptions options;
  options.maxPlies = 2;
  const std::vector<BookRecord> records = build(options);
  EXPECT_EQ(weightsAt(records, keyOf(AfterD4)), (Weights{{"d7d5", 11}}));
  EXPECT_EQ(weightsAt(records, keyOf(AfterE4E5)), Weights{});
  // The third ply is never read, so the bad move at ply three costs nothing.
  EXPECT_EQ(summary.skipReasons.count("illegal move"), 0u);
  options.maxPlies = 0;
  EXPECT_TRUE(build(options).empty());
}

TEST_F(BookBuilder, ReportsProgressAndRefusesMissingFiles) {
  static uint64_t done, total, games;
  done = total = games = 0;
  std::vector<BookRecord> out;
  std::string error;
  ASSERT_TRUE(buildBookRecords({pgn, pgn}, BuildOptions{}, out, summary, error,
                               [](uint64_t d, uint64_t t, uint64_t g) { done = d, total = t, games = g; }));
  EXPECT_EQ(total, 2 * fs::file_size(pgn));
  EXPECT_EQ(done, total);
  EXPECT_EQ(games, 38u);
  // Two files: the examples name the file.
  ASSERT_FALSE(summary.skipExamples.empty());
  EXPECT_EQ(summary.skipExamples[0], "games.pgn game 10: illegal move Ke3");

  const std::string missing = (dir / "missing.pgn").string();
  out.clear();
  EXPECT_FALSE(buildBookRecords({pgn, missing}, BuildOptions{}, out, summary, error));
  EXPECT_NE(error.find(missing), std::string::npos);
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(buildBookRecords({dir.string()}, BuildOptions{}, out, summary, error));
}

}  // namespace
