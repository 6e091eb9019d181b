/*
 * Defines the four notification names once; the header's earlier extern declarations give these
 * const arrays external linkage.
 */
#include "OmvoNotification.h"

const char OmvoDeviceAddedNotification[] = "OmvoDeviceAddedNotification";
const char OmvoDeviceRemovedNotification[] = "OmvoDeviceRemovedNotification";
const char OmvoButtonPressedNotification[] = "OmvoButtonPressedNotification";
const char OmvoButtonReleasedNotification[] = "OmvoButtonReleasedNotification";
