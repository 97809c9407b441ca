#include "platform/key_script.h"

#include <gtest/gtest.h>

namespace plat {
namespace {

std::vector<ScriptItem> parse(const std::string& text) {
  std::vector<ScriptItem> items;
  std::string error;
  EXPECT_TRUE(parse_key_script(text, items, error)) << error;
  return items;
}

TEST(KeyScriptParser, KeysTextsMouseAndSnaps) {
  auto it = parse(
      "Enter Shift+Right Ctrl+Left Alt+F1 x\n"
      "\"a \\\"b\\\\\"   # a comment, Esc here is ignored\n"
      "press R 5 6 release 7 8 move 0 24 click 79 0 chord snap first F12\n");
  ASSERT_EQ(it.size(), 18u);
  EXPECT_EQ(it[0].key.ch, 0x0D);
  EXPECT_EQ(it[0].key.scan, 0x1C);
  EXPECT_EQ(it[0].flags, 0);
  EXPECT_EQ(it[1].key.scan, 0x4D);
  EXPECT_EQ(it[1].flags, kLeftShift);
  EXPECT_EQ(it[2].key.scan, 0x73);
  EXPECT_EQ(it[2].flags, kCtrl);
  EXPECT_EQ(it[3].key.scan, 0x68);
  EXPECT_EQ(it[3].flags, kAlt);
  EXPECT_EQ(it[4].key.ch, 'x');
  EXPECT_EQ(it[4].key.scan, 0x2D);
  // The text types a, blank, ", b, backslash.
  const char typed[] = {'a', ' ', '"', 'b', '\\'};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(it[5 + i].kind, ItemKind::Key);
    EXPECT_EQ(it[5 + i].key.ch, static_cast<uint8_t>(typed[i])) << i;
  }
  EXPECT_EQ(it[10].kind, ItemKind::Press);
  EXPECT_EQ(it[10].button, 2);
  EXPECT_EQ(it[10].col, 5);
  EXPECT_EQ(it[10].row, 6);
  EXPECT_EQ(it[11].kind, ItemKind::Release);
  EXPECT_EQ(it[12].kind, ItemKind::Move);
  EXPECT_EQ(it[12].row, 24);
  EXPECT_EQ(it[13].kind, ItemKind::Press);
  EXPECT_EQ(it[13].button, 1);
  EXPECT_EQ(it[14].kind, ItemKind::Release);
  EXPECT_EQ(it[14].col, 79);
  EXPECT_EQ(it[15].kind, ItemKind::Chord);
  EXPECT_EQ(it[16].kind, ItemKind::Snap);
  EXPECT_EQ(it[16].label, "first");
  // F12 in a script is the plain key, not the chord.
  EXPECT_EQ(it[17].kind, ItemKind::Key);
  EXPECT_EQ(it[17].key.scan, 0x86);
}

TEST(KeyScriptParser, TypedAheadMarks) {
  auto it = parse("!Esc !3:Enter !snap a !2:snap b ! !! Esc !\"ok\"");
  ASSERT_EQ(it.size(), 9u);
  EXPECT_TRUE(it[0].typed_ahead);
  EXPECT_EQ(it[0].visible_at, 1);
  EXPECT_EQ(it[0].key.ch, 0x1B);
  EXPECT_TRUE(it[1].typed_ahead);
  EXPECT_EQ(it[1].visible_at, 3);
  EXPECT_EQ(it[1].key.ch, 0x0D);
  EXPECT_EQ(it[2].kind, ItemKind::Snap);
  EXPECT_TRUE(it[2].typed_ahead);
  EXPECT_EQ(it[3].visible_at, 2);
  EXPECT_EQ(it[3].label, "b");
  // A lone '!' types itself; "!!" is a '!' typed ahead.
  EXPECT_FALSE(it[4].typed_ahead);
  EXPECT_EQ(it[4].key.ch, '!');
  EXPECT_TRUE(it[5].typed_ahead);
  EXPECT_EQ(it[5].key.ch, '!');
  EXPECT_FALSE(it[6].typed_ahead);
  EXPECT_TRUE(it[7].typed_ahead);
  EXPECT_EQ(it[7].key.ch, 'o');
  EXPECT_TRUE(it[8].typed_ahead);
}

TEST(KeyScriptParser, TextInUtf8TypesCodePageBytes) {
  auto it = parse("\"1±2\" ± Ctrl+c Alt+x Shift+a");
  ASSERT_EQ(it.size(), 7u);
  EXPECT_EQ(it[1].key.ch, 0xF1);
  EXPECT_EQ(it[3].key.ch, 0xF1);
  EXPECT_EQ(it[4].key.ch, 0x03);  // Ctrl+letter is its control character
  EXPECT_EQ(it[4].key.scan, 0x2E);
  EXPECT_EQ(it[4].flags, kCtrl);
  EXPECT_EQ(it[5].key.ch, 0);  // Alt+letter is an extended key
  EXPECT_EQ(it[5].key.scan, 0x2D);
  EXPECT_EQ(it[6].key.ch, 'A');
  EXPECT_EQ(it[6].flags, kLeftShift);
}

TEST(KeyScriptParser, FaultsNameTheLine) {
  const char* bad[] = {"Enter\nFoo", "press X 1 1", "click 80 0", "move 1", "\"open",
                       "!click 1 1", "snap",        "!0:Esc",     "Ctrl+",  "\"€\""};
  for (const char* text : bad) {
    std::vector<ScriptItem> items;
    std::string error;
    EXPECT_FALSE(parse_key_script(text, items, error)) << text;
    EXPECT_NE(error.find("line "), std::string::npos) << text;
  }
  std::vector<ScriptItem> items;
  std::string error;
  parse_key_script("Enter\n\nBogus", items, error);
  EXPECT_NE(error.find("line 3"), std::string::npos) << error;
}

struct ScriptRun {
  KeyScript q;
  std::vector<std::string> snaps;
  SnapWriter w = [this](const std::string& l) { snaps.push_back(l); };
  explicit ScriptRun(const std::string& text) : q{parse(text)} {}
};

TEST(KeyScriptQueue, PlainItemHidesEverythingFromTests) {
  ScriptRun r("Enter !Esc");
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(r.q.test(r.w));
  ScriptItem item;
  ASSERT_TRUE(r.q.take(item, r.w));
  EXPECT_EQ(item.key.ch, 0x0D);
  EXPECT_TRUE(r.q.test(r.w));  // !Esc now at the head
  EXPECT_TRUE(r.q.test(r.w));  // still waiting until taken
  ASSERT_TRUE(r.q.take(item, r.w));
  EXPECT_EQ(item.key.ch, 0x1B);
  EXPECT_FALSE(r.q.test(r.w));
  EXPECT_FALSE(r.q.take(item, r.w));
  EXPECT_TRUE(r.q.used_up());
}

TEST(KeyScriptQueue, CountedMarkShowsAtTheNthTest) {
  ScriptRun r("!4:Esc Enter");
  EXPECT_FALSE(r.q.test(r.w));
  EXPECT_FALSE(r.q.test(r.w));
  EXPECT_FALSE(r.q.test(r.w));
  EXPECT_TRUE(r.q.test(r.w));
  ScriptItem item;
  ASSERT_TRUE(r.q.take(item, r.w));
  EXPECT_EQ(item.key.ch, 0x1B);
  EXPECT_FALSE(r.q.test(r.w));
}

TEST(KeyScriptQueue, CountStartsWhenTheItemReachesTheHead) {
  ScriptRun r("x !2:Esc");
  EXPECT_FALSE(r.q.test(r.w));  // these tests do not count for !2:Esc
  EXPECT_FALSE(r.q.test(r.w));
  ScriptItem item;
  ASSERT_TRUE(r.q.take(item, r.w));
  EXPECT_FALSE(r.q.test(r.w));
  EXPECT_TRUE(r.q.test(r.w));
}

// Asking whether a test could see anything is no test: the count of a
// marked item moves only with the tests.
TEST(KeyScriptQueue, LookingAtTheHeadCountsNoTest) {
  ScriptRun r("x !3:snap s !Esc");
  EXPECT_FALSE(r.q.head_typed_ahead());
  ScriptItem item;
  ASSERT_TRUE(r.q.take(item, r.w));
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(r.q.head_typed_ahead());
  EXPECT_FALSE(r.q.test(r.w));
  EXPECT_FALSE(r.q.test(r.w));
  EXPECT_TRUE(r.snaps.empty());
  EXPECT_TRUE(r.q.test(r.w));  // the third: the snap, then !Esc is seen
  EXPECT_EQ(r.snaps.size(), 1u);
  ASSERT_TRUE(r.q.take(item, r.w));
  EXPECT_FALSE(r.q.head_typed_ahead());
}

TEST(KeyScriptQueue, SnapsAtWaitsAndAtTests) {
  ScriptRun r("snap one Enter !2:snap two !Esc snap three");
  ScriptItem item;
  EXPECT_FALSE(r.q.test(r.w));  // plain snap at the head hides
  EXPECT_TRUE(r.snaps.empty());
  ASSERT_TRUE(r.q.take(item, r.w));
  EXPECT_EQ(item.key.ch, 0x0D);
  ASSERT_EQ(r.snaps.size(), 1u);
  EXPECT_EQ(r.snaps[0], "one");
  EXPECT_FALSE(r.q.test(r.w));
  EXPECT_EQ(r.snaps.size(), 1u);
  // The second test writes the snap; !Esc reaches the head in that same
  // test and is seen at once.
  EXPECT_TRUE(r.q.test(r.w));
  ASSERT_EQ(r.snaps.size(), 2u);
  EXPECT_EQ(r.snaps[1], "two");
  ASSERT_TRUE(r.q.take(item, r.w));
  EXPECT_EQ(item.key.ch, 0x1B);
  // The last snap is written by the wait that then finds nothing.
  EXPECT_FALSE(r.q.take(item, r.w));
  ASSERT_EQ(r.snaps.size(), 3u);
  EXPECT_EQ(r.snaps[2], "three");
}

}  // namespace
}  // namespace plat
