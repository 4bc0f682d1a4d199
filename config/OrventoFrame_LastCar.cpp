// Restoring the last chosen vehicle at start-up.
#include "OrventoFrame.h"

void OrventoFrame::GetlastCar() {}
