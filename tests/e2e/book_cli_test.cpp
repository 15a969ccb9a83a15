// The opening book seen from outside: a book made with `book
// import-polyglot` from a tiny polyglot file, listed by `book show`, and
// played (or not) by the engine from its working folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "polyglot_fixture.h"
#include "tests/e2e/engine_process.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own folder in the temp directory, named after this process's id. SetUp
// creates it, TearDown removes it with all it holds, and path() names a file inside it.
class BookCli : public testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("quenwald-bookcli-" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string path(const char* name) const { return (dir / name).string(); }

  // Our book made from polyglot entries by the engine's own importer.
  std::string makeBook(const std::string& polyglot) {
    // Writes the polyglot bytes to in.bin, runs the engine's importer as a separate session and
    // returns out.pbk whole. Every call reuses in.bin and out.pbk, so callers must take the
    // returned string before the next call. A failed import is only recorded, and a missing
    // out.pbk comes back as an empty string.
    std::ofstream(path("in.bin"), std::ios::binary).write(polyglot.data(), std::streamsize(polyglot.size()));
    SessionResult r = runSession({"book", "import-polyglot", path("in.bin"), path("out.pbk")}, "");
    EXPECT_EQ(r.status, 0) << r.err;
    std::ifstream in(path("out.pbk"), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  fs::path dir;
};

// Any line starting with "info depth" counts as proof that the engine searched instead of
// answering from the book.
bool searched(const std::string& out) {
  const std::vector<std::string> lines = outputLines(out);
  return std::any_of(lines.begin(), lines.end(),
                     [](const std::string& l) { return l.rfind("info depth", 0) == 0; });
}

// Returns "" when the engine printed no bestmove at all.
std::string bestmoveLine(const std::string& out) {
  for (const std::string& line : outputLines(out))
    if (line.rfind("bestmove", 0) == 0) return line;
  return "";
}

TEST_F(BookCli, ShowListsTheImportedMovesWithTheirShares) {
  std::string pg;
  putPolyglotEntry(pg, PolyglotStartKey, polyglotMove("e2", "e4"), 30);
  putPolyglotEntry(pg, PolyglotStartKey, polyglotMove("d2", "d4"), 10);
  // Removed first so the size check below can only see what this import wrote.
  fs::remove(path("out.pbk"));
  // Two entries for the start position must become a 16-byte book.
  ASSERT_EQ(makeBook(pg).size(), 16u);
  SessionResult r = runSession({"book", "show", "--book", path("out.pbk")}, "");
  ASSERT_EQ(r.status, 0) << r.err;
  // 11 and 4 squared: 121 and 16 of 137.
  EXPECT_NE(r.out.find("e2e4   weight 11   88.3%"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("d2d4   weight  4   11.7%"), std::string::npos) << r.out;
  // The FEN fields go in as separate arguments. A bare-kings position the book does not hold
  // prints exactly "not in book".
  r = runSession({"book", "show", "8/8/8/8/8/k7/8/K7", "w", "-", "-", "--book", path("out.pbk")}, "");
  EXPECT_EQ(r.out, "not in book\n");
}

TEST_F(BookCli, FixedDepthPlaysTheBookInfiniteAndOwnBookOffSearch) {
  std::string pg;
  putPolyglotEntry(pg, PolyglotStartKey, polyglotMove("a2", "a3"), 1);
  // One book serves every case: a2a3 from the start position, written into each session's fresh
  // working folder.
  const ScratchFiles files = {{"quenwald.pbk", makeBook(pg)}};
  struct Case {
    const char* name;
    std::string input;
    bool bookMove;
  } cases[] = {
      {"depth", "position startpos\ngo depth 5\n", true},
      {"clock", "position startpos\ngo wtime 60000 btime 60000\n", true},
      {"infinite", "position startpos\ngo infinite\nisready\nstop\n", false},
      {"own book off", "setoption name OwnBook value false\nposition startpos\ngo depth 3\n", false},
      {"not in book", "position startpos moves e2e4\ngo depth 3\n", false},
  };
  // Book moves must arrive with no search line at all. The other three cases must search and still
  // print some bestmove.
  for (const Case& c : cases) {
    SessionResult r = runSession({}, c.input + "quit\n", InputKind::File, files);
    ASSERT_EQ(r.status, 0) << c.name;
    if (c.bookMove) {
      EXPECT_EQ(bestmoveLine(r.out), "bestmove a2a3") << c.name;
      EXPECT_FALSE(searched(r.out)) << c.name;
    } else {
      EXPECT_TRUE(searched(r.out)) << c.name << r.out;
      EXPECT_NE(bestmoveLine(r.out), "") << c.name;
    }
  }
}

TEST_F(BookCli, TheBookNamesThePonderMoveAfterABookMove) {
  std::string pg;
  putPolyglotEntry(pg, PolyglotStartKey, polyglotMove("e2", "e4"), 1);
  // The second entry is keyed by the position after 1. e4, so the ponder move has to come from the
  // book's reply to that move.
  putPolyglotEntry(pg, PolyglotAfterE4Key, polyglotMove("c7", "c5"), 1);
  SessionResult r = runSession({}, "position startpos\ngo depth 4\nquit\n", InputKind::File,
                               {{"quenwald.pbk", makeBook(pg)}});
  EXPECT_EQ(bestmoveLine(r.out), "bestmove e2e4 ponder c7c5");
}

TEST_F(BookCli, EmptyOrBrokenBooksLeaveTheSearchToRun) {
  std::string noise;
  // A fixed pattern of 1003 bytes, made only to be something other than a valid book.
  for (int i = 0; i < 1003; ++i) noise += char(i * 37 + 11);
  // An empty file, the pattern and seven 0x01 bytes: each must let the engine search normally and
  // exit with 0.
  for (const std::string& book : {std::string(), noise, std::string(7, '\x01')}) {
    SessionResult r = runSession({}, "position startpos\ngo depth 3\nquit\n", InputKind::File,
                                 {{"quenwald.pbk", book}});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(searched(r.out)) << book.size();
  }
}

// An engine started from any folder finds its book: the working folder's
// first, then the one beside the binary, then the installed one in
// share/quenwald beside the binary's bin folder. The first "isready" names it.
TEST_F(BookCli, TheBookIsSoughtInTheWorkingFolderTheBinarysFolderAndShare) {
  // canonical makes the folder absolute with its links resolved, so the full paths the engine
  // prints can be compared as plain strings.
  const fs::path root = fs::canonical(dir) / "prefix";
  fs::create_directories(root / "bin");
  fs::create_directories(root / "share" / "quenwald");
  const std::string binary = (root / "bin" / "quenwald").string();
  // The engine is copied into prefix/bin, so "beside the binary" means prefix/bin and the
  // installed book is prefix/share/quenwald.
  fs::copy_file(BuiltEngine, binary);
  const auto bookOf = [&](const char* from, const char* to) {
    std::string pg;
    putPolyglotEntry(pg, PolyglotStartKey, polyglotMove(from, to), 1);
    return makeBook(pg);
  };
  // Three one-move books that show where the book came from: e2e4 from the working folder, d2d4
  // from beside the binary, c2c4 from share.
  const std::string here = bookOf("e2", "e4"), beside = bookOf("d2", "d4"),
                    shared = bookOf("c2", "c4");
  const fs::path besidePath = root / "bin" / "quenwald.pbk",
                 sharedPath = root / "share" / "quenwald" / "quenwald.pbk";
  std::ofstream(sharedPath, std::ios::binary) << shared;
  std::ofstream(besidePath, std::ios::binary) << beside;
  const std::string input = "isready\nposition startpos\ngo depth 3\nquit\n";

  // Each step removes one more book, the one that was found before.
  struct Step {
    const char* what;
    ScratchFiles files;
    fs::path removedFirst;
    std::string bookLine, bestmove;
  };
  // Only the first step puts a book into the working folder. Each runSession gets a fresh scratch
  // folder, so later steps have none there. The working folder's book is named by bare file name,
  // the other two by full path.
  const Step steps[] = {
      {"all three", {{"quenwald.pbk", here}}, {}, "info string book quenwald.pbk",
       "bestmove e2e4"},
      {"beside the binary", {}, {}, "info string book " + besidePath.string(), "bestmove d2d4"},
      {"installed", {}, besidePath, "info string book " + sharedPath.string(), "bestmove c2c4"},
      {"none", {}, sharedPath, NoBookLine, ""},
  };
  for (const Step& step : steps) {
    if (!step.removedFirst.empty()) fs::remove(step.removedFirst);
    const SessionResult r = runSession({}, input, InputKind::File, step.files, binary);
    ASSERT_EQ(r.status, 0) << step.what << r.err;
    const std::vector<std::string> lines = outputLines(r.out);
    ASSERT_FALSE(lines.empty()) << step.what;
    // The first output line answers isready, so it names the book found, or gives NoBookLine.
    EXPECT_EQ(lines[0], step.bookLine) << step.what;
    if (!step.bestmove.empty()) {
      EXPECT_EQ(bestmoveLine(r.out), step.bestmove) << step.what;
      EXPECT_FALSE(searched(r.out)) << step.what;
    } else {
      EXPECT_TRUE(searched(r.out)) << step.what;
    }
  }
}

// Build from games, then list what they held.
TEST_F(BookCli, BuildThenShowListsWhatTheGamesPlayed) {
  // Four games, all opening 1. e4, containing a comment, a variation, a NAG and, in the last game,
  // moves that cannot be played.
  std::ofstream(path("games.pgn")) << "[Event \"a\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 {book} Nc6 1-0\n\n"
                                   << "[Event \"b\"]\n[Result \"0-1\"]\n\n1. e4 c5 (1... e5) 2. Nf3 0-1\n\n"
                                   << "[Event \"c\"]\n[Result \"1/2-1/2\"]\n\n1. e4 $1 e5 2. Nf3 Nf6 1/2-1/2\n\n"
                                   << "[Event \"d\"]\n[Result \"1-0\"]\n\n1. e4 Ke7 2. Qh5 Zz9 1-0\n";
  // With --max-plies 3, the last check below expects nothing stored past the third ply.
  SessionResult r = runSession({"book", "build", path("b.pbk"), path("games.pgn"), "--min-games", "1",
                                "--max-plies", "3"},
                               "");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("games read: 4"), std::string::npos) << r.out;
  // One of the four games must be skipped, and "illegal move" must appear in the report.
  EXPECT_NE(r.out.find("games skipped: 1"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("illegal move"), std::string::npos) << r.out;
  r = runSession({"book", "show", "--book", path("b.pbk")}, "");
  // Only 1. e4 was played from the start, so that single move must be listed at 100%.
  EXPECT_EQ(outputLines(r.out), std::vector<std::string>{"e2e4   weight 11  100.0%"});
  r = runSession({"book", "show", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1",
                  "--book", path("b.pbk")},
                 "");
  std::vector<std::string> moves;
  // Each line starts with its four-letter move; sorting makes the check independent of the order
  // in which the book lists moves.
  for (const std::string& line : outputLines(r.out)) moves.push_back(line.substr(0, 4));
  std::sort(moves.begin(), moves.end());
  // 1... Ke7 was played once and lost: dropped.
  EXPECT_EQ(moves, (std::vector<std::string>{"c7c5", "e7e5"}));
  // Nf3 came at ply 3, the last one counted; nothing after it.
  r = runSession({"book", "show", "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
                  "--book", path("b.pbk")},
                 "");
  // This position, reached after 1. e4 e5 2. Nf3 Nc6, lies beyond the third ply, so it must have
  // no entry.
  EXPECT_EQ(r.out, "not in book\n");
}

TEST_F(BookCli, BadImportsExitTwoAndWriteNothing) {
  // 17 bytes is not a whole number of 16-byte polyglot entries.
  std::ofstream(path("short.bin"), std::ios::binary) << std::string(17, 'x');
  SessionResult r = runSession({"book", "import-polyglot", path("short.bin"), path("x.pbk")}, "");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err, "");
  r = runSession({"book", "import-polyglot", path("missing.bin"), path("x.pbk")}, "");
  EXPECT_EQ(r.status, 2);
  std::string pg;
  putPolyglotEntry(pg, PolyglotStartKey, polyglotMove("e2", "e4"), 1);
  std::ofstream(path("ok.bin"), std::ios::binary).write(pg.data(), std::streamsize(pg.size()));
  // A valid input with an output in a folder that does not exist: status 2, with "cannot" on
  // standard error.
  r = runSession({"book", "import-polyglot", path("ok.bin"), path("no/such/dir/x.pbk")}, "");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("cannot"), std::string::npos) << r.err;
  // None of the failed imports may leave x.pbk behind.
  EXPECT_FALSE(fs::exists(path("x.pbk")));
  r = runSession({"book", "show", "--book", path("missing.pbk")}, "");
  EXPECT_EQ(r.status, 2);
  // book build exits with 2 both for an unwritable output path and for a missing games file. The
  // second case must leave no x.pbk.
  r = runSession({"book", "build", path("no/such/dir/x.pbk"), path("ok.bin")}, "");
  EXPECT_EQ(r.status, 2);
  r = runSession({"book", "build", path("x.pbk"), path("missing.pgn")}, "");
  EXPECT_EQ(r.status, 2);
  EXPECT_FALSE(fs::exists(path("x.pbk")));
}

}  // namespace
