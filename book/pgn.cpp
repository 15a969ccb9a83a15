#include "book/pgn.h"

#include <utility>

namespace {

constexpr int End = -1;

bool refill(PgnReader& r) {
  if (r.buffer.size() < PgnBufferBytes) r.buffer.resize(PgnBufferBytes);
  r.pos = 0;
  r.len = 0;
  if (r.file) {
    r.len = std::fread(r.buffer.data(), 1, r.buffer.size(), r.file);
  } else if (r.stream) {
    r.stream->read(r.buffer.data(), std::streamsize(r.buffer.size()));
    r.len = size_t(r.stream->gcount());
  }
  if (!r.started) {
    r.started = true;
    // Editors on some systems put a UTF-8 byte-order mark before the first tag.
    if (r.len >= 3 && (unsigned char)r.buffer[0] == 0xEF && (unsigned char)r.buffer[1] == 0xBB &&
        (unsigned char)r.buffer[2] == 0xBF) {
      r.pos = 3;
      r.offset += 3;
    }
  }
  return r.pos < r.len;
}

int peekByte(PgnReader& r) {
  if (r.pos == r.len && !refill(r)) return End;
  return (unsigned char)r.buffer[r.pos];
}

int nextByte(PgnReader& r) {
  const int c = peekByte(r);
  if (c != End) {
    ++r.pos;
    ++r.offset;
    r.lineStart = c == '\n' || c == '\r';
  }
  return c;
}

// Control characters count as blanks: they only turn up in damaged files.
bool isBlank(int c) { return c >= 0 && (c <= ' ' || c == 127); }
bool isDigit(int c) { return c >= '0' && c <= '9'; }
bool isLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool endsToken(int c) {
  return c == End || isBlank(c) || c == '{' || c == '}' || c == '(' || c == ')' || c == '[' ||
         c == ']' || c == ';' || c == '$';
}

bool isResult(std::string_view s) { return s == "1-0" || s == "0-1" || s == "1/2-1/2" || s == "*"; }

void markBroken(PgnGame& g, const char* why) {
  if (g.broken.empty()) g.broken = why;
}

void skipLine(PgnReader& r) {
  for (int c = nextByte(r); c != End && c != '\n' && c != '\r'; c = nextByte(r)) {
  }
}

void skipSpaces(PgnReader& r) {
  while (peekByte(r) == ' ' || peekByte(r) == '\t') nextByte(r);
}

// False when the input ends before the closing brace.
bool skipComment(PgnReader& r) {
  for (int c = nextByte(r); c != End; c = nextByte(r))
    if (c == '}') return true;
  return false;
}

// The rest of a tag pair after its '['; null when it is whole, else why not.
const char* readTag(PgnReader& r, PgnTag& tag) {
  tag.name.clear();
  tag.value.clear();
  skipSpaces(r);
  for (int c = peekByte(r); isLetter(c) || isDigit(c) || c == '_'; c = peekByte(r)) {
    if (tag.name.size() >= PgnTagNameMax) return "broken tag";
    tag.name += char(nextByte(r));
  }
  skipSpaces(r);
  if (tag.name.empty() || peekByte(r) != '"') return "broken tag";
  nextByte(r);
  for (;;) {
    int c = nextByte(r);
    if (c == '"') break;
    if (c == '\\') c = nextByte(r);  // \" and \\ stand for the character
    if (c == End || c == '\n' || c == '\r') return "broken tag";
    if (tag.value.size() >= PgnTagValueMax) return "tag too long";
    tag.value += char(c);
  }
  skipSpaces(r);
  if (peekByte(r) != ']') return "broken tag";
  nextByte(r);
  return nullptr;
}

// A movetext word from its first byte on; false when it is longer than
// any move can be.
bool readToken(PgnReader& r, int first, std::string& token) {
  token.assign(1, char(first));
  bool fits = true;
  while (!endsToken(peekByte(r))) {
    const int c = nextByte(r);
    if (token.size() < PgnTokenMax) token += char(c);
    else fits = false;
  }
  return fits;
}

// Files the main line's word into the game; true when it is the result.
bool takeToken(PgnGame& g, std::string& token) {
  if (isResult(token)) {
    g.result = token;
    return true;
  }
  if (token[0] == '$') return false;  // NAG
  // Move numbers: "12", "12.", "12...", also glued to the move ("12.Nf3").
  size_t i = 0;
  while (i < token.size() && isDigit(token[i])) ++i;
  if (i == token.size()) return false;
  if (token[i] == '.') {
    while (i < token.size() && token[i] == '.') ++i;
    token.erase(0, i);
    if (token.empty()) return false;
  }
  if (token == "e.p.") return false;
  // Marks on their own ("!?", "+-", "="): a null move "--" is kept so that
  // the game fails at it rather than one move later.
  bool named = token == "--";
  for (char ch : token) named = named || isLetter(ch) || isDigit(ch);
  if (!named) return false;
  if (g.moves.size() >= PgnMovesMax) {
    markBroken(g, "too many moves");
    return false;
  }
  g.moves.push_back(token);
  return false;
}

}  // namespace

PgnReader makePgnReader(std::FILE* file) {
  PgnReader r;
  r.file = file;
  return r;
}

PgnReader makePgnReader(std::istream& stream) {
  PgnReader r;
  r.stream = &stream;
  return r;
}

bool readPgnGame(PgnReader& r, PgnGame& g) {
  g.tags.clear();
  g.moves.clear();
  g.result.clear();
  g.broken.clear();
  bool any = false;      // something of this game was read
  bool inMoves = false;  // its movetext has begun
  int depth = 0;         // of variations
  if (r.hasPending) {
    g.tags.push_back(std::move(r.pending));
    r.hasPending = false;
    any = true;
  }
  std::string token;
  PgnTag tag;
  for (bool done = false; !done;) {
    const bool lineStart = r.lineStart;
    const int c = peekByte(r);
    if (c == End) break;
    if (lineStart && c == '%') {
      skipLine(r);
      continue;
    }
    if (isBlank(c)) {
      nextByte(r);
      continue;
    }
    if (c == '[') {
      if (inMoves) break;  // the next game's tags: this one lost its result
      nextByte(r);
      any = true;
      if (const char* why = readTag(r, tag)) {
        markBroken(g, why);
        if (!r.lineStart) skipLine(r);
      } else if (findPgnTag(g, tag.name)) {
        // A tag seen twice starts the next game: this one had no moves and
        // no result.
        r.pending = std::move(tag);
        r.hasPending = true;
        break;
      } else if (g.tags.size() >= PgnTagsMax) {
        markBroken(g, "too many tags");
      } else {
        g.tags.push_back(tag);
      }
      continue;
    }
    nextByte(r);
    if (c == '{') {
      if (!skipComment(r)) markBroken(g, "unterminated comment");
      continue;
    }
    if (c == ';') {
      skipLine(r);
      continue;
    }
    if (c == '(') {
      ++depth;
      any = inMoves = true;
      continue;
    }
    if (c == ')' || c == ']' || c == '}') {
      if (c == ')' && depth > 0) --depth;
      continue;
    }
    any = inMoves = true;
    const bool fits = readToken(r, c, token);
    if (depth > 0) continue;
    if (!fits) {
      markBroken(g, "token too long");
      continue;
    }
    done = takeToken(g, token);
  }
  if (depth > 0) markBroken(g, "unclosed variation");
  if (!any) return false;
  if (g.result.empty()) {
    const std::string* tagged = findPgnTag(g, "Result");
    g.result = tagged && isResult(*tagged) ? *tagged : "*";
  }
  g.offset = r.offset;
  return true;
}

const std::string* findPgnTag(const PgnGame& game, std::string_view name) {
  for (const PgnTag& t : game.tags)
    if (t.name == name) return &t.value;
  return nullptr;
}
