// CarNet: an empty class kept for a later link to the car maker's online service.
#include "CarNet.h"

CarNet::~CarNet() {}
