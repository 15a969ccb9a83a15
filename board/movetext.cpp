/*
 * Converts between coordinate move text and Move words. Parsing reads the global game board to
 * fill in the moving piece, the victim and the castling, en-passant or double-step flag. The two
 * formatters write a leading space and then UCI or long notation.
 */
#include "board/movetext.h"

#include <cstdio>
#include <cstring>

#include "board/game.h"

namespace {

// First square whose name is file letter f and rank digit r, else 0.
int findSquare(char f, char r) {
  // Only the file letter is folded to lower case; the rank digit must match as is. Square 0 is
  // skipped, so 0 means not found.
  if (f >= 'A' && f <= 'Z') f = char(f - 'A' + 'a');
  for (int s = 1; s < SquareNb; ++s)
    if (Squares.name[s][0] == f && Squares.name[s][1] == r) return s;
  return 0;
}

int promotionKind(char ch) {
  switch (ch) {
    case 'n': case 'N': return Knight;
    case 'b': case 'B': return Bishop;
    case 'r': case 'R': return Rook;
    case 'q': case 'Q': return Queen;
  }
  return 0;
}

int appendSquare(char* buf, int sq) {
  buf[0] = Squares.name[sq][0];
  buf[1] = Squares.name[sq][1];
  return 2;
}

}  // namespace

Move parseMoveText(const char* text, int side) {
  size_t len = std::strlen(text);
  int promotion = 0;
  // A fifth character must name a promotion piece. Any length other than four or five fails.
  if (len == 5) {
    int kind = promotionKind(text[4]);
    if (!kind) return 0;
    promotion = makePiece(side, kind);
    len = 4;
  }
  if (len != 4) return 0;
  int from = findSquare(text[0], text[1]), to = findSquare(text[2], text[3]);
  if (!from || !to) return 0;
  int piece = game.board[from];
  if (!piece) return 0;

  Move extra = 0;
  int captured = game.board[to];
  if (kindOf(piece) == King) {
    // In chess960, castling is written as the king taking its own rook. Otherwise it is a king
    // move two squares along the rank.
    bool castle = chess960 ? game.board[to] == makePiece(colorOf(piece), Rook)
                           : (from - to == 2 || to - from == 2);
    // The own rook on the target square is not a victim.
    if (castle) extra = MoveCastling, captured = 0;
  } else if (kindOf(piece) == Pawn) {
    // A diagonal pawn move onto an empty square can only be en passant, so the victim is the
    // opposite pawn.
    if (fileIndex(from) != fileIndex(to) && game.board[to] == 0) {
      extra = MoveEnPassant;
      captured = piece == WPawn ? BPawn : WPawn;
    } else if (from - to == 16 || to - from == 16) {
      extra = MoveDoubleStep;
    }
  }
  return makeMoveWord(from, to, piece, captured, promotion, extra);
}

int formatMoveUci(Move m, char* buf) {
  int n = 0;
  buf[n++] = ' ';
  n += appendSquare(buf + n, moveFrom(m));
  n += appendSquare(buf + n, moveTo(m));
  if (movePromotion(m)) buf[n++] = PieceLetters[movePromotion(m)];
  buf[n] = 0;
  // The returned count excludes the terminator: " e7e8q" gives 6.
  return n;
}

int formatMoveLong(Move m, char* buf) {
  char text[10];
  int n = 0;
  text[n++] = ' ';
  if (m & MoveCastling) {
    // A king moving to a lower square castles on the a side.
    const char* castle = moveFrom(m) > moveTo(m) ? "O-O-O" : "O-O";
    std::memcpy(text + n, castle, std::strlen(castle));
    n += int(std::strlen(castle));
  } else {
    char letter = PieceLettersUpper[movingPiece(m)];
    if (letter != ' ') text[n++] = letter;
    n += appendSquare(text + n, moveFrom(m));
    text[n++] = isCapture(m) ? 'x' : '-';
    n += appendSquare(text + n, moveTo(m));
    if (movePromotion(m)) text[n++] = PieceLettersUpper[movePromotion(m)];
  }
  text[n] = 0;
  // The terminator is copied too. Without buf, the text goes to standard output.
  if (buf) std::memcpy(buf, text, size_t(n) + 1);
  else std::fputs(text, stdout);
  return n;
}
