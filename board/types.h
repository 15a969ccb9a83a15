// Squares, piece codes, the move word and the flags word shared by the
// whole engine. Everything here is a compile-time constant.
#pragma once

#include <cstdint>

// ---------------------------------------------------------------- constants

// Squares run 1..64 (a1 = 1, h1 = 8, h8 = 64); 0 is "no square" and ends
// every square list.
constexpr int SquareNone = 0;
constexpr int SquareNb = 65;

constexpr int White = 0;
constexpr int Black = 1;
constexpr int ColorNb = 2;

// Piece codes: bits 0-2 the kind, bit 2 set for sliders, bit 3 black.
constexpr int Empty = 0;
constexpr int King = 1, Pawn = 2, Knight = 3, Bishop = 5, Rook = 6, Queen = 7;
constexpr int WKing = 1, WPawn = 2, WKnight = 3, WBishop = 5, WRook = 6, WQueen = 7;
constexpr int BKing = 9, BPawn = 10, BKnight = 11, BBishop = 13, BRook = 14, BQueen = 15;
constexpr int PieceNb = 16;
constexpr int BlackBit = 8;
constexpr int SliderBit = 4;

// Board byte 0 reads as occupied so that every walk stops there.
constexpr uint8_t OffBoard = 255;

// Piece letters by code; 'X' marks codes that are no piece.
constexpr char PieceLetters[] = "0k nXbrqXk nXbrq";
constexpr char PieceLettersUpper[] = "0K NXBRQXK NXBRQ";

// The move word.
//   bits  0-6  from          bits 7-13  to
//   bits 14-17 promotion     bits 18-21 captured
//   bits 22-25 piece         bit 26 en passant, 27 castling, 28 null,
//   bit 29 double step; bits 30-31 always 0.
using Move = uint32_t;
constexpr Move MoveNone = 0;
constexpr Move MoveEnPassant = 1u << 26;
constexpr Move MoveCastling = 1u << 27;
constexpr Move MoveNull = 1u << 28;
constexpr Move MoveDoubleStep = 1u << 29;

// The flags word (16 bits in the game history, 32 bits per ply).
constexpr uint32_t FlagEpMask = 0x3F;
constexpr uint32_t CastleBlackA = 0x40;
constexpr uint32_t CastleBlackH = 0x80;
constexpr uint32_t CastleWhiteA = 0x100;
constexpr uint32_t CastleWhiteH = 0x200;
constexpr uint32_t CastleAll = 0x3C0;
constexpr uint32_t FlagInCheck = 0x400;

// Castling index: 0 white h-side, 1 white a-side, 2 black h-side, 3 black a-side.
constexpr int CastlingNb = 4;
constexpr uint32_t CastlingRight[CastlingNb] = {CastleWhiteH, CastleWhiteA, CastleBlackH,
                                                CastleBlackA};

// Material per code (kings not counted), phase weight, capture-scorer value.
constexpr int32_t MaterialValue[PieceNb] = {0, 0, 100, 325, 0, 325, 541, 1055,
                                            0, 0, 100, 325, 0, 325, 541, 1055};
constexpr int32_t PhaseWeight[PieceNb] = {0, 0, 0, 1, 0, 1, 3, 6, 0, 0, 0, 1, 0, 1, 3, 6};
// Material signature; a bishop counts 64 on a light and 128 on a dark square.
constexpr int32_t SignatureValue[PieceNb] = {0, 0, 1, 16, 0, 64, 256, 1024,
                                             0, 0, 1, 16, 0, 64, 256, 1024};
constexpr int32_t SignatureBishopDark = 128;
// One bit per captured kind and colour; pawns and kings have none.
constexpr uint8_t CapturedKindBit[PieceNb] = {0, 0, 0, 2, 0, 8, 32, 128, 0, 0, 0, 1, 0, 4, 16, 64};

// ------------------------------------------------------------ piece helpers

constexpr int kindOf(int piece) { return piece & 7; }
constexpr int colorOf(int piece) { return piece >> 3; }
constexpr bool isSlider(int piece) { return (piece & SliderBit) != 0; }
constexpr int makePiece(int color, int kind) { return kind | (color << 3); }

// --------------------------------------------------------------- move word

constexpr int moveFrom(Move m) { return int(m & 127); }
constexpr int moveTo(Move m) { return int((m >> 7) & 127); }
constexpr int movePromotion(Move m) { return int((m >> 14) & 15); }
constexpr int moveCaptured(Move m) { return int((m >> 18) & 15); }
constexpr int movingPiece(Move m) { return int((m >> 22) & 15); }
constexpr int moveColor(Move m) { return int((m >> 25) & 1); }
constexpr int moveIndex(Move m) { return int(m & 0x3FFF); }  // history index
constexpr bool isCapture(Move m) { return moveCaptured(m) != 0; }
constexpr bool isTactical(Move m) { return (m & (0xFFu << 14)) != 0; }  // capture or promotion
// Reversible: no capture, no promotion, no castling, no null move, no pawn.
constexpr bool isReversible(Move m) {
  return !isTactical(m) && (m & (MoveCastling | MoveNull)) == 0 && kindOf(movingPiece(m)) != Pawn;
}

constexpr Move makeMoveWord(int from, int to, int piece, int captured = 0, int promotion = 0,
                            Move extra = 0) {
  return Move(from) | Move(to) << 7 | Move(promotion) << 14 | Move(captured) << 18 |
         Move(piece) << 22 | extra;
}

// ------------------------------------------------------------------ squares

constexpr int makeSquare(int file, int rank) { return 1 + file + 8 * rank; }  // 0-based
constexpr int fileIndex(int sq) { return (sq - 1) & 7; }                       // 0..7
constexpr int rankIndex(int sq) { return (sq - 1) >> 3; }                      // 0..7
constexpr bool isSquare(int sq) { return sq >= 1 && sq <= 64; }
// Rank 1..8 of sq as seen from `color`'s side of the board.
constexpr int relativeRank(int color, int sq) {
  return color == White ? rankIndex(sq) + 1 : 8 - rankIndex(sq);
}
// Bitboard bit of a square: bit sq - 1.
constexpr uint64_t squareBit(int sq) { return 1ull << (sq - 1); }
// The square as `color` sees it: ranks mirrored for Black.
constexpr int relativeSquare(int color, int sq) { return color == White ? sq : ((sq - 1) ^ 56) + 1; }
// King steps from a to b.
constexpr int squareDistance(int a, int b) {
  const int df = fileIndex(a) - fileIndex(b), dr = rankIndex(a) - rankIndex(b);
  const int f = df < 0 ? -df : df, r = dr < 0 ? -dr : dr;
  return f > r ? f : r;
}
constexpr bool onBoardEdge(int sq) {
  return fileIndex(sq) == 0 || fileIndex(sq) == 7 || rankIndex(sq) == 0 || rankIndex(sq) == 7;
}

// Per-square lookups of 65 entries (entry 0 is 0): file 1..8, rank 1..8,
// colour (1 dark, 0 light).
struct SquareTables {
  uint8_t file[SquareNb];
  uint8_t rank[SquareNb];
  uint8_t dark[SquareNb];
  char name[SquareNb][3];
};

constexpr SquareTables makeSquareTables() {
  SquareTables t{};
  t.name[0][0] = '0';
  t.name[0][1] = '0';
  for (int s = 1; s < SquareNb; ++s) {
    t.file[s] = uint8_t(fileIndex(s) + 1);
    t.rank[s] = uint8_t(rankIndex(s) + 1);
    t.dark[s] = uint8_t((fileIndex(s) + rankIndex(s)) % 2 == 0);
    t.name[s][0] = char('a' + fileIndex(s));
    t.name[s][1] = char('1' + rankIndex(s));
  }
  return t;
}

inline constexpr SquareTables Squares = makeSquareTables();

// A piece's part of the material signature on sq.
constexpr int32_t signatureOf(int piece, int sq) {
  return kindOf(piece) == Bishop && Squares.dark[sq] ? SignatureBishopDark : SignatureValue[piece];
}

static_assert(Squares.dark[1] == 1 && Squares.dark[2] == 0 && Squares.dark[64] == 1);
static_assert(makeSquare(4, 0) == 5 && makeSquare(4, 7) == 61);
static_assert(makeMoveWord(13, 29, WPawn, 0, 0, MoveDoubleStep) ==
              (13u | 29u << 7 | 2u << 22 | 1u << 29));
