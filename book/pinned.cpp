/*
 * Keeps the global list of pinned table entries and moves them between the list and the table.
 * pinEntry only changes the list; restorePinned copies each listed image into the primary entry of
 * its bucket, and refreshPinned takes newer search entries of the same position back into the
 * list. Unpinning a slot gives its table entry age 0, while unpinAll only forgets the list.
 */
#include "book/pinned.h"

#include <cstring>

PinnedList pinnedList;

namespace {

// The image with age 1 and its check word made again.
TableEntry withAge(const TableEntry& e, uint32_t age) {
  // Only the age bits of the flags change; lock, move, third word, score and depth are taken from
  // `e` as they are.
  const uint32_t flags = (entryFlags(e) & ~EntryAgeMask) | age;
  return makeEntry(entryLock(e), entryMove(e), e.word[2], entryScore(e), entryDepth(e), flags);
}

// Linear scan; a side and index occur at most once, since pinEntry replaces a found slot instead
// of adding one. Returns -1 when absent.
int findSlot(int side, uint32_t index) {
  for (int i = 0; i < pinnedList.count; ++i)
    if (pinnedList.slots[i].side == side && pinnedList.slots[i].index == index) return i;
  return -1;
}

// A slot that a resize left outside the table is not written.
TableEntry* tableSlot(const PinnedSlot& p) {
  // Null too when no table is allocated; callers then touch only the list.
  if (!tableExists() || p.index >= hashTables.entries) return nullptr;
  return &tableBucket(p.side, p.index).primary;
}

void removeAt(int i) {
  // Age 0 is an empty slot: the entry matches no position any more.
  if (TableEntry* t = tableSlot(pinnedList.slots[i])) *t = withAge(*t, 0);
  // The last slot fills the gap, so the slot now at `i` has not been looked at yet.
  pinnedList.slots[i] = pinnedList.slots[--pinnedList.count];
}

}  // namespace

PinResult pinEntry(int side, uint32_t index, const TableEntry& image) {
  // The stored image always carries AgeProtected, whatever age the caller's image had.
  const TableEntry pinned = withAge(image, AgeProtected);
  const int at = findSlot(side, index);
  if (at >= 0) {
    PinnedSlot& p = pinnedList.slots[at];
    // A user image may replace any image, a user one included; only a non-user image over a user
    // one is refused, and the slot is left unchanged.
    if (entryDepth(image) != UserDepth && entryDepth(p.image) == UserDepth) return CannotOverwrite;
    p.image = pinned;
    return Pinned;
  }
  // When full, the first PinnedReleased slots are dropped: their table entries get age 0 and the
  // rest slides down, so 5000 slots become 4900 and the new one is the 4901st.
  if (pinnedList.count == PinnedMax) {
    for (int i = 0; i < PinnedReleased; ++i)
      if (TableEntry* t = tableSlot(pinnedList.slots[i])) *t = withAge(*t, 0);
    std::memmove(pinnedList.slots, pinnedList.slots + PinnedReleased,
                 sizeof(PinnedSlot) * (PinnedMax - PinnedReleased));
    pinnedList.count -= PinnedReleased;
  }
  pinnedList.slots[pinnedList.count++] = PinnedSlot{uint8_t(side), index, pinned};
  return Pinned;
}

void unpinSlot(int side, uint32_t index) {
  const int at = findSlot(side, index);
  if (at >= 0) removeAt(at);
}

// The table entries of the forgotten slots keep their protected age.
void unpinAll() { pinnedList.count = 0; }

void unpinUserEntries() {
  for (int i = 0; i < pinnedList.count;)
    if (entryDepth(pinnedList.slots[i].image) == UserDepth)
      removeAt(i);
    else
      ++i;
}

void restorePinned() {
  for (int i = 0; i < pinnedList.count; ++i)
    if (TableEntry* t = tableSlot(pinnedList.slots[i])) *t = pinnedList.slots[i].image;
  // Marks the table written whenever any slot is listed, even if every slot fell outside a resized
  // table.
  if (pinnedList.count) hashTables.tableWritten = 1;
}

void refreshPinned() {
  for (int i = 0; i < pinnedList.count; ++i) {
    PinnedSlot& p = pinnedList.slots[i];
    const TableEntry* t = tableSlot(p);
    // The list takes the table's entry only when that slot still holds the same lock and the table
    // entry's depth is not UserDepth.
    if (t && entryLock(*t) == entryLock(p.image) && entryDepth(*t) != UserDepth)
      p.image = withAge(*t, AgeProtected);
  }
}

int countUserPinned() {
  int n = 0;
  for (int i = 0; i < pinnedList.count; ++i) n += entryDepth(pinnedList.slots[i].image) == UserDepth;
  return n;
}
