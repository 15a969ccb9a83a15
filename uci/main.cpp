// Entry point: the UCI engine, or a command-line tool named by the first
// argument.
#include <cstdio>
#include <cstring>

#include "tools/tools.h"
#include "uci/engine.h"

int main(int argc, char** argv) {
  if (argc < 2) return runEngine();
  if (std::strcmp(argv[1], "perft") == 0) return runPerft(argc - 2, argv + 2);
  if (std::strcmp(argv[1], "eval") == 0) return runEvalView(argc - 2, argv + 2);
  if (std::strcmp(argv[1], "bench") == 0) return runBench(argc - 2, argv + 2);
  if (std::strcmp(argv[1], "book") == 0) return runBookTool(argc - 2, argv + 2);
  if (std::strcmp(argv[1], "learn") == 0) return runLearnTool(argc - 2, argv + 2);
  if (std::strcmp(argv[1], "tb") == 0) return runTbTool(argc - 2, argv + 2);
  if (std::strcmp(argv[1], "bitbase") == 0) return runBitbaseTool(argc - 2, argv + 2);
  std::fprintf(stderr,
               "usage: quenwald [perft DEPTH [--chess960] [FEN] [divide] | eval [FEN] | bench [DEPTH] |\n"
               "                 book build|import-polyglot|show ... | learn show [FILE] |\n"
               "                 tb generate NAME... [--dir DIR] | tb probe FEN [--dir DIR] |\n"
               "                 tb speed [--dir DIR] |\n"
               "                 bitbase generate|verify NAME... [--dir DIR] [--tb-dir DIR]]\n");
  return 2;
}
