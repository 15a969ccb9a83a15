/*
 * Turns FEN text into prepared evaluation state and back for the tests. setupEval writes the
 * global settings, parses the FEN, starts a new game, loads the search board and returns the
 * prepared root ply, so each call overwrites the previous setup. materialOf instead tallies
 * material, phase and signatures from the board text alone. EvalTest clears the shared evaluation
 * state around every test.
 */
#include "eval_fixture.h"

#include <cctype>
#include <sstream>

#include "board/game.h"
#include "board/setup.h"
#include "eval/cache.h"
#include "eval/evaluate.h"
#include "eval/material.h"
#include "eval/prepare.h"
#include "eval/root.h"

PlyState& setupEval(const std::string& fen, const EvalSettings& settings) {
  evalSettings = settings;
  chess960 = 0;
  const std::string text = fen + " ";
  EXPECT_EQ(parseFen(text.c_str()), 1) << fen;
  newGame();
  loadSearchBoard(position);
  return prepareRoot(position);
}

PlyState materialOf(const std::string& placement) {
  PlyState ply{};
  // FEN lists rank 8 first, so counting starts at rank index 7 and each '/' moves one rank down.
  int rank = 7, file = 0;
  for (char ch : placement) {
    if (ch == ' ') break;
    if (ch == '/') {
      --rank, file = 0;
      continue;
    }
    if (std::isdigit(static_cast<unsigned char>(ch))) {
      file += ch - '0';
      continue;
    }
    const int color = std::isupper(static_cast<unsigned char>(ch)) ? White : Black;
    const char lower = char(std::tolower(static_cast<unsigned char>(ch)));
    // Any letter other than p, n, b, r or q is counted as a king.
    const int kind = lower == 'p' ? Pawn : lower == 'n' ? Knight : lower == 'b' ? Bishop
                     : lower == 'r' ? Rook : lower == 'q' ? Queen : King;
    const int sq = makeSquare(file++, rank);
    ply.material[color] += MaterialValue[kind];
    ply.phase[color] = int16_t(ply.phase[color] + PhaseWeight[kind]);
    // A bishop on a dark square gets its own signature, so the light-squared and dark-squared
    // bishops are counted apart.
    ply.materialSignature[color] +=
        kind == Bishop && Squares.dark[sq] ? SignatureBishopDark : SignatureValue[kind];
  }
  return ply;
}

std::string flipFen(const std::string& fen) {
  std::istringstream in(fen);
  std::string board, side, castle, ep, rest;
  in >> board >> side >> castle >> ep;
  std::getline(in, rest);
  std::string flipped;
  std::istringstream ranks(board);
  std::string r;
  std::string parts[8];
  int n = 0;
  while (std::getline(ranks, r, '/') && n < 8) parts[n++] = r;
  // Walking the ranks in reverse mirrors the board top to bottom; swapping letter case exchanges
  // the colours.
  for (int i = n - 1; i >= 0; --i) {
    for (char& ch : parts[i])
      ch = std::isupper(static_cast<unsigned char>(ch)) ? char(std::tolower(ch)) : char(std::toupper(ch));
    flipped += parts[i];
    if (i) flipped += '/';
  }
  std::string rights;
  for (char ch : castle)
    rights += ch == '-' ? '-' : std::isupper(static_cast<unsigned char>(ch)) ? char(std::tolower(ch)) : char(std::toupper(ch));
  // Upper-case rights first, as FEN writes them.
  std::string upper, lower;
  for (char ch : rights) (std::isupper(static_cast<unsigned char>(ch)) ? upper : lower) += ch;
  rights = rights == "-" ? "-" : upper + lower;
  // Only the rank digit changes: "c6" becomes "c3", and "e3" becomes "e6".
  if (ep != "-") ep[1] = ep[1] == '3' ? '6' : '3';
  // `rest` still holds its leading space from getline, e.g. " 0 1", so it is appended as it is.
  return flipped + " " + (side == "w" ? "b" : "w") + " " + rights + " " + ep + rest;
}

void EvalTest::SetUp() {
  // The cache pointers are cleared here, so a test that installs no cache of its own never sees
  // another test's.
  for (int c = White; c <= Black; ++c) setEvalCacheMemory(c, nullptr, 0);
  resetEvalExtremes();
  contempt[White] = contempt[Black] = 0;
  clearMaterialTable();
  evalSettings = EvalSettings{};
}

void EvalTest::TearDown() {
  // This runs again on teardown because a fixture such as DriverTest owns its cache arrays, which
  // are destroyed with the test.
  for (int c = White; c <= Black; ++c) setEvalCacheMemory(c, nullptr, 0);
}

std::string fenOf(const Position& pos, const PlyState& ply) {
  std::string fen;
  for (int rank = 7; rank >= 0; --rank) {
    int empty = 0;
    for (int file = 0; file < 8; ++file) {
      const int p = pos.board[makeSquare(file, rank)];
      if (!p) {
        ++empty;
        continue;
      }
      if (empty) fen += char('0' + empty), empty = 0;
      // The string is indexed by kindOf; '?' fills the unused kind slots.
      const char letter = "?KPN?BRQ"[kindOf(p)];
      fen += colorOf(p) == White ? letter : char(std::tolower(letter));
    }
    if (empty) fen += char('0' + empty);
    if (rank) fen += '/';
  }
  fen += ply.side == White ? " w " : " b ";
  std::string rights;
  if (ply.flags & CastleWhiteH) rights += 'K';
  if (ply.flags & CastleWhiteA) rights += 'Q';
  if (ply.flags & CastleBlackH) rights += 'k';
  if (ply.flags & CastleBlackA) rights += 'q';
  fen += rights.empty() ? "-" : rights;
  const int ep = epSquare(ply.flags);
  // An en-passant value of 0 means there is none, written as "-".
  fen += ep ? std::string(" ") + Squares.name[ep] : std::string(" -");
  return fen + " 0 1";
}
