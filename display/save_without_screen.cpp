/*
 * Appends the drawing of one report to GLIMDAR.OUT, driven by command-line options alone. The
 * arguments become an ordered list of moves and a report name; the report is then read into the
 * shared tree, counted, ordered and measured, the moves are applied, and the page is drawn and
 * saved. The tree and page are global, so the steps depend on their order, and the tree is freed
 * on each path that follows the read.
 */
#include "display/save_without_screen.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "display/text_page.h"
#include "display/toolkit/screen.h"
#include "display/toolkit/start_up.h"
#include "display/tree_layout.h"
#include "display/tree_model.h"
#include "display/tree_picture_save.h"
#include "display/tree_reader.h"
#include "platform/platform.h"

namespace glimdar {

namespace {

constexpr char kUsage[] =
    "Usage: glimdar --save [--root=N] [--swap=N]... REPORT.tre\n"
    "Appends the drawing of REPORT.tre to GLIMDAR.OUT in the current folder, as the\n"
    "A command saves it, after the moves given:\n"
    "  --root=N   move the root to branch N (the N-th branch line of the report)\n"
    "  --swap=N   swap the two subtrees of node N (as numbered in the report's\n"
    "             branch lines; the root is node 2n-1 for n OTUs); may be given\n"
    "             several times, done in order after the root is moved\n"
    "Exit status: 0 saved, 1 a malformed report or a failed write, 2 usage error.\n";

struct Move {
  bool root;  // else a swap
  long id;
};

// Accepts a positive decimal number that fills the whole text: "12x", "0", "-3" and an empty text
// all fail. errno is cleared first because strtol sets it on overflow but does not reset it on
// success.
bool number(const char* text, long& v) {
  char* end = nullptr;
  errno = 0;
  v = std::strtol(text, &end, 10);
  return end != text && *end == '\0' && errno == 0 && v > 0;
}

int usage(const std::string& what) {
  std::fprintf(stderr, "glimdar: %s\n%s", what.c_str(), kUsage);
  return 2;
}

// The moves in order; false when one names no branch or node of the tree.
bool make_moves(const std::vector<Move>& moves, const std::string& report) {
  // Each move is checked against the tree as the earlier moves left it. When one fails, those
  // before it stay done, but the caller then saves nothing.
  for (const Move& m : moves) {
    if (m.root) {
      if (m.id > branchCount) {
        std::fprintf(stderr, "glimdar: %s: --root=%ld: the tree has %u branches\n", report.c_str(),
                     m.id, static_cast<unsigned>(branchCount));
        return false;
      }
      // The check above bounds the number before the cast could cut it. The geometry was measured
      // for the old root, so it is taken again; a swap just exchanges two child pointers and goes
      // without.
      RerootAtBranch(static_cast<uint16_t>(m.id));
      SetPageGeometry();
    } else {
      // The bound is tested before the table is indexed. An empty entry and an OTU are refused
      // alike, since neither has two subtrees to swap.
      TreeNode* x = m.id <= nodeCount ? nodeTable[static_cast<std::size_t>(m.id)] : nullptr;
      if (!x || x->isOtu) {
        std::fprintf(stderr, "glimdar: %s: --swap=%ld: no interior node of that number\n",
                     report.c_str(), m.id);
        return false;
      }
      std::swap(x->firstChild, x->secondChild);
    }
  }
  return true;
}

}  // namespace

bool WantsSaveWithoutScreen(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (argv[i] && std::strcmp(argv[i], "--save") == 0) return true;
  return false;
}

int SaveWithoutScreen(int argc, char** argv) {
  std::vector<Move> moves;
  std::string report;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    long v = 0;
    if (a == "--save") continue;
    // rfind from position 0 is a starts-with test, and 7 is the length of both "--root=" and
    // "--swap=". These tests must precede the one for a bare "-", which would otherwise report
    // them as unknown.
    if (a.rfind("--root=", 0) == 0) {
      if (!number(a.c_str() + 7, v)) return usage(a + ": expected a branch number");
      moves.push_back({true, v});
    } else if (a.rfind("--swap=", 0) == 0) {
      if (!number(a.c_str() + 7, v)) return usage(a + ": expected a node number");
      moves.push_back({false, v});
    } else if (a.rfind("-", 0) == 0) {
      return usage("unknown option " + a);
    } else if (!report.empty()) {
      return usage("one report at a time");
    } else {
      report = a;
    }
  }
  if (report.empty()) return usage("no report given");

  // Usage errors have all returned 2 by now; each failure from here on gives 1.
  if (!plat::init_script("")) return 1;
  std::FILE* file = plat::open_file(report, "rb");
  if (!file) {
    std::fprintf(stderr, "glimdar: %s: cannot open it: %s\n", report.c_str(), std::strerror(errno));
    return 1;
  }
  // The toolkit gets a command line holding just the program name, so it does not see the options
  // meant for this run. The array is writable and the list ends in a null pointer, as a real argv
  // would.
  char no_args[] = "glimdar";
  char* args[] = {no_args, nullptr};
  InitDisplayToolkit(1, args);
  const int code = ReadTreeReport(file);
  std::fclose(file);
  if (code != 0) {
    FreeTree();
    std::fprintf(stderr, "glimdar: %s: %s\n", report.c_str(), FormatErrorMessage(code));
    return 1;
  }
  OpenPage();
  CountSubtrees(root);
  OrderChildren(root);
  SetPageGeometry();
  int status = 0;
  if (!make_moves(moves, report)) {
    status = 1;
  } else {
    // One redraw after the last move is enough, since the save takes the page as it then stands.
    RedrawTree();
    std::string why;
    if (!SavePageInStrips("GLIMDAR.OUT", &why)) {
      std::fprintf(stderr, "glimdar: GLIMDAR.OUT: %s\n", why.c_str());
      status = 1;
    }
  }
  FreeTree();
  return status;
}

}  // namespace glimdar
