#pragma once
// The PC/SC card reader component over pcsc-lite. A watcher thread with a
// context of its own follows the selected reader and posts card inserted and
// card removed to this object; they are raised on the GUI thread, inside the
// event loop, never during Init or Open. Connect raises card active when it
// succeeds. Freeing the component cancels and joins the watcher and drops
// events not yet delivered.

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

class ZEL_EXPORT TPCSCConnector : public QObject {
    Q_OBJECT
public:
    explicit TPCSCConnector(QObject* owner, std::shared_ptr<PcscBackend> backend = {});
    ~TPCSCConnector() override;

    TNotifyEvent OnCardInserted;
    TNotifyEvent OnCardActive;
    TNotifyEvent OnCardRemoved;

    // Establishes a context and lists the readers. No pcscd means no readers.
    bool Init();
    int NumReaders() const;
    const std::vector<std::string>& ReaderList() const;
    void SetReaderNum(int num);
    int ReaderNum() const;

    bool Open();
    bool IsReaderOpen() const;
    void Close();

    // Connects to the card on the reader in shared mode, reconnecting when
    // already connected; raises card active when it succeeds.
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
