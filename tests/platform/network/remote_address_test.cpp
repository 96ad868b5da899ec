#include "platform/network/remote_address.h"

#include <gtest/gtest.h>

namespace {

struct AddressCase {
    const char* url;
    bool allowed;
};

class RemoteAddressTest : public ::testing::TestWithParam<AddressCase> { };

TEST_P(RemoteAddressTest, AllowsHttpsOrLoopbackHttpOnly)
{
    EXPECT_EQ(isAllowedRemoteAddress(QUrl(QString::fromUtf8(GetParam().url))), GetParam().allowed)
        << GetParam().url;
}

INSTANTIATE_TEST_SUITE_P(Addresses, RemoteAddressTest,
    ::testing::Values(AddressCase { "https://example.org/path", true },
        AddressCase { "HTTPS://example.org", true },
        AddressCase { "http://example.org", false },
        AddressCase { "http://127.0.0.1:8080/x", true },
        AddressCase { "http://127.3.4.5/x", true },
        AddressCase { "http://localhost:9/", true },
        AddressCase { "http://[::1]:9/", true },
        AddressCase { "http://127.0.0.1.example.org/", false },
        AddressCase { "http://10.0.0.1/", false },
        AddressCase { "https://user:secret@example.org/", false },
        AddressCase { "https:///nohost", false },
        AddressCase { "file:///etc/passwd", false },
        AddressCase { "ftp://example.org/", false },
        AddressCase { "", false }));

} // namespace
