// Table files the egtb tests read, generated once per test program into a
// temporary folder that goes away with the program; and a plain model of
// positions to walk their moves independently of the generator.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Generates the record's tables (and those they lead into) unless already
// there; returns the record, 0 after a test failure.
int generatedRecord(const char* name);

// The folder the tables are generated in.
const std::string& generatedFolder();

// The stored byte at `index` of a side table already generated.
int8_t storedByte(int record, int side, uint64_t index);

// A position in a record's frame: colour 0 is the first-named side, whose
// pawns move up. Squares 0..63, a1 = 0.
struct ModelPiece {
  int code;  // makePiece(colour, kind)
  int sq;
};
struct ModelPosition {
  std::vector<ModelPiece> pieces;
  int side;
  int ep;  // square a pawn just passed with a double step, or -1; only
           // with a pawn beside it to take, as the tables number them
};

// The position stored at `index`, or false when the slot holds none.
bool modelAt(int record, int side, uint64_t index, ModelPosition& out);

// Two pieces on a square, a pawn on the first or last rank, or the side
// not to move in check make a position that cannot occur; so does an
// en-passant square without the pawn that passed it.
bool modelLegal(const ModelPosition& p);

bool modelInCheck(const ModelPosition& p);

// Every legal successor, en passant and the four promotions included.
std::vector<ModelPosition> modelSuccessors(const ModelPosition& p);

// The stored byte of any position of generated records (kings alone: a
// draw), looking up the record of its material with colours exchanged when
// the record names the other side first.
int8_t modelByte(const ModelPosition& p);
