// Dialogs and the out-of-memory path driven by key scripts. Each case runs
// in a child process (a death test) that starts the headless platform on its
// own script and reports its finding as the exit status; 3 means the script
// ran out, i.e. the dialog asked for more than expected.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "analysis/driver/analysis_state.h"
#include "analysis/driver/option_dialogs.h"
#include "analysis/driver/out_of_memory.h"
#include "analysis/driver/screen_text.h"
#include "analysis/input/distance_estimation.h"
#include "input_test_support.h"
#include "platform/platform.h"

namespace fen {
namespace {

[[noreturn]] void run_headless(const std::string& script_path, const std::function<int()>& body) {
  std::string prog = "analysis_tests", keys = "--keys=" + script_path;
  char* argv[] = {prog.data(), keys.data(), nullptr};
  int argc = 2;
  plat::init(argc, argv);
  plat::exit_program(body());
}

struct DialogCase {
  const char* name;
  const char* keys;
  std::function<int()> body;  // 0 when the options came out right
};

const DialogCase kDialogs[] = {
    {"escape in Type gives the proportion of differences", "Esc",
     [] {
       ask_distance();
       return DistanceType == 1 && Const == 0.75f ? 0 : 1;
     }},
    {"Poisson sets b = 1", "Up Enter",
     [] {
       ask_distance();
       return DistanceType == 2 && Const == 1.0f ? 0 : 1;
     }},
    {"gamma 0.5 keeps Const; bad answers are asked again",
     "Down Down Enter \"0\" Enter Enter \"abc\" Enter Enter \"0.5\" Enter",
     [] {
       Const = 0.3f;
       ask_distance();
       return DistanceType == 5 && Gamma == 0.5f && Const == 0.3f ? 0 : 1;
     }},
    {"a menu opened again highlights the last choice", "Down Enter Enter",
     [] {
       ask_distance();
       int first = DistanceType;
       ask_distance();
       return first == 4 && DistanceType == 4 ? 0 : 1;
     }},
    {"nucleotide data are offered K2P + gamma, which asks the parameter",
     "Down Down Down Down Enter \"0.5\" Enter",
     [] {
       DataType = 2;
       ask_distance();
       return DistanceType == 7 && Gamma == 0.5f && Const == 0.75f ? 0 : 1;
     }},
    {"Tamura-Nei asks no parameter", "Down Down Down Down Down Enter",
     [] {
       DataType = 2;
       ask_distance();
       return DistanceType == 8 ? 0 : 1;
     }},
    {"protein data are offered only the five", "Down Down Down Down Down Enter",
     [] {
       DataType = 1;
       ask_distance();
       return DistanceType >= 1 && DistanceType <= 5 ? 0 : 1;
     }},
    {"first RepNum item means no bootstrapping", "n Enter Home Enter",
     [] {
       ask_bootstrap();
       return Scale == 1.0f && number_of_replications == 0 ? 0 : 1;
     }},
    {"bootstrap defaults", "y",
     [] {
       ask_bootstrap();
       return Scale == 0.1f && number_of_replications == 1000 ? 0 : 1;
     }},
    {"significance default and menu", "y n Down Enter",
     [] {
       ask_significance();
       float first = Significance;
       ask_significance();
       return first == 0.95f && Significance == 0.99f ? 0 : 1;
     }},
    {"strategy 3 saves dt 2 and 4 trees", "Down Enter",
     [] {
       ask_search_strategy();
       return Search_Strategy == 3 && Save_2_4 == 1 ? 0 : 1;
     }},
    {"escapes give the defaults", "Esc Esc Esc",
     [] {
       ask_saving();
       ask_ambiguous();
       ask_search_strategy();
       return SaveTree == 2 && ExcludeSites == 1 && Search_Strategy == 2 && Save_2_4 == 0 ? 0 : 1;
     }},
};

TEST(DriverHeadless, OptionDialogs) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  test::TempFolder tmp;
  for (const auto& c : kDialogs) {
    std::string script = tmp.file("keys.txt", c.keys);
    EXPECT_EXIT(run_headless(script, c.body), ::testing::ExitedWithCode(0), "") << c.name;
  }
}

TEST(DriverHeadless, OutOfMemoryEndsTheProgramWhateverTheAnswer) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  test::TempFolder tmp;
  // N: the prompt returns and the caller's status ends the program; Y: the
  // prompt itself ends it, with 1 as well. Other keys are ignored.
  EXPECT_EXIT(run_headless(tmp.file("n.txt", "x n"), []() -> int { out_of_memory(1); }),
              ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT(run_headless(tmp.file("y.txt", "Y"), []() -> int { out_of_memory(1); }),
              ::testing::ExitedWithCode(1), "");
  // Any allocation of the program that fails comes to the same prompt (the
  // handler is called as operator new calls it; a real exhaustion is run
  // under a memory limit by the end-to-end tests).
  for (const char* answer : {"n", "Y"})
    EXPECT_EXIT(run_headless(tmp.file("a.txt", answer),
                             []() -> int {
                               guard_allocations();
                               std::get_new_handler()();
                               return 0;
                             }),
                ::testing::ExitedWithCode(1), "")
        << answer;
}

TEST(DriverHeadless, SaturationNoteOnTheBottomLine) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  test::TempFolder tmp;
  EXPECT_EXIT(
      run_headless(tmp.file("none.txt", ""),
                   [] {
                     // p = 0.8 between sequences 1 and 4 saturates Jukes-Cantor.
                     test::put_sequences({"AAAAAAAAAA", "AAAAAAAAAC", "AAAAAAAACC", "CCCCCCCCAA"});
                     DataType = 2;
                     DistanceType = 3;
                     Const = 0.75f;
                     compute_distances();
                     std::string row;
                     for (int c = 0; c < plat::kCols; ++c)
                       row.push_back(static_cast<char>(plat::cell(c, 24).ch));
                     if (row.find(" 3 pairs saturated or without comparable sites") ==
                         std::string::npos)
                       return 1;
                     DistanceType = 1;
                     compute_distances();  // nothing saturated: the note goes
                     row.clear();
                     for (int c = 0; c < plat::kCols; ++c)
                       row.push_back(static_cast<char>(plat::cell(c, 24).ch));
                     return row.find("saturated") == std::string::npos ? 0 : 2;
                   }),
      ::testing::ExitedWithCode(0), "");
}

// The warning box holds 69 characters: a long file name is shortened, the
// words around it are kept whole.
TEST(DriverHeadless, WarningAboutALongFileNameKeepsItsWords) {
  // Forked, so the child writes into this test's folder.
  GTEST_FLAG_SET(death_test_style, "fast");
  test::TempFolder tmp;
  const std::string keys = tmp.file("keys.txt", "snap box Enter");
  const std::string screen = tmp.str() + "/screen.txt";
  auto body = [&] {
    std::string prog = "analysis_tests", k = "--keys=" + keys, sc = "--screen=" + screen;
    char* argv[] = {prog.data(), k.data(), sc.data(), nullptr};
    int argc = 3;
    plat::init(argc, argv);
    warn_about_file(" Cannot open the distance matrix ",
                    "/data/a_really_long_data_set_name_for_testing_the_boxes.DIS", "! ");
    plat::exit_program(0);
  };
  EXPECT_EXIT(body(), ::testing::ExitedWithCode(0), "");
  std::FILE* f = std::fopen(screen.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::string text;
  for (int c; (c = std::fgetc(f)) != EOF;) text.push_back(static_cast<char>(c));
  std::fclose(f);
  EXPECT_NE(text.find(" Cannot open the distance matrix ..."), std::string::npos) << text;
  EXPECT_NE(text.find("boxes.DIS! "), std::string::npos) << text;
}

}  // namespace
}  // namespace fen
