// Reads a tree report into the tables of the tree model.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "display/tree_model.h"

namespace glimdar {

// Larger trees would overflow the 16-bit page width of a ladder-shaped tree.
constexpr uint16_t kMaxOtus = 4094;

// File picker, notice, reading and checks; returns only with a whole tree.
void ReadTreeFile();

// Reads the report from an open file into the tables. Result 0 when the tree
// is complete, else the code of ReportFormatError that the file earns.
int ReadTreeReport(std::FILE* file);

// Steps of the reader; the result is 0 or an error code for ReportFormatError.
int LinkBranch(uint16_t larger, uint16_t smaller);
void PlaceRoot(uint16_t larger, uint16_t smaller);
void ReadBranchValues(double& length, double& stdError);

// The five messages, "*** System halted ***", exit status 1.
[[noreturn]] void ReportFormatError(int code);
const char* FormatErrorMessage(int code);

}  // namespace glimdar
