#pragma once
// The pick list's table model: the visible fields of a client dataset's
// packet, read in place (only the cells on screen become QStrings), narrowed
// by a filter as the operator types.

#include "pkg_wbn00738_export.h"
#include "platform/cds/DataPacket.h"
#include "platform/core/Exception.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QString>

#include <string>
#include <vector>

namespace zel { class TClientDataSet; }

namespace Pkg_Wbn00738 {

// The pick list's failure as the operator reads it (what could not be done,
// what to do next), causa, the technical reason, as its detail.
zel::Exception FalhaDaLista(const std::string& causa);

class PKG_WBN00738_TEST_EXPORT ModeloPesquisa : public QAbstractTableModel {
public:
    struct Coluna {
        int indice = -1;          // column of the packet
        zel::FieldType tipo = zel::FieldType::String;
        QString rotulo;
        int largura = 0;          // display width, in characters
    };

    // The dataset's visible fields, in order. A visible field its packet
    // lacks is an error naming the field and the dataset.
    explicit ModeloPesquisa(const zel::TClientDataSet& cds, QObject* parent = nullptr);

    // Backgrounds of even and odd rows; the text takes whichever of black
    // and white reads on each.
    void defineCores(const QColor& fundoPar, const QColor& fundoImpar);

    int rowCount(const QModelIndex& pai = {}) const override;
    int columnCount(const QModelIndex& pai = {}) const override;
    QVariant data(const QModelIndex& indice, int papel) const override;
    QVariant headerData(int secao, Qt::Orientation orientacao, int papel) const override;

    const std::vector<Coluna>& colunas() const { return colunas_; }

    // Keeps the rows in which some visible field holds filtro as a
    // substring, case and accents ignored ("joao" finds "Jo\xE3o"); the
    // empty filter keeps them all. A filter
    // that holds the last one may look only at the rows that one kept.
    // The rows stand in natural order of the comanda (DSCOMANDA, folded as
    // the filter is, numbers by value); with a filter, those whose comanda
    // equals it come first, then those whose comanda begins with it, then
    // the other matches. A list without that column keeps its packet order.
    void Filtra(const QString& filtro);

    // Builds the search keys of up to linhas more rows; true once every row
    // has its key. The list calls it while idle, so that the first keystroke
    // finds the keys made; Filtra makes whatever is still missing.
    bool PreparaChaves(std::size_t linhas);
    bool chavesProntas() const { return inicio_.size() == total_ + 1; }

    // The packet row shown at a row of the list; -1 out of range.
    int linhaDoPacote(int linhaVista) const;
    std::size_t totalLinhas() const { return total_; }

private:
    QString textoCelula(std::size_t linha, const Coluna& c) const;
    void acrescentaCampo(std::string& destino, std::size_t linha, const Coluna& c) const;
    void ordena();
    void agrupa(const std::string& agulha);
    bool contem(std::size_t linha, const std::string& agulha) const;
    void procuraEmTodas(const std::string& agulha);

    zel::DataPacket pacote_;
    std::vector<Coluna> colunas_;
    std::size_t total_ = 0;

    bool semFiltro_ = true;        // every row shows; linhas_ unused
    std::vector<int> linhas_;      // packet rows the filter keeps, as shown
    std::vector<int> achados_;     // the same rows in packet order
    std::vector<int> ordem_;       // the packet rows in natural order of the comanda
    std::vector<unsigned char> grupo_; // scratch of agrupa, a byte a row
    int colunaComanda_ = -1;       // in colunas_; its key leads each row's keys
    std::string filtro_;           // the last filter's search key, Windows-1252
    bool filtroImpossivel_ = false;

    // One arena: for each row its visible fields as search keys (lower
    // case, accents off), each followed by a byte no filter holds, so no
    // match spans two fields; the comanda's key comes first.
    // inicio_[r]..inicio_[r + 1] is row r. Built after the list
    // opens, so opening costs nothing of it; inicio_.size() - 1 rows are built.
    std::string chaves_;
    std::vector<std::size_t> inicio_{0};

    QColor fundo_[2];
    QColor texto_[2];
};

} // namespace Pkg_Wbn00738
