// --help and --version of the programs that run on the text screen.
#pragma once

#include <string_view>

namespace plat {

// The platform options as the help of every screen program lists them.
extern const char kPlatformOptionsHelp[];
// The exit statuses that the platform itself gives.
extern const char kPlatformStatusHelp[];

// "NAME (VORNEX) VERSION".
std::string_view package_version();

// Called before init: when an argument is --help (or -h) or --version,
// prints `help` or the version line for `name` on standard output and ends
// the process with 0; a failed write ends it with 1.
void answer_help(int argc, char** argv, std::string_view name, std::string_view help);

}  // namespace plat
