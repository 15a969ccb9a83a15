// node --test bench/match/
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { bounds, llr, pairElo, PairTracker, verdict } from './sprt.mjs';

const near = (actual, expected, tol, what) => assert.ok(Math.abs(actual - expected) <= tol, `${what}: ${actual} vs ${expected}`);

test('bounds for alpha = beta = 0.05 are -ln 19 and ln 19', () => {
  const { lower, upper } = bounds(0.05, 0.05);
  near(lower, -Math.log(19), 1e-12, 'lower');
  near(upper, Math.log(19), 1e-12, 'upper');
  near(upper, 2.944, 1e-3, 'upper');
});

// Counts are pairs scoring [0, 0.5, 1, 1.5, 2] for the first engine.
test('log-likelihood ratio', () => {
  const cases = [
    { why: 'all draws have no spread', counts: [0, 0, 50, 0, 0], elo: [0, 5], want: 0 },
    { why: 'one pair is too few', counts: [0, 0, 0, 0, 1], elo: [0, 5], want: 0 },
    // Mean 0.75, variance 1/16, s0 = 1/2, s1 = 10/11: 2 (9/22) (1/11) / (1/8).
    { why: 'hand-computed', counts: [0, 0, 1, 0, 1], elo: [0, 400], want: 72 / 121 },
    { why: 'mean halfway between the hypotheses', counts: [1, 2, 4, 2, 1], elo: [-400, 400], want: 0 },
    // Mean 0.6125, variance 0.07171875, s1 - s0 = 0.0071951 over 1000 pairs.
    { why: 'win surplus', counts: [50, 100, 400, 250, 200], elo: [0, 5], want: 10.926, verdict: 'H1' },
    { why: 'loss surplus', counts: [200, 250, 400, 100, 50], elo: [0, 5], want: -11.647, verdict: 'H0' },
    { why: 'few pairs decide nothing yet', counts: [5, 10, 40, 25, 20], elo: [0, 5], want: 1.093, verdict: null },
  ];
  const b = bounds(0.05, 0.05);
  for (const c of cases) {
    const value = llr(c.counts, ...c.elo);
    near(value, c.want, 1e-3, c.why);
    if ('verdict' in c) assert.equal(verdict(value, b), c.verdict, c.why);
  }
});

test('mirrored results under mirrored hypotheses flip the sign', () => {
  for (const counts of [[3, 7, 20, 9, 1], [0, 1, 5, 12, 4], [9, 0, 2, 0, 1]]) {
    const mirrored = [...counts].reverse();
    near(llr(mirrored, -10, 0), -llr(counts, 0, 10), 1e-9, counts.join('/'));
  }
});

test('verdict at and past the bounds', () => {
  const b = { lower: -2.94, upper: 2.94 };
  for (const [value, want] of [[2.94, 'H1'], [5, 'H1'], [-2.94, 'H0'], [-3, 'H0'], [2.93, null], [0, null]]) {
    assert.equal(verdict(value, b), want, String(value));
  }
});

test('games are paired by opening whatever order they finish in', () => {
  const t = new PairTracker();
  // [game index, first engine's points, pair score once the pair completes]
  const steps = [[5, 1, null], [0, 0.5, null], [3, 0, null], [4, 1, 2], [1, 0, 0.5], [2, 0.5, 0.5], [6, 1, null]];
  for (const [index, points, want] of steps) assert.equal(t.add(index, points), want, `game ${index}`);
  assert.deepEqual(t.counts, [0, 2, 0, 0, 1]);
  assert.equal(t.waiting.size, 1); // game 6 still waits for game 7
});

test('Elo and its error from the pair scores', () => {
  // Mean 1/2, variance 0.075 over 10 pairs: 1.96 sqrt(0.0075) = 0.16974,
  // Elo of 0.33026 is -122.8.
  const even = pairElo([1, 2, 4, 2, 1]);
  near(even.elo, 0, 1e-9, 'elo');
  near(even.error, 122.8, 0.1, 'error');
  // Mean 3/4 is 190.8 Elo; the upper end of the interval passes a score of 1.
  const ahead = pairElo([0, 0, 1, 0, 1]);
  near(ahead.elo, 190.85, 0.01, 'elo');
  assert.equal(ahead.hi, Infinity);
  assert.equal(ahead.error, null);
});
