/*
 * Checks the option menus' tables and the functions that turn a menu choice, a typed text or a job
 * and data size into a value. Nothing here opens a dialog: the functions are called directly with
 * item numbers or strings. The correction text is the exception, since it reads the global
 * DistanceType and Gamma, which the test sets before each call.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "analysis/driver/analysis_state.h"
#include "analysis/driver/option_dialogs.h"

namespace fen {
namespace {

// Counts the texts before the first null one, looking at no more than 21 entries.
int items(const kit::MEN& m) {
  int n = 0;
  while (n < 21 && m.text[n]) ++n;
  return n;
}

TEST(OptionDialogs, MenuRecordsPlaceAndItemCounts) {
  struct Rec {
    const kit::MEN* m;
    int x, y, cur, count;
  };
  const Rec recs[] = {{&Job, 3, 6, 2, 8},           {&WhatSave, 6, 6, 2, 2},
                      {&DataTypes, 6, 6, 2, 2},     {&SiteExclusion, 3, 8, 1, 2},
                      {&Type, 15, 8, 3, 5},         {&Strategy, 3, 8, 2, 3},
                      {&Sign, 15, 8, 3, 4},         {&RepNum, 15, 8, 4, 9},
                      {&BootsScale, 15, 1, 13, 19}, {&NucleotideType, 15, 8, 3, 9},
                      {&SupportReps, 15, 8, 3, 5}};
  for (const auto& r : recs) {
    EXPECT_EQ(r.m->x, r.x) << r.m->title;
    EXPECT_EQ(r.m->y, r.y) << r.m->title;
    EXPECT_EQ(r.m->cur, r.cur) << r.m->title;
    EXPECT_EQ(r.m->option, 1) << r.m->title;
    EXPECT_EQ(items(*r.m), r.count) << r.m->title;
  }
  // The hot letters are marked with byte 7; the correction texts go into reports.
  // The five jobs keep their items; the later ones come before Quit.
  EXPECT_STREQ(Job.text[4], " \aCalculate standard errors of branch lengths for the last ME tree ");
  EXPECT_STREQ(Job.text[5], " \aBootstrap support for the last ME tree ");
  EXPECT_STREQ(Job.text[6], " \aTest a given tree against the ME tree ");
  // \x07 works here because U is no hex digit. Before the C of Calculate or the B of Bootstrap it
  // would take the letter into the escape, so those strings write the same byte as \a.
  EXPECT_STREQ(Job.text[7], " Q\x07Uit the program ");
  // Texts count from 0 but DistanceType from 1, so text[2] belongs to type 3.
  EXPECT_STREQ(Type.text[2], " Jukes & Cantor's (1969) model");
  // Nucleotide data see the same five first, then the newer corrections.
  for (int i = 0; i < 5; ++i) EXPECT_STREQ(NucleotideType.text[i], Type.text[i]) << i;
}

TEST(OptionDialogs, CorrectionTextNamesTheGammaParameterOfTheNewerForms) {
  struct Case {
    int16_t type;
    float gamma;
    const char* text;
  };
  // Types 6, 7 and 9 show the parameter with two decimals, 2 becoming 2.00. Types 8, 5 and 4 run
  // with Gamma at 0.5 as well, to prove that it stays out of their text.
  const Case cases[] = {
      {7, 0.5f, " Kimura's 2-parameter + gamma (a = 0.50)"},
      {6, 1.25f, " Jukes & Cantor's + gamma (a = 1.25)"},
      {9, 2.0f, " Tamura & Nei's (1993) + gamma (a = 2.00)"},
      {8, 0.5f, " Tamura & Nei's (1993) model"},
      {5, 0.5f, " Gamma Poisson correction"},  // the older form's reports name no parameter
      {4, 0.5f, " Kimura's (1980) two-parameter model"},
  };
  for (const Case& c : cases) {
    DistanceType = c.type;
    Gamma = c.gamma;
    EXPECT_EQ(correction_text(), c.text) << c.type;
  }
  // Gamma still holds 0.5 from the last case, and even so the text must be empty.
  DistanceType = 0;
  EXPECT_EQ(correction_text(), "");
}

TEST(OptionDialogs, ItemValuesAndEscapeDefaults) {
  const float sig[] = {0.95f, 0.80f, 0.90f, 0.95f, 0.99f};
  for (int i = 0; i <= 4; ++i) EXPECT_FLOAT_EQ(significance_of(i), sig[i]) << i;
  // Index 0 is Escape and gives 1000, while item 1 gives 0 replications; the two must not be
  // confused.
  const int32_t reps[] = {1000, 0, 500, 1000, 5000, 10000, 50000, 100000, 500000, 1000000};
  for (int i = 0; i <= 9; ++i) EXPECT_EQ(replications_of(i), reps[i]) << i;
  // Each scale item sets the number its text shows; Escape gives 1.0.
  EXPECT_FLOAT_EQ(scale_of(0), 1.0f);
  for (int i = 1; i <= 19; ++i)
    EXPECT_FLOAT_EQ(scale_of(i), std::strtof(BootsScale.text[i - 1], nullptr)) << i;
}

TEST(OptionDialogs, GammaMustBeAPositiveNumber) {
  struct Case {
    const char* typed;
    int ok;
    float value;
  };
  // Blanks around the number are accepted, but trailing letters are not. 1e60 is a valid number
  // yet too large for a float, so it is refused like inf.
  const Case cases[] = {{"0.5", 1, 0.5f}, {" 2.25 ", 1, 2.25f}, {"1e-1", 1, 0.1f}, {"0", 0, 0},
                        {"-1", 0, 0},     {"", 0, 0},           {"abc", 0, 0},     {"0.5x", 0, 0},
                        {"nan", 0, 0},    {"inf", 0, 0},        {"1e60", 0, 0}};
  for (const auto& c : cases) {
    // No accepted case yields -7, so a value that was never stored shows up.
    float a = -7;
    EXPECT_EQ(parse_gamma(c.typed, a), c.ok) << '"' << c.typed << '"';
    if (c.ok) {
      EXPECT_FLOAT_EQ(a, c.value) << c.typed;
    }
  }
}

}  // namespace
}  // namespace fen

namespace fen {
namespace {

TEST(JobFlow, RoughVarianceQuestionThresholds) {
  struct Case {
    int job, n, asks;
  };
  // The pairs sit on both sides of each limit: jobs 1 and 3 ask from 31, job 4 from 41 and job 5
  // from 30. Job 2 does not ask even at 500.
  const Case cases[] = {{1, 30, 0}, {1, 31, 1}, {3, 30, 0}, {3, 31, 1}, {4, 40, 0},
                        {4, 41, 1}, {5, 29, 0}, {5, 30, 1}, {2, 500, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(asks_rough(c.job, c.n), c.asks) << "job " << c.job << ", n " << c.n;
}

}  // namespace
}  // namespace fen
