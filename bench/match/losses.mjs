// Where an engine loses its games: reads a match PGN whose moves carry the
// movers' scores ("+0.35/12 0.21s") and, for each game the engine lost, finds
// the ply from which the winner's own score never again fell below the
// threshold. It reports the phase and the material there, and how many plies
// later the loser's score agreed.
//   node losses.mjs --pgn FILE --engine NAME [--threshold CP]
import { readFileSync } from 'node:fs';
import { parseArgs } from 'node:util';
import { Chess } from 'chess.js';

const VALUE = { p: 1, n: 3, b: 3, r: 5, q: 9, k: 0 };

// The mover's score from a move comment in centipawns; mates count as 10000.
export function noteScore(comment) {
  const m = /^([+-])(M?)(\d+(?:\.\d+)?)/.exec(comment ?? '');
  if (!m) return null;
  const size = m[2] ? 10000 : Math.round(Number(m[3]) * 100);
  return m[1] === '-' ? -size : size;
}

function material(chess) {
  const side = { w: { pawns: 0, pieces: 0 }, b: { pawns: 0, pieces: 0 } };
  for (const row of chess.board()) {
    for (const sq of row) {
      if (!sq) continue;
      if (sq.type === 'p') side[sq.color].pawns++;
      else side[sq.color].pieces += VALUE[sq.type];
    }
  }
  return side;
}

// Opening up to move 15; an ending once neither side has more than 13 in
// pieces (two rooks and a minor, a queen and a minor); the middlegame between.
export function phase(moveNumber, side) {
  if (moveNumber <= 15) return 'opening';
  if (side.w.pieces <= 13 && side.b.pieces <= 13) return 'ending';
  return 'middlegame';
}

// One lost game: { turningPly, moveNumber, phase, balance, lag } or null when
// the winner never stood clearly better in its own view (a blunder at the end).
export function turningPoint(pgn, loser, threshold) {
  const chess = new Chess();
  chess.loadPgn(pgn);
  const white = /\[White "([^"]*)"\]/.exec(pgn)?.[1];
  const loserColour = white === loser ? 'w' : 'b';
  const comments = new Map(chess.getComments().map((c) => [c.fen, c.comment]));
  const moves = chess.history({ verbose: true });
  const replay = new Chess(moves.length ? moves[0].before : undefined);
  const plies = [];
  for (const mv of moves) {
    replay.move(mv);
    const score = noteScore(comments.get(replay.fen()));
    // The move number as the game counts it, also from a set-up position.
    plies.push({ mover: mv.color, score, fen: replay.fen(), moveNumber: Number(mv.before.split(" ")[5]) });
  }
  const winnerPlies = plies.map((p, i) => ({ ...p, i })).filter((p) => p.mover !== loserColour && p.score !== null);
  let turn = null;
  for (let k = winnerPlies.length - 1; k >= 0 && winnerPlies[k].score >= threshold; k--) turn = winnerPlies[k];
  if (!turn) return null;
  const agreed = plies.findIndex((p, i) => i >= turn.i && p.mover === loserColour && p.score !== null && p.score <= -threshold);
  const side = material(new Chess(turn.fen));
  const us = side[loserColour], them = side[loserColour === 'w' ? 'b' : 'w'];
  return {
    turningPly: turn.i,
    moveNumber: turn.moveNumber,
    phase: phase(turn.moveNumber, side),
    balance: us.pawns + us.pieces - them.pawns - them.pieces,
    lag: agreed < 0 ? null : agreed - turn.i,
  };
}

function main() {
  const { values: a } = parseArgs({ options: { pgn: { type: 'string' }, engine: { type: 'string' }, threshold: { type: 'string', default: '150' } } });
  if (!a.pgn || !a.engine) {
    console.error('usage: node losses.mjs --pgn FILE --engine NAME [--threshold CP]');
    process.exit(2);
  }
  const threshold = Number(a.threshold);
  const games = readFileSync(a.pgn, 'utf8').split(/\n(?=\[Event )/).filter((g) => g.trim());
  const lost = games.filter((g) => {
    const white = /\[White "([^"]*)"\]/.exec(g)?.[1];
    const result = /\[Result "([^"]*)"\]/.exec(g)?.[1];
    return (white === a.engine && result === '0-1') || (white !== a.engine && result === '1-0');
  });
  const byPhase = {};
  const balances = {};
  const lags = [];
  let unseen = 0;
  for (const g of lost) {
    const t = turningPoint(g, a.engine, threshold);
    if (!t) { unseen++; continue; }
    byPhase[t.phase] = (byPhase[t.phase] ?? 0) + 1;
    const b = t.balance <= -3 ? '<= -3' : t.balance >= 1 ? '>= +1' : String(t.balance);
    balances[b] = (balances[b] ?? 0) + 1;
    if (t.lag !== null) lags.push(t.lag);
  }
  lags.sort((x, y) => x - y);
  console.log(`${a.engine}: ${games.length} games, ${lost.length} lost; the winner's score stays at ${threshold} cp or more from:`);
  console.log(`  phase: ${Object.entries(byPhase).map(([k, v]) => `${k} ${v}`).join(', ')}${unseen ? `, never (late blunder) ${unseen}` : ''}`);
  console.log(`  material then (loser minus winner, pawns): ${Object.entries(balances).sort().map(([k, v]) => `${k}: ${v}`).join(', ')}`);
  if (lags.length) {
    console.log(`  the loser's own score agreed after a median of ${lags[lags.length >> 1]} plies (quartiles ${lags[lags.length >> 2]}, ${lags[(3 * lags.length) >> 2]})`);
  }
}

if (import.meta.url === `file://${process.argv[1]}`) main();
