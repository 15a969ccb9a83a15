/*
 * Builds the search Position from the game board and fills the root ply record from the game's
 * current entry. loadSearchBoard builds the piece lists before the attack table because the attack
 * pass walks those lists. prepareRootBoard reads that attack table for the check bit and the lists
 * for material, so it must follow a load; it also seeds the repetition stack with the game's
 * recent keys.
 */
#include "board/setup.h"

#include <cassert>
#include <cstring>

#include "board/attacks.h"
#include "board/game.h"
#include "board/zobrist.h"

Position position;
int32_t pieceSquare[PieceNb][SquareNb];

namespace {

// Appends a piece on sq to colour c's list; n is the list's fill.
void appendToList(Position& pos, int c, int& n, int sq) {
  // Slot 0 of each colour's list holds the king and the list must keep a zero byte after its last
  // piece as terminator, so a full list drops the piece.
  assert(n < ListSize - 1);
  if (n >= ListSize - 1) return;
  int slot = c * ListSize + n++;
  pos.listSquares[slot] = uint8_t(sq);
  pos.listCode[slot] = pos.board[sq];
  pos.squareSlot[sq] = uint8_t(slot);
  int code = pos.board[sq];
  // Kings and pawns have no type list; other pieces also join the list of their exact code, kept
  // closed by SlotNone right after the last entry.
  if (kindOf(code) != Pawn && kindOf(code) != King) {
    TypeList& tl = pos.typeList[code];
    tl.slots[tl.count++] = uint8_t(slot);
    tl.slots[tl.count] = SlotNone;
  }
}

}  // namespace

PlyState& prepareRootBoard(Position& pos) {
  const GameEntry& entry = currentEntry();
  PlyState& root = pos.ply[0];
  std::memset(&root, 0, sizeof root);
  root.side = entry.side;
  // The game's flags have no check bit; the root gets it like every other
  // node, so that evasions and "in check two plies ago" see it.
  root.flags = entry.flags;
  // Relies on the attack table of the loaded board: the side to move is in check when the other
  // side has any attacker on its king's square.
  if (pos.attacks[1 - root.side][kingSquare(pos, root.side)].count) root.flags |= FlagInCheck;
  for (int i = 1; i < MaxPly; ++i) {
    pos.ply[i].plyIndex = uint8_t(i);
    pos.ply[i].side = uint8_t((root.side + i) & 1);
  }

  int total = 0;
  for (int s = 1; s < SquareNb; ++s) total += pos.board[s] != 0;
  root.pieceTotal = uint8_t(total);
  computeKeys(pos.board, root.key);
  computePawnKeys(pos.board, root.pawnKey);

  // Keys since the last irreversible move of the game can still repeat.
  int reversible = 0;
  // Counts back through the run of reversible moves, at most 100; e.g. two reversible moves after
  // a pawn push give 2, and the copy below then takes the 3 keys from before them up to the
  // current one.
  while (reversible < 100 && game.current - reversible > 0 &&
         isReversible(game.history[game.current - reversible].move))
    ++reversible;
  const uint32_t* last = &game.keyHistory.back();
  std::memcpy(pos.repetition, last - reversible, sizeof(uint32_t) * (reversible + 1));
  pos.repetitionTop = pos.repetition + reversible;
  root.repetitionBase = pos.repetition;

  root.quietBegin = root.quietEnd = pos.quietMoves;
  root.tacticalBegin = root.tacticalEnd = pos.tacticalMoves;

  for (int c = 0; c < ColorNb; ++c)
    for (const uint8_t* s = pieceList(pos, c) + 1; *s; ++s) {
      if (*s == SlotRemoved) continue;
      int p = pos.board[*s];
      root.material[c] += MaterialValue[p];
      root.phase[c] = int16_t(root.phase[c] + PhaseWeight[p]);
      root.materialSignature[c] += signatureOf(p, *s);
    }
  pos.capturedTop = 0;
  return root;
}

void buildPieceLists(Position& pos) {
  std::memset(pos.pieceCount, 0, sizeof pos.pieceCount);
  std::memset(pos.listSquares, 0, sizeof pos.listSquares);
  std::memset(pos.listCode, 0, sizeof pos.listCode);
  for (TypeList& tl : pos.typeList) tl.count = 0, tl.slots[0] = SlotNone;

  pos.occupied = 0;
  int fill[ColorNb] = {1, 1};
  for (int s = 1; s < SquareNb; ++s) {
    int p = pos.board[s];
    if (!p) continue;
    pos.occupied |= squareBit(s);
    ++pos.pieceCount[p];
    int c = colorOf(p);
    if (kindOf(p) == King) {
      pos.listSquares[c * ListSize] = uint8_t(s);
      pos.listCode[c * ListSize] = p;
      pos.squareSlot[s] = uint8_t(c * ListSize);
    } else if (kindOf(p) == Pawn) {
      appendToList(pos, c, fill[c], s);
    }
  }
  // The second pass appends the other pieces kind by kind, so each list reads king, pawns,
  // knights, bishops, rooks, queens.
  for (int kind : {Knight, Bishop, Rook, Queen})
    for (int s = 1; s < SquareNb; ++s)
      if (pos.board[s] && kindOf(pos.board[s]) == kind)
        appendToList(pos, colorOf(pos.board[s]), fill[colorOf(pos.board[s])], s);
}

void buildAttacks(Position& pos) {
  std::memset(pos.attacks, 0, sizeof pos.attacks);
  for (int c = 0; c < ColorNb; ++c)
    for (const uint8_t* s = pieceList(pos, c); *s; ++s)
      if (*s != SlotRemoved) addPieceAttacks(pos, pos.board[*s], *s);
}

void loadSearchBoard(Position& pos) {
  std::memcpy(pos.board, game.board, SquareNb);
  pos.board[0] = OffBoard;
  buildPieceLists(pos);
  buildAttacks(pos);
}
