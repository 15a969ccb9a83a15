// Fuzz target for the book readers: our book file (binary search, candidate
// list) and a polyglot book (binary search, move decoding, the import walk).
//
// Input: byte 0 selects the format (even: ours, odd: polyglot); the rest is
// the file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "board/game.h"
#include "board/setup.h"
#include "book/book.h"
#include "book/polyglot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::FILE* file = fmemopen(const_cast<uint8_t*>(data + 1), size - 1, "rb");
  if (!file) return 0;
  if (data[0] % 2 == 0) {
    static BookMove candidates[BookCandidatesMax];
    for (uint32_t key : {0u, 0x01020304u, 0xAAAAAAAAu, 0xFFFFFFFFu}) {
      const std::vector<BookRecord> records = readBookEntries(file, key);
      for (const BookRecord& r : records)
        if (r.key != key) std::abort();
      const int n = buildBookCandidates(records, true, candidates, BookCandidatesMax);
      if (n < 0 || n > BookCandidatesMax || (n > 0 && drawBookCandidate(uint32_t(n), n) >= n))
        std::abort();
    }
  } else {
    std::vector<BookRecord> records;
    ImportSummary summary;
    std::string error;
    if (importPolyglot(file, 6, records, summary, error)) {
      for (const BookRecord& r : records)
        if (r.weight < 1 || r.weight > BookWeightMax || r.from < 1 || r.from > 64) std::abort();
    }
  }
  std::fclose(file);
  return 0;
}
