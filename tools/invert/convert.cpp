/*
 * Converts one alignment file into its site file and returns the exit status. The input is read
 * whole, split into lines, parsed by the reader that detect_format selects, checked, cleared of
 * ambiguity codes and then written. Parsers report bad input by throwing BadInput, which
 * convert_file turns into a message with file and line. Once parsing has begun, a BadInput or a
 * failed write also removes an old site file.
 */
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/path_names.h"
#include "platform/platform.h"
#include "tools/invert/alignment.h"

namespace invert {
namespace {
namespace fs = std::filesystem;

std::string file_part(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

Alignment read_alignment(const Lines& lines) {
  switch (detect_format(lines)) {
    case Format::Fasta:
      return read_fasta(lines);
    case Format::Phylip:
      return read_phylip(lines);
    case Format::Nexus:
      return read_nexus(lines);
    case Format::Clustal:
      return read_clustal(lines);
    case Format::Mega:
      return read_mega(lines);
    case Format::Unknown:
      break;
  }
  // The message points at the first line that is not blank, the one the format was judged by. If
  // there is none, the file counts as empty.
  for (const TextLine& l : lines)
    if (l.text.find_first_not_of(" \t") != std::string::npos)
      throw BadInput(l.number, "unknown format (not FASTA, PHYLIP, NEXUS, Clustal or MEGA)");
  throw BadInput(1, "the file is empty: no sequences");
}

// A site file left from an earlier conversion must not outlive a failed one.
void remove_stale(const std::string& pos, std::ostream& err) {
  // With an error code these calls do not throw, so a failed removal cannot hide the error already
  // reported.
  std::error_code ec;
  if (fs::is_regular_file(pos, ec) && fs::remove(pos, ec))
    err << "invert: removed the old site file " << pos << "\n";
}

}  // namespace

int convert_file(const std::string& arg, std::ostream& err) {
  const std::string input = plat::resolve_path(arg);
  std::error_code ec;
  if (fs::is_directory(input, ec)) {
    err << "invert: " << arg << ": is a folder, not a sequence file\n";
    return 1;
  }
  // Binary mode hands over the bytes as they are, without line end translation.
  std::ifstream in(input, std::ios::binary);
  if (!in) {
    err << "invert: " << arg << ": cannot open it\n";
    return 1;
  }
  std::ostringstream buf;
  buf << in.rdbuf();
  if (in.bad()) {
    err << "invert: " << input << ": cannot read it\n";
    return 1;
  }
  const std::string pos = plat::resolve_path(plat::replace_extension(input, "POS"));
  // Compares the files themselves, not the spelling of their paths, so a link or another case of
  // the extension is caught too. This must come before the steps that write or remove pos, or they
  // would destroy the input. If pos does not exist, the result is false.
  if (fs::equivalent(input, pos, ec)) {
    err << "invert: " << input << ": is a site file already; give the sequence file\n";
    return 1;
  }
  const Lines lines = split_lines(buf.str());
  Alignment a;
  size_t replaced = 0;
  try {
    a = read_alignment(lines);
    check_alignment(a, lines.empty() ? 0 : lines.back().number, input, err);
    replaced = replace_ambiguity_codes(a);
  } catch (const BadInput& e) {
    err << "invert: " << input;
    if (e.line > 0) err << ":" << e.line;
    err << ": " << e.what() << "\n";
    remove_stale(pos, err);
    return 1;
  }
  std::string why;
  if (!write_atomically(pos, site_file_text(a, site_file_title(file_part(input), a.seqs.size())),
                        why)) {
    err << "invert: " << pos << ": " << why << "\n";
    remove_stale(pos, err);
    return 1;
  }
  // After the site file is written, so that a failure's message comes first.
  if (replaced)
    err << "invert: " << input << ": note: " << replaced << " IUPAC ambiguity code"
        << (replaced == 1 ? "" : "s") << " written as N (missing data)\n";
  return 0;
}

}  // namespace invert
