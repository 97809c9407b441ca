// The routines of the later layers that the job flow sequences.
#pragma once

#include "analysis/search/neighbourhoods.h"
#include "analysis/search/search_control.h"
#include "analysis/trees/canonical_topology.h"
#include "analysis/trees/least_squares.h"
#include "analysis/trees/neighbor_joining.h"
#include "analysis/trees/topology_files.h"
#include "analysis/trees/tree_report.h"
#include "analysis/variance/covariance.h"
