#pragma once
// The platform's dataset provider: runs its query afresh and packs every row,
// with the field definitions, into one data packet. Text columns carry their
// declared width, or without one the width of their longest value (a memo
// past what a string field holds); numbers come as floating point or integers, never as
// fixed-point decimals; with Constraints, a NOT NULL column that the driver
// reports is marked required.

#include "zelplataforma_export.h"
#include "platform/cds/DataPacket.h"
#include "platform/core/Exception.h"

#include <QObject>

namespace zel {

class TADOQuery;

class ZELPLATAFORMA_EXPORT TDataSetProvider : public QObject {
    Q_OBJECT
public:
    explicit TDataSetProvider(QObject* owner = nullptr);
    ~TDataSetProvider() override;

    TADOQuery* DataSet = nullptr;
    bool Constraints = true;

    // The query is closed first and left closed; its errors propagate.
    DataPacket GetData();
};

} // namespace zel
