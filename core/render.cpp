#include "core/render.h"

void render_set(ExplorerState&) {}
