// The modified cursor keys: the codes terminfo gives them, and the xterm
// sequences ncurses is taught where the entry lacks them.
#include <cstdlib>
#include <string>

#include "platform/key_decoder.h"
#include "platform/terminal_caps.h"
#include "platform/terminal_internal.h"

namespace plat::detail {

namespace {

// Codes for the taught sequences, above those of ncurses' own keys.
constexpr int kFirstTaughtCode = 1500;

}  // namespace

void build_modified_keys() {
  for (const KeyCap& c : modified_key_caps()) {
    const int code = key_code_of(c.cap.c_str());
    if (code) term.mod_keys.push_back({code, c.key, c.mods});
  }
  // Terminals (tmux among them) send xterm's sequences whatever the TERM
  // entry says; teach ncurses the ones the entry lacks.
  int next_code = kFirstTaughtCode;
  for (const KeySequence& q : xterm_key_sequences()) {
    if (key_defined(q.bytes.c_str()) != 0) continue;
    for (char* bound; (bound = keybound(next_code, 0)) != nullptr; ++next_code) std::free(bound);
    if (define_key(q.bytes.c_str(), next_code) == OK)
      term.mod_keys.push_back({next_code++, q.key, q.mods});
  }
}

}  // namespace plat::detail
