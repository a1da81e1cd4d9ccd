// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/linux/idle/freedesktop_idle_time_source.h"
#include "platform/linux/idle/mutter_idle_time_source.h"
#include "session_bus_helpers.h"

namespace lumeto::testing {
namespace {

using linux_platform::FreedesktopIdleTimeSource;
using linux_platform::MutterIdleTimeSource;

// Checks the two D-Bus idle time sources against mock services on private buses. The bus comes up
// first, then the mock that claims the service name, if the test has one, then the source, which
// is asked whether it is available and for a reading. The mocks hold milliseconds and the sources
// report seconds, so 125000 must come back as 125.0. A failed reading is returned, not thrown: its
// error text names the service and the D-Bus error.
DbusMock startMutter(const PrivateBus& bus, const std::string& parameters) {
    return DbusMock(bus, mutterMock(parameters));
}

TEST(MutterIdleTimeSourceTest, GetIdletimeIsReadInSeconds) {
    PrivateBus bus;
    DbusMock mutter = startMutter(bus, R"({"IdleTime": 125000})");
    MutterIdleTimeSource source(adapterConnection(bus));

    EXPECT_TRUE(source.isAvailable());
    const IdleReading reading = source.readIdleTime();
    EXPECT_FALSE(reading.failed()) << reading.error;
    EXPECT_DOUBLE_EQ(reading.seconds, 125.0);

    // Every reading asks again; fractions of a second are kept.
    mutter.control(QString::fromLatin1(MutterIdleTimeSource::service),
                   QString::fromLatin1(MutterIdleTimeSource::path), QStringLiteral("SetIdletime"),
                   {QVariant::fromValue<qulonglong>(1500)});
    // 1500 ms over 1000. A source that kept its first answer would still say 125.
    EXPECT_DOUBLE_EQ(source.readIdleTime().seconds, 1.5);
}

TEST(MutterIdleTimeSourceTest, WithoutTheServiceItIsUnavailableAndReadingsFail) {
    PrivateBus bus;
    // No mock is started, so nobody owns the service name and the bus itself answers the call with
    // ServiceUnknown.
    MutterIdleTimeSource source(adapterConnection(bus));

    EXPECT_FALSE(source.isAvailable());
    const IdleReading reading = source.readIdleTime();
    EXPECT_EQ(reading.error,
              "Failed to read idle time from org.gnome.Mutter.IdleMonitor "
              "(org.freedesktop.DBus.Error.ServiceUnknown)");
    EXPECT_EQ(reading.seconds, 0.0);
}

TEST(FreedesktopIdleTimeSourceTest, AvailabilityAndReadings) {
    struct Case {
        const char* name;
        const char* parameters;
        bool available;
        const char* readingPath;  // after isAvailable()
        double seconds;
        // Empty when the reading must succeed.
        const char* error;
    };
    const Case cases[] = {
        {"served on both paths", R"({"IdleTime": 125000})", true, "/org/freedesktop/ScreenSaver",
         125.0, ""},
        {"served on /ScreenSaver only", R"({"IdleTime": 4250, "LegacyPathOnly": true})", true,
         "/ScreenSaver", 4.25, ""},
        // KWin on Wayland.
        {"not supported", R"({"NotSupported": true})", false, "/org/freedesktop/ScreenSaver", 0.0,
         "Failed to read idle time from org.freedesktop.ScreenSaver "
         "(org.freedesktop.DBus.Error.NotSupported)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new bus for each row: the service name is free again and no parameters carry over from
        // the row before.
        PrivateBus bus;
        ScreenSaverMock screenSaver(bus, ScreenSaverMock::Kind::freedesktop, c.parameters);
        FreedesktopIdleTimeSource source(adapterConnection(bus));

        // Asked before readingPath() is compared, because the expected path is the one in place
        // after this call: /ScreenSaver in the row that serves only that path.
        EXPECT_EQ(source.isAvailable(), c.available);
        EXPECT_EQ(source.readingPath().toStdString(), c.readingPath);
        const IdleReading reading = source.readIdleTime();
        EXPECT_EQ(reading.error, c.error);
        EXPECT_DOUBLE_EQ(reading.seconds, c.seconds);
    }
}

TEST(FreedesktopIdleTimeSourceTest, WithoutTheServiceItIsUnavailable) {
    PrivateBus bus;
    FreedesktopIdleTimeSource source(adapterConnection(bus));

    EXPECT_FALSE(source.isAvailable());
    // A reading may be asked for even when isAvailable() said no.
    EXPECT_EQ(source.readIdleTime().error,
              "Failed to read idle time from org.freedesktop.ScreenSaver "
              "(org.freedesktop.DBus.Error.ServiceUnknown)");
}

}  // namespace
}  // namespace lumeto::testing
