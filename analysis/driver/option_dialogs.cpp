/*
 * Shows the option menus and turns the chosen item numbers into the option variables. A dialog
 * either stores the item number itself, where constants in option_values.h or correction_names.h
 * number the items, or uses it to look up a value in a table whose entry 0 serves Escape. The
 * order of a menu's items is therefore part of the logic and must change together with its
 * constants or table. DataType must be set before ask_distance, which picks its menu by it.
 */
#include "analysis/driver/option_dialogs.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "analysis/driver/analysis_state.h"
#include "analysis/driver/option_values.h"
#include "analysis/driver/screen_text.h"
#include "analysis/input/correction_names.h"
#include "platform/platform.h"
#include "uikit/answers.h"
#include "uikit/screen_frame.h"

namespace fen {

// Items 1 to 7 are numbered as kJobNJTree to kJobGivenTree. Quit is item 8, one past kLastJob, so
// a new job goes before it and moves kLastJob.
kit::MEN Job = {3,
                6,
                2,
                "  Your choices are ",
                {" Compute \aNJ-tree with standard errors of branch lengths ",
                 " \aQuickly search for ME tree (no standard errors of branch lengths) ",
                 " Search for ME tree (\aSlower, computing s.e.'s of branch lengths) ",
                 " Search for ME tree AND \aAlternative trees ",
                 " \aCalculate standard errors of branch lengths for the last ME tree ",
                 " \aBootstrap support for the last ME tree ",
                 " \aTest a given tree against the ME tree ", " Q\aUit the program ", nullptr},
                1};

kit::MEN WhatSave = {6,
                     6,
                     2,
                     " You would like to save: ",
                     {" \aALL topologies encountered (a lot of garbage)",
                      " \aTrees that are possible candidates for being true", nullptr},
                     1};

// This is a different choice from DataType, which tells protein from nucleotide.
kit::MEN DataTypes = {6,
                      6,
                      2,
                      " Do you want to start with ",
                      {" \aDistance matrix  ", " \aSequence data    ", nullptr},
                      1};

kit::MEN SiteExclusion = {3,
                          8,
                          1,
                          " What should be done with gaps/ambiguous symbols? ",
                          {" \aExclude sites containing ambiguous characters for whole set ",
                           " \aDelete ambiguous sites for each pair of sequences ", nullptr},
                          1};

// The items stand in the order of kDistProportion to kDistGammaPoisson, since ask_distance stores
// the item number as DistanceType.
kit::MEN Type = {15,
                 8,
                 3,
                 " Please, select one of the correction types: ",
                 {" Proportion of differences", " Amino acid (Poisson correction)",
                  " Jukes & Cantor's (1969) model", " Kimura's (1980) two-parameter model",
                  " Gamma Poisson correction", nullptr},
                 1};

// Nucleotide data are offered the corrections that need bases after the five.
kit::MEN NucleotideType = {
    15,
    8,
    3,
    " Please, select one of the correction types: ",
    {kCorrectionNames[0].text, kCorrectionNames[1].text, kCorrectionNames[2].text,
     kCorrectionNames[3].text, kCorrectionNames[4].text, kCorrectionNames[5].text,
     kCorrectionNames[6].text, kCorrectionNames[7].text, kCorrectionNames[8].text, nullptr},
    1};

kit::MEN Strategy = {3,
                     8,
                     2,
                     " Search strategies that are currently available: ",
                     {" Study only all topologies with dt = 2 and 4",
                      " Examine all trees with dt = 2, 4, then bootstrap-generated trees ",
                      " Study only bootstrap-generated trees ", nullptr},
                     1};

kit::MEN Sign = {15,
                 8,
                 3,
                 " Please, specify significance level: ",
                 {" \a80%", " 9\a0%", " 9\a5%", " 9\a9%", nullptr},
                 1};

// Item 1 is a real choice of zero replications and differs from Escape, which replications_of
// turns into 1000.
kit::MEN RepNum = {15,
                   8,
                   4,
                   " Please, specify the number of replications: ",
                   {"         0 (no bootstrapping) ", "       500", "     1,000", "     5,000",
                    "    10,000", "    50,000", "   100,000", "   500,000", " 1,000,000", nullptr},
                   1};

kit::MEN SupportReps = {15,
                        8,
                        3,
                        " Bootstrap replications for the support: ",
                        {"    100", "    500", "  1,000", "  5,000", " 10,000", nullptr},
                        1};

kit::MEN SupportTree = {15,
                        8,
                        1,
                        " The tree of each replication: ",
                        {" NJ tree ", " NJ tree improved by the search (dt = 2 and 4) ", nullptr},
                        1};

kit::MEN BootsScale = {15,
                       1,
                       13,
                       " Please, specify the bootstrap scaling parameter: ",
                       {"  0.1  ",
                        "  0.2  ",
                        "  0.3  ",
                        "  0.4  ",
                        "  0.5  ",
                        "  0.6  ",
                        "  0.7  ",
                        "  0.75 ",
                        "  0.8  ",
                        "  0.85 ",
                        "  0.9  ",
                        "  0.95 (to study more distant topologies) ",
                        "  1.00 (the ordinary bootstrap) ",
                        "  2.0  (to study close topological neighborhood) ",
                        "  4.0  ",
                        "  6.0  ",
                        "  8.0  ",
                        " 10.0  ",
                        " 15.0  ",
                        nullptr},
                       1};

namespace {

// The item each menu opens on at start; a choice moves it for the next time.
struct StartItem {
  kit::MEN* menu;
  int16_t cur;
};
// Must stand below the menus: objects of one source file are initialised in order of definition,
// so the cur values read here are already set. A menu left out of this list would stay on its last
// choice after reset_option_menus.
const StartItem kStartItems[] = {{&Job, Job.cur},
                                 {&WhatSave, WhatSave.cur},
                                 {&DataTypes, DataTypes.cur},
                                 {&SiteExclusion, SiteExclusion.cur},
                                 {&Type, Type.cur},
                                 {&NucleotideType, NucleotideType.cur},
                                 {&Strategy, Strategy.cur},
                                 {&Sign, Sign.cur},
                                 {&RepNum, RepNum.cur},
                                 {&SupportReps, SupportReps.cur},
                                 {&SupportTree, SupportTree.cur},
                                 {&BootsScale, BootsScale.cur}};

constexpr float kSignificance[] = {0.95f, 0.80f, 0.90f, 0.95f, 0.99f};
// The default and then the 19 values of BootsScale in item order; the default equals item 13, the
// ordinary bootstrap.
constexpr float kScale[] = {1.0f,  0.1f, 0.2f,  0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.75f, 0.8f,
                            0.85f, 0.9f, 0.95f, 1.0f, 2.0f, 4.0f, 6.0f, 8.0f, 10.0f, 15.0f};
constexpr int32_t kReplications[] = {1000,  0,     500,    1000,   5000,
                                     10000, 50000, 100000, 500000, 1000000};

constexpr int32_t kSupportReplications[] = {1000, 100, 500, 1000, 5000, 10000};

// Menu items count from 1, so entry 0 is free for the default, which Escape (0), a negative item
// and one past the table all get. For example, scale_of(8) gives 0.75, while scale_of(20) lies
// past the 20 entries and gives 1.0.
template <typename V, std::size_t N>
V pick(const V (&table)[N], int item) {
  return item > 0 && item < static_cast<int>(N) ? table[item] : table[0];
}

// Asked until the answer is usable: a zero or negative shape has no meaning
// and would leave the gamma distances undefined.
void ask_gamma() {
  clear_status_windows();  // the prompt stands inside the upper window
  for (;;) {
    write_at(10, 10, kLightGray, kBlack, " Please input gamma parameter___");
    int old = kit::cursor(0x0607);
    // Prepared answers, when there are any, supply the value under the name "gamma"; otherwise it
    // is typed on the console.
    const kit::Answers* answers = kit::answers();
    std::string typed = answers ? answers->line("gamma") : plat::console_read_line(20);
    kit::cursor(old);
    float a;
    if (parse_gamma(typed.c_str(), a)) {
      Gamma = a;
      return;
    }
    // The 52 columns cover the prompt's 32 characters and the 20 asked of the console, so the
    // refused text is gone before the next try.
    write_at(10, 10, kLightGray, kBlack, "%-52s", "");
    kit::OK(" The gamma parameter must be a positive number! ");
  }
}

}  // namespace

float significance_of(int item) {
  return pick(kSignificance, item);
}
float scale_of(int item) {
  return pick(kScale, item);
}
int32_t replications_of(int item) {
  return pick(kReplications, item);
}
int32_t support_replications_of(int item) {
  return pick(kSupportReplications, item);
}

// The text must start with a number, and only blanks or tabs may follow it: "1.5 " passes, "1.5x"
// does not. On failure `a` keeps its old value, so ask_gamma can simply ask again.
int parse_gamma(const char* text, float& a) {
  char* end = nullptr;
  double v = std::strtod(text, &end);
  if (end == text) return 0;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end != '\0') return 0;
  // The range is checked after narrowing: 1e-50 is positive as a double but becomes 0 as a float
  // and is refused. strtod also reads "inf" and "nan", which isfinite turns away.
  float f = static_cast<float>(v);
  if (!std::isfinite(f) || !(f > 0)) return 0;
  a = f;
  return 1;
}

// Only item 1 selects saving every tree, so Escape gives kSaveGoodTrees. The raw 0 is still
// returned, which lets a caller tell Escape from item 2.
int ask_saving() {
  int r = kit::Menu(&WhatSave);
  SaveTree = r == kSaveEveryTree ? kSaveEveryTree : kSaveGoodTrees;
  return r;
}

// Escape counts as excluding the site from the whole data set.
int ask_ambiguous() {
  int r = kit::Menu(&SiteExclusion);
  ExcludeSites = r == kExcludePairwise ? kExcludePairwise : kExcludeFromAll;
  return r;
}

int ask_distance() {
  const int last = DataType == kNucleotide ? kLastCorrection : kLastProteinCorrection;
  int r = kit::Menu(DataType == kNucleotide ? &NucleotideType : &Type);
  // An item outside 1 to last, Escape included, becomes kDistProportion, so the correction_name
  // lookup below cannot return null.
  DistanceType = static_cast<int16_t>(r >= kDistProportion && r <= last ? r : kDistProportion);
  if (correction_name(DistanceType)->asks_gamma) ask_gamma();
  // The gamma Poisson correction keeps the Const it finds.
  if (DistanceType != kDistGammaPoisson) Const = DistanceType == kDistPoisson ? 1.0f : 0.75f;
  return r;
}

// The gamma Poisson correction asks for the parameter but has reports_gamma false, so its text
// comes without it. A DistanceType not in the table gives an empty text.
std::string correction_text() {
  const CorrectionName* c = correction_name(DistanceType);
  if (!c) return "";
  std::string text = c->text;
  if (c->reports_gamma) {
    char a[48];
    std::snprintf(a, sizeof a, " (a = %.2f)", static_cast<double>(Gamma));
    text += a;
  }
  return text;
}

int ask_search_strategy() {
  int r = kit::Menu(&Strategy);
  // Escape gives kSearchNeighboursThenBootstrap, and with it Save_2_4 is 0.
  Search_Strategy = static_cast<int16_t>(
      r >= kSearchNeighbours && r <= kSearchBootstrapOnly ? r : kSearchNeighboursThenBootstrap);
  Save_2_4 = Search_Strategy == kSearchBootstrapOnly ? 1 : 0;
  return r;
}

// A result of 0 means either a yes to the question or Escape in the menu; both set 95%.
int ask_significance() {
  if (kit::Ask(" Default significance level is 95%. OK?")) {
    Significance = 0.95f;
    return 0;
  }
  int r = kit::Menu(&Sign);
  Significance = significance_of(r);
  return r;
}

// After a no, both menus are shown, even when the first is left with Escape, which gives a scaling
// of 1.0 and not the 0.1 of the question. Only the scaling item is returned.
int ask_bootstrap() {
  if (kit::Ask(" Default: 1000 replications, scaling = 0.1. OK? ")) {
    number_of_replications = 1000;
    Scale = 0.1f;
    return 0;
  }
  int r = kit::Menu(&BootsScale);
  Scale = scale_of(r);
  number_of_replications = replications_of(kit::Menu(&RepNum));
  return r;
}

// The test of a given tree falls to the default, like the quick search, and gives 0 for every n.
int asks_rough(int job, int n) {
  switch (job) {
    case kJobNJTree:
    case kJobSearch:
      return n > 30;
    case kJobAlternatives:
      return n > 40;
    case kJobErrorsOfME:
    case kJobSupportOfME:
      return n >= 30;
    default:
      return 0;
  }
}

// Moves only the menus' positions; option variables such as DistanceType keep their values.
void reset_option_menus() {
  for (const StartItem& s : kStartItems) s.menu->cur = s.cur;
}

}  // namespace fen
