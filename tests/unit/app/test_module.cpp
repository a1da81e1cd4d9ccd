// SPDX-License-Identifier: MIT
// A module for the loader's tests, built in three forms: this program's version, another
// version, and without an entry.
#include "test_module.h"

#ifdef LUMETO_TEST_MODULE_VERSION
extern "C" const lumeto::testing::TestModule* lumeto_test_module_v1() {
    static const lumeto::testing::TestModule table{LUMETO_TEST_MODULE_VERSION, 42};
    return &table;
}
#endif
