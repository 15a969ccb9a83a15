/*
 * Answers "uci" with the identification and option lines, and handles "setoption": setOption
 * collects a name text and a value text, then matches the name, case ignored, against the
 * check-option table, and applyCheck sets that entry's variable to 1 or 0.
 */
#include "frontend/options.h"

#include <strings.h>

#include <string>

#include "board/game.h"
#include "frontend/output.h"

namespace {

// A check option stores 1 for "true" and 0 for "false", any case.
struct CheckOption {
  const char* name;
  int* field;
};

const CheckOption CheckOptions[] = {
    {"UCI_Chess960", &chess960},
};

bool equalNoCase(std::string_view a, const char* b) {
  std::string text(a);
  return strcasecmp(text.c_str(), b) == 0;
}

void applyCheck(const CheckOption& option, const std::string& value) {
  if (equalNoCase(value, "true"))
    *option.field = 1;
  else if (equalNoCase(value, "false"))
    *option.field = 0;
}

}  // namespace

void printOptions() {
  sendLine("id name Quenwald 10 UCI");
  sendLine("id author the Quenwald developers");
  sendLine("option name UCI_Chess960 type check default false");
  sendLine("uciok");
}

void setOption(Words& words) {
  std::string name, value;
  std::string* text = &name;
  for (std::string_view w = nextWord(words); !w.empty(); w = nextWord(words)) {
    // "name" and "value" make the next word, whatever it is, the whole text.
    if (equalNoCase(w, "name") || equalNoCase(w, "value")) {
      text = equalNoCase(w, "name") ? &name : &value;
      *text = std::string(nextWord(words));
      continue;
    }
    *text += ' ';
    *text += w;
  }
  // Both texts are needed: "setoption name UCI_Chess960 value True" gives name "UCI_Chess960" and
  // value "True", which sets chess960 to 1, while a missing value changes nothing.
  if (name.empty() || value.empty()) return;
  for (const CheckOption& option : CheckOptions)
    if (equalNoCase(name, option.name)) applyCheck(option, value);
}
