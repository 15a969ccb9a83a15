#!/usr/bin/env bash
# Deep perft counts of the public positions, with our speed and, when a
# reference engine is installed, its own "go perft" speed on the same
# positions in the same run. Prints a failure and exits 1 on a wrong count.
#
#   bench/perft_suite.sh [path/to/quenwald] [path/to/reference]
set -u
engine=${1:-build/quenwald}
reference=${2:-/usr/games/stockfish}

# name | flags | FEN ("startpos" for the start position) | depth | nodes
cases=(
  "start||startpos|6|119060324"
  "kiwipete||r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1|5|193690690"
  "endgame||8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1|7|178633661"
  "promotions||r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1|5|15833292"
  "captures||rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8|5|89941194"
  "middlegame||r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10|5|164075551"
  "960-a|--chess960|bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9|5|8146062"
  "960-b|--chess960|2nnrbkr/p1qppppp/8/1ppb4/6PP/3PP3/PPP2P2/BQNNRBKR w HEhe - 1 9|5|16253601"
)

field() { sed -n "s/^$1: *\([0-9]*\).*/\1/p"; }

failed=0
total_ours_ms=0 total_ref_ms=0 total_nodes=0
printf "%-11s %5s %12s %10s %10s %8s\n" position depth nodes "ours ms" "ref ms" ratio
for c in "${cases[@]}"; do
  IFS='|' read -r name flags fen depth expected <<<"$c"
  if [ "$fen" = startpos ]; then out=$("$engine" perft "$depth" $flags)
  else out=$("$engine" perft "$depth" $flags "$fen"); fi
  nodes=$(field "Nodes searched" <<<"$out")
  ms=$(field "Time" <<<"$out")
  if [ "$nodes" != "$expected" ]; then
    echo "FAIL $name: $nodes nodes, expected $expected"; failed=1
  fi
  ref_ms=-
  ratio=-
  if [ -x "$reference" ] && [ -z "$flags" ]; then
    pos="position fen $fen"; [ "$fen" = startpos ] && pos="position startpos"
    start=$(date +%s%N)
    printf '%s\ngo perft %s\nisready\n' "$pos" "$depth" | "$reference" | grep -q readyok
    ref_ms=$(( ($(date +%s%N) - start) / 1000000 ))
    ratio=$(awk -v a="$ref_ms" -v b="$ms" 'BEGIN { printf "%.3f", b ? a / b : 0 }')
    total_ours_ms=$((total_ours_ms + ms)); total_ref_ms=$((total_ref_ms + ref_ms))
    total_nodes=$((total_nodes + nodes))
  fi
  printf "%-11s %5s %12s %10s %10s %8s\n" "$name" "$depth" "$nodes" "$ms" "$ref_ms" "$ratio"
done
if [ "$total_ours_ms" -gt 0 ]; then
  awk -v n="$total_nodes" -v a="$total_ours_ms" -v b="$total_ref_ms" 'BEGIN {
    printf "standard positions: ours %.1f Mnps, reference %.1f Mnps, speed ratio %.3f\n",
           n / a / 1000, n / b / 1000, b / a }'
fi
exit $failed
