# Variant Omvo: a USB microphone shown to the user as "OMVO-USB".
set(VARIANT_PREFIX "Omvo")
set(VARIANT_DEVICE_LABEL "OMVO-USB")
set(VARIANT_UPDATE_SIGNATURE "OmvoMonitor USB Mac")
set(VARIANT_HAS_VOLUME_CONTROL 1)
set(VARIANT_WIZARD_SENSITIVITY true)
set(VARIANT_WIZARD_DEVICE_NAME "Omvo USB Microphone")
set(VARIANT_CLI "omvoctl")
# The USB ids of the device (as in its catalogue), for software centres: "usb:vVVVVpPPPP".
set(VARIANT_USB_ID "usb:v0D8Cp000C")
