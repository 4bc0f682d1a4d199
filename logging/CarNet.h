// CarNet: an empty class kept for a later link to the car maker's online service.
#pragma once

// Nothing creates it; it has no members.
class CarNet {
public:
    virtual ~CarNet();
};
