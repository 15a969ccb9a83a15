#include "board/zobrist.h"

namespace {

// splitmix64 from a fixed seed: well mixed and identical in every build.
constexpr KeyTables makeKeyTables() {
  KeyTables t{};
  uint64_t state = 0x51A7E3C4D2B1F009ull;
  for (int i = 0; i < 2; ++i)
    for (int code = 0; code < PieceNb; ++code)
      for (int sq = 1; sq < SquareNb; ++sq) {
        state += 0x9E3779B97F4A7C15ull;
        uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        bool piece = code != 0 && code != 4 && code != 8 && code != 12;
        t.z[i][code][sq] = piece ? uint32_t(z >> 32) : 0;
      }
  return t;
}

}  // namespace

constexpr KeyTables zobrist = makeKeyTables();

// Stored files depend on these values: a change of the generator must fail here.
static_assert(zobrist.z[0][WKing][1] == 0x63da2ded && zobrist.z[1][BQueen][64] == 0xe8c358bb);
static_assert(zobrist.z[0][Empty][5] == 0 && zobrist.z[1][WPawn][0] == 0);

void computeKeys(const uint8_t* board, uint32_t key[2]) {
  key[0] = key[1] = 0;
  for (int s = 1; s < SquareNb; ++s)
    if (board[s]) key[0] ^= zobristKey(0, board[s], s), key[1] ^= zobristKey(1, board[s], s);
}

void computePawnKeys(const uint8_t* board, uint32_t pawnKey[2]) {
  pawnKey[0] = 0;
  pawnKey[1] = 1;
  for (int s = 1; s < SquareNb; ++s)
    if (kindOf(board[s]) == Pawn && board[s] != OffBoard)
      pawnKey[0] ^= zobristKey(0, board[s], s), pawnKey[1] ^= zobristKey(1, board[s], s);
}
