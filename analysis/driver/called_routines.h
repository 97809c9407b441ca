// The routines of the later layers that the job flow sequences. Their own
// headers are used as soon as they exist; until then these declarations
// carry the agreed signatures.
#pragma once

#include "analysis/trees/least_squares.h"
#include "analysis/trees/neighbor_joining.h"
#include "analysis/trees/topology_files.h"
#include "analysis/trees/tree_report.h"

#if __has_include("analysis/trees/canonical_topology.h")
#include "analysis/trees/canonical_topology.h"
#else
namespace fen {
int make_topo();
}
#endif

#if __has_include("analysis/variance/covariance.h")
#include "analysis/variance/covariance.h"
#else
namespace fen {
int save_covariance();
}
#endif

#if __has_include("analysis/search/search_control.h")
#include "analysis/search/search_control.h"
#else
namespace fen {
int search_for_ME();
int ripulitura();
int last_ME();
}  // namespace fen
#endif

#if __has_include("analysis/search/neighbourhoods.h")
#include "analysis/search/neighbourhoods.h"
#else
namespace fen {
int look_for_dt_2();
int look_for_dt_4();
}  // namespace fen
#endif
