/*
 * Parses a tree report character by character and builds a rooted tree from its list of branches.
 * ReadTreeFile opens the chosen file, ReadTreeReport hands it to the helpers through a file-wide
 * pointer, and ReadTables takes the OTU count, the names and then one branch per line. LinkBranch
 * decides which end of a branch is the parent, or lets PlaceRoot put the root on it. The number
 * readers share a flag telling whether they used up the line end, so it must be tested before the
 * next number is read.
 */
#include "display/tree_reader.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "display/toolkit/file_picker.h"
#include "display/toolkit/screen.h"
#include "platform/platform.h"

namespace glimdar {

namespace {

// An int, because getc returns bytes as 0 to 255; a signed char of this value would be negative
// and never match.
constexpr int kPlusMinus = 0xF1;
constexpr size_t kNameWidth = 32;

std::FILE* input = nullptr;
bool lineEnded = false;  // the last number's terminator was a line end (or the file's end)
uint16_t nextBranch = 1;
bool rootPlaced = false;
double heldLength = 0.0;
double heldError = 0.0;

bool IsLineEnd(int c) {
  return c == '\r' || c == '\n' || c == EOF;
}

int Peek() {
  int c = std::getc(input);
  if (c != EOF) std::ungetc(c, input);
  return c;
}

void SkipBlanks(bool alsoLineEnds) {
  for (;;) {
    int c = Peek();
    if (c == ' ' || c == '\t' || (alsoLineEnds && (c == '\r' || c == '\n'))) {
      std::getc(input);
    } else {
      return;
    }
  }
}

// Consumes the line end that stops a rest-of-line read.
void ConsumeLineEnd() {
  int c = std::getc(input);
  if (c == '\r' && Peek() == '\n') std::getc(input);
}

std::string ReadRestOfLine() {
  std::string text;
  for (int c = Peek(); !IsLineEnd(c); c = Peek()) text += static_cast<char>(std::getc(input));
  ConsumeLineEnd();
  return text;
}

void SkipRestOfLine() {
  ReadRestOfLine();
}

// Takes the character after the digits as well. No digits give 0, which the callers refuse as a
// count or an id. "70000" gives 7000, since the last 0 would pass 65535 and is consumed as the
// terminator.
uint16_t ReadNumber() {
  SkipBlanks(true);
  uint32_t value = 0;
  int c;
  while ((c = std::getc(input)) >= '0' && c <= '9') {
    const uint32_t next = value * 10 + static_cast<uint32_t>(c - '0');
    if (next > 65535) break;  // that digit ends the number
    value = next;
  }
  lineEnded = IsLineEnd(c);
  if (c == '\r' && Peek() == '\n') std::getc(input);
  return static_cast<uint16_t>(value);
}

void ReadWord() {
  SkipBlanks(true);
  for (int n = 0; n < 80; ++n) {
    int c = Peek();
    if (c == EOF || c <= ' ') return;
    std::getc(input);
  }
}

double ReadReal() {
  // Line ends are not skipped here, so a missing value reads as 0 instead of taking a number from
  // the next line.
  SkipBlanks(false);
  std::string text;
  int c = std::getc(input);
  auto takeDigits = [&] {
    while (c >= '0' && c <= '9') {
      text += static_cast<char>(c);
      c = std::getc(input);
    }
  };
  if (c == '+' || c == '-') {
    text += static_cast<char>(c);
    c = std::getc(input);
  }
  takeDigits();
  if (c == '.') {
    text += '.';
    c = std::getc(input);
    takeDigits();
  }
  if (c == 'E' || c == 'e') {
    text += 'e';
    c = std::getc(input);
    if (c == '+' || c == '-') {
      text += static_cast<char>(c);
      c = std::getc(input);
    }
    takeDigits();
  }
  lineEnded = IsLineEnd(c);
  if (c == '\r' && Peek() == '\n') std::getc(input);
  return std::strtod(text.c_str(), nullptr);  // no digits give 0
}

// Keeps at most 32 characters and drops the outer blanks; inner ones stay.
std::string TrimName(const std::string& line) {
  // The cut comes before the trimming, so leading blanks count towards the 32 characters.
  std::string name = line.substr(0, kNameWidth);
  size_t end = name.find_last_not_of(' ');
  if (end == std::string::npos) return "";
  size_t start = name.find_first_not_of(' ');
  return name.substr(start, end - start + 1);
}

// Hangs x below y in the given slot, which must belong to y, and reads the branch's values from
// the rest of the current line. Branch records are thus numbered in the order of the file's lines,
// leaving out the line that gets the root.
void Attach(TreeNode* x, TreeNode* y, TreeNode*& slot) {
  slot = x;
  x->parent = y;
  TreeBranch* b = branchTable[nextBranch];
  x->parentBranch = b;
  b->upperNode = y;
  b->lowerNode = x;
  ReadBranchValues(b->length, b->stdError);
  ++nextBranch;
}

void CreateTables(uint16_t n) {
  FreeTree();
  otuTotal = n;
  nodeCount = static_cast<uint16_t>(2 * n - 1);
  branchCount = static_cast<uint16_t>(2 * n - 2);
  maxNameLength = 0;
  otuNames.assign(n + 1, std::string());
  nodeTable.assign(nodeCount + 1, nullptr);
  branchTable.assign(branchCount + 1, nullptr);
}

// Every node must hang from the root exactly once and every internal node
// must have both children; a report that leaves gaps or loops is refused.
bool TreeIsWhole() {
  std::vector<TreeNode*> stack{root};
  size_t reached = 0;
  while (!stack.empty()) {
    TreeNode* x = stack.back();
    stack.pop_back();
    // The count stops a walk that would otherwise go round a loop for ever; a final count below
    // nodeCount means some node hangs loose.
    if (++reached > nodeCount) return false;
    if (x->isOtu) continue;
    if (x->firstChild == nullptr || x->secondChild == nullptr) return false;
    stack.push_back(x->firstChild);
    stack.push_back(x->secondChild);
  }
  return reached == nodeCount;
}

// On an error the records made so far stay in the tables, and the caller has to free them.
int ReadTables() {
  const uint16_t n = ReadNumber();
  if (n == 0 || n > kMaxOtus) return 1;
  if (!lineEnded) SkipRestOfLine();
  CreateTables(n);

  for (uint16_t i = 1; i <= n; ++i) {
    auto* otu = new TreeNode;
    otu->id = i;
    otu->minOtu = i;
    otu->otuCount = 1;
    otu->isOtu = true;
    nodeTable[i] = otu;
    if (ReadNumber() != i) return 2;
    otuNames[i] = lineEnded ? std::string() : TrimName(ReadRestOfLine());
    // The pointer stays valid because otuNames got its full size in CreateTables and does not grow
    // while the tree exists.
    otu->name = &otuNames[i];
    otu->nameLength = static_cast<uint16_t>(otuNames[i].size());
    if (otu->nameLength > maxNameLength) maxNameLength = otu->nameLength;
  }
  for (uint16_t i = n + 1; i <= nodeCount; ++i) {
    auto* node = new TreeNode;
    node->id = i;
    nodeTable[i] = node;
  }
  for (uint16_t i = 1; i <= branchCount; ++i) {
    auto* branch = new TreeBranch;
    branch->id = i;
    branchTable[i] = branch;
  }
  root = nodeTable[nodeCount];
  nextBranch = 1;
  rootPlaced = false;
  heldLength = heldError = 0.0;

  // Ids in the file must stay below this, as the highest one, 2n - 1, belongs to the root and the
  // file may not name it.
  const int limit = 2 * n - 1;
  // An unrooted binary tree of n OTUs has 2n - 3 branches. For n = 4 that is five lines: four fill
  // records 1 to 4, and the one that gets the root leaves records 5 and 6 for its two halves.
  for (int line = 0; line < 2 * n - 3; ++line) {
    const uint16_t a = ReadNumber();
    ReadWord();
    const uint16_t b = ReadNumber();
    if (a == 0 || a >= limit || b == 0 || b >= limit) return 3;
    if (a <= n && b <= n) return 4;
    if (a == b) return 5;
    const int code = a < b ? LinkBranch(b, a) : LinkBranch(a, b);
    if (code != 0) return code;
  }
  // With n = 1 the loop above does not run at all, and this return keeps the index 2n - 3 below
  // from being negative.
  if (!rootPlaced) return 4;

  TreeBranch* h1 = branchTable[2 * n - 3];
  TreeBranch* h2 = branchTable[2 * n - 2];
  h1->upperNode = h2->upperNode = root;
  h1->lowerNode = root->firstChild;
  h2->lowerNode = root->secondChild;
  h1->length = h2->length = heldLength;
  h1->stdError = h2->stdError = heldError;
  root->firstChild->parentBranch = h1;
  root->secondChild->parentBranch = h2;
  return TreeIsWhole() ? 0 : 4;
}

}  // namespace

void ReadTreeFile() {
  pickerTitle = GlimdarTitleLine();
  pickerWildcard = "*.TRE";
  for (;;) {
    std::string path;
    FilePicker(path);
    screenOps.ClearWindow();
    WriteAt(28, 14, "  Now Reading Data File  ");
    std::FILE* file = plat::open_file(path, "rb");
    // The picker refuses files it cannot open; one that vanished since is
    // chosen again rather than read as if it were there.
    if (file == nullptr) continue;
    // The stream uses this buffer until fclose, so the file must be closed before the block ends.
    char buffer[1024];
    std::setvbuf(file, buffer, _IOFBF, sizeof buffer);
    const int code = ReadTreeReport(file);
    std::fclose(file);
    if (code != 0) {
      FreeTree();  // the program ends here; leave nothing half-built behind
      ReportFormatError(code);
    }
    return;
  }
}

int ReadTreeReport(std::FILE* file) {
  input = file;
  const int code = ReadTables();
  input = nullptr;
  return code;
}

int LinkBranch(uint16_t larger, uint16_t smaller) {
  TreeNode* p = nodeTable[larger];
  TreeNode* c = nodeTable[smaller];
  if (c->parent == nullptr && p->firstChild == nullptr) {
    Attach(c, p, p->firstChild);
  } else if (c->parent == nullptr && p->secondChild == nullptr) {
    Attach(c, p, p->secondChild);
  } else if (p->parent == nullptr) {
    if (c->parent == nullptr && !rootPlaced) {
      PlaceRoot(larger, smaller);
    } else if (!c->isOtu && c->firstChild == nullptr) {
      Attach(p, c, c->firstChild);
    } else if (!c->isOtu && c->secondChild == nullptr) {
      Attach(p, c, c->secondChild);
    } else {
      return 4;
    }
  } else {
    return 4;
  }
  return 0;
}

void PlaceRoot(uint16_t larger, uint16_t smaller) {
  TreeNode* p = nodeTable[larger];
  TreeNode* c = nodeTable[smaller];
  rootPlaced = true;
  root->firstChild = c;
  root->secondChild = p;
  c->parent = root;
  p->parent = root;
  // The values wait here because the two halves get the last branch records, which ReadTables
  // fills after all lines are read.
  ReadBranchValues(heldLength, heldError);
}

// Each path through here leaves the input at the start of the next line, which ReadTables relies
// on for the next pair of ids.
void ReadBranchValues(double& length, double& stdError) {
  length = ReadReal();
  // A line that ends right after its length has no standard error; the next
  // line must stay whole.
  if (lineEnded) {
    stdError = 0.0;
    return;
  }
  // ReadReal has already taken one character after the length, so the sign must come right behind
  // that one: in a length, a blank and the sign, the blank is gone by now.
  const int c = std::getc(input);
  if (c == kPlusMinus) {
    stdError = ReadReal();
    if (lineEnded) return;
    // Without a confidence level the number below would be taken from the
    // next line, and that line would be lost.
    SkipBlanks(false);
    if (IsLineEnd(Peek())) {
      ConsumeLineEnd();
      return;
    }
    ReadNumber();  // integer part of the confidence level, not kept
    if (!lineEnded) SkipRestOfLine();
    return;
  }
  stdError = 0.0;
  if (c == '\r' && Peek() == '\n') {
    std::getc(input);
  } else if (!IsLineEnd(c)) {
    SkipRestOfLine();
  }
}

const char* FormatErrorMessage(int code) {
  switch (code) {
    case 1:
      return "Wrong file header, there must be no. of OTUs";
    case 2:
      return "Wrong ID number for OTU was found";
    case 3:
      return "Wrong ID number for node was found";
    case 4:
      return "Inconsistent branching pattern was found";
    // Code 5, from a line that joins a node to itself, ends up here.
    default:
      return "Unidentified file format error";
  }
}

void ReportFormatError(int code) {
  plat::console_write("\n\nData format of the input file is wrong!\n");
  plat::console_write(FormatErrorMessage(code));
  plat::console_write("\n\n*** System halted ***\n");
  plat::exit_program(1);
}

}  // namespace glimdar
