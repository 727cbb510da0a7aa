#include "mouse/mouse.h"

int16_t mousePresent = 0;
int16_t cursorShown = 0;
