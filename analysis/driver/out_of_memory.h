#pragma once

namespace fen {

// Shows the out-of-memory prompt and ends the program: with status 1 on Y
// (the prompt's own exit), with this status on N.
[[noreturn]] void out_of_memory(int status);

// From here on every allocation of the program that fails (an array of the
// analysis state, a table of the search, a buffer of a worker thread) ends
// through the out-of-memory prompt with status 1 instead of an abort.
void guard_allocations();

}  // namespace fen
