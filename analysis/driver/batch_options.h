// fenlak's command-line form: one analysis of one data file, no screen.
#pragma once

#include <cstdint>
#include <string>

namespace fen {

// Each field holds the value the interactive answer would set; 0 where the
// run decides (the data's kind, the files that exist, the job's thresholds).
struct BatchOptions {
  std::string file;
  int job = 1;                    // 1..7 as the job menu
  std::string tree;               // job 7: the Newick file of the tree to test
  int correction = 0;             // item of the correction menu; 0: by the kind of data
  float gamma = 0.0f;             // 0: not given
  int data_type = 0;              // 2 nucleotides, 1 proteins, 0 by content
  int gaps = 1;                   // 1 complete deletion, 2 pairwise
  int variances = 0;              // 1 rough, 2 full, 3 on demand, 0 the job's own rule
  int significance = 0;           // item of the significance menu; 0: the default 95 %
  int save = 2;                   // 1 every topology, 2 possible candidates
  int strategy = 0;               // 1 neighbourhoods, 2 both, 3 bootstrap; 0 the default
  int scale = 0;                  // item of the scaling menu; 0: the default
  int replications = 0;           // item of the replications menu; 0: the default
  int support_replications = 0;   // item of the support job's menu; 0: the default
  std::string replications_text;  // as given; checked against the job
  int per_replication = 1;        // the support job's tree of a replication: 1 NJ
  int seed = 0;                   // 1..32767; 0 the program's own
  int start = 0;                  // 1 saved ME, 2 saved NJ, 3 new; 0 the first that exists
  bool save_matrix = false;
  bool keep_reports = false;
  int threads = 0;  // 0 every core
  bool quiet = false;
};

enum class BatchParse { Run, Help, Version, UsageError };

// argv as main has it. UsageError leaves its message (without the program
// name) in `error`.
BatchParse parse_batch_options(int argc, char** argv, BatchOptions& o, std::string& error);

// Whether the command line asks for the command-line form at all: any
// argument that is not one of the screen's own options.
bool wants_batch(int argc, char** argv);

const char* batch_usage();

// The --correction name of an item of the correction menus.
const char* correction_option_name(int item);

}  // namespace fen
