// The component through the real libpcsclite with no daemon answering
// (PCSCLITE_CSOCK_NAME, set by this test's registration, names a socket
// nobody serves): no readers, no error, no event.

#include "host/wbn/TPCSCConnector.h"

#include "Events.h"

#include <gtest/gtest.h>
#include <winscard.h>

#include <cstdlib>
#include <string>

namespace {

using namespace std::chrono_literals;
using Pkg_Wbn00738::TPCSCConnector;

TEST(no_pcscd, no_daemon_means_no_readers_and_typing_goes_on) {
    const char* socket = std::getenv("PCSCLITE_CSOCK_NAME");
    ASSERT_TRUE(socket && *socket) << "PCSCLITE_CSOCK_NAME must name a socket nobody serves";

    int events = 0;
    TPCSCConnector connector(nullptr);
    connector.OnCardInserted = connector.OnCardActive = connector.OnCardRemoved =
        [&](QObject*) { ++events; };
    EXPECT_TRUE(connector.Init());
    EXPECT_EQ(connector.NumReaders(), 0);
    EXPECT_EQ(connector.LastError(), SCARD_E_NO_SERVICE);
    EXPECT_FALSE(connector.Open());
    EXPECT_FALSE(connector.IsReaderOpen());
    EXPECT_FALSE(connector.Connect());
    EXPECT_FALSE(connector.Connected());
    EXPECT_THROW(connector.SendToCard(std::string("\xFF\xCA\x00\x00\x00", 5)), zel::Exception);
    connector.Close();
    // A second start of the same component behaves alike.
    EXPECT_TRUE(connector.Init());
    EXPECT_EQ(connector.NumReaders(), 0);
    zel::test::RunEvents(200ms);
    EXPECT_EQ(events, 0);
}

} // namespace
