#include "egtb/bitbase/diagram.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <utility>
#include <vector>

namespace {

// A don't-care part of the values, in place of a node number.
constexpr uint32_t DontCareNode = 0xFFFFFFFFu;
constexpr uint64_t EmptyKey = ~uint64_t(0);  // (don't care, don't care) is never a node
constexpr uint32_t NoLink = 0xFFFFFFFFu;
// Sifting goes round every bit at most this often, and stops once a round
// gains less than this share. A bit is not tried on the lowest levels of a
// large segment, where one trial costs most and small diagrams hardly ever
// put a moved bit.
constexpr int SiftRounds = 3;
constexpr int SiftGainPercent = 1;
constexpr int SiftInputBitsMax = 21;
// Orders sifting starts from; the smallest result is kept.
enum StartOrder { GreedyStart, ReversedStart, ReversedInterleavedStart, StartOrders };
constexpr int SquareBits = 6;

using NodePair = std::pair<uint32_t, uint32_t>;

// Numbers the distinct pairs of one level in the order they are first
// seen: a plain array when the level below is small, else open addressing.
struct PairTable {
  uint32_t below = 0;
  bool direct = false;
  std::vector<uint32_t> slots;
  std::vector<uint64_t> keys;
  std::vector<uint32_t> ids;
  uint64_t mask = 0;
  int shift = 0;
  uint32_t count = 0;
  std::vector<NodePair>* pairs = nullptr;  // where new pairs are recorded, if anywhere

  void reset(uint32_t nodesBelow, size_t pairsAtMost) {
    below = nodesBelow;
    count = 0;
    const uint64_t square = uint64_t(below) * below;
    direct = square <= std::max<uint64_t>(uint64_t(1) << 16, pairsAtMost) &&
             square <= (uint64_t(1) << 24);
    if (direct) {
      slots.assign(size_t(square), DontCareNode);
      return;
    }
    const uint64_t distinct = std::min<uint64_t>(pairsAtMost, square);
    uint64_t capacity = 16;
    while (capacity < 2 * distinct) capacity <<= 1;
    keys.assign(size_t(capacity), EmptyKey);
    ids.resize(size_t(capacity));
    mask = capacity - 1;
    shift = 64 - std::countr_zero(capacity);
  }

  uint32_t insert(uint32_t a, uint32_t b) {
    if (direct) {
      uint32_t& slot = slots[size_t(a) * below + b];
      if (slot == DontCareNode) slot = added(a, b);
      return slot;
    }
    const uint64_t key = (uint64_t(a) << 32) | b;
    for (uint64_t h = (key * 0x9E3779B97F4A7C15ull) >> shift;; h = (h + 1) & mask) {
      if (keys[h] == key) return ids[h];
      if (keys[h] == EmptyKey) {
        keys[h] = key;
        return ids[h] = added(a, b);
      }
    }
  }

  uint32_t added(uint32_t a, uint32_t b) {
    if (pairs) pairs->emplace_back(a, b);
    return count++;
  }
};

inline uint32_t nodeOf(uint8_t value) { return value == BitbaseDontCare ? DontCareNode : value; }
inline uint32_t nodeOf(uint32_t node) { return node; }

// One level: pairs the elements of `in` (size elements) that differ in bit
// `pos` of their position, writing the pair's node to `out` when given.
// Gives up once more than `limit` nodes were made (the count it returns
// then is limit + 1).
template <class In>
uint32_t reduceLevel(const In* in, size_t size, int pos, uint32_t below, PairTable& table,
                     uint32_t* out, uint32_t limit) {
  table.reset(below, size / 2);
  const size_t step = size_t(1) << pos;
  size_t o = 0;
  for (size_t base = 0; base < size; base += 2 * step) {
    for (size_t lo = base; lo < base + step; ++lo) {
      const uint32_t a = nodeOf(in[lo]), b = nodeOf(in[lo + step]);
      uint32_t node;
      if (a == DontCareNode)
        node = b == DontCareNode ? DontCareNode : table.insert(b, b);
      else
        node = table.insert(a, b == DontCareNode ? a : b);
      if (out) out[o++] = node;
    }
    if (table.count > limit) return table.count;
  }
  return table.count;
}

uint32_t reduceAny(const uint8_t* values, const std::vector<uint32_t>& current, int level,
                   size_t size, int pos, uint32_t below, PairTable& table, uint32_t* out,
                   uint32_t limit) {
  return level == 0 ? reduceLevel(values, size, pos, below, table, out, limit)
                    : reduceLevel(current.data(), size, pos, below, table, out, limit);
}

void putEntry(std::vector<uint32_t>& words, uint64_t j, uint32_t width, uint32_t value) {
  const uint64_t bit = j * width;
  const size_t word = size_t(bit >> 5);
  const uint32_t shift = uint32_t(bit & 31);
  const uint64_t v = uint64_t(value) << shift;
  words[word] |= uint32_t(v);
  if (shift + width > 32) words[word + 1] |= uint32_t(v >> 32);
}

uint32_t findRoot(std::vector<uint32_t>& parent, uint32_t x) {
  while (parent[x] != x) x = parent[x] = parent[parent[x]];
  return x;
}

// The order of one level's nodes: those with two entries first, then
// those with one; within that, runs of consecutive numbers so that as
// many pairs of the level above as can be are (e, e + 1). Greedy: a link
// a -> b is taken when both ends are free, it closes no cycle, and it
// keeps every run two-entry nodes first (one run may cross over).
std::vector<uint32_t> levelOrder(const std::vector<uint8_t>& single,
                                 const std::vector<NodePair>* above) {
  const uint32_t n = uint32_t(single.size());
  std::vector<uint32_t> next(n, NoLink), prev(n, NoLink);
  if (above) {
    std::vector<uint32_t> parent(n);
    for (uint32_t i = 0; i < n; ++i) parent[i] = i;
    bool crossed = false;
    for (const NodePair& p : *above) {
      const uint32_t a = p.first, b = p.second;
      if (a == b || next[a] != NoLink || prev[b] != NoLink) continue;
      if (single[a] && !single[b]) continue;
      const bool crossing = !single[a] && single[b];
      if (crossing && crossed) continue;
      const uint32_t ra = findRoot(parent, a), rb = findRoot(parent, b);
      if (ra == rb) continue;
      parent[ra] = rb;
      next[a] = b;
      prev[b] = a;
      crossed = crossed || crossing;
    }
  }
  std::vector<uint32_t> order;
  order.reserve(n);
  auto emitRun = [&](uint32_t head) {
    for (uint32_t x = head; x != NoLink; x = next[x]) order.push_back(x);
  };
  auto tailOf = [&](uint32_t head) {
    while (next[head] != NoLink) head = next[head];
    return head;
  };
  uint32_t crossingHead = NoLink;
  for (uint32_t i = 0; i < n; ++i) {
    if (prev[i] != NoLink || single[i]) continue;
    if (single[tailOf(i)])
      crossingHead = i;
    else
      emitRun(i);
  }
  if (crossingHead != NoLink) emitRun(crossingHead);
  for (uint32_t i = 0; i < n; ++i)
    if (prev[i] == NoLink && single[i]) emitRun(i);
  return order;
}

// Numbers and packs the levels found by the reduction.
BitbaseSegment layoutSegment(const std::vector<std::vector<NodePair>>& pairs,
                             const uint8_t* permutation) {
  BitbaseSegment segment;
  std::copy(permutation, permutation + BitbasePermutationBytes, segment.permutation);
  const size_t bits = pairs.size();
  segment.levels.resize(bits);
  std::vector<uint32_t> numberBelow = {0, 1, 2};  // verdicts keep their values
  std::vector<uint32_t> number;
  for (size_t l = 0; l < bits; ++l) {
    const std::vector<NodePair>& level = pairs[l];
    const uint32_t n = uint32_t(level.size());
    std::vector<uint8_t> single(n);
    for (uint32_t i = 0; i < n; ++i)
      single[i] = numberBelow[level[i].second] == numberBelow[level[i].first] + 1;
    const std::vector<uint32_t> order = levelOrder(single, l + 1 < bits ? &pairs[l + 1] : nullptr);
    number.assign(n, 0);
    for (uint32_t k = 0; k < n; ++k) number[order[k]] = k;

    std::vector<uint32_t> entries;
    entries.reserve(2 * size_t(n));
    uint32_t threshold = 0;
    for (uint32_t k = 0; k < n; ++k) {
      const NodePair& p = level[order[k]];
      entries.push_back(numberBelow[p.first]);
      if (!single[order[k]]) {
        entries.push_back(numberBelow[p.second]);
        ++threshold;
      }
    }
    BitbaseLevel& out = segment.levels[l];
    out.threshold = threshold;
    out.count = uint32_t(entries.size());
    uint32_t largest = 0;
    for (uint32_t e : entries) largest = std::max(largest, e);
    out.width = std::max<uint32_t>(1, uint32_t(std::bit_width(largest)));
    out.words.assign(size_t((uint64_t(out.count) * out.width + 31) / 32), 0);
    for (size_t j = 0; j < entries.size(); ++j) putEntry(out.words, j, out.width, entries[j]);
    numberBelow.swap(number);
  }
  return segment;
}

}  // namespace

void identityPermutation(uint8_t* permutation) {
  for (int i = 0; i < BitbasePermutationBytes; ++i) permutation[i] = uint8_t(i);
}

uint64_t segmentBytes(const BitbaseSegment& segment) {
  uint64_t bytes = BitbasePermutationBytes + 1 + 4;
  for (const BitbaseLevel& level : segment.levels) bytes += 8 + 4 * level.words.size() + 4;
  return bytes;
}

BitbaseSegment buildDiagram(const uint8_t* values, int bits, const uint8_t* permutation) {
  std::vector<int> variable(static_cast<size_t>(bits), -1);
  for (int i = 0; i < bits; ++i) variable[permutation[i]] = i;
  std::vector<int> remaining(static_cast<size_t>(bits));
  for (int i = 0; i < bits; ++i) remaining[size_t(i)] = i;

  std::vector<std::vector<NodePair>> pairs(static_cast<size_t>(bits));
  std::vector<uint32_t> current, next;
  PairTable table;
  uint32_t below = 3;
  for (int l = 0; l < bits; ++l) {
    const auto at = std::find(remaining.begin(), remaining.end(), variable[size_t(l)]);
    const int pos = int(at - remaining.begin());
    remaining.erase(at);
    const size_t size = size_t(1) << (bits - l);
    next.resize(size / 2);
    table.pairs = &pairs[size_t(l)];
    below = reduceAny(values, current, l, size, pos, below, table, next.data(), DontCareNode);
    current.swap(next);
  }
  // Nothing cared for: any answer will do.
  if (current[0] == DontCareNode)
    for (auto& level : pairs) level.assign(1, NodePair{0, 0});
  return layoutSegment(pairs, permutation);
}

namespace {

// Where index bit `variable` sits among the bits not yet tested below.
int positionAmong(uint32_t tested, int variable) {
  return std::popcount(~tested & ((uint32_t(1) << variable) - 1));
}

// Bits a level's entries take, two per node: the width its level below
// needs (the verdicts below level 0). One-entry nodes are left out: this
// is what an order is ranked by, not a file size.
uint64_t estimatedBits(const std::vector<uint32_t>& nodes) {
  uint64_t bits = 0;
  uint32_t below = 3;
  for (const uint32_t n : nodes) {
    bits += 2 * uint64_t(n) * std::max(1, int(std::bit_width(below - 1)));
    below = n;
  }
  return bits;
}

// The reduction of the values under one order, kept level by level so that
// a change of order is redone only from the lowest level it touches.
struct Chain {
  const uint8_t* values = nullptr;
  int bits = 0;
  std::vector<int> order;                     // index bit tested at each level
  std::vector<std::vector<uint32_t>> inputs;  // [l]: what level l reduces (l >= 1)
  std::vector<uint32_t> nodes;                // per level
  PairTable table;

  void rebuild(int from) {
    uint32_t tested = 0;
    for (int l = 0; l < from; ++l) tested |= uint32_t(1) << order[size_t(l)];
    std::vector<uint32_t> top(1);
    for (int l = from; l < bits; ++l) {
      const size_t size = size_t(1) << (bits - l);
      std::vector<uint32_t>& out = l + 1 < bits ? inputs[size_t(l + 1)] : top;
      out.resize(size / 2);
      const int pos = positionAmong(tested, order[size_t(l)]);
      nodes[size_t(l)] =
          reduceAny(values, inputs[size_t(l)], l, size, pos, l == 0 ? 3 : nodes[size_t(l - 1)],
                    table, out.data(), DontCareNode);
      tested |= uint32_t(1) << order[size_t(l)];
    }
  }
};

// Bottom-up greedy: each level tests the bit that leaves the fewest nodes
// on it.
void greedyOrder(Chain& c) {
  uint32_t tested = 0;
  std::vector<uint32_t> top(1);
  for (int l = 0; l < c.bits; ++l) {
    const size_t size = size_t(1) << (c.bits - l);
    const uint32_t below = l == 0 ? 3 : c.nodes[size_t(l - 1)];
    int best = -1;
    uint32_t fewest = DontCareNode - 1;
    for (int v = 0; v < c.bits; ++v) {
      if (tested & (uint32_t(1) << v)) continue;
      const uint32_t n = reduceAny(c.values, c.inputs[size_t(l)], l, size, positionAmong(tested, v),
                                   below, c.table, nullptr, fewest);
      if (best < 0 || n < fewest) fewest = n, best = v;
    }
    c.order[size_t(l)] = best;
    std::vector<uint32_t>& out = l + 1 < c.bits ? c.inputs[size_t(l + 1)] : top;
    out.resize(size / 2);
    c.nodes[size_t(l)] =
        reduceAny(c.values, c.inputs[size_t(l)], l, size, positionAmong(tested, best), below,
                  c.table, out.data(), DontCareNode);
    tested |= uint32_t(1) << best;
  }
}

// Moves one bit to the level where the diagram comes out smallest, trying
// every level from `lowest` up (and the level it is on). The node counts
// of each trial follow from the reduction without that bit: a level's
// nodes are the distinct parts of the values over the bits tested up to
// it, whatever their order below. True when the bit moved.
bool siftVariable(Chain& c, int variable, int lowest) {
  const int bits = c.bits;
  const int from = int(std::find(c.order.begin(), c.order.end(), variable) - c.order.begin());
  std::vector<int> rest = c.order;
  rest.erase(rest.begin() + from);
  // without[l]: nodes at level l of the order without the bit; with[l]:
  // nodes at level l when the bit is tested at or below l.
  std::vector<uint32_t> without(static_cast<size_t>(bits), 0), with(static_cast<size_t>(bits), 0);
  for (int l = 0; l < from; ++l) without[size_t(l)] = c.nodes[size_t(l)];
  uint32_t tested = 0;
  for (int l = 0; l < from; ++l) {
    if (l < lowest) {
      tested |= uint32_t(1) << rest[size_t(l)];
      continue;
    }
    with[size_t(l)] = reduceAny(
        c.values, c.inputs[size_t(l)], l, size_t(1) << (bits - l), positionAmong(tested, variable),
        l == 0 ? 3 : without[size_t(l - 1)], c.table, nullptr, DontCareNode);
    tested |= uint32_t(1) << rest[size_t(l)];
  }
  with[size_t(from)] = c.nodes[size_t(from)];
  // Above: the reduction of the rest goes on with the bit still in.
  std::vector<uint32_t> current, next;
  const std::vector<uint32_t>* in = &c.inputs[size_t(from)];
  for (int l = from; l + 1 < bits; ++l) {
    const size_t size = size_t(1) << (bits - l);
    next.resize(size / 2);
    without[size_t(l)] =
        reduceAny(c.values, *in, l, size, positionAmong(tested, rest[size_t(l)]),
                  l == 0 ? 3 : without[size_t(l - 1)], c.table, next.data(), DontCareNode);
    tested |= uint32_t(1) << rest[size_t(l)];
    current.swap(next);
    in = &current;
    with[size_t(l + 1)] =
        reduceAny(c.values, current, l + 1, size / 2, positionAmong(tested, variable),
                  without[size_t(l)], c.table, nullptr, DontCareNode);
  }
  int best = from;
  uint64_t bestBits = estimatedBits(c.nodes);
  std::vector<uint32_t> trial(static_cast<size_t>(bits));
  for (int q = std::min(lowest, from); q < bits; ++q) {
    for (int l = 0; l < bits; ++l) trial[size_t(l)] = l < q ? without[size_t(l)] : with[size_t(l)];
    const uint64_t b = estimatedBits(trial);
    if (b < bestBits) bestBits = b, best = q;
  }
  if (best == from) return false;
  // Don't-cares take their values by the order below them, so the counts
  // are a forecast; a move the rebuilt chain does not bear out is undone.
  const uint64_t before = estimatedBits(c.nodes);
  const std::vector<int> previous = c.order;
  rest.insert(rest.begin() + best, variable);
  c.order = rest;
  c.rebuild(std::min(from, best));
  if (estimatedBits(c.nodes) < before) return true;
  c.order = previous;
  c.rebuild(std::min(from, best));
  return false;
}

void startOrder(Chain& c, StartOrder start) {
  if (start == GreedyStart) {
    greedyOrder(c);
    return;
  }
  // Reversed: the top tests the lowest index bits, the last piece's file.
  // Interleaved: like bits of every square side by side, the highest
  // (ranks) at the bottom.
  for (int l = 0; l < c.bits; ++l) c.order[size_t(l)] = l;
  if (start == ReversedInterleavedStart)
    std::stable_sort(c.order.begin(), c.order.end(),
                     [](int a, int b) { return a % SquareBits < b % SquareBits; });
  std::reverse(c.order.begin(), c.order.end());
  c.rebuild(0);
}

void sift(Chain& c) {
  const int lowest = std::max(0, c.bits - SiftInputBitsMax);
  for (int round = 0; round < SiftRounds; ++round) {
    const uint64_t before = estimatedBits(c.nodes);
    // Widest levels first.
    std::vector<int> byWidth(c.order);
    std::vector<uint32_t> width(static_cast<size_t>(c.bits));
    for (int l = 0; l < c.bits; ++l) width[size_t(c.order[size_t(l)])] = c.nodes[size_t(l)];
    std::stable_sort(byWidth.begin(), byWidth.end(),
                     [&](int a, int b) { return width[size_t(a)] > width[size_t(b)]; });
    for (const int v : byWidth) siftVariable(c, v, lowest);
    if (estimatedBits(c.nodes) * 100 > before * (100 - SiftGainPercent)) break;
  }
}

}  // namespace

void chooseOrder(const uint8_t* values, int bits, uint8_t* permutation) {
  Chain c;
  c.values = values;
  c.bits = bits;
  c.order.assign(static_cast<size_t>(bits), 0);
  c.inputs.resize(static_cast<size_t>(bits));
  c.nodes.assign(static_cast<size_t>(bits), 0);
  std::vector<int> best;
  uint64_t bestBits = 0;
  for (int start = 0; start < StartOrders; ++start) {
    startOrder(c, StartOrder(start));
    sift(c);
    const uint64_t b = estimatedBits(c.nodes);
    if (best.empty() || b < bestBits) best = c.order, bestBits = b;
  }
  identityPermutation(permutation);
  for (int l = 0; l < bits; ++l) permutation[best[size_t(l)]] = uint8_t(l);
}

BitbaseSegment buildSmallDiagram(const uint8_t* values, int bits) {
  uint8_t identity[BitbasePermutationBytes], chosen[BitbasePermutationBytes];
  identityPermutation(identity);
  chooseOrder(values, bits, chosen);
  BitbaseSegment plain = buildDiagram(values, bits, identity);
  BitbaseSegment searched = buildDiagram(values, bits, chosen);
  return segmentBytes(searched) < segmentBytes(plain) ? std::move(searched) : std::move(plain);
}
