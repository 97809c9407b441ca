// Temporary until the search lands: the search routines that the job flow
// calls, doing nothing. Weak, so the real definitions override them; each
// group also drops out as soon as its real source file exists, because an
// archive member with a weak definition would otherwise keep the linker from
// pulling in the real one. Delete this file once analysis/search/ is complete.
#include "analysis/driver/called_routines.h"

namespace fen {

#if !__has_include("analysis/search/search_control.cpp")
__attribute__((weak)) int search_for_ME() { return 0; }
__attribute__((weak)) int ripulitura() { return 0; }
__attribute__((weak)) int last_ME() { return 0; }
#endif

#if !__has_include("analysis/search/neighbourhoods.cpp")
__attribute__((weak)) int look_for_dt_2() { return 0; }
__attribute__((weak)) int look_for_dt_4() { return 0; }
#endif

}  // namespace fen
