// Boxes, questions, the input reader and the out-of-memory prompt, driven
// through kit_probe. The probe paints a backdrop of attribute 0x19 first.
#include <gtest/gtest.h>

#include "tests/uikit/headless_run.h"

namespace {

const std::string kProbe = std::string(VX_BIN) + "/kit_probe";

vxtest::RunResult probe(const std::string& args, const std::string& keys,
                        const std::string& options = "") {
  vxtest::TempDir dir;
  return vxtest::run_headless(dir.path, kProbe, args, keys, options);
}

struct AnswerCase {
  const char* args;
  const char* keys;
  const char* out;
};

// The question box is centred on row 12, so (40, 11) 0-based lies on it.
const AnswerCase kAnswers[] = {
    {"ask Go?", "Y", "result=1\n"},
    {"ask Go?", "y", "result=1\n"},
    {"ask Go?", "n", "result=0\n"},
    {"ask Go?", "N", "result=0\n"},
    {"ask Go?", "x", "result=0\n"},
    {"ask Go?", "Up", "result=0\n"},
    {"ask Go?", "Esc", "result=0\n"},
    {"ask Go?", "move 3 3 move 40 11 Y", "result=1\n"},
    {"ask Go?", "press R 40 11", "result=0\n"},
    {"ask Go?", "click 40 11 y", "result=1\n"},
    {"ask Go?", "click 40 11 click 40 11", "result=1\n"},
    {"ask Go?", "click 40 11 n", "result=0\n"},
    {"ask Go?", "click 40 11 x", "result=0\n"},
    {"ask Go?", "click 40 11 press R 40 11", "result=0\n"},
    {"ok Done", "x", "result=1\n"},
    {"ok Done", "Up", "result=1\n"},
    {"ok Done", "Esc", "result=1\n"},
    {"ok Done", "press M 40 11", "result=1\n"},
    {"ok Done", "press R 3 3", "result=1\n"},
    // A key answers with its character, an extended key with its scan code,
    // the mouse with the buttons that went down; a release is no answer.
    {"warn2 W", "k Up", "first=107 second=72\n"},
    {"warn2 W", "press L 1 1 release 1 1 k", "first=1 second=107\n"},
    {"warn2 W", "press R 1 1 press L 1 1 k", "first=2 second=3\n"},
};

TEST(Questions, AnswersByKeyAndMouse) {
  for (const auto& c : kAnswers) {
    const auto r = probe(c.args, c.keys);
    EXPECT_EQ(r.out, c.out) << c.args << " / " << c.keys << "\n" << r.err;
  }
}

TEST(Questions, SuffixAndCentring) {
  // " Save the tree? (Left,Y/Right,N) ": n = 33, left = (80 - 34) / 2 = 23.
  auto r = probe("ask 'Save the tree?'", "snap q n");
  const vxtest::Snap* s = r.find("q");
  ASSERT_NE(s, nullptr) << r.err;
  EXPECT_EQ(s->at(23, 11, 35), "┌─────────────────────────────────┐");
  EXPECT_EQ(s->at(23, 12, 35), "│ Save the tree? (Left,Y/Right,N) │");
  EXPECT_EQ(s->attr(30, 12), 0x4E);
  EXPECT_EQ(s->attr(58, 12), 0x08);

  // " Save the tree? (Y or N)? ": n = 26, left = 53 / 2 = 26.
  r = probe("ask 'Save the tree?'", "snap q n", "--no-mouse");
  s = r.find("q");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->at(26, 12, 28), "│ Save the tree? (Y or N)? │");

  // " Done  OK?  ": n = 12, left = 67 / 2 = 33.
  r = probe("ok Done", "snap q x");
  s = r.find("q");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->at(33, 12, 14), "│ Done  OK?  │");
  // The box is gone afterwards: the backdrop is back.
  EXPECT_EQ(r.last().attr(40, 12), 0x19);
}

TEST(Questions, LeftClickAsksForConfirmation) {
  const auto r = probe("ask Go?", "click 40 11 snap confirm y");
  const vxtest::Snap* s = r.find("confirm");
  ASSERT_NE(s, nullptr) << r.err;
  EXPECT_NE(s->row(12).find(" Confirm, please.  (Left,Y/Right,N) "), std::string::npos)
      << s->row(12);
  EXPECT_EQ(r.out, "result=1\n");
}

TEST(Questions, OverlongQuestionStaysOnTheScreen) {
  const auto r = probe("ask " + std::string(200, 'w'), "snap q n");
  const vxtest::Snap* s = r.find("q");
  ASSERT_NE(s, nullptr) << r.err;
  EXPECT_EQ(s->at(1, 11, 1), "┌");
  EXPECT_EQ(s->at(79, 11, 1), "┐");
  EXPECT_NE(s->row(12).find("(Left,Y/Right,N)"), std::string::npos);
  EXPECT_EQ(r.out, "result=0\n");
}

TEST(Credit, ChordShowsTheBoxEachTime) {
  const auto r = probe("ask Go?", "chord snap credit x snap back chord snap again x y");
  ASSERT_NE(r.find("credit"), nullptr) << r.err;
  for (const char* label : {"credit", "again"}) {
    const vxtest::Snap* s = r.find(label);
    ASSERT_NE(s, nullptr) << label;
    EXPECT_EQ(s->at(23, 12, 1), "┌") << label;
    EXPECT_EQ(s->at(24, 13, 12), "@ VORNEX 0.1") << label;
    EXPECT_EQ(s->at(24, 14, 23), "Minimum-evolution trees") << label;
    EXPECT_EQ(s->at(24, 15, 24), "(c) 2026 the VORNEX team") << label;
  }
  EXPECT_EQ(r.find("back")->row(13).find("VORNEX"), std::string::npos);
  EXPECT_EQ(r.out, "result=1\n");
}

TEST(GetAll, EventRecord) {
  // Moves are no events; a key leaves the scan code field as it was.
  const auto r = probe("getall 4", "Up a move 9 9 press L 5 6 move 7 7 release 7 8");
  EXPECT_EQ(r.out, "st=0,0,72,0\nst=0,97,72,0\nst=1,1,5,6\nst=1,0,7,8\n") << r.err;
}

// A menu chosen by a press whose release the picker took: the question after
// the picker must count the first click, not swallow it as "no change".
TEST(GetAll, ClickAfterAReleaseTakenElsewhere) {
  const auto r = probe("flow '*.SET'", "click 7 3 Esc click 40 11 click 40 11");
  EXPECT_EQ(r.out, "menu=1\npicked=\nask=1\n") << r.err;
  EXPECT_EQ(r.status, 0);
}

TEST(Boxes, WrapLineBreakAndMarker) {
  const auto r = probe("box 10 5 16 9 'abcdefghij|k^lm'", "snap b x");
  const vxtest::Snap* s = r.find("b");
  ASSERT_NE(s, nullptr) << r.err;
  EXPECT_EQ(s->at(10, 5, 7), "┌─────┐");
  EXPECT_EQ(s->at(10, 6, 7), "│abcde│");
  EXPECT_EQ(s->at(10, 7, 7), "│fghij│");
  EXPECT_EQ(s->at(10, 8, 7), "│klm  │");
  EXPECT_EQ(s->at(10, 9, 7), "└─────┘");
  EXPECT_EQ(s->attr(12, 8), 0x3F);
  EXPECT_EQ(s->attr(11, 8), 0x30);
  EXPECT_EQ(s->attr(13, 8), 0x30);
}

TEST(Boxes, TextBeyondTheBoxIsDropped) {
  const auto r = probe("box 10 5 14 7 abcdefghijkl", "snap b x");
  const vxtest::Snap* s = r.find("b");
  ASSERT_NE(s, nullptr) << r.err;
  EXPECT_EQ(s->at(10, 6, 5), "│abc│");
  EXPECT_EQ(s->at(10, 7, 5), "└───┘");
  EXPECT_EQ(s->at(10, 8, 5), "▒░▒░▒");  // cell 569 of the pattern is odd
}

struct ShadowCase {
  const char* args;
  int col, row;
  bool shaded;
};

const ShadowCase kShadows[] = {
    {"box 60 5 77 8", 78, 6, true},     {"box 60 5 77 8", 79, 6, true},
    {"box 60 5 77 8", 61, 9, true},     {"box 60 5 77 8", 60, 9, false},
    {"box 60 5 78 8", 79, 6, false},    {"box 60 5 78 8", 62, 9, false},
    {"shadow 60 5 79 8", 80, 6, true},  {"shadow 60 5 79 8", 80, 9, true},
    {"shadow 60 5 80 8", 62, 9, false}, {"shadow 10 20 20 25", 21, 22, false},
};

TEST(Boxes, ShadowRules) {
  for (const auto& c : kShadows) {
    const auto r = probe(c.args, "snap b x");
    const vxtest::Snap* s = r.find("b");
    ASSERT_NE(s, nullptr) << c.args << r.err;
    EXPECT_EQ(s->attr(c.col, c.row) == 0x08, c.shaded) << c.args << " at " << c.col << "," << c.row;
  }
}

TEST(Frame, BannersAndPattern) {
  const auto r = probe("box 10 5 14 7 x", "snap b x");
  const vxtest::Snap* s = r.find("b");
  ASSERT_NE(s, nullptr) << r.err;
  EXPECT_EQ(s->row(1), " probe" + std::string(74, ' '));
  EXPECT_EQ(s->row(25), std::string(80, ' '));
  EXPECT_EQ(s->attr(80, 1), 0x10);
  EXPECT_EQ(s->attr(1, 25), 0x10);
  // The pattern runs on from one row into the next: 80 cells, even length.
  EXPECT_EQ(s->at(1, 2, 4), "░▒░▒");
  EXPECT_EQ(s->attr(1, 2), 0x19);
}

TEST(OutOfMemory, NoGoesBackToTheCaller) {
  auto r = probe("nomem box", "x n");
  EXPECT_EQ(r.out, "result=1\n") << r.err;
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.last().at(20, 13, 34), " Insufficient memory. Exit? (Y/N) ");
  EXPECT_EQ(r.last().attr(20, 13), 0x4E);
  // Nothing of the box was drawn.
  EXPECT_EQ(r.last().at(10, 5, 1), "▒");

  r = probe("nomem menu", "n");
  EXPECT_EQ(r.out, "cur=0\nresult=0\n");
  r = probe("nomem warning", "n");
  EXPECT_EQ(r.out, "result=0\n");
  r = probe("nomem motif", "n");
  EXPECT_EQ(r.out, "result=0\n");
}

TEST(OutOfMemory, YesEndsTheProgramOnACleanScreen) {
  const auto r = probe("nomem box", "q Up Y");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  ASSERT_FALSE(r.snaps.empty());
  EXPECT_TRUE(r.last().blank());
  EXPECT_EQ(r.last().attr(40, 12), 0x07);
}

}  // namespace
