#include "uci/commands.h"

#include <cstdlib>
#include <string>
#include <string_view>

#include "board/game.h"
#include "board/position.h"
#include "book/book.h"
#include "book/pinned.h"
#include "egtb/tablebase.h"
#include "platform/input.h"
#include "search/report.h"
#include "search/searchvars.h"
#include "search/think.h"
#include "services/bitbases.h"
#include "services/control.h"
#include "services/limits.h"
#include "services/options.h"
#include "services/output.h"
#include "services/startup.h"
#include "services/words.h"
#include "uci/go_command.h"
#include "uci/position_command.h"

namespace {

void stopCommand(Words&) { searchControl.stopRequested = 1; }

// Changed table settings take effect here, and at the next "go" for GUIs
// that do not ask "isready" in between.
void applyChangedSettings() {
  const std::string report = applyTablebaseSettings();
  if (!report.empty()) infoString(report);
}

void isreadyCommand(Words&) {
  if (searchControl.searchState == SearchIdle) {
    applyChangedSettings();
    // Which book a GUI's engine found depends on the folder it was started in.
    if (!bookReported) {
      bookReported = 1;
      const std::string book = findBookFile();
      infoString(book.empty() ? std::string("no book (") + BookFileName + " not found)"
                              : "book " + book);
    }
    // The bitbases come with the first "isready" (or a new path option).
    if (!bitbasesLoaded) {
      bitbasesLoaded = 1;
      loadBitbases(engineOptions.bitbasePath);
    }
  }
  sendLine("readyok");
}

void uciCommand(Words&) { printOptions(); }

void setoptionCommand(Words& words) {
  if (searchControl.searchState == SearchIdle) setOption(words);
}

void goCommand(Words& words) {
  if (searchControl.searchState != SearchIdle) return;
  applyChangedSettings();
  parseGo(words, sideToMove());
  engineSide = sideToMove();
  searchControl.searchState = searchLimits.ponder ? SearchPondering : SearchThinking;
  const Move best = think(position);
  // A search still pondering when it ended was stopped: nothing to ponder.
  const Move ponder = searchControl.searchState == SearchThinking ? ponderMoveAfter(best) : MoveNone;
  searchControl.searchState = SearchIdle;
  sendLine(formatBestMove(best, ponder));
}

// The predicted move was played: the search goes on under the clock, and
// ends at once when the answer is already clear.
void ponderhitCommand(Words&) {
  if (searchControl.searchState != SearchPondering) return;
  searchControl.searchState = SearchThinking;
  if (sv.iterationDepth <= 4) return;
  const int64_t plan = int64_t(timeControl.targetTime) + timeControl.extension;
  if (rootTime.singleMove ||
      (elapsedMs() >= plan && sv.scoreStable && rootTime.onFirstMove))
    searchControl.stopRequested = 1;
}

void quitCommand(Words&) {
  searchControl.quitRequested = 1;
  if (searchControl.searchState != SearchIdle) searchControl.stopRequested = 1;
}

// Only the pinned positions go; tables, learning and the game stay. Open
// table files are closed and reopen when next needed.
void ucinewgameCommand(Words&) {
  unpinAll();
  TBNewGame();
}

void debugCommand(Words& words) {
  std::string_view w = nextWord(words);
  if (w == "on") searchControl.debugMode = 1;
  if (w == "off") searchControl.debugMode = 0;
}

void positionHandler(Words& words) {
  // A GUI never sends it during a search; the search board is in use then.
  if (searchControl.searchState == SearchIdle) positionCommand(words);
}

struct Command {
  std::string_view word;
  void (*handler)(Words&);
};

// Matched in this order, exactly and case-sensitively.
constexpr Command Commands[] = {
    {"stop", stopCommand},
    {"isready", isreadyCommand},
    {"uci", uciCommand},
    {"setoption", setoptionCommand},
    {"go", goCommand},
    {"ponderhit", ponderhitCommand},
    {"quit", quitCommand},
    {"ucinewgame", ucinewgameCommand},
    {"debug", debugCommand},
    {"position", positionHandler},
};

}  // namespace

void executeLine(std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (searchControl.debugMode) infoString("Quenwald got command " + line);

  Words words = splitWords(line);
  std::string_view first = nextWord(words);
  for (const Command& command : Commands) {
    if (first == command.word) {
      command.handler(words);
      return;
    }
  }
}

void handleCommand() {
  std::string line;
  if (!readInputLine(line)) {
    shutdownEngine();
    std::exit(255);
  }
  executeLine(std::move(line));
}
