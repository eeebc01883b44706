#pragma once
// The comanda data module: one connection to the restaurant database and two
// queries, reached through two plain functions that never raise.

#include "pkg_vmk00461_export.h"
#include "platform/cds/OleVariant.h"
#include "platform/core/Exception.h"

#include <QObject>
#include <QString>
#include <string>

namespace zel {
class TADOConnection;
class TADOQuery;
class TDataSetProvider;
}

namespace Srv_Vmk00461 {

class PKG_VMK00461_EXPORT TrdmTecladoGenerico : public QObject {
    Q_OBJECT
public:
    explicit TrdmTecladoGenerico(QObject* owner = nullptr);
    ~TrdmTecladoGenerico() override;

    zel::TADOConnection* adcTecladoGenerico;
    zel::TADOQuery* adqConsComan;
    zel::TDataSetProvider* dspConsComan;
    zel::TADOQuery* adqComandaMifare;

    void adcTecladoGenericoAfterConnect(QObject* Sender);
    void adcTecladoGenericoBeforeConnect(QObject* Sender);
    void MtsDataModuleActivate(QObject* Sender);
    void MtsDataModuleDeactivate(QObject* Sender);
};

// The one instance; empty until the dialog first needs the database.
PKG_VMK00461_EXPORT extern TrdmTecladoGenerico* rdmTecladoGenerico;

// The comanda list of a branch as a data packet, or the error text.
PKG_VMK00461_EXPORT zel::OleVariant getConsComan(const QString& stCdFilial);
// The comanda of a card, "" when no row holds it, or the error text.
PKG_VMK00461_EXPORT zel::OleVariant getComandaMifare(const QString& stCdCartaoMifare);

// The card lookup with its outcome told apart: the confirm path must never
// take an error text for a comanda.
struct ComandaMifare {
    bool ok = false;
    std::string texto; // the comanda when ok, else the error text
};
ComandaMifare consultaComandaMifare(const QString& stCdCartaoMifare);

// Unit start-up and shut-down, run by the module's load hooks.
void Inicializa();
void Finaliza();

} // namespace Srv_Vmk00461
