// The command loop of glimdar: scrolling keys, the command menu and the
// letter commands, until Exit.
#pragma once

namespace glimdar {

void CommandLoop();

}  // namespace glimdar
