#pragma once

// The address the user copied from a web browser. Reading the clipboard works
// on X11 and on Wayland while one of the program's windows is active.

#include <string>

#include "app/AddressSource.h"

namespace quillon {

// Reads the clipboard's text (GrabbableAddress decides whether it is an
// address). Needs a QGuiApplication; without one there is no address. Main
// thread only.
class TClipboardAddressSource : public TAddressSource {
public:
    std::string CurrentAddress() override;
};

}  // namespace quillon
