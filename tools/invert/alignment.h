// The converter invert: reads an alignment in one of the common formats and
// writes it site by site as the "POS" file that fenlak reads.
#pragma once

#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace invert {

// Longest name the site file reader keeps.
constexpr size_t kMaxName = 79;
// Fewest sequences a tree can be built from.
constexpr size_t kMinSequences = 4;
// fenlak reads both counts of the site file as 16-bit integers.
constexpr size_t kMaxCount = 32767;

struct Sequence {
  std::string name;
  std::string sites;
  int32_t line = 0;  // where the sequence begins in the input
};

struct Alignment {
  std::vector<Sequence> seqs;
};

// One line of the input, without its line end; numbers count from 1.
struct TextLine {
  std::string text;
  int32_t number = 0;
};
using Lines = std::vector<TextLine>;

// Input that cannot be converted; line 0 means the file as a whole.
struct BadInput : std::runtime_error {
  BadInput(int32_t at, const std::string& what) : std::runtime_error(what), line(at) {}
  int32_t line;
};

enum class Format { Unknown, Fasta, Phylip, Nexus, Clustal, Mega };

// Splits on LF; a CR before it, a byte-order mark and a final ^Z go.
Lines split_lines(const std::string& text);

// Recognises the format from the first line that is not blank.
Format detect_format(const Lines& lines);
const char* format_name(Format f);

Alignment read_fasta(const Lines& lines);
Alignment read_phylip(const Lines& lines);
Alignment read_nexus(const Lines& lines);
Alignment read_clustal(const Lines& lines);
Alignment read_mega(const Lines& lines);

// Characters a site may hold: letters, '-', '?', '*' and '.'.
bool is_site_char(char c);
// Appends the site characters of chunk, skipping blanks and tabs; anything
// else throws BadInput at line.
void append_sites(std::string& sites, std::string_view chunk, int32_t line);
// Printable form of a byte for messages: 'x' or 0x09.
std::string shown_char(char c);

// Cuts long names (a warning each on warn), then refuses too few or too
// many sequences, unequal lengths, no sites or too many, a '.' in the first
// sequence and duplicate names. last_line is where the
// input ends, for the messages that have no better line.
void check_alignment(Alignment& a, int32_t last_line, const std::string& file, std::ostream& warn);

// At least 90 % of the letters that are not N are A, C, G, T or U.
bool is_nucleotide(const Alignment& a);
// In a nucleotide alignment, writes the ambiguity codes R, Y, K, M, S, W,
// B, D, H and V as N (n for lower case), so that the analysis counts them
// as missing, as other programs do, rather than as states of their own.
// Returns how many were replaced; a protein alignment is left as it is.
size_t replace_ambiguity_codes(Alignment& a);

// Whole text of the site file, CR LF line ends.
std::string site_file_text(const Alignment& a, const std::string& title);
// "NAME, n sequences" kept within kMaxName characters.
std::string site_file_title(const std::string& data_file_name, size_t n);

// Writes text to path through a temporary file in the same folder renamed
// into place. False (and no temporary left) on failure, with the reason.
bool write_atomically(const std::string& path, const std::string& text, std::string& why);

// The whole program: converts the file, messages on err; the exit status.
int convert_file(const std::string& arg, std::ostream& err);

}  // namespace invert
