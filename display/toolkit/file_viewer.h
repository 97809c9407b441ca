// Read-only look into a text file, in a framed box in the lower screen.
#pragma once

#include <string>

namespace glimdar {

// Shows the file until Esc; a file that cannot be opened shows nothing.
// Uses (and at the end closes) the character page.
void ViewFile(const std::string& name);

}  // namespace glimdar
