#pragma once

// Prints the input device nodes present, with their USB product name and ids and whether the
// loaded device catalogue takes them for product devices.
void printInputDevices();
