// One refereed game. Under a repeating session clock each side has `moves`
// moves in `timeMs`, plus `incMs` per move; completing a session adds a new
// `timeMs` to what is left, and the mover gets "go wtime W btime B movestogo N".
// With `moves` 0 the clock is base plus increment: no movestogo, no refill.
import { Chess } from 'chess.js';
import { within } from './uci_engine.mjs';

const MATE = 100000;

export function legalMove(chess, uci) {
  if (typeof uci !== 'string' || !/^[a-h][1-8][a-h][1-8][qrbn]?$/.test(uci)) return null;
  return chess.moves({ verbose: true }).find((m) => m.lan === uci) ?? null;
}

function rulesOutcome(chess) {
  if (chess.isCheckmate()) return { result: chess.turn() === 'w' ? '0-1' : '1-0', reason: 'checkmate' };
  if (chess.isStalemate()) return { result: '1/2-1/2', reason: 'stalemate' };
  if (chess.isInsufficientMaterial()) return { result: '1/2-1/2', reason: 'insufficient material' };
  if (chess.isThreefoldRepetition()) return { result: '1/2-1/2', reason: 'threefold repetition' };
  if (chess.isDrawByFiftyMoves()) return { result: '1/2-1/2', reason: 'fifty moves' };
  return null;
}

function scoreValue(score) {
  if (!score) return null;
  if (score.mate !== undefined) return score.mate > 0 ? MATE - score.mate : -MATE - score.mate;
  return score.cp;
}

// Score adjudication: both engines agree for `moves` moves each that one
// side is `score` down (resign), or from move `from` on that the game is
// within `score` of level (draw).
function adjudicate(whitePov, moveNumber, { resign, draw }) {
  const tail = (n) => {
    const t = whitePov.slice(-n);
    return t.length === n && t.every((v) => v !== null) ? t : null;
  };
  const r = resign && tail(resign.moves * 2);
  if (r && r.every((v) => v <= -resign.score)) return { result: '0-1', reason: 'White resigns (adjudication)' };
  if (r && r.every((v) => v >= resign.score)) return { result: '1-0', reason: 'Black resigns (adjudication)' };
  const d = draw && moveNumber >= draw.from && tail(draw.moves * 2);
  if (d && d.every((v) => Math.abs(v) <= draw.score)) return { result: '1/2-1/2', reason: 'draw (adjudication)' };
  return null;
}

// A move's comment as GUIs write it: the mover's score in pawns (or M and
// the moves to mate), the depth and the time used, e.g. "+0.35/12 0.21s".
export function moveNote({ score, depth, elapsedMs }) {
  let text = '';
  if (score?.mate !== undefined) text = `${score.mate > 0 ? '+' : '-'}M${Math.abs(score.mate)}`;
  else if (score?.cp !== undefined) text = `${score.cp >= 0 ? '+' : '-'}${(Math.abs(score.cp) / 100).toFixed(2)}`;
  if (text && depth !== null && depth !== undefined) text += `/${depth}`;
  return `${text}${text ? ' ' : ''}${(elapsedMs / 1000).toFixed(2)}s`;
}

// white/black: { key, engine, ponder }. clock: { moves, timeMs, incMs, marginMs }.
// Returns { result, reason, fault: { key, type } | null, san: [], plies, ponder }.
export async function playGame({ white, black, opening, clock, hardLimitMs, adjudication }) {
  const chess = new Chess(opening.fen ?? undefined);
  const startFen = chess.fen();
  const played = [];
  for (const mv of opening.moves) played.push(chess.move(legalMove(chess, mv)).lan);
  const bookPlies = played.length;
  const san = chess.history();
  // Per ply, the mover's own view of its move (none for the opening's plies).
  const notes = san.map(() => null);
  const players = { w: white, b: black };
  const time = { w: { left: clock.timeMs, togo: clock.moves }, b: { left: clock.timeMs, togo: clock.moves } };
  const pondering = { w: null, b: null };
  const ponder = { [white.key]: { searches: 0, hits: 0 }, [black.key]: { searches: 0, hits: 0 } };
  const whitePov = [];
  const base = opening.fen ? `position fen ${startFen}` : 'position startpos';
  const position = (moves) => (moves.length ? `${base} moves ${moves.join(' ')}` : base);
  const ms = (v) => Math.max(1, Math.round(v));
  // The clocks as they stand, with the moves to go of `mover`.
  const clockText = (mover) => {
    const inc = clock.incMs ? ` winc ${clock.incMs} binc ${clock.incMs}` : '';
    const togo = clock.moves ? ` movestogo ${time[mover].togo}` : '';
    return `wtime ${ms(time.w.left)} btime ${ms(time.b.left)}${inc}${togo}`;
  };

  const end = (outcome) => ({ fault: null, ...outcome, san, notes, plies: played.length - bookPlies, ponder, startFen });
  const forfeit = (side, type, reason) => end({ result: side === 'w' ? '0-1' : '1-0', reason, fault: { key: players[side].key, type } });

  const play = async () => {
    let expected = null; // the reply the side that just moved hopes for
    for (;;) {
      const over = rulesOutcome(chess);
      if (over) return end(over);
      const side = chess.turn();
      const other = side === 'w' ? 'b' : 'w';
      const { engine, key } = players[side];

      // The side that just moved thinks on our time about the reply it expects.
      if (expected) {
        const guess = legalMove(chess, expected);
        if (guess) {
          chess.move(guess);
          const ends = rulesOutcome(chess);
          chess.undo();
          if (!ends) {
            const search = players[other].engine.go(position([...played, guess.lan]), `go ponder ${clockText(other)}`);
            pondering[other] = { guess: guess.lan, search };
            ponder[players[other].key].searches++;
          }
        }
      }
      // A ponder search may only end when told to; an early answer loses.
      const rival = pondering[other];
      const orRival = (p) => (rival ? Promise.race([p, rival.search.ended.then((r) => ({ rival: r }))]) : p);
      const rivalFault = (r) => (r.status === 'crash'
        ? forfeit(other, 'crash', `${players[other].key} exits while pondering`)
        : forfeit(other, 'ponderfault', `${players[other].key} answers while pondering: ${r.line}`));

      const mine = pondering[side];
      pondering[side] = null;
      let search;
      if (mine && mine.guess === played[played.length - 1]) {
        engine.ponderhit(mine.search);
        ponder[key].hits++;
        search = mine.search;
      } else {
        if (mine) {
          engine.send('stop');
          const r = await orRival(within(mine.search.ended, hardLimitMs, { status: 'timeout' }));
          if (r.rival) return rivalFault(r.rival);
          if (r.status === 'crash') return forfeit(side, 'crash', `${key} exits (${engine.exitText})`);
          if (r.status === 'timeout') return forfeit(side, 'timeout', `${key} does not answer stop after a ponder miss`);
        }
        search = engine.go(position(played), `go ${clockText(side)}`);
      }

      const r = await orRival(within(search.ended, time[side].left + clock.marginMs, { status: 'timeout' }));
      if (r.rival) return rivalFault(r.rival);
      if (r.status === 'crash') return forfeit(side, 'crash', `${key} exits (${engine.exitText})`);
      if (r.status === 'timeout' || r.elapsedMs > time[side].left + clock.marginMs) {
        return forfeit(side, 'timeout', `${key} loses on time`);
      }
      const mv = legalMove(chess, r.bestmove);
      if (!mv) return forfeit(side, 'illegal', `${key} plays an illegal move: ${r.line}`);
      chess.move(mv);
      played.push(mv.lan);
      san.push(mv.san);

      const t = time[side];
      t.left = Math.max(0, t.left - r.elapsedMs) + clock.incMs;
      if (clock.moves && --t.togo === 0) {
        t.left += clock.timeMs;
        t.togo = clock.moves;
      }
      const v = scoreValue(r.score);
      notes.push(moveNote(r));
      whitePov.push(v === null ? null : side === 'w' ? v : -v);
      const adj = adjudicate(whitePov, chess.moveNumber(), adjudication);
      if (adj) return end(adj);
      expected = players[side].ponder ? r.ponder : null;
    }
  };

  const game = await play();
  // A ponder search may still run, or the mover's after a rival's fault.
  await Promise.all([white.engine, black.engine].map((e) => e.settle(hardLimitMs)));
  return game;
}
