// SPDX-License-Identifier: MIT
#pragma once

namespace lumeto {

// `lumeto doctor`: the "Why do I still show Away?" check as text on standard output, after one
// test nudge while the user keeps still for 3 s. Exit code 0 when every row is well, else 1.
// Needs no display; makes its own QCoreApplication.
int runDoctor(int argc, char** argv);

}  // namespace lumeto
