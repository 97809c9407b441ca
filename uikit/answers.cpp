/*
 * Keeps the current answers as a borrowed pointer, so the caller's object must stay alive.
 */
#include "uikit/answers.h"

namespace kit {

namespace {
const Answers* current = nullptr;
}

void set_answers(const Answers* answers) {
  current = answers;
}

const Answers* answers() {
  return current;
}

}  // namespace kit
