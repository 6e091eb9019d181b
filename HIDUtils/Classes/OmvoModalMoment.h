#pragma once

#include "OmvoHIDUtils.h"

// Marks a scope as a modal moment: device notifications wait until it ends.
class OmvoModalMoment
{
public:
    OmvoModalMoment() { OmvoHIDUtils::beginModalMoment(); }
    ~OmvoModalMoment() { OmvoHIDUtils::endModalMoment(); }
    OmvoModalMoment(const OmvoModalMoment &) = delete;
    OmvoModalMoment &operator=(const OmvoModalMoment &) = delete;
};
