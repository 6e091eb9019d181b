# Variant Zant: an e-mail headset shown to the user as "Zant".
set(VARIANT_PREFIX "Zant")
set(VARIANT_DEVICE_LABEL "Zant")
set(VARIANT_UPDATE_SIGNATURE "ZantMonitor Mac")
set(VARIANT_HAS_VOLUME_CONTROL 0)
set(VARIANT_WIZARD_SENSITIVITY false)
set(VARIANT_WIZARD_DEVICE_NAME "E-Mail headset")
set(VARIANT_CLI "zantctl")
# The USB ids of the device (as in its catalogue), for software centres: "usb:vVVVVpPPPP".
set(VARIANT_USB_ID "usb:v0D8Cp0014")
