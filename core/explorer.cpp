#include "core/explorer.h"

ExplorerState explorerState;
void explorer_main() {}
void init_explorer(ExplorerState&) {}
void show_all_fields(const ExplorerState&) {}
bool wait_for_event(ExplorerState&) { return false; }
void apply_pending_window(ExplorerState&) {}
bool run_command(ExplorerState&, bool) { return false; }
