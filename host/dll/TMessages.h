#pragma once
// The message-table component: lines "key|text", looked up by whole key.

#include "zeldll_export.h"
#include "platform/core/Exception.h"

#include <QObject>
#include <QStringList>
#include <string>
#include <vector>

namespace dll {

class ZELDLL_EXPORT TMessages : public QObject {
    Q_OBJECT
public:
    explicit TMessages(QObject* owner = nullptr);
    // The published string list Messages: Windows-1252 lines "key|text".
    std::vector<std::string> Messages;
    // The text of the line whose whole key equals chave; empty when none does.
    std::string Msg(const std::string& chave) const;
};

} // namespace dll
