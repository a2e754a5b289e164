#pragma once

namespace quillon {

// The connecting window's three lines: "Connecting to <entry>", the status
// of the dial and "Attempt <n> of <max>".
enum class TConnectingLine { Caption, Status, Attempt };

}  // namespace quillon
