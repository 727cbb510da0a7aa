// The escape-time renderer: the START command.
#pragma once

#include "core/explorer.h"

void render_set(ExplorerState& state);
