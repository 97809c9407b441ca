#pragma once

namespace fen {

// Shows the out-of-memory prompt and ends the program with this status
// whatever the answer.
[[noreturn]] void out_of_memory(int status);

}  // namespace fen
