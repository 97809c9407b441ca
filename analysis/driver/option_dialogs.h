// The menus of the analysis program and the small dialogs that turn a
// choice into the option variables.
#pragma once

#include <string>

#include "uikit/menu.h"

namespace fen {

extern kit::MEN Job;
extern kit::MEN WhatSave;
extern kit::MEN DataTypes;
extern kit::MEN SiteExclusion;
extern kit::MEN Type;            // the corrections offered for protein data
extern kit::MEN NucleotideType;  // those offered for nucleotide data
extern kit::MEN Strategy;
extern kit::MEN Sign;
extern kit::MEN RepNum;
extern kit::MEN BootsScale;
extern kit::MEN SupportReps;
extern kit::MEN SupportTree;  // 1 NJ, 2 NJ improved by the search

// Every menu above back on the item it opens on at start.
void reset_option_menus();

// Each returns the menu's result (0 for Escape or when no menu was needed)
// and sets the option variables; Escape gives the default.
int ask_saving();           // SaveTree
int ask_ambiguous();        // ExcludeSites
int ask_distance();         // DistanceType, Const, Gamma (menu by DataType)
int ask_search_strategy();  // Search_Strategy, Save_2_4
int ask_significance();     // Significance
int ask_bootstrap();        // Scale, number_of_replications

// The chosen correction as the screen and the reports name it: the menu
// item's text, and for the new gamma forms the parameter, " (a = 0.50)".
std::string correction_text();

// Value of a menu item; Escape (item 0) gives the default.
float significance_of(int item);
float scale_of(int item);
int32_t replications_of(int item);
int32_t support_replications_of(int item);  // items of SupportReps

// A typed gamma parameter: a positive finite number, blanks around it
// allowed. 1 and the value in `a`, or 0.
int parse_gamma(const char* text, float& a);

// Whether a job asks CovRough for n OTUs: jobs 1 and 3 from 31 OTUs on,
// job 4 from 41, jobs 5 and 6 from 30; job 2 never (it has no standard errors).
int asks_rough(int job, int n);

}  // namespace fen
