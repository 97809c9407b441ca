// Answers without a person: a program run from the command line answers the
// kit's questions from its options, so the jobs keep one code path.
#pragma once

#include <string>
#include <string_view>

#include "uikit/menu.h"

namespace kit {

struct Answers {
  int (*menu)(const MEN* m);                     // the item chosen (1..n), 0 for Escape
  int (*ask)(std::string_view question);         // 1 yes, 0 no
  void (*tell)(std::string_view message);        // a box that only informs
  void (*pick)(std::string& pattern_path);       // a pattern in, the chosen path out ("" none)
  std::string (*line)(std::string_view prompt);  // a line typed at a prompt
  void (*out_of_memory)();                       // instead of the emergency prompt; never returns
};

// Null (the default) puts the screen back in charge.
void set_answers(const Answers* answers);
const Answers* answers();

}  // namespace kit
