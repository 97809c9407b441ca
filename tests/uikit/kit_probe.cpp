// kit_probe: opens one kit component from its command line and prints what it
// answered, so the tests can drive the kit headless with key scripts.
//   kit_probe menu [-t TITLE] [-x X] [-y Y] [-c CUR] [-o OPTION] ITEM...   ('^' = byte 7)
//   kit_probe ask|ok|warn2 QUESTION
//   kit_probe picker PATTERN [TIMES]
//   kit_probe nomem box|menu|warning|motif|picker [SKIP]
//   kit_probe getall COUNT
//   kit_probe flow PATTERN   a menu, the picker, then a question, as fenlak goes
//   kit_probe box X Y X1 Y1 TEXT   ('|' = line break) | shadow X1 Y1 X2 Y2, then one key
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "uikit/us_flist.h"

namespace {

std::string unhat(std::string s) {
  for (char& c : s)
    if (c == '^') c = kit::kMarker;
  return s;
}

// A frame to draw over, so that a restored screen can be told from a blank one.
void backdrop() {
  kit::initial("\xB0\xB1", " probe", "");
}

std::vector<plat::Cell> screen_copy() {
  return std::vector<plat::Cell>(plat::screen(), plat::screen() + plat::kCols * plat::kRows);
}

bool same(const std::vector<plat::Cell>& a, const std::vector<plat::Cell>& b) {
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].ch != b[i].ch || a[i].attr != b[i].attr) return false;
  return true;
}

void say(const char* fmt, auto... args) {
  std::printf(fmt, args...);
  std::fflush(stdout);
}

int run_menu(int argc, char** argv) {
  static std::vector<std::string> items;
  static std::string title;
  kit::MEN m = {5, 3, 1, nullptr, {nullptr}, 1};
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "-t" && i + 1 < argc) {
      title = unhat(argv[++i]);
    } else if (a == "-x" && i + 1 < argc) {
      m.x = static_cast<int16_t>(std::atoi(argv[++i]));
    } else if (a == "-y" && i + 1 < argc) {
      m.y = static_cast<int16_t>(std::atoi(argv[++i]));
    } else if (a == "-c" && i + 1 < argc) {
      m.cur = static_cast<int16_t>(std::atoi(argv[++i]));
    } else if (a == "-o" && i + 1 < argc) {
      m.option = static_cast<int16_t>(std::atoi(argv[++i]));
    } else {
      items.push_back(unhat(a));
    }
  }
  if (!title.empty()) m.title = title.c_str();
  for (std::size_t k = 0; k < items.size() && k < 20; ++k) m.text[k] = items[k].c_str();
  backdrop();
  const auto before = screen_copy();
  // Two rounds show that cur survives between calls.
  for (int round = 1; round <= 2; ++round) {
    const int16_t y = m.y;
    const int r = kit::Menu(&m);
    say("result=%d cur=%d y=%s screen=%s\n", r, m.cur, m.y == y ? "kept" : "changed",
        same(before, screen_copy()) ? "unchanged" : "changed");
  }
  return 0;
}

int run_nomem(const std::string& what, int skip) {
  backdrop();
  kit::kit_fail_allocation(skip);
  int r = -1;
  if (what == "box") {
    r = kit::txt_scre(10, 5, 30, 8, "box", 0x30, 0x08, 0x3F);
  } else if (what == "menu") {
    kit::MEN m = {5, 3, 2, nullptr, {" \aOne ", " \aTwo ", nullptr}, 1};
    r = kit::Menu(&m);
    say("cur=%d\n", m.cur);
  } else if (what == "warning") {
    r = kit::WarningScreen(10, 5, 30, 8, "warn");
  } else if (what == "picker") {
    std::string path = "*.SET";
    kit::dirtab1(path);
    say("path=%s cwd=%s\n", path.c_str(), plat::current_dir().c_str());
    r = 0;
  } else if (what == "motif") {
    kit::Motif("#");
    r = plat::cell(0, 1).ch == '#' ? 1 : 0;
  }
  say("result=%d\n", r);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  plat::init(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: kit_probe menu|ask|ok|warn2|picker|nomem|getall ...\n");
    plat::exit_program(2);
  }
  const std::string cmd = argv[1];
  const char* arg = argc > 2 ? argv[2] : "";
  if (cmd == "menu") {
    run_menu(argc, argv);
  } else if (cmd == "ask") {
    backdrop();
    say("result=%d\n", kit::Ask(arg));
  } else if (cmd == "ok") {
    backdrop();
    say("result=%d\n", kit::OK(arg));
  } else if (cmd == "warn2") {
    backdrop();
    const int first = kit::WarningScreen(20, 10, 50, 13, arg);
    const int second = kit::WarningScreen(20, 10, 50, 13, arg);
    say("first=%d second=%d\n", first, second);
  } else if (cmd == "picker") {
    backdrop();
    const int times = argc > 3 ? std::atoi(argv[3]) : 1;
    for (int i = 0; i < times; ++i) {
      std::string s = arg;
      kit::dirtab1(s);
      say("result=%s\ncwd=%s\ndrive=%d\n", s.c_str(), plat::current_dir().c_str(),
          plat::current_drive());
    }
  } else if (cmd == "nomem") {
    run_nomem(arg, argc > 3 ? std::atoi(argv[3]) : 0);
  } else if ((cmd == "box" || cmd == "shadow") && argc >= 6) {
    backdrop();
    const int x = std::atoi(argv[2]), y = std::atoi(argv[3]);
    const int x1 = std::atoi(argv[4]), y1 = std::atoi(argv[5]);
    int r;
    if (cmd == "box") {
      std::string text = unhat(argc > 6 ? argv[6] : "");
      for (char& c : text)
        if (c == '|') c = '\n';
      r = kit::txt_scre(x, y, x1, y1, text, 0x30, 0x08, 0x3F);
    } else {
      r = kit::Shadow(x, y, x1, y1);
    }
    say("result=%d\n", r);
    kit::GetAll();
  } else if (cmd == "flow") {
    backdrop();
    kit::MEN m = {5, 3, 1, nullptr, {" \aOne ", " \aTwo ", nullptr}, 1};
    say("menu=%d\n", kit::Menu(&m));
    std::string s = arg;
    kit::dirtab1(s);
    say("picked=%s\n", s.c_str());
    say("ask=%d\n", kit::Ask("Go?"));
  } else if (cmd == "getall") {
    backdrop();
    for (int i = 0, n = std::atoi(arg); i < n; ++i) {
      const int* e = kit::GetAll();
      say("st=%d,%d,%d,%d\n", e[0], e[1], e[2], e[3]);
    }
  }
  plat::exit_program(0);
}
