// Position learning with engines sharing one folder: two engines append
// while a third starts and trims the file; every record stays whole and
// none is lost. And `quenwald learn show`.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "board/game.h"
#include "board/makemove.h"
#include "board_fixture.h"
#include "book/learning.h"
#include "search/learn.h"
#include "services/options.h"
#include "tests/e2e/engine_process.h"

namespace {

namespace fs = std::filesystem;
using Board = std::array<uint8_t, 64>;

// Balanced positions, three for each writer.
const char* const WriterFens[2][3] = {
    {"r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
     "rnbqkb1r/pppp1ppp/5n2/4p3/4P3/2N5/PPPP1PPP/R1BQKBNR w KQkq - 2 3",
     "rnbqkbnr/pp1ppppp/8/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2"},
    {"rnbqkbnr/ppp1pppp/8/3p4/3P4/8/PPP1PPPP/RNBQKBNR w KQkq - 0 2",
     "rnbqkb1r/pppppp1p/5np1/8/2PP4/8/PP2PPPP/RNBQKBNR w KQkq - 0 3",
     "rnbqkbnr/pppp1ppp/4p3/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2"},
};

// Copies the 64 bytes after the first one of game.board for the FEN. These are the same bytes
// seedFor stores in a record, so boards read from the file can be matched back to their FENs.
Board boardOf(const char* fen) {
  setupFen(fen);
  Board b;
  std::memcpy(b.data(), game.board + 1, 64);
  return b;
}

// A record of the position that makes every search of it worth keeping:
// the root is found in the file.
LearnRecord seedFor(const char* fen) {
  // Sets the FEN up in the shared game state and fills a record with its keys, side, first legal
  // move and the first legal reply to that move. The move is made and then unmade, so the board
  // copied at the end is the position as set up.
  PlyState& root = setupFen(fen);
  const std::vector<Move> legal = legalMoves(root);
  LearnRecord r{};
  r.key1 = root.key[1], r.key0 = root.key[0], r.side = root.side;
  r.move = legal.front();
  root.move = r.move;
  PlyState* child = makeMove(position, root);
  r.secondMove = legalMoves(*child).front();
  unmakeMove(position, root);
  r.score = 5, r.depth = 3, r.pieces = 32;
  r.signature = currentLearnSignature();
  std::memcpy(r.board, game.board + 1, 64);
  return r;
}

std::string bytesOf(const LearnRecord& r) {
  uint8_t b[LearnRecordBytes];
  encodeLearnRecord(r, b);
  return std::string(reinterpret_cast<char*>(b), LearnRecordBytes);
}

void search(EngineProcess& e, const char* fen) {
  // Searches to depth 4 and reads until the bestmove line. The ASSERT ends only this helper, so a
  // missing bestmove fails the test but does not stop the calling loop.
  sendText(e, std::string("position fen ") + fen + "\ngo depth 4\n");
  std::string line;
  while (readOutputLine(e, line) && line.rfind("bestmove", 0) != 0) {
  }
  ASSERT_EQ(line.rfind("bestmove", 0), 0u);
}

TEST(LearningFolder, TwoWritersAndATrimLoseNoRecord) {
  const fs::path dir = fs::temp_directory_path() / ("quenwald-shared-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string file = (dir / LearningFileName).string();
  engineOptions = defaultOptions();
  {
    // Old records beyond the limit, then the seeds: the next start trims.
    std::ofstream out(file, std::ios::binary);
    const std::string old = bytesOf(LearnRecord{});
    // LearnRecordsMax + 50 default records come first, so the file starts over its limit; the six
    // seeds follow them.
    for (uint64_t i = 0; i < LearnRecordsMax + 50; ++i) out << old;
    for (const auto& writer : WriterFens)
      for (const char* fen : writer) out << bytesOf(seedFor(fen));
  }
  constexpr int Rounds = 4;  // searches per position and writer
  // Both writers share the folder and run through all rounds. The trimmer starts and quits after
  // the second round, between their searches.
  EngineProcess writers[2] = {startEngine({}, InputKind::Pipe, "", {}, dir.string()),
                              startEngine({}, InputKind::Pipe, "", {}, dir.string())};
  for (int round = 0; round < Rounds; ++round) {
    for (int k = 0; k < 3; ++k)
      for (int w = 0; w < 2; ++w) search(writers[w], WriterFens[w][k]);
    if (round == 1) {
      EngineProcess trimmer = startEngine({}, InputKind::Pipe, "", {}, dir.string());
      sendText(trimmer, "quit\n");
      EXPECT_EQ(finishEngine(trimmer), 0);
    }
  }
  for (EngineProcess& w : writers) {
    sendText(w, "quit\n");
    EXPECT_EQ(finishEngine(w), 0);
  }

  // A size that is a whole number of records means no append was torn.
  ASSERT_EQ(fs::file_size(file) % LearnRecordBytes, 0u);
  std::ifstream in(file, std::ios::binary);
  std::map<Board, int> perBoard;
  uint64_t total = 0;
  uint8_t bytes[LearnRecordBytes];
  while (in.read(reinterpret_cast<char*>(bytes), LearnRecordBytes)) {
    const LearnRecord r = decodeLearnRecord(bytes);
    EXPECT_TRUE(plausibleLearnRecord(r));
    Board b;
    std::memcpy(b.data(), r.board, 64);
    ++perBoard[b];
    ++total;
  }
  // Fewer than LearnRecordsMax records shows that a trim happened. Each seeded board must still
  // hold its seed plus one record per round: with Rounds at 4, that is 5.
  EXPECT_LT(total, LearnRecordsMax);
  for (const auto& writer : WriterFens)
    for (const char* fen : writer) EXPECT_EQ(perBoard[boardOf(fen)], 1 + Rounds) << fen;

  SessionResult shown = runSession({"learn", "show", file}, "");
  EXPECT_EQ(shown.status, 0);
  // learn show must list the first writer's first position together with its move.
  EXPECT_NE(shown.out.find("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w  move"),
            std::string::npos);
  fs::remove_all(dir);
}

// The bench signs the search alone: a learning file in its folder that
// knows its first position changes nothing.
TEST(LearningFolder, BenchIgnoresALearningFile) {
  engineOptions = defaultOptions();
  // A seed for the start position, placed in the second session's folder as the learning file.
  const std::string seed = bytesOf(seedFor("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"));
  auto nodes = [](const SessionResult& r) {
    for (const std::string& line : outputLines(r.out))
      if (line.rfind("Nodes: ", 0) == 0) return line;
    return std::string();
  };
  const SessionResult plain = runSession({"bench", "3"}, "");
  const SessionResult learned =
      runSession({"bench", "3"}, "", InputKind::Pipe, {{LearningFileName, seed}});
  ASSERT_NE(nodes(plain), "");
  // Equal node lines mean the learning file left the bench search unchanged.
  EXPECT_EQ(nodes(plain), nodes(learned));
}

}  // namespace
