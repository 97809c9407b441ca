#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "uikit/input.h"

namespace {

std::FILE* stream_of(const std::string& text) {
  std::FILE* f = std::tmpfile();
  std::fwrite(text.data(), 1, text.size(), f);
  std::rewind(f);
  return f;
}

struct ReadIntCase {
  const char* text;
  int16_t value;
  int next;  // the character read right after, EOF when none
};

// Values worked out from the rule: digits accumulate in 16 bits, a '-' counts
// only right before them, the ending character is eaten unless it is '\n'.
const ReadIntCase kReadInt[] = {
    {" -12a", -12, EOF},
    {"- 12", 12, EOF},
    {"7\n8", 7, '\n'},
    {"", -1, EOF},
    {"abc", -1, EOF},
    {"--5", -5, EOF},
    {"-x5", 5, EOF},
    {"12 34", 12, '3'},
    {"0", 0, EOF},
    {"32767", 32767, EOF},
    {"32768", -32768, EOF},  // 16-bit wrap, no
                             // overflow check
    {"65537", 1, EOF},
    {"-32768", -32768, EOF},
    {"\r\n42\r\n", 42, '\n'},
};

TEST(ReadInt, TableOfCases) {
  for (const auto& c : kReadInt) {
    std::FILE* f = stream_of(c.text);
    EXPECT_EQ(kit::read_int(f), c.value) << '"' << c.text << '"';
    EXPECT_EQ(std::fgetc(f), c.next) << '"' << c.text << '"';
    std::fclose(f);
  }
}

TEST(ReadInt, SuccessiveNumbersThenEndOfFile) {
  std::FILE* f = stream_of("3 4\n-5\n");
  EXPECT_EQ(kit::read_int(f), 3);
  EXPECT_EQ(kit::read_int(f), 4);
  EXPECT_EQ(kit::read_int(f), -5);
  EXPECT_EQ(kit::read_int(f), -1);
  std::fclose(f);
}

struct FilnamCase {
  const char* name;
  const char* typ;
  const char* result;
};

const FilnamCase kFilnam[] = {
    {"PRIMATES", "TRE", "PRIMATES.TRE"},
    {"PRIMATES.SET", "DIS", "PRIMATES.DIS"},
    {"/data/PRIM.SET", "POS", "/data/PRIM.POS"},
    // Only the file-name part has an extension.
    {"A.B.C", "TRE", "A.B.TRE"},
    {"run.2024/primates", "tre", "run.2024/primates.tre"},
    {"run.2024/primates.aligned.set", "tre", "run.2024/primates.aligned.tre"},
    {"name.", "TRE", "name.TRE"},
    {"", "TRE", ".TRE"},
    {"x.SET", "", "x."},
};

TEST(Filnam, TableOfCases) {
  for (const auto& c : kFilnam) {
    std::string name = c.name;
    kit::filnam(name, c.typ);
    EXPECT_EQ(name, c.result) << c.name << " + " << c.typ;
  }
}

TEST(Filnam, TwoDataSetsOfOneStemKeepApartFiles) {
  std::string a = "primates.aligned.set", b = "primates.raw.set";
  kit::filnam(a, "tre");
  kit::filnam(b, "tre");
  EXPECT_NE(a, b);
}

}  // namespace
