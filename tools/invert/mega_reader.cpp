/*
 * Reads a MEGA alignment line by line. A line is the header, part of a '!' command, a title, a
 * '#name' row or bare sequence data for the last name. Commands may run over several lines and are
 * collected until their ';', while rows go through InterleavedRows so that later blocks continue
 * the earlier names. The symbols a Format command declares apply to the rows that follow it.
 */
#include <strings.h>

#include <cctype>

#include "tools/invert/interleaved_rows.h"

namespace invert {
namespace {

// The characters the file declares for its own use; 0 means not declared, and such a symbol is
// never matched.
struct Symbols {
  char identical = 0;
  char indel = 0;
  char missing = 0;
};

// Reads Identical=, Indel= and Missing= of a "!Format ...;" command.
void read_format(const std::string& cmd, int32_t line, Symbols& sym) {
  size_t i = 0;
  // Works outwards from each '=': back over blanks and letters for the key, forward over blanks
  // for the value. "Indel = -" gives the key "Indel" and the value "-".
  while ((i = cmd.find('=', i)) != std::string::npos) {
    size_t ke = i;
    while (ke > 0 && std::isspace(static_cast<unsigned char>(cmd[ke - 1]))) --ke;
    size_t kb = ke;
    while (kb > 0 && std::isalpha(static_cast<unsigned char>(cmd[kb - 1]))) --kb;
    std::string key = cmd.substr(kb, ke - kb);
    size_t vb = cmd.find_first_not_of(" \t\n", i + 1);
    // Steps past this '=' before any continue below, or the search would find it again for ever.
    ++i;
    if (vb == std::string::npos) break;
    size_t ve = cmd.find_first_of(" \t\n;", vb);
    std::string value = cmd.substr(vb, ve == std::string::npos ? std::string::npos : ve - vb);
    char* slot = nullptr;
    if (strcasecmp(key.c_str(), "Identical") == 0 || strcasecmp(key.c_str(), "MatchChar") == 0)
      slot = &sym.identical;
    else if (strcasecmp(key.c_str(), "Indel") == 0 || strcasecmp(key.c_str(), "Gap") == 0)
      slot = &sym.indel;
    else if (strcasecmp(key.c_str(), "Missing") == 0)
      slot = &sym.missing;
    // Keys that declare no symbol, such as DataType, are passed over.
    if (!slot) continue;
    if (value.size() != 1) throw BadInput(line, key + "=" + value + " is not a single character");
    *slot = value[0];
  }
}

void append_translated(std::string& sites, const std::string& chunk, int32_t line,
                       const Symbols& sym) {
  // Each character is translated at most once. With Identical=- and Indel=. a '-' becomes '.' and
  // stays so; replacing one symbol after the other over the whole string would turn it back into
  // '-'.
  std::string t = chunk;
  for (char& c : t) {
    if (sym.identical && c == sym.identical)
      c = '.';
    else if (sym.indel && c == sym.indel)
      c = '-';
    else if (sym.missing && c == sym.missing)
      c = '?';
  }
  append_sites(sites, t, line);
}

}  // namespace

Alignment read_mega(const Lines& lines) {
  InterleavedRows rows;
  Symbols sym;
  Sequence* cur = nullptr;
  bool header = true;
  std::string command;  // a '!' command still open
  int32_t command_line = 0;
  for (const TextLine& l : lines) {
    std::string s = l.text;
    if (!command.empty()) {
      // The line break keeps the last word of one line apart from the first of the next.
      command += '\n' + s;
    } else {
      size_t at = s.find_first_not_of(" \t");
      if (at == std::string::npos) continue;
      if (header) {  // the #MEGA line
        header = false;
        continue;
      }
      if (s[at] == '!') {
        command = s.substr(at);
        command_line = l.number;
      } else if (strncasecmp(s.c_str() + at, "TITLE:", 6) == 0 && rows.a.seqs.empty()) {
        // Once a sequence has been read, a line that begins this way is taken as sequence data
        // instead.
        continue;
      } else if (s[at] == '#') {
        size_t e = s.find_first_of(" \t", at);
        std::string name =
            s.substr(at + 1, e == std::string::npos ? std::string::npos : e - at - 1);
        if (name.empty()) throw BadInput(l.number, "a '#' without a name");
        // The pointer leads into a vector that row() may enlarge, so it is fetched anew at each
        // name and not kept across that call.
        cur = &rows.row(name, l.number);
        if (e != std::string::npos) append_translated(cur->sites, s.substr(e), l.number, sym);
        continue;
      } else {
        if (!cur) throw BadInput(l.number, "sequence data before the first '#name'");
        append_translated(cur->sites, s, l.number, sym);
        continue;
      }
    }
    // Only lines of an open command get this far. Whatever follows the ';' on its line is dropped
    // with the command.
    size_t end = command.find(';');
    if (end == std::string::npos) continue;
    if (strncasecmp(command.c_str(), "!Format", 7) == 0)
      read_format(command.substr(0, end), command_line, sym);
    command.clear();
  }
  if (!command.empty()) throw BadInput(command_line, "a '!' command without its ';'");
  return rows.a;
}

}  // namespace invert
