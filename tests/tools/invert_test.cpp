/*
 * Turns alignments into site files and checks the results byte by byte: a title, a line of counts,
 * the names, then one row per site with a letter from each sequence. A typical test puts a .SET
 * file in a folder of its own, runs convert() on it in this process, and compares the status, the
 * messages, the .POS file and the list of names left in the folder. Two tests start the built
 * program through the shell instead, for its exit status and for a limit that must not fall on the
 * test process. The last tests read the shipped examples, the distance matrix without converting
 * it.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "platform/path_names.h"
#include "tests/support/temp_folder.h"
#include "tools/invert/alignment.h"

namespace fs = std::filesystem;

namespace {

// Ends in a slash, so a fixture's name can be appended to it directly.
const std::string kFixtures = std::string(VX_FIXTURES) + "/invert/";

using vxtest::read_file;
using vxtest::write_file;

// Bare names of the folder's direct entries, spelled as on disk. Comparing the whole set shows a
// leftover temporary file as well as a missing or differently spelled site file.
std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
  return out;
}

// A private folder for each test, so tests can run in parallel.
struct TempDir : vxtest::TempFolder {
  TempDir() : vxtest::TempFolder("invert-test") {}
};

struct Outcome {
  int status;
  std::string err;
};

// Messages go into a string stream instead of the terminal, so a test can demand an exact text or
// none at all.
Outcome convert(const fs::path& file) {
  std::ostringstream err;
  int status = invert::convert_file(file.string(), err);
  return {status, err.str()};
}

// Everything after the title line.
std::string body(const std::string& site_file) {
  // The title holds the input file's name, so it is dropped before files made from different
  // inputs are compared. Text without a CR LF gives "", and so does a file that could not be read.
  size_t eol = site_file.find("\r\n");
  return eol == std::string::npos ? "" : site_file.substr(eol + 2);
}

// Without a CR LF, find() gives npos and substr() returns the whole text, so a wrong line ending
// shows up in the comparison.
std::string first_line(const std::string& site_file) {
  return site_file.substr(0, site_file.find("\r\n"));
}

}  // namespace

// One alignment of five sequences written by hand in every layout; the
// expected body is its transpose, site by site.
TEST(Invert, EveryFormatGivesTheSameSiteFile) {
  const char* inputs[] = {"aln.fasta",
                          "relaxed_sequential.phy",
                          "relaxed_interleaved.phy",
                          "strict_sequential.phy",
                          "strict_interleaved.phy",
                          "sequential.nex",
                          "interleaved.nex",
                          "aln.aln",
                          "aln.meg"};
  const std::string expected = read_file(kFixtures + "expected_body.POS");
  // A missing fixture reads as "", and so does the body of a missing site file. Without this check
  // the two would compare equal and the test would pass on nothing.
  ASSERT_FALSE(expected.empty());
  for (const char* input : inputs) {
    TempDir dir;
    // The input's own extension stays inside the name, as in CASE_aln.fasta.SET, so each case also
    // shows that only the last extension gives way to POS.
    fs::path set = dir.path / (std::string("CASE_") + input + ".SET");
    fs::copy_file(kFixtures + input, set);
    Outcome r = convert(set);
    EXPECT_EQ(r.status, 0) << input << ": " << r.err;
    EXPECT_EQ(r.err, "") << input;
    fs::path pos = dir.path / (std::string("CASE_") + input + ".POS");
    std::string out = read_file(pos);
    EXPECT_EQ(body(out), expected) << input;
    EXPECT_EQ(first_line(out), std::string("CASE_") + input + ".SET, 5 sequences") << input;
    EXPECT_EQ(names_in(dir.path).size(), 2u) << input << ": a temporary file was left";
  }
}

TEST(Invert, FormatIsRecognisedFromContent) {
  struct Case {
    const char* text;
    invert::Format format;
  };
  // Leading blank lines and blanks do not hide a format, and "#nexus" counts in lower case. A
  // number alone does not make PHYLIP: "4 sequences" has no second count and stays Unknown.
  const Case cases[] = {
      {"\n  >a\nAC\n", invert::Format::Fasta},
      {"  4  10 I\n", invert::Format::Phylip},
      {"#nexus\n", invert::Format::Nexus},
      {"#MEGA\n", invert::Format::Mega},
      {"CLUSTAL W\n", invert::Format::Clustal},
      {"MUSCLE (3.8) multiple sequence alignment\n", invert::Format::Clustal},
      {"4 sequences\n", invert::Format::Unknown},
      {"", invert::Format::Unknown},
  };
  for (const Case& c : cases)
    EXPECT_EQ(invert::detect_format(invert::split_lines(c.text)), c.format) << c.text;
}

// Strict PHYLIP names are ten characters and may hold blanks.
TEST(Invert, StrictPhylipNamesKeepTheirBlanks) {
  TempDir dir;
  // The name is the first ten characters, whatever they are: "Homo sap  " is filled up with blanks
  // that the site file drops, while "Gorilla g." fills all ten and its sites follow with no gap.
  // Site 5 reads A, A, T, A down the sequences, hence the row "AATA".
  write_file(dir.path / "P.SET",
             "4 6\r\nHomo sap  ACGTAC\r\nPan trog  ACGTAA\r\nGorilla g.ACGTTC\r\n"
             "Pongo     AC-TAC\r\n");
  Outcome r = convert(dir.path / "P.SET");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(dir.path / "P.POS"),
            "P.SET, 4 sequences\r\n4, 6,\r\nHomo sap\r\nPan trog\r\nGorilla g.\r\nPongo\r\n"
            "AAAA\r\nCCCC\r\nGGG-\r\nTTTT\r\nAATA\r\nCACC\r\n");
}

TEST(Invert, InterleavedPhylipMayRepeatNames) {
  TempDir dir;
  // The names in the second block must be recognised and skipped, not read as sites or as new
  // sequences. Sequence z becomes ACG plus T-C, which puts its gap last in the fifth row, "AAA-".
  write_file(dir.path / "R.SET", "4 6\nw ACG\nx ACG\ny ACT\nz ACG\n\nw TAC\nx TAA\ny TAC\nz T-C\n");
  Outcome r = convert(dir.path / "R.SET");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(body(read_file(dir.path / "R.POS")),
            "4, 6,\r\nw\r\nx\r\ny\r\nz\r\nAAAA\r\nCCCC\r\nGGTG\r\nTTTT\r\nAAA-\r\nCACC\r\n");
}

struct BadCase {
  const char* what;
  const char* text;
  // Counted from 1 in the input text, blank lines included.
  int line;
  const char* message;  // part of the message
};

const BadCase kBad[] = {
    {"fasta unequal", ">a\nACGT\n>b\nACGT\n>c\nACG\n>d\nACGT\n", 5, "has 3 sites"},
    {"fasta three", ">a\nACGT\n>b\nACGT\n>c\nACGT\n", 6, "only 3 sequences"},
    {"fasta duplicate", ">a\nACGT\n>b\nACGT\n>a x\nACGT\n>d\nACGT\n", 5,
     "two sequences are named \"a\""},
    {"fasta bad char", ">a\nACGT\n>b\nAC1T\n>c\nACGT\n>d\nACGT\n", 4, "character '1'"},
    {"fasta no name", ">a\nACGT\n>  \nACGT\n>c\nACGT\n>d\nACGT\n", 3, "without a name"},
    {"fasta no sites", ">a\n>b\n>c\n>d\n", 1, "no sites"},
    {"dot in first", ">a\nAC.T\n>b\nACGT\n>c\nACGT\n>d\nACGT\n", 1, "site 3 of the first"},
    {"empty", "", 1, "empty"},
    {"unknown format", "\n\nhello there\n", 3, "unknown format"},
    {"phylip no sequences", "0 10\n", 1, "no sequences"},
    {"phylip three", "3 4\na ACGT\nb ACGT\nc ACGT\n", 1, "only 3 sequences"},
    {"phylip short", "4 4\naa ACGT\nbb ACG\ncc ACGT\ndd ACGT\n", 3, "\"bb\" has only 3 of the 4"},
    {"phylip bad char", "4 4\naa ACGT\nbb ACGT\ncc AC#T\ndd ACGT\n", 4, "character '#'"},
    {"phylip missing sequence", "5 4\naa ACGT\nbb ACGT\ncc ACGT\ndd ACGT\n", 5,
     "ends after 4 of the 5"},
    {"phylip duplicate", "4 4\naa ACGT\nbb ACGT\naa ACGT\ndd ACGT\n", 4, "two sequences"},
    {"nexus dot without matchchar",
     "#NEXUS\nbegin data; dimensions ntax=4 nchar=4;\nmatrix\na ACGT\nb AC.T\nc ACGT\nd ACGT\n;\n"
     "end;\n",
     5, "no MATCHCHAR"},
    {"nexus ntax",
     "#NEXUS\nbegin data; dimensions ntax=5 nchar=4;\nmatrix\na ACGT\nb ACGT\n"
     "c ACGT\nd ACGT\n;\nend;\n",
     8, "NTAX says 5"},
    {"nexus short",
     "#NEXUS\nbegin data; dimensions ntax=4 nchar=4;\nmatrix\na ACGT\nb ACG\nc ACGT\nd ACGT\n;\n"
     "end;\n",
     5, "\"b\" has only 3 of the 4"},
    {"nexus no matrix", "#NEXUS\nbegin trees;\ntree t = (a,b,(c,d));\nend;\n", 4,
     "no DATA or CHARACTERS block"},
    {"nexus open comment", "#NEXUS\n[ never closed\nbegin data;\n", 2, "never closed"},
    {"clustal duplicate", "CLUSTAL W\n\na ACGT\nb ACGT\nb ACGT\nd ACGT\n", 5,
     "two sequences are named \"b\""},
    {"clustal unequal", "CLUSTAL W\n\na AC\nb AC\nc AC\nd AC\n\na GT\nb G\nc GT\nd GT\n", 4,
     "has 3 sites"},
    {"mega bad char", "#MEGA\n!Title t;\n#a ACGT\n#b ACGT\n#c AC=T\n#d ACGT\n", 5, "character '='"},
    {"mega late name", "#MEGA\n#a AC\n#b AC\n#c AC\n#d AC\n#a GT\n#e GT\n", 7,
     "not in the first block"},
};

// Each refused input names the file and the line, fails, and leaves no site
// file: not a new one, a temporary one, nor one from an earlier run.
// Nucleotide ambiguity codes count as missing, as other programs count
// them; in a protein alignment the same letters are amino acids.
TEST(Invert, AmbiguityCodesOfNucleotidesWrittenAsN) {
  TempDir dir;
  // 120 letters, 10 of them codes: nucleotides. The same alignment with N
  // written by hand in their places gives the same sites.
  write_file(dir.path / "DNA.SET",
             ">a\nACGTACGTACGTACGTACGTACGTACGTRY\n>b\nACGTACGTACGTACGTACGTACGTACGTKM\n"
             ">c\nACGUACGTACGTACGTACGTACGTACGThv\n>d\nNnGTACGTACGTACGTACGTACGT--SWBD\n");
  write_file(dir.path / "BYHAND.SET",
             ">a\nACGTACGTACGTACGTACGTACGTACGTNN\n>b\nACGTACGTACGTACGTACGTACGTACGTNN\n"
             ">c\nACGUACGTACGTACGTACGTACGTACGTnn\n>d\nNnGTACGTACGTACGTACGTACGT--NNNN\n");
  Outcome r = convert(dir.path / "DNA.SET");
  ASSERT_EQ(r.status, 0) << r.err;
  // The ten are RY, KM, hv and SWBD; the Nn at the start of d is already missing data and is not
  // counted. The note goes with status 0, so it must not be taken for a failure.
  EXPECT_EQ(r.err, "invert: " + (dir.path / "DNA.SET").string() +
                       ": note: 10 IUPAC ambiguity codes written as N (missing data)\n");
  ASSERT_EQ(convert(dir.path / "BYHAND.SET").err, "");
  EXPECT_EQ(body(read_file(dir.path / "DNA.POS")), body(read_file(dir.path / "BYHAND.POS")));

  // Nine bases of ten letters (N aside) is nucleotide; eight is not.
  struct Case {
    const char* seqs;
    bool nucleotide;
  };
  // N and gaps stay out of the count. "ACGTACGTANNNRNN" has 9 bases among 10 remaining letters and
  // passes, "ACGTACGTRR" has 8 of 10 and does not. "----NNNN" leaves no letters to judge by and
  // counts as no nucleotide.
  const Case cases[] = {
      {"ACGTACGTAR", true},           {"ACGTACGTANNNRNN", true}, {"ACGTACGTRR", false},
      {"MKVLAAGIVGLLLAHSDRW", false}, {"----NNNN", false},
  };
  for (const Case& c : cases) {
    invert::Alignment a;
    a.seqs.push_back({"x", c.seqs, 1});
    const std::string before = c.seqs;
    EXPECT_EQ(invert::is_nucleotide(a), c.nucleotide) << c.seqs;
    // Called for every case, nucleotide or not: the function has to make the distinction itself
    // and leave other alignments untouched.
    const size_t n = invert::replace_ambiguity_codes(a);
    if (!c.nucleotide) {
      EXPECT_EQ(n, 0u) << c.seqs;
      EXPECT_EQ(a.seqs[0].sites, before) << c.seqs;
    }
  }

  // A protein alignment keeps every letter, and nothing is said.
  const std::string protein =
      ">p1\nMKRYVHDSWL\n>p2\nMKRYIHDSWL\n>p3\nMKRFVHESWL\n>p4\nMRKYVHDTWL\n";
  write_file(dir.path / "PROT.SET", protein);
  r = convert(dir.path / "PROT.SET");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string b = body(read_file(dir.path / "PROT.POS"));
  // The rows start after the last name. Twelve bytes are two rows of four letters with their CR
  // LF: M in all four, then K, K, K and the R of p4.
  EXPECT_EQ(b.substr(b.find("p4\r\n") + 4, 12), "MMMM\r\nKKKR\r\n");
  EXPECT_EQ(b.find('N'), std::string::npos);
}

TEST(Invert, BadInputIsRefusedAndLeavesNoSiteFile) {
  for (const BadCase& c : kBad) {
    TempDir dir;
    fs::path set = dir.path / "BAD.SET";
    write_file(set, c.text);
    // In lower case on purpose: an old site file must be found and removed even when its spelling
    // differs from BAD.POS.
    write_file(dir.path / "bad.pos", "stale\r\n");
    Outcome r = convert(set);
    EXPECT_NE(r.status, 0) << c.what;
    std::string where = set.string() + ":" + std::to_string(c.line) + ": ";
    EXPECT_NE(r.err.find(where), std::string::npos) << c.what << ": " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
    EXPECT_EQ(names_in(dir.path), std::set<std::string>{"BAD.SET"}) << c.what;
  }
}

// fenlak reads the counts as 16-bit integers: 32767 sites fit, one more
// would wrap round.
TEST(Invert, SiteCountFitsSixteenBits) {
  // The largest value of a signed 16-bit integer and the one after it.
  for (size_t sites : {size_t{32767}, size_t{32768}}) {
    TempDir dir;
    std::string text;
    for (const char* name : {"a", "b", "c", "d"})
      text += std::string(">") + name + "\n" + std::string(sites, 'A') + "\n";
    write_file(dir.path / "W.SET", text);
    Outcome r = convert(dir.path / "W.SET");
    if (sites == 32767) {
      EXPECT_EQ(r.status, 0) << r.err;
      // Ten characters reach past the comma to the CR, so a count with further digits or a sign
      // would not match.
      EXPECT_EQ(body(read_file(dir.path / "W.POS")).substr(0, 10), "4, 32767,\r");
    } else {
      EXPECT_NE(r.status, 0);
      EXPECT_NE(r.err.find("W.SET:1: 32768 sites"), std::string::npos) << r.err;
      EXPECT_FALSE(fs::exists(dir.path / "W.POS"));
    }
  }
}

TEST(Invert, LongNameIsCutWithAWarning) {
  TempDir dir;
  const std::string longname(90, 'n');
  write_file(dir.path / "L.SET", ">a\nAC\n>" + longname + " words\nAG\n>c\nAC\n>d\nTC\n");
  Outcome r = convert(dir.path / "L.SET");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("L.SET:3: warning"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("cut to 79"), std::string::npos) << r.err;
  EXPECT_EQ(read_file(dir.path / "L.POS"), "L.SET, 4 sequences\r\n4, 2,\r\na\r\n" +
                                               std::string(79, 'n') +
                                               "\r\nc\r\nd\r\nAAAT\r\nCGCC\r\n");
}

// Two names that agree in their first 79 characters become one name.
TEST(Invert, NamesEqualAfterCuttingAreDuplicates) {
  TempDir dir;
  const std::string stem(79, 'x');
  // Both names have 80 characters and differ only in the last. Duplicates must therefore be looked
  // for after the cut, or the site file would hold the same name twice.
  write_file(dir.path / "D.SET", ">" + stem + "1\nAC\n>" + stem + "2\nAG\n>c\nAC\n>d\nTC\n");
  Outcome r = convert(dir.path / "D.SET");
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("D.SET:3: two sequences are named"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir.path / "D.POS"));
}

TEST(Invert, ExistingFilesAreFoundIgnoringCase) {
  TempDir dir;
  fs::copy_file(kFixtures + "aln.fasta", dir.path / "Data.Set");
  write_file(dir.path / "data.pos", "old\r\n");
  // Neither file is spelled as asked for. The existing site file is replaced under its own
  // spelling, and the title takes the input's name from the disk, not from the argument.
  Outcome r = convert(dir.path / "DATA.SET");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(names_in(dir.path), (std::set<std::string>{"Data.Set", "data.pos"}));
  EXPECT_EQ(body(read_file(dir.path / "data.pos")), read_file(kFixtures + "expected_body.POS"));
  EXPECT_EQ(first_line(read_file(dir.path / "data.pos")), "Data.Set, 5 sequences");
}

TEST(Invert, NewSiteFileTakesTheExtensionPos) {
  TempDir dir;
  // The dot in the folder's name must not be taken for the start of an extension, nor the first
  // dot in the file's name.
  fs::create_directory(dir.path / "run.2024");
  fs::copy_file(kFixtures + "aln.fasta", dir.path / "run.2024" / "cytb.aligned.set");
  ASSERT_EQ(convert(dir.path / "run.2024" / "cytb.aligned.set").status, 0);
  EXPECT_EQ(names_in(dir.path / "run.2024"),
            (std::set<std::string>{"cytb.aligned.set", "cytb.aligned.POS"}));
}

// Names up to the 255 bytes a folder allows convert; the site file replaces
// a link of its name instead of writing into the link's target; a failed
// write (past a file-size limit) is told and keeps the site file before it.
TEST(Invert, SiteFileIsWrittenWholeUnderAnyLegalName) {
  // With the four characters of the extension these make names of 248 and 255 bytes. At 255
  // nothing can be appended, so a temporary file named after the site file with a suffix would
  // fail to open.
  for (size_t length : {244u, 251u}) {
    TempDir dir;
    const std::string base(length, 'L');
    fs::copy_file(kFixtures + "aln.fasta", dir.path / (base + ".SET"));
    Outcome r = convert(dir.path / (base + ".SET"));
    ASSERT_EQ(r.status, 0) << length << r.err;
    EXPECT_EQ(body(read_file(dir.path / (base + ".POS"))),
              read_file(kFixtures + "expected_body.POS"));
    EXPECT_EQ(names_in(dir.path), (std::set<std::string>{base + ".SET", base + ".POS"}));
  }
  TempDir dir;
  // Sites enough for a site file above the limit of 1 KiB set below.
  std::string fasta;
  for (int k = 0; k < 4; ++k) {
    fasta += ">s" + std::to_string(k) + "\n";
    // Gives each sequence its own pattern of bases: s0 changes letter every 7 sites, s3 about
    // every second. Each site takes 6 bytes with its CR LF, so 400 sites make 2400 bytes of rows
    // alone.
    for (int i = 0; i < 400; ++i) fasta += "ACGT"[(i * (k + 1) / 7) % 4];
    fasta += "\n";
  }
  write_file(dir.path / "X.SET", fasta);
  write_file(dir.path / "elsewhere", "precious");
  // Writing through the link would overwrite "precious". Afterwards X.POS has to be a regular file
  // and the target unchanged.
  fs::create_symlink(dir.path / "elsewhere", dir.path / "X.POS");
  ASSERT_EQ(convert(dir.path / "X.SET").status, 0);
  EXPECT_EQ(read_file(dir.path / "elsewhere"), "precious");
  EXPECT_FALSE(fs::is_symlink(dir.path / "X.POS"));
  // If the file were smaller, the limit below would never be reached and the failed write would go
  // untested.
  ASSERT_GT(fs::file_size(dir.path / "X.POS"), 1024u);
  const std::string prog = std::string(VX_BIN) + "/invert";
  // The limit holds for the shell and what it starts, so the program is run apart from the test
  // process, whose own writes stay unlimited.
  const std::string cmd = "ulimit -f 1; '" + prog + "' '" + (dir.path / "X.SET").string() +
                          "' 2>'" + (dir.path / "err").string() + "'";
  int s = std::system(cmd.c_str());
  // Passing the limit raises SIGXFSZ, which by default kills the process. An ordinary exit with
  // status 1 shows that the write failed with an error the program could report.
  EXPECT_TRUE(WIFEXITED(s) && WEXITSTATUS(s) == 1) << s;
  const std::string err = read_file(dir.path / "err");
  EXPECT_NE(err.find("X.POS: cannot write it: " + std::string(std::strerror(EFBIG))),
            std::string::npos)
      << err;
  // The old site file does not match the set any more: it goes, as after
  // any failed conversion, and no temporary stays.
  EXPECT_EQ(names_in(dir.path), (std::set<std::string>{"X.SET", "elsewhere", "err"}));
}

TEST(Invert, TitleKeepsTheCountWithinTheLine) {
  EXPECT_EQ(invert::site_file_title("CYTB12.SET", 12), "CYTB12.SET, 12 sequences");
  // In full this title would have 104 + 16 = 120 characters. The file name is what gets shortened,
  // so the 16 characters of ", 1234 sequences" survive whole at the end.
  std::string t = invert::site_file_title(std::string(100, 'f') + ".SET", 1234);
  EXPECT_EQ(t.size(), invert::kMaxName);
  EXPECT_EQ(t.substr(t.size() - 16), ", 1234 sequences");
}

TEST(Invert, SiteFileGivenAsInputIsRefusedAndKept) {
  TempDir dir;
  write_file(dir.path / "X.POS", "keep\r\n");
  // The input would also be its own output, found here in another spelling. A refused input
  // normally loses its site file, so this refusal must come without that removal.
  Outcome r = convert(dir.path / "x.pos");
  EXPECT_NE(r.status, 0);
  EXPECT_EQ(read_file(dir.path / "X.POS"), "keep\r\n");
}

TEST(Invert, MissingInputFileFails) {
  TempDir dir;
  Outcome r = convert(dir.path / "NONE.SET");
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("NONE.SET"), std::string::npos);
  // A failure before anything was read must not leave a site file or a temporary one behind.
  EXPECT_TRUE(names_in(dir.path).empty());
}

// The program itself: exit statuses as fenlak sees them.
TEST(Invert, ProgramExitStatus) {
  TempDir dir;
  fs::copy_file(kFixtures + "aln.meg", dir.path / "GOOD.SET");
  write_file(dir.path / "BAD.SET", ">a\nAC\n");
  const std::string prog = std::string(VX_BIN) + "/invert";
  // Gives -1 when the shell itself did not exit normally, which matches none of the statuses
  // expected below.
  auto status = [&](const std::string& args) {
    int s = std::system((prog + args + " 2>/dev/null").c_str());
    return WIFEXITED(s) ? WEXITSTATUS(s) : -1;
  };
  EXPECT_EQ(status(" '" + (dir.path / "GOOD.SET").string() + "'"), 0);
  EXPECT_EQ(body(read_file(dir.path / "GOOD.POS")), read_file(kFixtures + "expected_body.POS"));
  EXPECT_EQ(status(" '" + (dir.path / "BAD.SET").string() + "'"), 1);
  EXPECT_FALSE(fs::exists(dir.path / "BAD.POS"));
  // No argument at all has a status of its own, apart from the 1 of an input that was refused.
  EXPECT_EQ(status(""), 2);
}

// The shipped examples convert, with the sizes they were simulated with.
TEST(Examples, SequenceSetsConvert) {
  struct Case {
    const char* file;
    const char* counts;
  };
  // The number of sequences, then the number of sites, as they stand in the first line after the
  // title.
  const Case cases[] = {{"CYTB12.SET", "12, 600,"}, {"PROT10.SET", "10, 300,"}};
  for (const Case& c : cases) {
    TempDir dir;
    fs::copy_file(std::string(VX_SOURCE) + "/examples/" + c.file, dir.path / c.file);
    Outcome r = convert(dir.path / c.file);
    ASSERT_EQ(r.status, 0) << c.file << ": " << r.err;
    std::string pos = plat::replace_extension((dir.path / c.file).string(), "POS");
    std::string b = body(read_file(pos));
    EXPECT_EQ(b.substr(0, b.find("\r\n")), c.counts) << c.file;
  }
}

// The example matrix in the distance-matrix layout: title, "n, 0,", n
// names, then rows of " %f," values, every line ending CR LF.
TEST(Examples, DistanceMatrixLayout) {
  std::string text = read_file(std::string(VX_SOURCE) + "/examples/TEST8.DIS");
  ASSERT_FALSE(text.empty());
  // The loop below needs this: with a CR LF at the very end, pos lands exactly on the size and the
  // last line is not lost.
  ASSERT_EQ(text.substr(text.size() - 2), "\r\n");
  std::vector<std::string> lines;
  for (size_t pos = 0; pos < text.size();) {
    size_t e = text.find("\r\n", pos);
    ASSERT_NE(e, std::string::npos);
    lines.push_back(text.substr(pos, e - pos));
    pos = e + 2;
  }
  // The first LF in the text has to be the one of the first CR LF, so the title cannot hide a bare
  // LF.
  EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1);
  // Title, counts and 8 names make 10 lines. Rows exist for sequences 2 to 8 only, 7 more, which
  // gives 17.
  ASSERT_EQ(lines.size(), 2u * 8 + 1);
  EXPECT_EQ(lines[1], "8, 0,");
  for (size_t i = 2; i <= 8; ++i) {
    // Row i compares sequence i with those before it. The rows start at index 10, after the title,
    // the counts and the names, so i = 2 reads lines[10] and i = 8 reads lines[16], the last.
    const std::string& row = lines[8 + i];
    size_t values = 0;
    for (size_t at = 0; at < row.size(); ++values) {
      // " d.dddddd," each
      ASSERT_EQ(row[at], ' ') << row;
      size_t comma = row.find(',', at);
      ASSERT_NE(comma, std::string::npos) << row;
      std::string v = row.substr(at + 1, comma - at - 1);
      size_t dot = v.find('.');
      ASSERT_NE(dot, std::string::npos) << row;
      EXPECT_EQ(v.size() - dot - 1, 6u) << row;
      EXPECT_GT(std::stod(v), 0.0) << row;
      // Moves to the blank before the next value. After the last comma at equals the row's length
      // and the loop ends, so text behind that comma would be taken for another value and fail.
      at = comma + 1;
    }
    // The lower triangle without its diagonal: one value in the row of sequence 2, seven in that
    // of sequence 8.
    EXPECT_EQ(values, i - 1) << row;
  }
}
