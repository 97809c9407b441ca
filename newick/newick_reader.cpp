/*
 * Parses one tree from Newick text, or the first tree in a TREES block of NEXUS text, into a flat
 * list of nodes linked by index. A cursor moves over the text and counts lines and columns for the
 * error messages. The helpers return false once they have set the error, and callers pass that
 * straight up. The NEXUS reader cuts out its tree and gives it to read_newick, then replaces leaf
 * names by means of the TRANSLATE table. Branch lengths are checked but not kept, while comments
 * after a node are collected.
 */
#include "newick/newick_reader.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>

namespace nwk {

namespace {

// The text with the place of its next character. Nesting is kept on an
// explicit stack, so a deep tree cannot exhaust the program's own.
struct Cursor {
  // A reference, so the text must outlive the cursor. peek and step need done() to be false first.
  const std::string& text;
  std::size_t at = 0;
  int line = 1, column = 1;

  bool done() const { return at >= text.size(); }
  char peek() const { return text[at]; }
  void step() {
    if (text[at] == '\n') {
      ++line;
      column = 1;
    } else {
      // Columns count bytes, so a character of two bytes in UTF-8 moves the column by two.
      ++column;
    }
    ++at;
  }
};

// Editors on some systems put a byte order mark before the text; it is
// not shown, so it takes no column.
std::size_t after_byte_order_mark(const std::string& text) {
  return text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
}

std::string where(int line, int column) {
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

bool fail(std::string& error, const Cursor& c, const std::string& what) {
  error = what + " at " + where(c.line, c.column);
  return false;
}

// strchr also finds the string's closing zero, so a zero byte in the text ends a name as well.
bool ends_unquoted(char ch) {
  return std::strchr(" \t\r\n()[]':;,", ch) != nullptr;
}

// Blanks and [comments], nested ones included; the comments' text goes to
// `into` when given.
bool skip_blanks(Cursor& c, std::string& error, std::string* into = nullptr) {
  while (!c.done()) {
    const char ch = c.peek();
    if (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n') {
      c.step();
      continue;
    }
    if (ch != '[') return true;
    const int line = c.line, column = c.column;
    const std::size_t start = c.at + 1;
    int depth = 0;
    // The first pass always sees the opening '[', so depth becomes 1 before it is tested. For
    // "[a[b]c]" the loop stops behind the last ']' and the text kept is "a[b]c".
    do {
      if (c.peek() == '[') ++depth;
      if (c.peek() == ']') --depth;
      c.step();
    } while (depth > 0 && !c.done());
    if (depth > 0) {
      error = "the comment opened at " + where(line, column) + " is never closed";
      return false;
    }
    if (into) {
      if (!into->empty()) *into += ',';
      *into += c.text.substr(start, c.at - 1 - start);
    }
  }
  return true;
}

// A label, quoted or not; empty when none is there.
bool read_label(Cursor& c, std::string& label, std::string& error) {
  label.clear();
  if (c.done()) return true;
  if (c.peek() != '\'') {
    while (!c.done() && !ends_unquoted(c.peek())) {
      label.push_back(c.peek());
      c.step();
    }
    return true;
  }
  const int line = c.line, column = c.column;
  c.step();
  for (;;) {
    if (c.done()) {
      error = "the quoted name opened at " + where(line, column) + " is never closed";
      return false;
    }
    const char ch = c.peek();
    c.step();
    if (ch != '\'') {
      label.push_back(ch);
      continue;
    }
    // A quote directly followed by another stands for one quote in the name: 'it''s' gives it's.
    // Any other quote closes the name.
    if (c.done() || c.peek() != '\'') return true;
    label.push_back('\'');
    c.step();
  }
}

// ":" and a number, when there; the number itself is not kept, the
// comments around it go to `into`.
bool skip_length(Cursor& c, std::string& error, std::string* into) {
  if (!skip_blanks(c, error, into)) return false;
  if (c.done() || c.peek() != ':') return true;
  c.step();
  if (!skip_blanks(c, error, into)) return false;
  const int line = c.line, column = c.column;
  std::string number;
  while (!c.done() && !ends_unquoted(c.peek())) {
    number.push_back(c.peek());
    c.step();
  }
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it, so an old value would look like a
  // failure here.
  errno = 0;
  std::strtod(number.c_str(), &end);
  // The empty case needs its own test, because strtod then leaves end on the closing zero as if
  // all had been read. A length such as 1e999 is refused through ERANGE.
  if (number.empty() || *end != '\0' || errno == ERANGE) {
    error = "the branch length '" + number + "' at " + where(line, column) + " is not a number";
    return false;
  }
  return true;
}

// The parent is the innermost open parenthesis, reached by index because push_back may move the
// nodes. A parent is added before its children and so has the smaller index.
int add_node(ReadTree& tree, std::vector<int>& open, const Cursor& c) {
  const int id = static_cast<int>(tree.nodes.size());
  ReadNode node;
  node.line = c.line;
  node.column = c.column;
  tree.nodes.push_back(node);
  if (open.empty())
    tree.root = id;
  else
    tree.nodes[static_cast<std::size_t>(open.back())].children.push_back(id);
  return id;
}

}  // namespace

// Alternates between expecting a subtree and expecting what may follow one. In "(A:1,B:2)C;" the
// '(' makes node 0, A and B become nodes 1 and 2, and ')' makes node 0 the last node again. When
// the result is false, the tree may hold the nodes read so far.
bool read_newick(const std::string& text, ReadTree& tree, std::string& error) {
  tree = ReadTree{};
  error.clear();
  Cursor c{text};
  c.at = after_byte_order_mark(text);
  std::vector<int> open;  // the '(' not yet closed
  std::string label;
  int last = -1;  // the node whose label and length were read last
  if (!skip_blanks(c, error)) return false;
  if (c.done()) {
    error = "holds no tree";
    return false;
  }
  bool want_subtree = true;
  for (;;) {
    // Looked up afresh on each pass, since adding a node may move the others. Comments found
    // before a subtree belong to no finished node and are dropped.
    std::string* after =
        want_subtree || last < 0 ? nullptr : &tree.nodes[static_cast<std::size_t>(last)].comments;
    if (!skip_blanks(c, error, after)) return false;
    if (want_subtree) {
      if (c.done()) {
        if (open.empty()) return fail(error, c, "the tree ends where a name is expected");
        const ReadNode& o = tree.nodes[static_cast<std::size_t>(open.back())];
        error = "the text ends before the '(' at " + where(o.line, o.column) + " is closed";
        return false;
      }
      const char ch = c.peek();
      if (ch == '(') {
        open.push_back(add_node(tree, open, c));
        c.step();
        continue;
      }
      if (ch == ',' || ch == ')' || ch == ';' || ch == ':')
        return fail(error, c, std::string("a leaf without a name before '") + ch + "'");
      const int id = add_node(tree, open, c);
      if (!read_label(c, label, error)) return false;
      if (label.empty()) return fail(error, c, "a leaf without a name");
      tree.nodes[static_cast<std::size_t>(id)].name = label;
      if (!skip_length(c, error, &tree.nodes[static_cast<std::size_t>(id)].comments)) return false;
      last = id;
      want_subtree = false;
      continue;
    }
    if (c.done()) {
      if (open.empty()) return true;  // a missing ';' at the very end is forgiven
      const ReadNode& o = tree.nodes[static_cast<std::size_t>(open.back())];
      error = "the text ends before the '(' at " + where(o.line, o.column) + " is closed";
      return false;
    }
    const char ch = c.peek();
    if (ch == ',') {
      if (open.empty()) return fail(error, c, "a ',' outside every parenthesis");
      c.step();
      want_subtree = true;
      continue;
    }
    if (ch == ')') {
      if (open.empty()) return fail(error, c, "a ')' that closes no '('");
      last = open.back();
      open.pop_back();
      c.step();
      std::string* into = &tree.nodes[static_cast<std::size_t>(last)].comments;
      // The label of an inner node is read to get past it but not stored, so only leaves have
      // names.
      if (!skip_blanks(c, error, into) || !read_label(c, label, error) ||
          !skip_length(c, error, into))
        return false;
      continue;
    }
    if (ch == ';') {
      if (!open.empty()) {
        const ReadNode& o = tree.nodes[static_cast<std::size_t>(open.back())];
        error = "the ';' at " + where(c.line, c.column) + " comes before the '(' at " +
                where(o.line, o.column) + " is closed";
        return false;
      }
      c.step();
      // After the ';' only blanks and comments may follow.
      if (!skip_blanks(c, error)) return false;
      if (!c.done()) return fail(error, c, "a second tree (one tree at a time) begins");
      return true;
    }
    return fail(error, c, std::string("'") + ch + "' where ',', ')' or ';' is expected");
  }
}

namespace {

// NEXUS words end where Newick names do, and at '=' too.
bool read_word(Cursor& c, std::string& word, std::string& error) {
  // At the end of the text the word comes back empty, which read_nexus_tree uses to notice that no
  // tree came.
  if (!skip_blanks(c, error)) return false;
  word.clear();
  if (!c.done() && c.peek() == '\'') return read_label(c, word, error);
  while (!c.done() && !ends_unquoted(c.peek()) && c.peek() != '=') {
    word.push_back(c.peek());
    c.step();
  }
  if (word.empty() && !c.done()) {  // a punctuation mark is a word of its own
    word.push_back(c.peek());
    c.step();
  }
  return true;
}

std::string upper(std::string s) {
  for (char& ch : s)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  return s;
}

// Words up to and past the next ';' at the top level.
bool skip_command(Cursor& c, std::string& error) {
  // Reads at least one word, so it must not be called once the command's ';' has been taken; it
  // would then swallow the next command.
  std::string word;
  do {
    if (!read_word(c, word, error)) return false;
  } while (!c.done() && word != ";");
  return true;
}

// Just past the ';' that ends the tree starting at `from` (quoted names and
// comments may hold one), or the end of the text.
std::size_t tree_end(const std::string& text, std::size_t from) {
  int depth = 0;
  for (std::size_t k = from; k < text.size(); ++k) {
    const char ch = text[k];
    // Quotes count only outside comments: in "[don't]" the apostrophe opens no name.
    if (depth == 0 && ch == '\'') {
      const std::size_t close = text.find('\'', k + 1);
      if (close == std::string::npos) return text.size();
      k = close;  // a doubled quote closes and opens again: the same walk
    } else if (ch == '[') {
      ++depth;
    } else if (ch == ']' && depth > 0) {
      --depth;
    } else if (ch == ';' && depth == 0) {
      return k + 1;
    }
  }
  return text.size();
}

// "TRANSLATE key name, key name ... ;" into `names`.
bool read_translate(Cursor& c, std::map<std::string, std::string>& names, std::string& error) {
  std::string key, name, sep;
  for (;;) {
    if (!read_word(c, key, error)) return false;
    // A ';' in place of a key ends the table, so a comma after the last pair does no harm. If a
    // key occurs twice, the later name wins.
    if (key == ";") return true;
    if (!read_word(c, name, error) || !read_word(c, sep, error)) return false;
    if (key.empty() || name.empty() || (sep != "," && sep != ";"))
      return fail(error, c, "a TRANSLATE table that is not pairs of a key and a name");
    names[key] = name;
    if (sep == ";") return true;
  }
}

}  // namespace

// Skips blanks and compares six characters without regard to case. The extra test for a zero byte
// is there because strchr would count it as a blank.
bool is_nexus(const std::string& text) {
  std::size_t at = after_byte_order_mark(text);
  while (at < text.size() && std::strchr(" \t\r\n", text[at]) && text[at]) ++at;
  return upper(text.substr(at, 6)) == "#NEXUS";
}

bool read_nexus_tree(const std::string& text, ReadTree& tree, std::string& error) {
  tree = ReadTree{};
  error.clear();
  Cursor c{text};
  c.at = after_byte_order_mark(text);
  std::string word;
  if (!read_word(c, word, error)) return false;  // "#NEXUS"
  bool in_trees = false;
  std::map<std::string, std::string> names;
  for (;;) {
    if (!read_word(c, word, error)) return false;
    if (c.done() && word.empty()) {
      error = "a NEXUS file without a tree in a TREES block";
      return false;
    }
    const std::string w = upper(word);
    if (!in_trees) {
      if (w == "BEGIN") {
        if (!read_word(c, word, error)) return false;
        in_trees = upper(word) == "TREES";
      }
      // After "BEGIN TREES" the ';' is still unread and gets skipped here. Other blocks pass
      // through the same line command by command until a TREES block begins.
      if (w != ";" && !skip_command(c, error)) return false;
      continue;
    }
    if (w == "END" || w == "ENDBLOCK") {
      in_trees = false;
      if (!skip_command(c, error)) return false;
    } else if (w == "TRANSLATE") {
      if (!read_translate(c, names, error)) return false;
    } else if (w == "TREE" || w == "UTREE") {
      // Passes over the tree's name and anything else before the '='.
      do {
        if (!read_word(c, word, error)) return false;
      } while (!c.done() && word != "=" && word != ";");
      if (word != "=") return fail(error, c, "a TREE command without '='");
      // The tree alone, where it stands, so that errors name its own places.
      std::string alone(c.at, ' ');
      for (std::size_t k = 0; k < c.at; ++k)
        if (text[k] == '\n') alone[k] = '\n';
      alone += text.substr(c.at, tree_end(text, c.at) - c.at);
      if (!read_newick(alone, tree, error)) return false;
      // With "1 Alpha" in the table, a leaf called 1 becomes Alpha; a name that is no key stays as
      // it is. Only pairs read before the tree count.
      for (ReadNode& node : tree.nodes) {
        const auto found = names.find(node.name);
        if (node.children.empty() && found != names.end()) node.name = found->second;
      }
      return true;
    } else if (w != ";" && !skip_command(c, error)) {
      return false;
    }
  }
}

// Lists the leaves below a node from left to right, using its own stack instead of recursion. A
// leaf gives just its own name, and repeated names are kept.
std::vector<std::string> leaf_names(const ReadTree& tree, int at) {
  std::vector<std::string> out;
  std::vector<int> todo = {at};
  while (!todo.empty()) {
    const ReadNode& node = tree.nodes[static_cast<std::size_t>(todo.back())];
    todo.pop_back();
    if (node.children.empty()) out.push_back(node.name);
    // Pushed in reverse so that the first child is on top and comes out first: A,(B,C) gives A, B,
    // C.
    for (auto k = node.children.rbegin(); k != node.children.rend(); ++k) todo.push_back(*k);
  }
  return out;
}

}  // namespace nwk
