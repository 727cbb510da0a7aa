#include "platform/mouse_driver.h"

MouseDriver mdrv;
void int33(MouseRegs&) {}
void mdrv_install(bool) {}
void mdrv_move(int, int) {}
void mdrv_press(int) {}
bool mdrv_cursor_visible() { return false; }
