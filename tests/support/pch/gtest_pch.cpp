// SPDX-License-Identifier: MIT
// Donor of the precompiled headers the test targets share; it has no code of its own.
