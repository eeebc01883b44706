#pragma once
// The PC/SC card reader component over pcsc-lite. A watcher thread with a
// context of its own follows the selected reader and posts card inserted and
// card removed to this object; they are raised on the GUI thread, inside the
// event loop, never during Init or Open. Connect raises card active when it
// succeeds. Freeing the component cancels and joins the watcher and drops
// events not yet delivered.
//
// The events get the component as sender. A handler may free the component
// only later (deleteLater), never inside one of its events. An exception
// thrown out of card inserted or card removed stops at the component (the
// event loop cannot take it); out of card active it leaves Connect.
//
// A reader unplugged or pcscd stopped while open reads as the card taken
// away; the watcher keeps trying quietly and the reader comes back with the
// daemon.

#include "pkg_wbn00738_export.h"
#include "platform/core/Exception.h"

#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Pkg_Wbn00738 {

using TNotifyEvent = std::function<void(QObject* sender)>;

// The calls into pcsc-lite, behind a seam so that tests can make them fail.
class PcscBackend;

class PKG_WBN00738_EXPORT TPCSCConnector : public QObject {
    Q_OBJECT
public:
    explicit TPCSCConnector(QObject* owner, std::shared_ptr<PcscBackend> backend = {});
    ~TPCSCConnector() override;

    TNotifyEvent OnCardInserted;
    TNotifyEvent OnCardActive;
    TNotifyEvent OnCardRemoved;

    // Establishes a context and lists the readers, the first one selected
    // when there is any. No pcscd, or no reader, means no readers: true with
    // NumReaders() 0. Any other failure raises zel::Exception naming the call.
    // Closes and disconnects first when called again.
    bool Init();
    int NumReaders() const;
    // The readers' names as pcscd gives them (UTF-8).
    const std::vector<std::string>& ReaderList() const;
    // Selects a reader, counted from 0; one that Init did not find raises
    // zel::Exception. Selecting another reader while open stops watching.
    void SetReaderNum(int num);
    int ReaderNum() const;

    // Starts watching the selected reader; false when there is none. A card
    // already on the reader is reported as inserted once the loop runs.
    bool Open();
    bool IsReaderOpen() const;
    // Stops watching, drops undelivered events and the card connection.
    void Close();

    // Connects to the card on the reader in shared mode, reconnecting when
    // already connected; raises card active when it succeeds. False, and no
    // event, without a card (LastError() says why).
    bool Connect();
    void Disconnect();
    bool Connected() const;

    // Transmits an APDU; the whole answer, status word included. An error
    // (no card, a failed transmit) raises zel::Exception naming the call.
    std::string GetResponseFromCard(const std::string& apdu);

    // The last pcsc-lite result, for messages.
    long LastError() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace Pkg_Wbn00738
