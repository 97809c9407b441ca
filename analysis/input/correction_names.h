// The distance corrections by number, with the text that the menu shows and
// the reports carry, and the short name that tables and command lines use.
// Header only: the report readers look names up without linking the analysis.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace fen {

// DistanceType: the corrections by their menu item; the last four are for
// nucleotides only.
inline constexpr int16_t kDistProportion = 1;
inline constexpr int16_t kDistPoisson = 2;
inline constexpr int16_t kDistJukesCantor = 3;
inline constexpr int16_t kDistKimura = 4;
inline constexpr int16_t kDistGammaPoisson = 5;
inline constexpr int16_t kDistJukesCantorGamma = 6;
inline constexpr int16_t kDistKimuraGamma = 7;
inline constexpr int16_t kDistTamuraNei = 8;
inline constexpr int16_t kDistTamuraNeiGamma = 9;
inline constexpr int16_t kLastCorrection = kDistTamuraNeiGamma;
// The protein menu offers the first five.
inline constexpr int16_t kLastProteinCorrection = kDistGammaPoisson;

struct CorrectionName {
  int16_t type;            // DistanceType
  const char* text;        // menu item and report text, leading blank included
  const char* short_name;  // tables and command lines
  bool asks_gamma;         // the gamma parameter is asked
  bool reports_gamma;      // the report's text names the gamma parameter
  bool nucleotides_only;
};

inline constexpr CorrectionName kCorrectionNames[] = {
    {kDistProportion, " Proportion of differences", "p-dist", false, false, false},
    {kDistPoisson, " Amino acid (Poisson correction)", "Poisson", false, false, false},
    {kDistJukesCantor, " Jukes & Cantor's (1969) model", "JC69", false, false, false},
    {kDistKimura, " Kimura's (1980) two-parameter model", "K2P", false, false, false},
    {kDistGammaPoisson, " Gamma Poisson correction", "Gamma", true, false, false},
    {kDistJukesCantorGamma, " Jukes & Cantor's + gamma", "jc-gamma", true, true, true},
    {kDistKimuraGamma, " Kimura's 2-parameter + gamma", "k2p-gamma", true, true, true},
    {kDistTamuraNei, " Tamura & Nei's (1993) model", "tn93", false, false, true},
    {kDistTamuraNeiGamma, " Tamura & Nei's (1993) + gamma", "tn93-gamma", true, true, true},
};

// The entry of a DistanceType, or null.
inline constexpr const CorrectionName* correction_name(int type) {
  for (const CorrectionName& c : kCorrectionNames)
    if (c.type == type) return &c;
  return nullptr;
}

// The entry whose text (without its leading blank) begins `text`, the
// longest such; null when none does.
inline const CorrectionName* correction_of_text(std::string_view text) {
  const CorrectionName* best = nullptr;
  std::size_t best_size = 0;
  for (const CorrectionName& c : kCorrectionNames) {
    std::string_view t = c.text;
    while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
    if (t.size() > best_size && text.substr(0, t.size()) == t) {
      best = &c;
      best_size = t.size();
    }
  }
  return best;
}

// The entry of a short name, letters in either case; null when unknown.
inline const CorrectionName* correction_of_short_name(std::string_view name) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (const CorrectionName& c : kCorrectionNames) {
    std::string_view s = c.short_name;
    if (s.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < s.size() && same; ++i) same = lower(s[i]) == lower(name[i]);
    if (same) return &c;
  }
  return nullptr;
}

}  // namespace fen
