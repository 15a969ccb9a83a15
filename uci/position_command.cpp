#include "uci/position_command.h"

#include "board/game.h"
#include "board/legalmoves.h"
#include "board/movetext.h"
#include "board/position.h"
#include "board/setup.h"
#include "services/output.h"

namespace {

// Plays each word that names a legal move in the current game position and
// skips the others, unreadable or illegal alike.
void playMoves(Words& words) {
  for (std::string_view w = nextWord(words); !w.empty(); w = nextWord(words)) {
    std::string text(w);
    Move m = parseMoveText(text.c_str(), sideToMove());
    if (m == MoveNone) continue;
    Move legal = legalGameMove(position, m);
    if (legal != MoveNone) applyGameMove(legal);
  }
}

}  // namespace

void positionCommand(Words& words) {
  std::string_view first = nextWord(words);
  if (first.empty()) return;

  bool movesFollow = false;
  if (first == "fen") {
    std::string text;
    for (std::string_view w = nextWord(words); !w.empty(); w = nextWord(words)) {
      if (w == "moves") {
        movesFollow = true;
        break;
      }
      text += w;
      text += ' ';
    }
    if (!setGameFromFen(text)) {
      if (!text.empty()) text.pop_back();  // the blank after the last word
      infoString("refused FEN: " + text);
      loadSearchBoard(position);
      return;
    }
  } else {
    setStartPosition();
    newGame();
    // After "startpos" only a "moves" right behind it counts.
    movesFollow = first == "startpos" && nextWord(words) == "moves";
  }

  if (movesFollow) playMoves(words);
  loadSearchBoard(position);
}
