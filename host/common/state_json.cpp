#include "host/common/state_json.h"

std::string state_json(const ExplorerState&, bool, bool) { return "{}"; }
