// The component through the real libpcsclite with no daemon answering
// (PCSCLITE_CSOCK_NAME, set by this test's registration, names a socket
// nobody serves): no readers, no error, no event.

#include "host/wbn/TPCSCConnector.h"

#include "Eventos.h"

#include <gtest/gtest.h>
#include <winscard.h>

#include <cstdlib>
#include <string>

namespace {

using namespace std::chrono_literals;
using Pkg_Wbn00738::TPCSCConnector;

TEST(sem_pcscd, no_daemon_means_no_readers_and_typing_goes_on) {
    const char* socket = std::getenv("PCSCLITE_CSOCK_NAME");
    ASSERT_TRUE(socket && *socket) << "PCSCLITE_CSOCK_NAME must name a socket nobody serves";

    int eventos = 0;
    TPCSCConnector conector(nullptr);
    conector.OnCardInserted = conector.OnCardActive = conector.OnCardRemoved =
        [&](QObject*) { ++eventos; };
    EXPECT_TRUE(conector.Init());
    EXPECT_EQ(conector.NumReaders(), 0);
    EXPECT_EQ(conector.LastError(), SCARD_E_NO_SERVICE);
    EXPECT_FALSE(conector.Open());
    EXPECT_FALSE(conector.IsReaderOpen());
    EXPECT_FALSE(conector.Connect());
    EXPECT_FALSE(conector.Connected());
    EXPECT_THROW(conector.SendToCard(std::string("\xFF\xCA\x00\x00\x00", 5)), zel::Exception);
    conector.Close();
    // A second start of the same component behaves alike.
    EXPECT_TRUE(conector.Init());
    EXPECT_EQ(conector.NumReaders(), 0);
    zel::teste::RodaEventos(200ms);
    EXPECT_EQ(eventos, 0);
}

} // namespace
