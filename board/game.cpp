/*
 * Keeps the game that the front end set up and played: the board, one history entry and one key
 * per ply, and the castling geometry that move making also reads. parseFen or setStartPosition
 * fill the board, side, flags and castling squares. newGame must follow, because it starts the
 * history and derives the castling tables from those squares. setGameFromFen wraps parsing in a
 * rollback, and applyGameMove appends one entry and one key per played move.
 */
#include "board/game.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "board/geometry.h"
#include "board/zobrist.h"

GameRecord game;
CastlingGeometry castling;
int chess960 = 0;

namespace {

// File offsets from a back rank's base: a1 is square 1, so c1 is base + 3 and g1 is base + 7.
constexpr int C1 = 3, D1 = 4, F1 = 6, G1 = 7;

void setStandardCastlingSquares() {
  for (int c = 0; c < ColorNb; ++c) {
    int base = 56 * c;
    castling.kingSquare[c] = uint8_t(5 + base);
    castling.rookA[c] = uint8_t(1 + base);
    castling.rookH[c] = uint8_t(8 + base);
  }
}

// Appends sq to a zero-terminated list of at most 7 squares.
void addSquare(uint8_t* list, int sq) {
  int n = 0;
  while (list[n]) ++n;
  // Once 7 squares are stored, further ones are dropped, so the eighth byte stays the terminator.
  if (n < 7) list[n] = uint8_t(sq), list[n + 1] = 0;
}

void deriveCastlingTables() {
  // Cleared first because addSquare finds a list's end by its terminator, so squares left from an
  // earlier geometry would remain.
  std::memset(castling.mustBeEmpty, 0, sizeof castling.mustBeEmpty);
  std::memset(castling.mustNotBeAttacked, 0, sizeof castling.mustNotBeAttacked);
  for (int c = 0; c < ColorNb; ++c) {
    int base = 56 * c;
    int k = castling.kingSquare[c] - base, ra = castling.rookA[c] - base,
        rh = castling.rookH[c] - base;
    int king = makePiece(c, King), rook = makePiece(c, Rook);
    int h = 2 * c, a = 2 * c + 1;
    // For the h-side, the squares run from just past the king (f at most) up to g, skipping the
    // king's and rook's own squares. e1/h1 gives f1, g1, and a king on f1 with its rook on g1
    // gives an empty list.
    for (int s = std::min(k + 1, F1); s <= G1; ++s)
      if (s != k && s != rh) addSquare(castling.mustBeEmpty[h], s + base);
    // For the a-side, the squares run from d (or the square next to the king) down to c (or the
    // square next to the rook). e1/a1 gives d1, c1, b1.
    for (int s = std::max(k - 1, D1); s >= std::min(ra + 1, C1); --s)
      if (s != k && s != ra) addSquare(castling.mustBeEmpty[a], s + base);
    // The king's origin, path and landing square must be unattacked. For the h-side that is e1,
    // f1, g1; for the a-side, c1 up to e1, or just b1 and c1 with the king on b1.
    for (int s = k; s <= G1; ++s) addSquare(castling.mustNotBeAttacked[h], s + base);
    for (int s = std::min(C1, k); s <= std::max(C1, k); ++s)
      addSquare(castling.mustNotBeAttacked[a], s + base);
    castling.kingMove[h] = makeMoveWord(k + base, G1 + base, king);
    castling.kingMove[a] = makeMoveWord(k + base, C1 + base, king);
    castling.rookMove[h] = makeMoveWord(rh + base, F1 + base, rook);
    castling.rookMove[a] = makeMoveWord(ra + base, D1 + base, rook);
  }
}

}  // namespace

uint32_t updateCastlingRights(uint32_t rights, int from, int to) {
  for (int c = 0; c < ColorNb; ++c) {
    uint32_t aRight = c ? CastleBlackA : CastleWhiteA, hRight = c ? CastleBlackH : CastleWhiteH;
    if (from == castling.kingSquare[c]) {
      rights &= ~(aRight | hRight);
      continue;
    }
    // Leaving or landing on a rook square drops that side's right, so capturing the rook on h1
    // also clears White's h-side right.
    if (from == castling.rookA[c] || to == castling.rookA[c]) rights &= ~aRight;
    if (from == castling.rookH[c] || to == castling.rookH[c]) rights &= ~hRight;
  }
  return rights;
}

namespace {

int pieceCode(char ch) {
  switch (ch) {
    case 'K': return WKing;
    case 'P': return WPawn;
    case 'N': return WKnight;
    case 'B': return WBishop;
    case 'R': return WRook;
    case 'Q': return WQueen;
    case 'k': return BKing;
    case 'p': return BPawn;
    case 'n': return BKnight;
    case 'b': return BBishop;
    case 'r': return BRook;
    case 'q': return BQueen;
  }
  return 0;
}

// X-FEN's K and Q in Chess960: the rook furthest from the king on that side
// of the back rank, 0 when there is none.
int outermostRook(int color, int king, bool hSide) {
  const int base = 56 * color, rook = makePiece(color, Rook), kf = fileIndex(king);
  // The walk starts at the board edge and moves towards the king's file, so the first rook met is
  // the outermost one; the king's file itself is never examined.
  for (int f = hSide ? 7 : 0; f != kf; f += hSide ? -1 : 1)
    if (game.board[base + 1 + f] == rook) return base + 1 + f;
  return 0;
}

// Reads the castling field up to its blank; false when a character that
// belongs to no field ends the parse.
bool parseCastlingField(const char*& p, const int kingAt[ColorNb]) {
  if (*p == '-') {
    if (*++p != ' ') return false;
    ++p;
    return true;
  }
  // The string terminator is not a blank and matches no letter below, so a field that runs to the
  // end of the text returns false.
  for (; *p != ' '; ++p) {
    char ch = *p;
    if (!chess960) {
      // In standard chess, K and k mean the h-side, Q and q the a-side. A right is granted only
      // when king and rook stand on their home squares; otherwise the letter is skipped.
      int color = (ch == 'k' || ch == 'q');
      int kind = (ch == 'K' || ch == 'k') ? 1 : (ch == 'Q' || ch == 'q') ? 2 : 0;
      if (!kind) return false;
      int base = 56 * color;
      int rookSq = kind == 1 ? 8 + base : 1 + base;
      if (game.board[5 + base] == makePiece(color, King) &&
          game.board[rookSq] == makePiece(color, Rook))
        game.setupFlags |= kind == 1 ? (color ? CastleBlackH : CastleWhiteH)
                                     : (color ? CastleBlackA : CastleWhiteA);
      continue;
    }
    int color;
    int rookSq = 0;
    // In Chess960, A-H and a-h name the rook's file, while K, Q, k and q ask for the outermost
    // rook on that side.
    if (ch >= 'A' && ch <= 'H') color = White, rookSq = 1 + (ch - 'A');
    else if (ch >= 'a' && ch <= 'h') color = Black, rookSq = 57 + (ch - 'a');
    else if (ch == 'K' || ch == 'Q') color = White;
    else if (ch == 'k' || ch == 'q') color = Black;
    else return false;
    int k = kingAt[color];
    // A letter is ignored when its side's king is missing or off its back rank, or when no rook of
    // that colour stands on the named square.
    if (k == 0 || rankIndex(k) != 7 * color) continue;
    if (!rookSq) rookSq = outermostRook(color, k, ch == 'K' || ch == 'k');
    if (!rookSq || game.board[rookSq] != makePiece(color, Rook)) continue;
    castling.kingSquare[color] = uint8_t(k);
    // The side of the right is chosen by where the rook stands relative to the king, not by the
    // letter: 'A' with the king on b1 gives an a-side right.
    if (rookSq <= k) {
      castling.rookA[color] = uint8_t(rookSq);
      game.setupFlags |= color ? CastleBlackA : CastleWhiteA;
    } else {
      castling.rookH[color] = uint8_t(rookSq);
      game.setupFlags |= color ? CastleBlackH : CastleWhiteH;
    }
  }
  ++p;
  return true;
}

// An en-passant target is kept only when a pawn can really have just
// passed over it: otherwise an en-passant capture would remove a piece that
// is not there.
bool plausibleEpTarget(int ep, int side) {
  int mover = 1 - side;  // who made the double step
  int pawnAt = squareBehind(side, ep);          // victim, seen from the capturer
  int origin = geo.behind[side][ep];            // where the double step began
  // With White to move and ep = e6 (45), e6 and e7 (53) must be empty and a black pawn must stand
  // on e5 (37).
  return game.board[ep] == 0 && game.board[origin] == 0 &&
         game.board[pawnAt] == makePiece(mover, Pawn);
}

// Is sq attacked by a piece of colour by on the game board? Slow, used
// only to vet a set-up position.
bool attackedOnGameBoard(int sq, int by) {
  const uint8_t* b = game.board;
  for (int s = 1; s < SquareNb; ++s) {
    int p = b[s];
    if (p == 0 || colorOf(p) != by) continue;
    if (isSlider(p)) {
      int r = rayClassOf(p);
      for (int t = geo.rayNext[r][s][s]; t;) {
        if (t == sq) return true;
        // An occupied square is tested before the walk skips the rest of its ray, so a blocker
        // counts as attacked but the squares behind it do not.
        t = b[t] ? geo.raySkip[r][s][t] : geo.rayNext[r][s][t];
      }
    } else {
      for (const uint8_t* t = geo.stepTargets[stepClassOf(p)][s]; *t; ++t)
        if (*t == sq) return true;
    }
  }
  return false;
}

}  // namespace

void setStartPosition() {
  static constexpr uint8_t backRank[8] = {6, 3, 5, 7, 1, 5, 3, 6};
  std::memset(game.board, 0, sizeof game.board);
  game.board[0] = OffBoard;
  for (int f = 0; f < 8; ++f) {
    game.board[1 + f] = backRank[f];
    game.board[9 + f] = WPawn;
    game.board[49 + f] = BPawn;
    game.board[57 + f] = uint8_t(backRank[f] | BlackBit);
  }
  game.setupSide = White;
  game.setupFlags = CastleAll;
  setStandardCastlingSquares();
}

int parseFen(const char* text) {
  std::memset(game.board + 1, 0, SquareNb - 1);
  game.board[0] = OffBoard;
  game.setupFlags = 0;
  int kingAt[ColorNb] = {0, 0};
  const char* p = text;

  // 1. Placement, rank 8 first.
  int rankStart = 57, offset = 0;
  // rankStart is the a-file square of the current rank, 57 for rank 8. The blank after rank 1
  // drops it below 1 and ends the loop.
  while (rankStart >= 1) {
    char ch = *p++;
    // A full rank must end with '/' or the blank. A separator that comes earlier leaves the rest
    // of that rank empty.
    if (offset == 8) {
      if (ch != '/' && ch != ' ') return 0;
      rankStart -= 8, offset = 0;
    } else if (ch >= '0' && ch <= '9') {
      offset += ch - '0';
      if (offset > 8) return 0;
    } else if (ch == '/' || ch == ' ') {
      rankStart -= 8, offset = 0;
    } else if (int code = pieceCode(ch)) {
      int sq = rankStart + offset++;
      game.board[sq] = uint8_t(code);
      if (kindOf(code) == King) kingAt[colorOf(code)] = sq;
    } else {
      return 0;
    }
  }

  // 2. Side to move.
  if (*p == 'w') game.setupSide = White;
  else if (*p == 'b') game.setupSide = Black;
  else return 0;
  // From here on the text is accepted even when a later field is cut short or malformed, with
  // whatever flags have been set so far.
  if (*++p != ' ') return 1;
  ++p;

  // 3. Castling rights, then the en-passant target.
  setStandardCastlingSquares();
  if (!parseCastlingField(p, kingAt)) return 1;
  if (p[0] < 'a' || p[0] > 'h' || p[1] < '1' || p[1] > '8') return 1;
  int ep = makeSquare(p[0] - 'a', p[1] - '1');
  // The target must be on rank 3 (squares 17-24) when Black is to move, and on rank 6 (41-48) when
  // White is.
  bool rightRank = game.setupSide == Black ? (ep >= 17 && ep <= 24) : (ep >= 41 && ep <= 48);
  if (rightRank && plausibleEpTarget(ep, game.setupSide)) game.setupFlags |= uint16_t(ep);
  return 1;
}

void newGame() {
  ++game.gameCounter;
  game.history.assign(1, GameEntry{game.setupSide, game.setupFlags, 0});
  game.current = 0;
  uint32_t key[2];
  computeKeys(game.board, key);
  game.keyHistory.assign({0, 0, 0, key[1]});
  // The tables are derived last, from the castling squares the parse chose; setStartPosition also
  // relies on this call to build them.
  deriveCastlingTables();
}

bool setGameFromFen(const std::string& text) {
  // The reader writes as it goes, so a refusal must undo a partial board.
  GameRecord savedGame = game;
  CastlingGeometry savedCastling = castling;
  if (parseFen(text.c_str())) {
    newGame();
    if (isSearchableSetup()) return true;
  }
  game = std::move(savedGame);
  castling = savedCastling;
  return false;
}

void applyGameMove(Move m) {
  // This is a copy, not a reference, because push_back below may reallocate history.
  const GameEntry prev = game.history[game.current];
  int side = colorOf(movingPiece(m));
  int from = moveFrom(m), to = moveTo(m);
  uint8_t* b = game.board;

  if (m & MoveCastling) {
    int i = 2 * side + (to < from ? 1 : 0);
    Move km = castling.kingMove[i], rm = castling.rookMove[i];
    // Both origins are emptied before either piece is placed, since in Chess960 the king may land
    // on the rook's origin or the rook on the king's.
    b[moveFrom(km)] = 0;
    b[moveFrom(rm)] = 0;
    b[moveTo(km)] = uint8_t(movingPiece(km));
    b[moveTo(rm)] = uint8_t(movingPiece(rm));
  } else {
    b[from] = 0;
    b[to] = uint8_t(movePromotion(m) ? movePromotion(m) : movingPiece(m));
    if (m & MoveEnPassant) b[squareBehind(side, to)] = 0;
  }

  // Masking with CastleAll drops the old en-passant target. A castling move has the king square as
  // from, so both of that side's rights go.
  uint32_t flags = updateCastlingRights(prev.flags & CastleAll, from, to);
  if (m & MoveDoubleStep) flags |= uint32_t(squareBehind(side, to));
  game.history.push_back(GameEntry{uint8_t(1 - prev.side), uint16_t(flags), m});
  ++game.current;

  uint32_t key[2];
  computeKeys(b, key);
  game.keyHistory.push_back(key[1]);
}

bool isSearchableSetup() {
  int kings[ColorNb] = {0, 0}, pieces[ColorNb] = {0, 0}, kingAt[ColorNb] = {0, 0};
  for (int s = 1; s < SquareNb; ++s) {
    int p = game.board[s];
    if (!p) continue;
    ++pieces[colorOf(p)];
    if (kindOf(p) == King) ++kings[colorOf(p)], kingAt[colorOf(p)] = s;
    if (kindOf(p) == Pawn && (rankIndex(s) == 0 || rankIndex(s) == 7)) return false;
  }
  for (int c = 0; c < ColorNb; ++c)
    if (kings[c] != 1 || pieces[c] > 16) return false;
  // The side that just moved must not have left its king attacked. kingAt is set here, because
  // each side has exactly one king.
  int waiting = 1 - game.setupSide;
  return !attackedOnGameBoard(kingAt[waiting], game.setupSide);
}
