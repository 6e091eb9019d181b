#pragma once

// The points in which the two product variants differ. Each program links the one small unit
// of its variant (generated from cmake/variants/<Variant>.cmake), so everything else is built
// once for both.
namespace Variant {
extern const char kPrefix[];
extern const char kDeviceLabel[];
extern const char kUpdateSignature[];
extern const char kHidUtilsName[];
extern const char kCatalogueFile[];
extern const char kMonitorName[];
extern const char kWizardName[];
extern const char kWizardDeviceName[];
extern const char kCliName[];
extern const char kVersion[];
// Where the update file is looked for (the build's OMVO_UPDATE_HOST); empty: no update check.
extern const char kUpdateHost[];
// Whether the wizard's input page has the sensitivity slider.
extern const bool kWizardSensitivity;
} // namespace Variant
