// SPDX-License-Identifier: MIT
#include "system/update/update_url_policy.h"

#include <gtest/gtest.h>

#include <string>

namespace lumeto::testing {
namespace {

struct UrlCase {
    std::string url;
    bool allowed;
};

class UpdateUrlPolicyTest : public ::testing::TestWithParam<UrlCase> {};

TEST_P(UpdateUrlPolicyTest, Decides) {
    EXPECT_EQ(isAllowedUpdateURL(GetParam().url), GetParam().allowed) << GetParam().url;
}

INSTANTIATE_TEST_SUITE_P(
    Https, UpdateUrlPolicyTest,
    ::testing::Values(UrlCase{"https://updates.example.org/updates/appcast.xml", true},
                      UrlCase{"HTTPS://updates.example.org/a.zip", true},
                      UrlCase{"https://updates.example.org:8443/a.zip?x=1#f", true},
                      UrlCase{"https://updates.example.org", true},
                      UrlCase{"https://[2001:db8::1]/appcast.xml", true},
                      UrlCase{"https:///appcast.xml", false},  // no host
                      UrlCase{"https://host:0/a", false},      // bad ports
                      UrlCase{"https://host:65536/a", false}, UrlCase{"https://host:/a", false},
                      UrlCase{"https://user:pass@host/a", false}));  // no user info

INSTANTIATE_TEST_SUITE_P(HttpLoopback, UpdateUrlPolicyTest,
                         ::testing::Values(UrlCase{"http://127.0.0.1:8080/appcast.xml", true},
                                           UrlCase{"http://127.1.2.3/appcast.xml", true},
                                           UrlCase{"http://localhost/appcast.xml", true},
                                           UrlCase{"http://LocalHost.:631/x", true},
                                           UrlCase{"http://[::1]:8080/appcast.xml", true},
                                           UrlCase{"http://[0:0:0:0:0:0:0:1]/x", true},
                                           UrlCase{"http://[0::1]/x", true}));

INSTANTIATE_TEST_SUITE_P(
    HttpElsewhere, UpdateUrlPolicyTest,
    ::testing::Values(UrlCase{"http://updates.example.org/appcast.xml", false},
                      UrlCase{"http://128.0.0.1/x", false}, UrlCase{"http://127.0.0.256/x", false},
                      UrlCase{"http://127.0.0/x", false},
                      UrlCase{"http://127.0.0.1.evil.example/x", false},
                      UrlCase{"http://localhost.evil.example/x", false},
                      UrlCase{"http://127.0.0.1@evil.example/x", false},  // user-info trick
                      UrlCase{"http://evil.example\\@127.0.0.1/x", false},
                      UrlCase{"http://[::2]/x", false}, UrlCase{"http://[::1::]/x", false},
                      UrlCase{"http://[::ffff:127.0.0.1]/x", false},
                      UrlCase{"http://[::1/x", false}));

INSTANTIATE_TEST_SUITE_P(OtherSchemesAndGarbage, UpdateUrlPolicyTest,
                         ::testing::Values(UrlCase{"file:///tmp/appcast.xml", false},
                                           UrlCase{"ftp://updates.example.org/a.zip", false},
                                           UrlCase{"javascript:alert(1)", false},
                                           UrlCase{"updates.example.org/appcast.xml", false},
                                           UrlCase{"", false}, UrlCase{"https://", false},
                                           UrlCase{"https://exa mple.org/", false},
                                           UrlCase{" https://example.org/", false},
                                           UrlCase{"https://example.org/\n", false},
                                           UrlCase{"https://ex\xC3\xA4mple.org/", false}));

}  // namespace
}  // namespace lumeto::testing
