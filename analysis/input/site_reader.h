// Reads the site file that the converter leaves beside a sequence set: the
// title, the names and the sites, keeping only the sites that can tell two
// sequences apart.
#pragma once

#include <cstdio>
#include <string>

namespace fen {

// Reads the "POS" companion of Imechko. Sets name_set, number_of_OTU, names,
// DataType, ExcludeSites, seq, number_of_polysites and seq_length.
// 1 when the file was read whole; 0 when it is missing, ends early, declares
// fewer than four or more than 32767 sequences or no site, or is too short
// for the counts it declares (a warning naming the file has been shown).
int read_polysites();

// ---- the file without the dialogs ----

enum class SitesRead { Read, TooFewSequences, NamesTruncated, SitesTruncated, NoSites };

// The n names and the L sites that follow the header, under the ExcludeSites
// and DataType already chosen; number_of_OTU and seq_length hold the counts
// of the header on entry. Nothing larger than the rest of the file can fill
// is allocated: a file too short for its counts ends as truncated.
SitesRead read_names_and_sites(std::FILE* in);

}  // namespace fen
