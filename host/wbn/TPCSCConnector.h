#pragma once
// The PC/SC card reader component over pcsc-lite. A watcher thread with a
// context of its own follows the selected reader and posts card inserted and
// card removed to this object; they are raised on the GUI thread, inside the
// event loop, never during Init or Open. Freeing the component cancels and
// joins the watcher and drops events not yet delivered.
//
// Nothing that waits on a card runs on the GUI thread. A read (Connect, then
// SendToCard) runs on a read thread of its own, detached, with its own
// context and card connection, which it frees itself once its last call has
// returned; card active and the answer come back through the event loop. A
// card that stops answering holds only that thread: the read is abandoned
// after ReadTimeoutMs, and closing or freeing the component never waits for
// it. One read at most is outstanding per reader in the process; a read
// asked for while an abandoned one still waits on the same reader starts
// once that one has ended.
//
// The events get the component as sender. A handler may free the component
// only later (deleteLater), never inside one of its events. An exception
// thrown out of card inserted or card removed stops at the component (the
// event loop cannot take it); out of card active it leaves Connect.
//
// A reader unplugged or pcscd stopped while open reads as the card taken
// away; the watcher keeps trying quietly and the reader comes back with the
// daemon.
//
// From the process's exit on (an atexit handler armed by the first
// component) no PC/SC call starts on any of these threads and nothing is
// posted; a status wait in progress is cancelled and its watcher joined.
// A child made by fork starts with no read holding a reader; a fork while
// another thread is inside a pcsc-lite call is not supported.

#include "pkg_wbn00738_export.h"
#include "platform/core/Exception.h"

#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Pkg_Wbn00738 {

using TNotifyEvent = std::function<void(QObject* sender)>;

// How a read ended.
struct TCardResponse {
    bool ok = false;       // the card answered: `answer` holds it whole
    bool timedOut = false; // no answer within ReadTimeoutMs: the read was abandoned
    std::string answer;    // status word included
    std::string error;     // why not, naming the reader and the call
    long result = 0;       // the last pcsc-lite result
    // With timedOut: the read never reached the card, since an earlier
    // abandoned read still waits on the reader (it stopped answering).
    bool readerHeld = false;
};
using TResponseEvent = std::function<void(QObject* sender, const TCardResponse& response)>;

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
    // The end of a read started by SendToCard, or its time-out.
    TResponseEvent OnCardResponse;

    // A read with no answer by then (from Connect on) is abandoned.
    static constexpr int ReadTimeoutMs = 3000;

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
    // Stops watching, drops undelivered events and abandons the read.
    void Close();

    // Starts a read: a read thread connects to the card on the reader in
    // shared mode, and card active is raised from the event loop once the
    // connection is up. Without a card the read ends with no event
    // (LastError() says why). Called while connected, it abandons that
    // connection and starts afresh. False without a selected reader.
    bool Connect();
    // Abandons the read and its connection; no event follows.
    void Disconnect();
    // True from card active until the read ends or the card goes (it turns
    // false before card removed is raised; a command already sent still
    // ends with its answer or its failure, within ReadTimeoutMs).
    bool Connected() const;

    // Hands an APDU to the connected read, which transmits it; the whole
    // answer, status word included, or the error, comes through
    // OnCardResponse. A transmit that fails because the card was reset is
    // retried once after reconnecting; one that fails because the card was
    // swapped waits for the reader's next look and is retried once after a
    // reset. One command per read: no card connected, a second command, or
    // an empty one raises zel::Exception.
    void SendToCard(const std::string& apdu);

    // The last pcsc-lite result, for messages.
    long LastError() const;

    // Read threads of every component of the process that have started and
    // not yet ended (their card and context let go). An abandoned read ends
    // when its call returns.
    static int ReadsRunning();

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace Pkg_Wbn00738
