// SPDX-License-Identifier: MIT
#pragma once

// Xlib's Display, without Xlib's macros in every file that includes this one.
struct _XDisplay;

namespace lumeto::linux_platform {

// The XID of the SYNC extension's IDLETIME system counter on `display`, initialising the
// extension on that connection; 0 (None) when the server lacks the extension or the counter.
unsigned long findIdleTimeCounter(_XDisplay* display);

}  // namespace lumeto::linux_platform
