#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks for building and testing.
# Does nothing when everything is already there.
set -euo pipefail

need=()
command -v cmake >/dev/null 2>&1 || need+=(cmake)
command -v make >/dev/null 2>&1 || need+=(make)
command -v g++ >/dev/null 2>&1 || need+=(g++)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
# clang builds the libFuzzer targets (make fuzz) and the release binary.
command -v clang++ >/dev/null 2>&1 || need+=(clang)
# The release binary is built with clang and linked by lld (make release).
command -v ld.lld >/dev/null 2>&1 || need+=(lld)
# make book turns Debian's polyglot-format opening book into ours.
[ -f /usr/share/games/gnuchess/book.bin ] || need+=(gnuchess-book)

# Gaviota's probe library and tables check the tablebase generator's output.
[ -f /usr/include/gtb-probe.h ] && [ -d /usr/share/gaviotatb ] || need+=(gaviotatb libgaviotatb-dev)
# The library reads zlib-compressed tables too, so it links against zlib.
[ -f /usr/include/zlib.h ] || need+=(zlib1g-dev)

[ ${#need[@]} -eq 0 ] && exit 0

echo "install-deps: installing ${need[*]}" >&2
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${need[@]}"
