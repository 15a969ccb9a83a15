#!/usr/bin/env bash
# Our bench positions searched to a fixed depth by us and by reference
# engines, in the same run: nodes, time and node rate of each, and the
# ratios against ours.
#
#   bench/reference_bench.sh [DEPTH] [engine ...]
# Engines default to toga2 and glaurung from Debian; each is given one
# thread, no book and 16 MB of hash, and a fresh "ucinewgame" per position.
set -u
depth=${1:-10}
shift || true
engines=("$@")
[ ${#engines[@]} -gt 0 ] || engines=(/usr/games/toga2 /usr/games/glaurung)
ours=${QUENWALD:-build/quenwald}

mapfile -t fens < <("$ours" bench fens)

# Prints "nodes milliseconds" for one engine over all positions; the clock
# runs from "go" to "bestmove" only.
run_reference() {
  local engine=$1 total_nodes=0 total_ms=0 line nodes start end
  coproc ENG { "$engine" 2>/dev/null; }
  wait_ready() { while read -r line <&"${ENG[0]}"; do [ "$line" = readyok ] && break; done; }
  printf 'uci\nsetoption name Threads value 1\nsetoption name OwnBook value false\n' >&"${ENG[1]}"
  printf 'setoption name Hash value 16\nisready\n' >&"${ENG[1]}"
  wait_ready
  for fen in "${fens[@]}"; do
    printf 'ucinewgame\nposition fen %s\nisready\n' "$fen" >&"${ENG[1]}"
    wait_ready
    start=$(date +%s%N)
    printf 'go depth %s\n' "$depth" >&"${ENG[1]}"
    nodes=0
    while read -r line <&"${ENG[0]}"; do
      case "$line" in
        bestmove*) break ;;
        *" nodes "*) nodes=$(sed 's/.* nodes \([0-9]*\).*/\1/' <<<"$line") ;;
      esac
    done
    end=$(date +%s%N)
    total_nodes=$((total_nodes + nodes))
    total_ms=$((total_ms + (end - start) / 1000000))
  done
  printf 'quit\n' >&"${ENG[1]}"
  wait "$ENG_PID" 2>/dev/null
  echo "$total_nodes $total_ms"
}

out=$("$ours" bench "$depth")
our_nodes=$(sed -n 's/^Nodes: //p' <<<"$out")
our_ms=$(sed -n 's/^Time: \([0-9]*\) ms/\1/p' <<<"$out")
printf "%-22s %12s %10s %10s %12s\n" engine nodes ms "knps" "time ratio"
printf "%-22s %12s %10s %10s %12s\n" quenwald "$our_nodes" "$our_ms" $((our_nodes / (our_ms > 0 ? our_ms : 1))) 1.00
for engine in "${engines[@]}"; do
  read -r nodes ms < <(run_reference "$engine")
  ratio=$(awk -v a="$ms" -v b="$our_ms" 'BEGIN { printf "%.2f", b ? a / b : 0 }')
  printf "%-22s %12s %10s %10s %12s\n" "$(basename "$engine")" "$nodes" "$ms" $((nodes / (ms > 0 ? ms : 1))) "$ratio"
done
echo "depth $depth on ${#fens[@]} positions; time ratio = reference time / our time to the same depth"
