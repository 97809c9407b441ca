// The file list picker: a framed list of the entries matching a pattern,
// sub-directories first, a drive menu. Paths are host paths.
#pragma once

#include <cstdint>
#include <string>

namespace kit {

struct FILE_LST {
  char* Buffer = nullptr;               // listed names, each zero-ended; byte 7 before a directory
  char** File_Name_Pointers = nullptr;  // the chosen names, into Buffer
  std::string Wildcard;                 // e.g. "*.SET", or several masks: "*.SET;*.fasta"
  int16_t Number_of_Marked_Files = 0;   // 0: cancelled
  int16_t Drive = 0;                    // 0 = A
  std::string Path;                     // directory of the chosen file
};

// `string` holds the pattern on entry (masks separated by ';', a folder
// before the first one); on return the full path of the chosen file, or
// empty after a cancel.
void dirtab1(std::string& string);
void filelist(FILE_LST* OUT_OF_PROGRAM);
void free_filelist(FILE_LST* STR);

}  // namespace kit
