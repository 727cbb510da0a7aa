#include "core/zoom.h"

void zoom_command(ExplorerState&) {}
void zoom_by_mouse(ExplorerState&) {}
void zoom_by_keys(ExplorerState&) {}
void pixel_to_plane(const ExplorerState&, int16_t, int16_t, double& re, double& im) { re = im = 0; }
