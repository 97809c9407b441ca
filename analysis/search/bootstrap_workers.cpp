#include "analysis/search/bootstrap_workers.h"

namespace fen {

int bootstrap_workers = 0;

}  // namespace fen
