// Pinned positions: table slots whose saved entries are written back at
// every search start, so the search cannot lose them. Values a user sets
// (depth 100) and, in analysis, the principal variation are pinned. A
// pinned entry carries age 1, which the table's store never displaces with
// another position.
#pragma once

#include <cstdint>

#include "hash/hashtable.h"

// ---------------------------------------------------------------- constants

constexpr int PinnedMax = 5000;
constexpr int PinnedReleased = 100;  // oldest entries let go when the list is full
constexpr int32_t UserDepth = 100;   // no search reaches it

// ------------------------------------------------------------------ records

struct PinnedSlot {
  uint8_t side;
  uint32_t index;      // bucket number in the side's table
  TableEntry image;    // age 1, check word made
};

struct PinnedList {
  PinnedSlot slots[PinnedMax];  // in insertion order
  int count;
};

enum PinResult : uint8_t { Pinned, CannotOverwrite };

// ------------------------------------------------------------------ globals

extern PinnedList pinnedList;  // pinned.cpp

// ---------------------------------------------------------------- functions

// Pins an entry image for the slot. A search result never replaces a
// user-set one (CannotOverwrite: the caller says "cannot overwrite!").
// The table itself is written only by restorePinned.
PinResult pinEntry(int side, uint32_t index, const TableEntry& image);
// Takes the slot out of the list and makes its table entry match nothing.
void unpinSlot(int side, uint32_t index);
// Empties the list; the table is left alone.
void unpinAll();
// Takes out every user-set (depth 100) entry.
void unpinUserEntries();
// Writes every listed image into its slot.
void restorePinned();
// Copies the current table entry of each listed position (not user-set)
// back into the list, with age 1.
void refreshPinned();
int countUserPinned();
