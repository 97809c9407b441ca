// The analysis' scratch file (the covariances) is named by one variable that
// every test of the process shares: this keeps the name it had and puts it
// back when the object goes, whatever a test pointed it at meanwhile.
#pragma once

#include <string>

#include "analysis/variance/covariance.h"

namespace vxtest {

class ScratchFileName {
 public:
  ScratchFileName() : saved_(fen::covariance_file) {}
  explicit ScratchFileName(const std::string& path) : ScratchFileName() { point(path); }
  ~ScratchFileName() { fen::covariance_file = saved_; }
  ScratchFileName(const ScratchFileName&) = delete;
  ScratchFileName& operator=(const ScratchFileName&) = delete;

  // Names the scratch file; call it after anything that resets the analysis state.
  void point(const std::string& path) const { fen::covariance_file = path; }
  // The name it had before.
  const std::string& saved() const { return saved_; }

 private:
  std::string saved_;
};

}  // namespace vxtest
