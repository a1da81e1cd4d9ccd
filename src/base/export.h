// SPDX-License-Identifier: MIT
#pragma once

// The program is an executable over a private core library, with modules loaded when used
// (src/app). Their code is built with hidden symbols, so that loading them binds and relocates
// only what crosses between them: the classes and functions the executable and the modules call
// in the core, and the modules' entries, are marked LUMETO_EXPORT.
#define LUMETO_EXPORT __attribute__((visibility("default")))
