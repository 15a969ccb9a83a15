/*
 * Turns the words after "go" into searchLimits, with a presence bit for each field read, then
 * picks exactly one level in fixed precedence: infinite, movetime, depth, nodes, mate, then the
 * clock. Words naming the opponent's clock are consumed into a dummy so their numbers are not
 * taken for moves. The limits and the node limit are reset first, so nothing carries over from an
 * earlier "go" except the level when no clock is given. The strength limit is applied after the
 * level is set.
 */
#include "uci/go_command.h"

#include <algorithm>
#include <string>

#include "board/movetext.h"
#include "services/limits.h"
#include "services/options.h"

namespace {

// The clock words of the other side are read and dropped.
int32_t ignored;

// After "searchmoves", a keyword ends the move list and is then handled as itself.
bool isKeyword(std::string_view w) {
  static constexpr std::string_view Keywords[] = {"ponder", "infinite", "wtime", "btime",
                                                  "winc", "binc", "movestogo", "depth",
                                                  "movetime", "nodes", "mate", "searchmoves"};
  return std::find(std::begin(Keywords), std::end(Keywords), w) != std::end(Keywords);
}

}  // namespace

void parseGo(Words& words, int side) {
  SearchLimits& l = searchLimits;
  l = SearchLimits{};
  timeControl.nodeLimit = 0;
  // The first poll comes after a quarter of the usual interval; for example, 1000 gives 250.
  timeControl.firstPollInterval = timeControl.pollInterval / 4;
  const std::string_view ownTime = side == White ? "wtime" : "btime";
  const std::string_view otherTime = side == White ? "btime" : "wtime";
  const std::string_view ownInc = side == White ? "winc" : "binc";
  const std::string_view otherInc = side == White ? "binc" : "winc";
  int searchMoves = 0;
  bool moveMode = false;

  // Reading stops at the first empty word.
  for (std::string_view w = nextWord(words); !w.empty(); w = nextWord(words)) {
    int32_t* target = nullptr;
    uint32_t bit = 0;
    if (w == "ponder") l.ponder = 1;
    else if (w == "infinite") l.infinite = 1, l.present |= HasInfinite;
    else if (w == ownTime) target = &l.ownTime, bit = HasOwnTime;
    else if (w == ownInc) target = &l.ownIncrement, bit = HasOwnIncrement;
    else if (w == otherTime || w == otherInc) target = &ignored;
    else if (w == "movestogo") target = &l.movesToGo, bit = HasMovesToGo;
    else if (w == "depth") target = &l.depth, bit = HasDepth;
    else if (w == "movetime") target = &l.moveTime, bit = HasMoveTime;
    else if (w == "nodes") target = &l.nodes, bit = HasNodes;
    else if (w == "mate") target = &l.mate, bit = HasMate;
    else if (w == "searchmoves") moveMode = true, l.present |= HasSearchMoves;
    else if (moveMode && !isKeyword(w) && searchMoves < SearchMovesMax) {
      std::string text(w);
      if (Move m = parseMoveText(text.c_str(), side)) l.searchMoves[searchMoves++] = m;
    }
    // Only words that take a number continue past here.
    if (!target) continue;
    std::string_view number = nextWord(words);
    // A keyword with no number after it ends parsing, and its presence bit stays unset.
    if (number.empty()) break;
    *target = readOptionNumber(number);
    l.present |= bit;
    if (bit == HasMate) l.mate = 1;
  }
  // Ends the move list with 0 after the last parsed move.
  l.searchMoves[searchMoves] = 0;

  if (l.present & HasInfinite) {
    // Infinite search runs as depth 99 and overrides every other limit.
    setLevel(LevelDepth, 99);
  } else if (l.present & HasMoveTime) {
    setLevel(LevelMoveTime, l.moveTime);
  } else if (l.present & HasDepth) {
    // For example, depth 0 becomes 1 and depth 150 becomes 99.
    setLevel(LevelDepth, std::clamp(l.depth, 1, 99));
  } else if (l.present & HasNodes) {
    // A node limit below 1 is raised to 1; the depth is left open at 99.
    setNodeLimit(uint64_t(std::max(l.nodes, 1)));
    setLevel(LevelDepth, 99);
  } else if (l.present & HasMate) {
    setLevel(LevelDepth, 99);
  } else if (!(l.present & HasOwnTime)) {
    // The previous level stays.
  } else if ((l.present & HasMovesToGo) && l.movesToGo > 0) {
    timeControl.clockMovesToGo = l.movesToGo;
    timeControl.clockTime = l.ownTime;
    timeControl.clockIncrement = (l.present & HasOwnIncrement) ? l.ownIncrement : 0;
    setLevel(LevelMovesToGo, 0);
  } else {
    // A movestogo of 0 or less budgets like a whole game.
    timeControl.gameTime = l.ownTime;
    timeControl.gameIncrement = (l.present & HasOwnIncrement) ? l.ownIncrement : 0;
    setLevel(LevelGame, 0);
  }
  // Applied last, so it can adjust whichever level was chosen.
  if (engineOptions.limitStrength) applyStrengthLimit();
}
