/*
 * Generates table files once into a temporary folder and reads each side file back whole, keeping
 * its bytes for later lookups. Beside that sits a small move generator over ModelPosition that
 * does not use the generator's code, so tests can compare against it. modelAt turns a stored index
 * into a model position, and modelSuccessors plays every move through reach, play and attacked.
 * modelByte maps any model position back to its record, frame and index to fetch the stored byte.
 * Files are read from the folder generatedRecord fills, so it must have run for a record first.
 */
#include "tables_fixture.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <utility>

#include "board/types.h"
#include "egtb/generate.h"
#include "egtb/tbindex.h"
#include "egtb/tbrecords.h"

namespace {

// mkdtemp replaces the X's with a unique suffix and creates the folder; on failure the path stays
// empty, which generatedRecord treats as no folder.
struct Folder {
  std::string path;
  Folder() {
    char name[] = "/tmp/quenwald-egtb-XXXXXX";
    if (mkdtemp(name)) path = name;
  }
  ~Folder() {
    // Errors go into an error_code instead of throwing, since an exception leaving a destructor
    // would end the program.
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
};

Folder& folder() {
  // Created on first use and destroyed after main, so every test in the program shares one folder.
  static Folder f;
  return f;
}

std::map<std::pair<int, int>, std::string>& files() {
  static std::map<std::pair<int, int>, std::string> loaded;
  return loaded;
}

const std::string& fileOf(int record, int side) {
  // An empty string marks not loaded, so a read that leaves it empty is tried again on the next
  // call; references stay valid because std::map never moves its nodes.
  std::string& bytes = files()[{record, side}];
  std::string error;
  if (bytes.empty()) {
    EXPECT_TRUE(readTableFile(record, side, folder().path, bytes, error)) << error;
  }
  return bytes;
}

// Square walks of the sliders and leapers.
constexpr int Rays[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
constexpr int Jumps[8][2] = {{1, 2},   {2, 1},   {2, -1}, {1, -2},
                             {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};

// Returns the first piece on sq, or -1 when empty; with two pieces on a square, modelLegal relies
// on the first one winning.
int at(const ModelPosition& p, int sq) {
  for (size_t i = 0; i < p.pieces.size(); ++i)
    if (p.pieces[i].sq == sq) return int(i);
  return -1;
}

bool inside(int f, int r) { return f >= 0 && f < 8 && r >= 0 && r < 8; }

// Calls add(to) for every square the piece reaches or attacks; pawns only
// their captures.
template <class Add>
void reach(const ModelPosition& p, const ModelPiece& pc, Add&& add) {
  // Squares are file + 8 * rank, so sq & 7 is the file and sq >> 3 the rank.
  const int kind = kindOf(pc.code), f = pc.sq & 7, r = pc.sq >> 3;
  if (kind == Pawn) {
    const int dr = colorOf(pc.code) == 0 ? 1 : -1;
    for (int df : {-1, 1})
      if (inside(f + df, r + dr)) add(f + df + 8 * (r + dr));
    return;
  }
  if (kind == King || kind == Knight) {
    for (int k = 0; k < 8; ++k) {
      const int nf = f + (kind == King ? Rays[k][0] : Jumps[k][0]);
      const int nr = r + (kind == King ? Rays[k][1] : Jumps[k][1]);
      if (inside(nf, nr)) add(nf + 8 * nr);
    }
    return;
  }
  // Bishops use directions 4..7, rooks 0..3, queens all eight.
  for (int k = kind == Bishop ? 4 : 0; k < (kind == Rook ? 4 : 8); ++k)
    for (int nf = f + Rays[k][0], nr = r + Rays[k][1]; inside(nf, nr);
         nf += Rays[k][0], nr += Rays[k][1]) {
      add(nf + 8 * nr);
      // The occupied square is still reported, so captures and attacks on it count, but the ray
      // stops there; the caller filters out its own pieces.
      if (at(p, nf + 8 * nr) >= 0) break;
    }
}

bool attacked(const ModelPosition& p, int sq, int byColour) {
  bool hit = false;
  for (const ModelPiece& pc : p.pieces)
    if (colorOf(pc.code) == byColour) reach(p, pc, [&](int to) { hit |= to == sq; });
  return hit;
}

int kingOf(const ModelPosition& p, int colour) {
  for (const ModelPiece& pc : p.pieces)
    if (pc.code == makePiece(colour, King)) return pc.sq;
  return -1;
}

// Plays a move and keeps it when the mover's king is safe afterwards.
void play(const ModelPosition& p, size_t mover, int to, int promotion, int ep,
          std::vector<ModelPosition>& out) {
  ModelPosition next = p;
  int victim = at(p, to);
  // A pawn landing on the en-passant square takes the pawn just behind it: for White, ep e6
  // removes the pawn on e5.
  if (kindOf(p.pieces[mover].code) == Pawn && to == p.ep)
    victim = at(p, to + (p.side == 0 ? -8 : 8));
  next.pieces[mover].sq = to;
  if (promotion) next.pieces[mover].code = makePiece(p.side, promotion);
  // The victim is erased last, because erasing shifts the indices after it.
  if (victim >= 0) next.pieces.erase(next.pieces.begin() + victim);
  next.side = p.side ^ 1;
  // A double step gives the right only with a pawn beside to take.
  next.ep = -1;
  // After e2-e4 the right e3 is kept only if a pawn of the side now to move stands on d4 or f4;
  // the rank test stops a4 and h3, adjacent numbers, from counting.
  for (const ModelPiece& pc : next.pieces)
    if (ep >= 0 && pc.code == makePiece(next.side, Pawn) && (pc.sq >> 3) == (to >> 3) &&
        (pc.sq - to == 1 || to - pc.sq == 1))
      next.ep = ep;
  // The mover's king must not be attacked by the side now to move, which also rejects moves of
  // pinned pieces.
  if (!attacked(next, kingOf(next, p.side), next.side)) out.push_back(next);
}

char letterOf(int kind) {
  switch (kind) {
    case King: return 'k';
    case Queen: return 'q';
    case Rook: return 'r';
    case Bishop: return 'b';
    case Knight: return 'n';
    default: return 'p';
  }
}

// Spells material as the records do: the first colour, then the other, each as 'k' followed by
// queens, rooks, bishops, knights and pawns, so a white queen against a black rook from colour 0
// gives kqkr.
std::string nameOf(const std::vector<ModelPiece>& pieces, int first) {
  std::string name;
  for (int c : {first, first ^ 1}) {
    name += 'k';
    for (int kind : {Queen, Rook, Bishop, Knight, Pawn})
      for (const ModelPiece& pc : pieces)
        if (pc.code == makePiece(c, kind)) name += letterOf(kind);
  }
  return name;
}

}  // namespace

int generatedRecord(const char* name) {
  // Records and indexing are set up first; a record already on disk is not generated again, and
  // any generator error returns 0.
  initTbRecords();
  initTbIndex();
  const int record = tbRecordByName(name);
  EXPECT_NE(record, 0) << name;
  if (record == 0 || folder().path.empty()) return 0;
  if (tbFilesPresent(record, folder().path)) return record;
  std::string error;
  const TbGenerateReport quiet{nullptr, nullptr, nullptr, nullptr};
  EXPECT_TRUE(generateTables(record, folder().path, quiet, error)) << error;
  return error.empty() ? record : 0;
}

const std::string& generatedFolder() { return folder().path; }

int8_t storedByte(int record, int side, uint64_t index) {
  const std::string& bytes = fileOf(record, side);
  // Past the loaded bytes, a file that failed to load included, the answer is -128.
  return index < bytes.size() ? int8_t(bytes[index]) : int8_t(-128);
}

bool modelAt(int record, int side, uint64_t index, ModelPosition& out) {
  uint8_t sq[TbPiecesMax];
  int ep = TbNoEnPassant;
  if (!tbPositionAt(record, side, index, sq, &ep)) return false;
  const std::string name = tbRecord(record).name;
  // The second 'k' splits the name: letters before it are colour 0, and a letter naming no other
  // kind is taken as a king.
  const size_t second = name.find('k', 1);
  out = ModelPosition{{}, side, ep == TbNoEnPassant ? -1 : ep};
  for (size_t i = 0; i < name.size(); ++i) {
    int kind = King;
    for (int k : {Queen, Rook, Bishop, Knight, Pawn})
      if (letterOf(k) == name[i]) kind = k;
    out.pieces.push_back(ModelPiece{makePiece(i < second ? 0 : 1, kind), sq[i]});
  }
  return true;
}

bool modelLegal(const ModelPosition& p) {
  for (size_t i = 0; i < p.pieces.size(); ++i) {
    // at returns the first piece on a square, so a later piece sharing it fails here.
    if (at(p, p.pieces[i].sq) != int(i)) return false;
    // Squares 0..7 and 56..63 are the first and last ranks.
    if (kindOf(p.pieces[i].code) == Pawn && (p.pieces[i].sq < 8 || p.pieces[i].sq >= 56))
      return false;
  }
  // The side that just moved must have its pawn one step past the square, on rank index 2 or 5,
  // with the square and the one behind it empty: for White's e2-e4, ep e3 needs a pawn on e4 and
  // e3 and e2 empty.
  if (p.ep >= 0) {
    const int mover = p.side ^ 1, step = mover == 0 ? 8 : -8;
    const int pawn = at(p, p.ep + step);
    if ((p.ep >> 3) != (mover == 0 ? 2 : 5) || pawn < 0 ||
        p.pieces[pawn].code != makePiece(mover, Pawn) || at(p, p.ep) >= 0 ||
        at(p, p.ep - step) >= 0)
      return false;
  }
  return !attacked(p, kingOf(p, p.side ^ 1), p.side);
}

bool modelInCheck(const ModelPosition& p) { return attacked(p, kingOf(p, p.side), p.side ^ 1); }

std::vector<ModelPosition> modelSuccessors(const ModelPosition& p) {
  std::vector<ModelPosition> out;
  for (size_t i = 0; i < p.pieces.size(); ++i) {
    const ModelPiece& pc = p.pieces[i];
    if (colorOf(pc.code) != p.side) continue;
    // Pieces other than pawns go to every square they reach that holds none of their own.
    if (kindOf(pc.code) != Pawn) {
      reach(p, pc, [&](int to) {
        const int there = at(p, to);
        if (there < 0 || colorOf(p.pieces[there].code) != p.side) play(p, i, to, 0, -1, out);
      });
      continue;
    }
    const int step = p.side == 0 ? 8 : -8;
    // When the next square is on the far rank, every move of this pawn promotes.
    const bool last = ((pc.sq + step) >> 3) == (p.side == 0 ? 7 : 0);
    auto pawnTo = [&](int to) {
      if (!last) return play(p, i, to, 0, -1, out);
      for (int k : {Queen, Rook, Bishop, Knight}) play(p, i, to, k, -1, out);
    };
    if (at(p, pc.sq + step) < 0) {
      pawnTo(pc.sq + step);
      // A double step needs the starting rank and two empty squares, and hands the skipped square
      // to play as the possible right.
      if ((pc.sq >> 3) == (p.side == 0 ? 1 : 6) && at(p, pc.sq + 2 * step) < 0)
        play(p, i, pc.sq + 2 * step, 0, pc.sq + step, out);
    }
    reach(p, pc, [&](int to) {
      const int there = at(p, to);
      // Diagonal moves go only onto an enemy piece or the en-passant square.
      if ((there >= 0 && colorOf(p.pieces[there].code) != p.side) || to == p.ep) pawnTo(to);
    });
  }
  return out;
}

int8_t modelByte(const ModelPosition& p) {
  int32_t counts[10] = {};
  for (const ModelPiece& pc : p.pieces) {
    const int kind = kindOf(pc.code);
    if (kind == King) continue;
    // Five counts per colour, pawn, knight, bishop, rook, queen, for tbRecordOf; kings are left
    // out.
    const int k = kind == Pawn ? 0 : kind == Knight ? 1 : kind == Bishop ? 2 : kind == Rook ? 3 : 4;
    ++counts[5 * colorOf(pc.code) + k];
  }
  if (p.pieces.size() == 2) return TbByteDraw;
  int record = tbRecordOf(counts);
  EXPECT_NE(record, 0);
  // Seen from the side the record names first; for a symmetric record,
  // from the side to move.
  int first = record < 0 ? 1 : 0;
  record = record < 0 ? -record : record;
  if (tbRecord(record).flags & TbSymmetric) first = p.side;
  const std::string name = tbRecord(record).name;
  const size_t second = name.find('k', 1);
  // Seen from colour 1, ranks are flipped: sq ^ 56 takes e2 (12) to e7 (52).
  const int turn = first == 1 ? 56 : 0;
  uint8_t sq[TbPiecesMax] = {};
  std::vector<bool> used(p.pieces.size());
  EXPECT_EQ(nameOf(p.pieces, first), name);
  // Each letter takes the first unused piece of that colour and kind, so like pieces fill their
  // slots in model order.
  for (size_t i = 0; i < name.size(); ++i) {
    const int colour = (i < second ? 0 : 1) ^ first;
    for (size_t j = 0; j < p.pieces.size(); ++j)
      if (!used[j] && colorOf(p.pieces[j].code) == colour &&
          letterOf(kindOf(p.pieces[j].code)) == name[i]) {
        used[j] = true;
        sq[i] = uint8_t(p.pieces[j].sq ^ turn);
        break;
      }
  }
  // The table side is the side to move relative to the first-named colour.
  const int side = p.side ^ first;
  // The en-passant square is flipped like the pieces and dropped for records without en-passant
  // positions.
  const int ep = tbHasEnPassantRange(record) && p.ep >= 0 ? p.ep ^ turn : TbNoEnPassant;
  return storedByte(record, side, tbIndex(record, side, sq, ep));
}
