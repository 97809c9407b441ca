// Input from a key script, output into snapshots; no terminal at all.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <sstream>

#include "platform/platform.h"
#include "platform/platform_internal.h"

namespace plat::detail {
namespace {

// The name "-" reads standard input to its end. A file's bytes are appended to text, so the caller
// passes it empty.
bool read_all(const std::string& file, std::string& text) {
  if (file == "-") {
    std::ostringstream ss;
    ss << std::cin.rdbuf();
    text = ss.str();
    return true;
  }
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return false;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  std::fclose(f);
  return true;
}

const SnapWriter kSnap = [](const std::string& label) { write_snapshot(label); };

// Reads the held buttons from the shared state but does not change them; note_event does that
// afterwards. With button 1 held, a press of 2 gives 3, a later move repeats 3, and a release
// reports 0 whichever button it names.
Event to_event(const ScriptItem& item, uint8_t& flags) {
  auto& s = state();
  Event e;
  flags = 0;
  switch (item.kind) {
    case ItemKind::Key:
      e.kind = EventKind::Key;
      e.key = item.key;
      flags = item.flags;
      break;
    case ItemKind::Chord:
      e.kind = EventKind::Chord;
      break;
    case ItemKind::Press:
      e.kind = EventKind::Mouse;
      e.buttons = static_cast<uint8_t>(s.buttons | item.button);
      e.col = item.col;
      e.row = item.row;
      break;
    case ItemKind::Release:
      e.kind = EventKind::Mouse;
      e.buttons = 0;
      e.col = item.col;
      e.row = item.row;
      break;
    case ItemKind::Move:
      e.kind = EventKind::Mouse;
      e.buttons = s.buttons;
      e.col = item.col;
      e.row = item.row;
      break;
    case ItemKind::Snap:
      break;
  }
  return e;
}

}  // namespace

// Reads and parses the whole script before the first event is asked for; a script that cannot be
// read or parsed ends the program with status 2, while one that runs out later ends it with 3.
void headless_start() {
  auto& s = state();
  std::string text, error;
  if (!read_all(s.opt.keys, text)) {
    std::fprintf(stderr, "cannot read the key script %s\n", s.opt.keys.c_str());
    std::exit(2);
  }
  std::vector<ScriptItem> items;
  if (!parse_key_script(text, items, error)) {
    std::fprintf(stderr, "key script %s, %s\n", s.opt.keys.c_str(), error.c_str());
    std::exit(2);
  }
  s.script = KeyScript{std::move(items)};
}

Event headless_wait() {
  auto& s = state();
  for (;;) {
    ScriptItem item;
    // Used up while the program waits: nothing can ever come, so end it.
    if (!s.script.take(item, kSnap)) std::exit(3);
    // Without a mouse driver the mouse items of a script are lost.
    if (!mouse_present() && item.kind != ItemKind::Key && item.kind != ItemKind::Chord) continue;
    uint8_t flags;
    Event e = to_event(item, flags);
    // Recorded before the return, so that shift_flags and the mouse queries already match the
    // event the caller receives.
    note_event(e, flags);
    return e;
  }
}

// Hands over the snapshot writer as headless_wait does, whereas headless_head_typed_ahead looks at
// the script without one.
bool headless_key_waiting() {
  return state().script.test(kSnap);
}

bool headless_head_typed_ahead() {
  return state().script.head_typed_ahead();
}

}  // namespace plat::detail
