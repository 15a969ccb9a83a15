// Sequential probability ratio test over game pairs. Games 2k and 2k+1 play
// the same opening with colours swapped, so their results are correlated:
// the unit of the test is the pair, scored 0, 0.5, 1, 1.5 or 2 for the first
// engine (counts kept as [n0, n05, n1, n15, n2]). The log-likelihood ratio is
// the normal approximation: with N pairs, mean per-game score m of a pair
// (pair score / 2) and variance v of that score over the pairs,
//   LLR = N (s1 - s0) (2m - s0 - s1) / (2v),
// where s0 and s1 are the expected scores of the two Elo hypotheses. It is
// the difference of the two normal log-likelihoods with a shared variance.

export const scoreOfElo = (elo) => 1 / (1 + 10 ** (-elo / 400));
export const eloOfScore = (s) => (s <= 0 ? -Infinity : s >= 1 ? Infinity : -400 * Math.log10(1 / s - 1));

// Wald's stopping bounds for error rates alpha (false H1) and beta (false H0).
export function bounds(alpha, beta) {
  return { lower: Math.log(beta / (1 - alpha)), upper: Math.log((1 - beta) / alpha) };
}

// Number of pairs, mean per-game score of a pair and its variance (divided
// by N, the maximum-likelihood estimate the ratio assumes).
export function pairStats(counts) {
  const pairs = counts.reduce((t, c) => t + c, 0);
  if (!pairs) return { pairs: 0, mean: 0.5, variance: 0 };
  const mean = counts.reduce((t, c, i) => t + c * (i / 4), 0) / pairs;
  const variance = counts.reduce((t, c, i) => t + c * (i / 4 - mean) ** 2, 0) / pairs;
  return { pairs, mean, variance };
}

export function llr(counts, elo0, elo1) {
  const { pairs, mean, variance } = pairStats(counts);
  // A sample without spread (all draws, or one pair) carries no evidence here.
  if (pairs < 2 || variance <= 0) return 0;
  const s0 = scoreOfElo(elo0);
  const s1 = scoreOfElo(elo1);
  return (pairs * (s1 - s0) * (2 * mean - s0 - s1)) / (2 * variance);
}

export function verdict(value, { lower, upper }) {
  if (value >= upper) return 'H1';
  if (value <= lower) return 'H0';
  return null;
}

// Elo of the mean pair score with a 95% interval from the variance between
// pairs; error is half the interval's width (null when it is unbounded).
// Fewer than two pairs show no spread, so the interval is left open.
export function pairElo(counts) {
  const { pairs, mean, variance } = pairStats(counts);
  if (pairs < 2) return { elo: eloOfScore(mean), lo: -Infinity, hi: Infinity, error: null, score: mean };
  const margin = 1.96 * Math.sqrt(variance / Math.max(1, pairs));
  const lo = eloOfScore(mean - margin);
  const hi = eloOfScore(mean + margin);
  const error = Number.isFinite(lo) && Number.isFinite(hi) ? (hi - lo) / 2 : null;
  return { elo: eloOfScore(mean), lo, hi, error, score: mean };
}

// Collects finished games into pairs; a game waits for its partner, which
// may finish much later or before it when games run concurrently.
export class PairTracker {
  constructor() {
    this.counts = [0, 0, 0, 0, 0];
    this.waiting = new Map(); // pair number -> points of the game that finished first
  }

  // points: the first engine's score in game `index` (0, 0.5 or 1). Returns
  // the pair's score once both games are in, otherwise null.
  add(index, points) {
    const pair = Math.floor(index / 2);
    if (!this.waiting.has(pair)) {
      this.waiting.set(pair, points);
      return null;
    }
    const total = this.waiting.get(pair) + points;
    this.waiting.delete(pair);
    this.counts[Math.round(total * 2)]++;
    return total;
  }
}
