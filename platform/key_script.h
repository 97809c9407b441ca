// Key scripts of headless runs: the parser and the queue with the rule for
// keys typed ahead.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace plat {

enum class ItemKind { Key, Press, Release, Move, Chord, Snap };

struct ScriptItem {
  ItemKind kind = ItemKind::Key;
  Key key;                   // Key
  uint8_t flags = 0;         // Key: shift flags it is typed with
  uint8_t button = 0;        // Press: 1 left, 2 right, 4 middle
  int col = 0, row = 0;      // mouse items
  std::string label;         // Snap
  bool typed_ahead = false;  // marked '!': visible to a non-blocking test
  int visible_at = 1;        // ... from this test on (the N of "!N:")
};

// Parses a whole script. On a fault: false, and error names the line.
bool parse_key_script(const std::string& text, std::vector<ScriptItem>& items, std::string& error);

using SnapWriter = std::function<void(const std::string& label)>;

struct KeyScript {
  std::vector<ScriptItem> items;
  size_t head = 0;
  int head_tests = 0;  // non-blocking tests since the head item got there

  bool used_up() const { return head >= items.size(); }
  // A blocking wait: writes the snaps at the head, then takes the next input
  // item. False when the script is used up.
  bool take(ScriptItem& out, const SnapWriter& snap);
  // A non-blocking test: true when a typed-ahead key is visible at the head
  // (it stays there for take). Visible "!snap" items are written on the way.
  bool test(const SnapWriter& snap);
  // Whether a test now could see a key or write a snap; not itself a test.
  bool head_typed_ahead() const { return !used_up() && items[head].typed_ahead; }
};

}  // namespace plat
