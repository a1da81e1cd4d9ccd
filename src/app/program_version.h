// SPDX-License-Identifier: MIT
#pragma once

// The program's version, defined by the build for every part of src/app that states it: each
// module's table carries it, and the loader takes a module only when the two are the same.
#ifndef LUMETO_VERSION
#error "LUMETO_VERSION: the program's version, defined by the build"
#endif
