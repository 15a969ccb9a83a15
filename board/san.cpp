#include "board/san.h"

#include "board/legalmoves.h"

namespace {

constexpr int CastleNone = 0, CastleH = 1, CastleA = 2;

// What the text says about the move; -1 for a coordinate it leaves open.
struct SanText {
  int castle = CastleNone;
  int kind = Pawn;
  int to = 0;
  int fromFile = -1;
  int fromRank = -1;
  int promotion = 0;  // kind
  bool capture = false;
};

int pieceKind(char ch) {
  switch (ch) {
    case 'K': return King;
    case 'Q': return Queen;
    case 'R': return Rook;
    case 'B': return Bishop;
    case 'N': return Knight;
  }
  return 0;
}

bool isFile(char ch) { return ch >= 'a' && ch <= 'h'; }
bool isRank(char ch) { return ch >= '1' && ch <= '8'; }
bool isMark(char ch) { return ch == '+' || ch == '#' || ch == '!' || ch == '?'; }

std::string_view stripMarks(std::string_view s) {
  while (!s.empty() && isMark(s.back())) s.remove_suffix(1);
  return s;
}

// O-O, O-O-O and the same with zeros (some exporters write digits).
int castleSide(std::string_view s) {
  if (s.size() != 3 && s.size() != 5) return CastleNone;
  const char o = s[0];
  if (o != 'O' && o != '0') return CastleNone;
  for (size_t i = 0; i < s.size(); ++i)
    if (s[i] != (i % 2 ? '-' : o)) return CastleNone;
  return s.size() == 3 ? CastleH : CastleA;
}

bool readSan(std::string_view s, SanText& t) {
  s = stripMarks(s);
  // "exd6 e.p." is old style; the suffix adds nothing the board does not know.
  if (s.size() > 4 && s.substr(s.size() - 4) == "e.p.") s = stripMarks(s.substr(0, s.size() - 4));
  if ((t.castle = castleSide(s))) return true;

  if (s.size() >= 2) {
    const bool equals = s[s.size() - 2] == '=';
    char last = s.back();
    if (equals && last >= 'a' && last <= 'z') last = char(last - 'a' + 'A');
    if (const int kind = pieceKind(last)) {
      if (kind == King) return false;
      t.promotion = kind;
      s.remove_suffix(equals ? 2 : 1);
    } else if (equals) {
      return false;
    }
  }
  if (s.size() < 2 || !isFile(s[s.size() - 2]) || !isRank(s.back())) return false;
  t.to = makeSquare(s[s.size() - 2] - 'a', s.back() - '1');
  s.remove_suffix(2);

  if (!s.empty() && (pieceKind(s[0]) || s[0] == 'P')) {
    t.kind = s[0] == 'P' ? Pawn : pieceKind(s[0]);
    s.remove_prefix(1);
  }
  if (!s.empty() && (s.back() == 'x' || s.back() == ':')) {
    t.capture = true;
    s.remove_suffix(1);
  } else if (!s.empty() && s.back() == '-') {
    s.remove_suffix(1);  // long form "Ng1-f3"
  }
  if (!s.empty() && isFile(s[0])) {
    t.fromFile = s[0] - 'a';
    s.remove_prefix(1);
  }
  if (!s.empty() && isRank(s[0])) {
    t.fromRank = s[0] - '1';
    s.remove_prefix(1);
  }
  if (!s.empty()) return false;
  if (t.promotion && t.kind != Pawn) return false;
  // "d5" is the push; a capture onto d5 must say which file it comes from.
  if (t.kind == Pawn && t.fromFile < 0) t.fromFile = fileIndex(t.to);
  return true;
}

bool matches(const SanText& t, Move m) {
  const bool castle = (m & MoveCastling) != 0;
  if (t.castle) {
    // The king's move word points h-side or a-side whatever squares the
    // variant uses.
    return castle && (moveTo(m) > moveFrom(m) ? CastleH : CastleA) == t.castle;
  }
  if (castle || kindOf(movingPiece(m)) != t.kind || moveTo(m) != t.to) return false;
  if (t.fromFile >= 0 && fileIndex(moveFrom(m)) != t.fromFile) return false;
  if (t.fromRank >= 0 && rankIndex(moveFrom(m)) != t.fromRank) return false;
  if (kindOf(movePromotion(m)) != t.promotion) return false;
  return !t.capture || isCapture(m);
}

}  // namespace

Move parseSan(Position& pos, PlyState& root, std::string_view san) {
  SanText t;
  if (!readSan(san, t)) return 0;
  Move legal[MovesPerPly];
  const int n = generateLegalMoves(pos, root, legal);
  Move found = 0;
  int count = 0;
  for (int i = 0; i < n; ++i)
    if (matches(t, legal[i])) found = legal[i], ++count;
  return count == 1 ? found : 0;
}
