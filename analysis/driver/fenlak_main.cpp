/*
 * Chooses between the two ways to run fenlak. Help is dealt with first, with the batch usage, the
 * file list and the status tables joined into one text. A command line that wants_batch accepts
 * then goes wholly to batch_main, whose result becomes the exit status; anything else starts the
 * platform and runs the menus on the screen.
 */
#include <string>

#include "analysis/driver/batch_options.h"
#include "analysis/driver/batch_run.h"
#include "analysis/driver/job_flow.h"
#include "analysis/driver/out_of_memory.h"
#include "platform/platform.h"
#include "platform/program_help.h"

namespace {

const char kFiles[] =
    "\n"
    "On the screen fenlak asks for the kind of data, lets you pick the file and\n"
    "asks every option; run it in the folder of your data. Alignments are listed\n"
    "by their usual extensions (*.SET, *.fasta, *.fas, *.fa, *.fna, *.faa, *.phy,\n"
    "*.phylip, *.nex, *.nexus, *.nxs, *.aln, *.meg), matrices as *.DIS, *.dist,\n"
    "*.dst, *.mat, *.phy. The sequence path asks before it deletes the reports of\n"
    "an earlier run.\n"
    "\n"
    "Files written beside the data file, NAME being its name without the extension\n"
    "  NAME####.tre   a report of every tree kept (serials 0000, 0001, ...)\n"
    "  NAME####.nwk   the Newick twin of each report\n"
    "  NAME.tsv       the summary table: one line per report\n"
    "  NAME.NJ        the NJ topology      NAME.ME   the ME topology\n"
    "  NAME.DIS       the distances, when you choose to save them\n"
    "  NAME.POS       the site file that invert writes\n"
    "  NAME.000 ...   the catalogue of examined topologies (working files)\n"
    "and fenlak.tmp, the covariance scratch file, in the current folder.\n";

const char kScreenStatus[] =
    "\n"
    "Exit status on the screen\n"
    "  0  a normal end, or the out-of-memory prompt answered Y\n"
    "  1  memory could not be had for the data set\n";

}  // namespace

int main(int argc, char** argv) {
  plat::answer_help(argc, argv, "fenlak",
                    std::string(fen::batch_usage()) + kFiles + plat::kPlatformOptionsHelp +
                        kScreenStatus + plat::kPlatformStatusHelp);
  // Must come before plat::init, because batch_main starts the platform itself with init_script.
  if (fen::wants_batch(argc, argv)) return fen::batch_main(argc, argv);
  plat::init(argc, argv);
  // Needed only on this path: a batch run ends on lack of memory through the out_of_memory entry
  // in its answers.
  fen::guard_allocations();
  plat::exit_program(fen::fenlak());
}
