#include "eval/prepare.h"

#include <cstring>
#include <initializer_list>

#include "board/game.h"
#include "board/setup.h"
#include "board/zobrist.h"
#include "eval/king.h"
#include "eval/kpk.h"
#include "eval/material.h"
#include "eval/passertables.h"
#include "eval/root.h"
#include "eval/settings.h"
#include "eval/style.h"
#include "eval/tables.h"
#include "eval/terms.h"

EvalSettings evalSettings;

namespace {

// The queens-off ending threshold and the opening's move limit.
constexpr int EndingNonPawnMax = 2976;
constexpr int OpeningPliesMax = 30;
constexpr int OpeningUndevelopedMin = 3;
// An opponent this light lets the king walk towards the centre.
constexpr int ActiveKingOpponentPiecesMax = 5;

constexpr int CastleShortBonus = 8;   // on the king's castling target, per right
constexpr int CastleLongBonus = 6;
constexpr int ShelteredCorner = 6;
constexpr int QueenHomeOpening = 15;
constexpr int QueenB3Exposed = -10;
constexpr int BishopHomePenalty = -15;
constexpr int BishopTableLift = 4;

constexpr int sq(const char* name) { return makeSquare(name[0] - 'a', name[1] - '1'); }
static_assert(relativeSquare(Black, sq("g1")) == sq("g8") &&
              relativeSquare(Black, sq("c5")) == sq("c4"));

struct RootCounts {
  int pawns, knights, bishops, rooks, queens;
  int lastBishopDark;  // colour of the last bishop in list order
  int undeveloped;
  int nonPawn;
};

bool has(const Position& pos, int color, int kind, const char* square) {
  return pos.board[relativeSquare(color, sq(square))] == makePiece(color, kind);
}

RootCounts countSide(const Position& pos, const PlyState& root, int c) {
  RootCounts r{};
  for (const uint8_t* s = pieceList(pos, c) + 1; *s; ++s) {
    if (*s == SlotRemoved) continue;
    switch (kindOf(pos.board[*s])) {
      case Pawn: ++r.pawns; break;
      case Knight: ++r.knights; break;
      case Bishop: ++r.bishops, r.lastBishopDark = Squares.dark[*s]; break;
      case Rook: ++r.rooks; break;
      case Queen: ++r.queens; break;
    }
  }
  r.undeveloped = has(pos, c, Knight, "b1") + has(pos, c, Knight, "g1") +
                  has(pos, c, Bishop, "c1") + has(pos, c, Bishop, "f1") + has(pos, c, King, "e1");
  r.nonPawn = root.material[c] - MaterialValue[Pawn] * r.pawns;
  return r;
}

bool isEnding(const RootCounts& w, const RootCounts& b) {
  return isEndgameMaterial(w.queens, b.queens, w.rooks + w.queens + b.rooks + b.queens, w.nonPawn,
                           b.nonPawn, w.knights + w.bishops + b.knights + b.bishops, w.pawns,
                           b.pawns);
}

int rootStage(const PlyState& root, const RootCounts rc[ColorNb]) {
  int stage;
  if (root.material[White] == 0 && root.material[Black] > MaterialValue[Pawn])
    stage = StageWhiteBare;
  else if (root.material[Black] == 0 && root.material[White] > MaterialValue[Pawn])
    stage = StageBlackBare;
  else if (isEnding(rc[White], rc[Black]))
    stage = StageEnding;
  // Counted over both sides alike: a stage that asked for one colour's
  // undeveloped pieces would score a position and its mirror differently.
  else if (rc[White].undeveloped + rc[Black].undeveloped >= OpeningUndevelopedMin &&
           rc[White].queens + rc[Black].queens >= 2 && game.current < OpeningPliesMax)
    stage = StageOpening;
  else
    stage = StageMiddlegame;
  if (rc[White].nonPawn == 0 && rc[Black].nonPawn == 0) stage |= StagePawnEnding;
  return stage;
}

void fillTable(int color, int kind, const BoardTable& table, int readAs) {
  for (int s = 1; s < SquareNb; ++s) pieceSquare[makePiece(color, kind)][s] = tableValue(table, readAs, s);
}
void fillTable(int color, int kind, const BoardTable& table) { fillTable(color, kind, table, color); }

void addAt(int color, int kind, const char* square, int v) {
  pieceSquare[makePiece(color, kind)][relativeSquare(color, sq(square))] += v;
}

// A castled king behind its pawns: keep it there, not on the corner squares.
void shelteredCorners(const Position& pos, int c) {
  if (has(pos, c, King, "g1") && has(pos, c, Pawn, "f2") &&
      (has(pos, c, Pawn, "g2") || has(pos, c, Pawn, "g3"))) {
    addAt(c, King, "g1", ShelteredCorner);
    addAt(c, King, "h1", -ShelteredCorner);
    addAt(c, King, "h2", -ShelteredCorner);
  }
  if (has(pos, c, King, "b1") && has(pos, c, Pawn, "c2") &&
      (has(pos, c, Pawn, "b2") || has(pos, c, Pawn, "b3"))) {
    addAt(c, King, "b1", ShelteredCorner);
    addAt(c, King, "a1", -ShelteredCorner);
    addAt(c, King, "a2", -ShelteredCorner);
  }
}

void buildKingTables(const Position& pos, const PlyState& root, const RootCounts rc[ColorNb]) {
  static constexpr uint32_t ShortRight[ColorNb] = {CastleWhiteH, CastleBlackH};
  static constexpr uint32_t LongRight[ColorNb] = {CastleWhiteA, CastleBlackA};
  for (int c = White; c <= Black; ++c) {
    const RootCounts& them = rc[1 - c];
    if (gameStage & StageOpening) {
      fillTable(c, King, kingOpeningTable);
      if (root.flags & ShortRight[c]) addAt(c, King, "g1", CastleShortBonus);
      if (root.flags & LongRight[c]) addAt(c, King, "c1", CastleLongBonus);
    } else if (gameStage & StageMiddlegame) {
      if (them.queens == 0 &&
          them.knights + them.bishops + them.rooks <= ActiveKingOpponentPiecesMax) {
        fillTable(c, King, kingActiveTable);
      } else {
        fillTable(c, King, kingOpeningTable);
        shelteredCorners(pos, c);
      }
    } else {
      const bool bare = gameStage & (c == White ? StageWhiteBare : StageBlackBare);
      if (!bare) {
        fillTable(c, King, kingEndingTable);
      } else if (them.rooks + them.queens + rc[c].rooks + rc[c].queens == 0 &&
                 them.knights == 1 && them.bishops == 1) {
        // Lowest in the corners of the bishop's colour.
        fillTable(c, King, kingCornerTable, them.lastBishopDark ? White : Black);
      } else {
        fillTable(c, King, kingBareTable);
      }
    }
  }
}

void buildPieceTables(const Position& pos, const RootCounts rc[ColorNb]) {
  const bool ending = gameStage & StageEndingMask;
  for (int c = White; c <= Black; ++c) {
    fillTable(c, Pawn, ending ? pawnEndingTable : pawnTable);
    fillTable(c, Queen, ending ? queenEndingTable : queenTable);
    if ((gameStage & StageOpening) && rc[c].undeveloped > 0)
      addAt(c, Queen, "d1", QueenHomeOpening);
    // A queen on b3 in front of b2 and c4 pawns is a target.
    if (has(pos, c, Pawn, "b2") && has(pos, c, Pawn, "c4")) addAt(c, Queen, "b3", QueenB3Exposed);

    fillTable(c, Bishop, bishopTable);
    if (gameStage & StageOpening) {
      addAt(c, Bishop, "c1", BishopHomePenalty);
      addAt(c, Bishop, "f1", BishopHomePenalty);
    } else if ((gameStage & StageMiddlegame) && !has(pos, c, King, "e1")) {
      for (const char* home : {"c1", "f1"})
        if (has(pos, c, Bishop, home)) addAt(c, Bishop, home, BishopHomePenalty);
    }
    for (int s = 1; s < SquareNb; ++s) pieceSquare[makePiece(c, Bishop)][s] += BishopTableLift;

    fillTable(c, Knight, knightTable);
    fillTable(c, Rook, rookTable);
  }
}

// The piece-value options shift every entry of their kind, by root stage.
void applyPieceValueOptions() {
  const bool ending = gameStage & StageEndingMask;
  const EvalSettings& o = evalSettings;
  const int32_t pct[8] = {0,
                          0,
                          ending ? o.pawnEndgamePct : o.pawnPct,
                          ending ? o.knightEndgamePct : o.knightPct,
                          0,
                          ending ? o.bishopEndgamePct : o.bishopPct,
                          ending ? o.rookEndgamePct : o.rookPct,
                          ending ? o.queenEndgamePct : o.queenPct};
  for (int kind : {Pawn, Knight, Bishop, Rook, Queen}) {
    if (pct[kind] == 100) continue;
    const int32_t shift = (pct[kind] - 100) * MaterialValue[kind] / 100;
    for (int c = White; c <= Black; ++c)
      for (int s = 1; s < SquareNb; ++s) pieceSquare[makePiece(c, kind)][s] += shift;
  }
}

int32_t rootPstScore(const Position& pos, const PlyState& root) {
  int32_t pst = 0;
  for (int s = 1; s < SquareNb; ++s) {
    const int p = pos.board[s];
    if (p) pst += colorOf(p) == root.side ? pieceSquare[p][s] : -pieceSquare[p][s];
  }
  return pst;
}

// The n-th fold key: the n-th non-zero entry of key table 0, made odd so
// that no change of a folded value below 65536 can vanish from the low
// 16 bits.
uint32_t stampKey(uint32_t n) {
  static constexpr int Codes[12] = {1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15};
  const uint32_t i = (n - 1) % (12 * 64);
  return zobristKey(0, Codes[i / 64], int(1 + i % 64)) | 1u;
}

struct Stamp {
  uint32_t sum = 0;
  uint32_t n = 0;
  void fold(int32_t v) { sum += uint32_t(v) * stampKey(++n); }
};

// Every option the evaluation reads.
void foldEvalSettings(Stamp& st) {
  const EvalSettings& o = evalSettings;
  for (int32_t v : {o.queenPct, o.queenEndgamePct, o.rookPct, o.rookEndgamePct, o.bishopPct,
                    o.bishopEndgamePct, o.knightPct, o.knightEndgamePct, o.pawnPct,
                    o.pawnEndgamePct, o.kingSafetyPct, o.centerControlPct, o.pawnStructurePct,
                    o.pawnStructureEndgamePct, o.passedPawnsPct, o.passedPawnsEndgamePct,
                    o.bishopPairPct, o.bishopPairEndgamePct, o.knowledgeOrSpeed, o.drawScore,
                    o.preferOpenPositions, o.preferOpenPositions ? o.engineSide : 0, o.test1,
                    o.test2, o.test3, o.combinationsFlagA})
    st.fold(v);
}

// The king tables in use: the corrections king safety and the pieces read
// are measured from them, and they follow the root's castling rights and
// pawn cover.
int32_t kingTablesDigest() {
  uint32_t h = 0;
  for (int c = White; c <= Black; ++c)
    for (int s = 1; s < SquareNb; ++s) h = h * 31u + uint32_t(pieceSquare[makePiece(c, King)][s]);
  return int32_t(h);
}

// The options and every value the root fixes for the evaluation: a cached
// score is only good under the same of both.
uint32_t buildEvalStamp() {
  Stamp st;
  foldEvalSettings(st);
  for (int32_t v : {gameStage, lazyWidth, bishopPairValue, rootPawnCount[White],
                    rootPawnCount[Black], styleValues.styleAttack, styleValues.styleDepthGate,
                    styleValues.comboSearch, styleValues.comboKingMarks, contempt[White],
                    int32_t(rootPatterns[White]), int32_t(rootPatterns[Black]),
                    int32_t(kingCorrections.sameWing), kingTablesDigest()})
    st.fold(v);
  return st.sum;
}

// The options alone. Table entries stay valid from one search to the next
// while the game goes on: root-derived values change with every capture,
// and folding them in would take the old entries' right to cut.
uint32_t buildSearchStamp() {
  const EvalSettings& o = evalSettings;
  Stamp st;
  for (int32_t v : {o.selectivity, o.forwardPruning, o.styleFlagA, o.styleFlagB, o.styleFlagC,
                    o.combinationsFlagB})
    st.fold(v);
  foldEvalSettings(st);
  return st.sum;
}

// Exactly the inputs of evaluatePawns besides the pawns: which of the root
// stage's tests it makes, the passer percentages and whom the centre term
// counts against.
uint32_t buildPawnStamp() {
  const EvalSettings& o = evalSettings;
  Stamp st;
  for (int32_t v : {gameStage & StageOpening, gameStage & StageMiddlegame,
                    gameStage & StageEndingMask, o.passedPawnsPct, o.passedPawnsEndgamePct,
                    o.preferOpenPositions ? 1 + o.engineSide : 0})
    st.fold(v);
  return st.sum;
}

}  // namespace

bool isEndgameMaterial(int queensWhite, int queensBlack, int majors, int nonPawnWhite,
                       int nonPawnBlack, int minors, int pawnsWhite, int pawnsBlack) {
  const int q = queensWhite + queensBlack;
  const int pieces = majors + minors;
  const int pawns = pawnsWhite + pawnsBlack;
  if (q >= 2 && majors >= 4) return false;
  if (nonPawnWhite + nonPawnBlack <= EndingNonPawnMax) return true;
  if (pieces <= 5 && pawns <= 10) return true;
  if (majors <= 2 && minors <= 4 && pawns <= 8) return true;
  if (q <= 1 && ((pieces <= 6 && majors <= 2) || (pieces <= 7 && pawns <= 10))) return true;
  if (q == 0 && (pieces <= 7 || (pieces <= 8 && pawns <= 10) || (minors <= 5 && majors <= 3)))
    return true;
  return pieces <= 3;
}

bool endingByCaptures(const Position& pos, const PlyState& ply) {
  if (gameStage & StageEndingMask) return false;
  const uint8_t* n = pos.pieceCount;
  const int pawnsWhite = n[WPawn], pawnsBlack = n[BPawn];
  return isEndgameMaterial(n[WQueen], n[BQueen], n[WRook] + n[BRook] + n[WQueen] + n[BQueen],
                           ply.material[White] - MaterialValue[Pawn] * pawnsWhite,
                           ply.material[Black] - MaterialValue[Pawn] * pawnsBlack,
                           n[WKnight] + n[BKnight] + n[WBishop] + n[BBishop], pawnsWhite,
                           pawnsBlack);
}

void prepareEvaluation(const Position& pos, PlyState& root) {
  // Done once; here too for the tools and tests that evaluate without the
  // engine's start-up.
  initKpk();
  const RootCounts rc[ColorNb] = {countSide(pos, root, White), countSide(pos, root, Black)};
  gameStage = rootStage(root, rc);

  std::memset(pieceSquare, 0, sizeof pieceSquare);
  buildKingTables(pos, root, rc);
  buildPieceTables(pos, rc);
  prepareKingSafety(pos, root);
  preparePieceWeights();
  prepareRootPatterns(pos);
  applyPieceValueOptions();
  root.pstScore = rootPstScore(pos, root);

  const EvalSettings& o = evalSettings;
  bishopPairValue = BishopPairBase *
                    ((gameStage & StageEndingMask) ? o.bishopPairEndgamePct : o.bishopPairPct) / 100;
  const bool keepPawns = rc[White].pawns > RootPawnsMin && rc[Black].pawns > RootPawnsMin;
  rootPawnCount[White] = keepPawns ? rc[White].pawns : RootPawnsNone;
  rootPawnCount[Black] = keepPawns ? rc[Black].pawns : RootPawnsNone;
  refreshMaterialTable();
  preparePassedPawnTables();
  prepareStyleValues(pos, root);

  evalStamp = buildEvalStamp();
  searchStamp = buildSearchStamp();
  pawnStamp = buildPawnStamp();
}

PlyState& prepareRoot(Position& pos) {
  PlyState& root = prepareRootBoard(pos);
  prepareEvaluation(pos, root);
  return root;
}
