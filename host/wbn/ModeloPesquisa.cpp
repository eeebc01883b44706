#include "host/wbn/ModeloPesquisa.h"

#include "host/dll/Aparencia.h"
#include "host/dll/Janela.h"
#include "host/dll/Textos.h"
#include "host/dll/Trad.h"
#include "platform/cds/TClientDataSet.h"
#include "platform/core/Win1252.h"

#include <QDate>
#include <QLocale>
#include <QTime>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <type_traits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Pkg_Wbn00738 {
namespace {

constexpr char kSeparador = '\x01';

// The search key of a Windows-1252 byte: letters in lower case, and the
// letters that carry an accent (a base letter with marks above or below, as
// Unicode decomposes them) as their base letter, so that "joao" finds
// "Jo\xE3o". Letters of their own (\xC6, \xD0, \xD8, \xDE, \xDF, \x8C) keep
// their letter in lower case; every other byte stands for itself.
constexpr std::array<unsigned char, 256> tabelaChave() {
    std::array<unsigned char, 256> t{};
    for (int i = 0; i < 256; ++i)
        t[std::size_t(i)] = static_cast<unsigned char>(i);
    for (int i = 'A'; i <= 'Z'; ++i)
        t[std::size_t(i)] = static_cast<unsigned char>(i + 32);
    // 0xC0..0xDF: each capital's base letter, "." where it has none; the
    // small letters at 0xE0..0xFF follow them, but for 0xFF (y diaeresis,
    // whose capital sits at 0x9F) below 0xDF's sharp s.
    constexpr char kBase[] = "aaaaaa.ceeeeiiii.nooooo..uuuuy..";
    static_assert(sizeof kBase == 33);
    for (int i = 0; i < 32; ++i) {
        const auto maiuscula = std::size_t(0xC0 + i), minuscula = std::size_t(0xE0 + i);
        if (kBase[i] != '.')
            t[maiuscula] = t[minuscula] = static_cast<unsigned char>(kBase[i]);
        else if (i != 0x17 && i != 0x1F) // the signs x and /, and the sharp s
            t[maiuscula] = static_cast<unsigned char>(minuscula);
    }
    t[0xFF] = t[0x9F] = 'y';
    t[0x8A] = t[0x9A] = 's'; // S caron
    t[0x8E] = t[0x9E] = 'z'; // Z caron
    t[0x8C] = 0x9C;          // OE
    return t;
}
constexpr auto kChave = tabelaChave();

void acrescentaChave(std::string& destino, std::string_view texto) {
    const std::size_t antes = destino.size();
    destino.append(texto);
    for (std::size_t i = antes; i < destino.size(); ++i)
        destino[i] = char(kChave[static_cast<unsigned char>(destino[i])]);
}

QString textoInteiro(auto v) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return QString::fromLatin1(buf, r.ptr - buf);
}

// Day 1 is 0001-01-01, as the data packet counts.
QDate dataDoDia(std::int64_t dia) {
    return QDate(1, 1, 1).addDays(dia - 1);
}

QString textoValor(const zel::Value& v) {
    return std::visit(
        [](const auto& x) -> QString {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, zel::Null>)
                return {};
            else if constexpr (std::is_same_v<T, bool>)
                return x ? QStringLiteral("True") : QStringLiteral("False");
            else if constexpr (std::is_same_v<T, std::int64_t> || std::is_same_v<T, std::uint64_t>)
                return textoInteiro(x);
            else if constexpr (std::is_same_v<T, double>)
                return QLocale::system().toString(x, 'g', 15);
            else if constexpr (std::is_same_v<T, zel::Bcd>) {
                QString s = QString::fromLatin1(x.decimal.data(), qsizetype(x.decimal.size()));
                s.replace(QLatin1Char('.'), QLocale::system().decimalPoint());
                return s;
            } else if constexpr (std::is_same_v<T, zel::Date>)
                return dataDoDia(x.days).toString(QStringLiteral("dd/MM/yyyy"));
            else if constexpr (std::is_same_v<T, zel::Time>)
                return QTime(0, 0).addMSecs(x.ms).toString(QStringLiteral("HH:mm:ss"));
            else if constexpr (std::is_same_v<T, zel::DateTime>) {
                constexpr double kDia = 86400000.0;
                const double dias = std::floor(x.ms / kDia);
                const int resto = int(x.ms - dias * kDia);
                return dataDoDia(std::int64_t(dias)).toString(QStringLiteral("dd/MM/yyyy")) +
                       QLatin1Char(' ') + QTime(0, 0).addMSecs(resto).toString(QStringLiteral("HH:mm:ss"));
            } else if constexpr (std::is_same_v<T, std::string>)
                return zel::toQString(x);
            else
                return QString::fromUtf16(x.data(), qsizetype(x.size()));
        },
        v);
}

// The first occurrence of agulha in [inicio, inicio + tamanho), or null.
// One byte is found with memchr. Longer texts look for their first and last
// bytes sixteen places at a time and compare only where both stand: the
// arena is mostly digits, so a text's first digit alone stops the scan every
// few bytes.
const char* procura(const char* inicio, std::size_t tamanho, const std::string& agulha) {
    const std::size_t n = agulha.size();
    if (n == 0 || tamanho < n)
        return n == 0 ? inicio : nullptr;
    if (n == 1)
        return static_cast<const char*>(std::memchr(inicio, agulha[0], tamanho));
    const char* p = inicio;
    const char* const fim = inicio + (tamanho - n + 1); // where a match may start
#if defined(__SSE2__)
    const __m128i primeiro = _mm_set1_epi8(agulha[0]);
    const __m128i ultimo = _mm_set1_epi8(agulha[n - 1]);
    for (; fim - p >= 16; p += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i z = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 1));
        auto candidatos = unsigned(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmpeq_epi8(a, primeiro), _mm_cmpeq_epi8(z, ultimo))));
        for (; candidatos; candidatos &= candidatos - 1) {
            const char* c = p + __builtin_ctz(candidatos);
            if (std::memcmp(c + 1, agulha.data() + 1, n - 2) == 0)
                return c;
        }
    }
#endif
    for (; p < fim; ++p)
        if (*p == agulha[0] && std::memcmp(p + 1, agulha.data() + 1, n - 1) == 0)
            return p;
    return nullptr;
}

// The order key of a comanda's search key: each run of digits becomes a
// mark, the count of its digits without leading zeros, then those digits.
// The mark ('0') stands only where a run begins, so keys compare byte by
// byte as the natural order does: "2" before "10", "a2" before "a10",
// numbers before letters.
void acrescentaOrdem(std::string& destino, std::string_view chave) {
    constexpr char kMarca = '0';
    auto digito = [](char c) { return c >= '0' && c <= '9'; };
    for (std::size_t i = 0; i < chave.size();) {
        if (!digito(chave[i])) {
            destino.push_back(chave[i++]);
            continue;
        }
        while (i < chave.size() && chave[i] == '0')
            ++i;
        const std::size_t inicio = i;
        while (i < chave.size() && digito(chave[i]))
            ++i;
        destino.push_back(kMarca);
        destino.push_back(char(std::min<std::size_t>(i - inicio, 255)));
        // Zeros alone ("000") are the number 0: a count of none.
        destino.append(chave.substr(inicio, i - inicio));
    }
}

struct ItemOrdem {
    std::uint64_t pedaco; // eight bytes of the key from the depth sorted on, big-endian
    std::uint32_t linha;
};

// Sorts the rows [inicio, fim) by their order keys from byte profundidade
// on, ties in row order: eight bytes at a time by a stable radix sort, and
// the rows still tied after those eight, when a key goes on, by the next.
class OrdenaChaves {
public:
    OrdenaChaves(const std::string& chaves, const std::vector<std::uint32_t>& inicio)
        : chaves_(chaves), inicio_(inicio) {}

    void ordena(std::vector<ItemOrdem>& itens) {
        auxiliar_.resize(itens.size());
        faixa(itens.data(), itens.size(), 0);
    }

private:
    std::string_view chave(std::uint32_t linha) const {
        return std::string_view(chaves_).substr(inicio_[linha], inicio_[linha + 1] - inicio_[linha]);
    }

    void carrega(ItemOrdem* itens, std::size_t n, std::size_t profundidade) const {
        for (std::size_t i = 0; i < n; ++i) {
            const std::string_view k = chave(itens[i].linha);
            std::uint64_t v = 0;
            for (std::size_t b = 0; b < 8; ++b) {
                const std::size_t pos = profundidade + b;
                v = (v << 8) | (pos < k.size() ? static_cast<unsigned char>(k[pos]) : 0u);
            }
            itens[i].pedaco = v;
        }
    }

    void faixa(ItemOrdem* itens, std::size_t n, std::size_t profundidade) {
        if (n < 2)
            return;
        carrega(itens, n, profundidade);
        if (n < 32) {
            std::stable_sort(itens, itens + n, [&](const ItemOrdem& a, const ItemOrdem& b) {
                return chave(a.linha).substr(std::min(profundidade, chave(a.linha).size())) <
                       chave(b.linha).substr(std::min(profundidade, chave(b.linha).size()));
            });
            return;
        }
        ItemOrdem* de = itens;
        ItemOrdem* para = auxiliar_.data();
        for (int byte = 0; byte < 8; ++byte) {
            std::array<std::size_t, 257> conta{};
            const int desloca = byte * 8;
            for (std::size_t i = 0; i < n; ++i)
                ++conta[((de[i].pedaco >> desloca) & 0xFF) + 1];
            if (std::find(conta.begin() + 1, conta.end(), n) != conta.end())
                continue; // every row has the same byte here
            for (std::size_t b = 1; b < 257; ++b)
                conta[b] += conta[b - 1];
            for (std::size_t i = 0; i < n; ++i)
                para[conta[(de[i].pedaco >> desloca) & 0xFF]++] = de[i];
            std::swap(de, para);
        }
        if (de != itens)
            std::copy(de, de + n, itens);
        // Rows alike in these eight bytes whose keys go on: the next eight.
        for (std::size_t i = 0; i < n;) {
            std::size_t j = i + 1;
            bool continua = chave(itens[i].linha).size() > profundidade + 8;
            while (j < n && itens[j].pedaco == itens[i].pedaco) {
                continua = continua || chave(itens[j].linha).size() > profundidade + 8;
                ++j;
            }
            if (continua && j - i > 1)
                faixa(itens + i, j - i, profundidade + 8);
            i = j;
        }
    }

    const std::string& chaves_;
    const std::vector<std::uint32_t>& inicio_;
    std::vector<ItemOrdem> auxiliar_;
};

} // namespace

zel::Exception FalhaDaLista(const std::string& causa) {
    return zel::Exception(dll::TextoTraduzido("TfrmPesquisa", "Não foi possível abrir a lista de pesquisa. "
                                                              "Tente de novo; se continuar, chame o suporte."),
                          causa);
}

ModeloPesquisa::ModeloPesquisa(const zel::TClientDataSet& cds, QObject* parent)
    : QAbstractTableModel(parent), pacote_(cds.Data()), total_(pacote_.rowCount()) {
    for (const auto& campo : cds.Fields()) {
        if (!campo->Visible())
            continue;
        Coluna c;
        c.indice = pacote_.indexOf(campo->FieldName());
        if (c.indice < 0)
            throw FalhaDaLista(dll::Formata(dll::TextoTraduzido("ModeloPesquisa", "Não foi possível mostrar a lista do dataset "
                                                                   "\"%1\": seus dados não têm o campo \"%2\""),
                             {cds.Name(), campo->FieldName()}));
        c.tipo = pacote_.fields()[std::size_t(c.indice)].type;
        c.rotulo = zel::toQString(campo->DisplayLabel());
        c.largura = campo->DisplayWidth();
        if (colunaComanda_ < 0 && campo->FieldName() == "DSCOMANDA")
            colunaComanda_ = int(colunas_.size());
        colunas_.push_back(std::move(c));
    }
    defineCores(Qt::white, QColor(0xF0, 0xF0, 0xF0));
    ordena();
}

void ModeloPesquisa::acrescentaCampo(std::string& destino, std::size_t linha, const Coluna& c) const {
    if (c.tipo == zel::FieldType::String)
        acrescentaChave(destino, pacote_.bytes(linha, std::size_t(c.indice)));
    else
        acrescentaChave(destino, zel::toWin1252(textoCelula(linha, c)));
}

void ModeloPesquisa::ordena() {
    ordem_.resize(total_);
    for (std::size_t r = 0; r < total_; ++r)
        ordem_[r] = int(r);
    if (colunaComanda_ < 0 || total_ < 2)
        return;
    // The order keys of every row, once, and a radix sort on them: a
    // comparison sort of the texts would cost several frames at 100,000 rows.
    const Coluna& c = colunas_[std::size_t(colunaComanda_)];
    std::string chaves, chave;
    std::vector<std::uint32_t> inicio;
    inicio.reserve(total_ + 1);
    inicio.push_back(0);
    chaves.reserve(total_ * 12);
    for (std::size_t r = 0; r < total_; ++r) {
        chave.clear();
        acrescentaCampo(chave, r, c);
        acrescentaOrdem(chaves, chave);
        inicio.push_back(std::uint32_t(chaves.size()));
    }
    std::vector<ItemOrdem> itens(total_);
    for (std::size_t r = 0; r < total_; ++r)
        itens[r].linha = std::uint32_t(r);
    OrdenaChaves(chaves, inicio).ordena(itens);
    for (std::size_t r = 0; r < total_; ++r)
        ordem_[r] = int(itens[r].linha);
}

void ModeloPesquisa::defineCores(const QColor& fundoPar, const QColor& fundoImpar) {
    fundo_[0] = fundoPar;
    fundo_[1] = fundoImpar;
    texto_[0] = dll::CorLegivelSobre(fundoPar);
    texto_[1] = dll::CorLegivelSobre(fundoImpar);
}

int ModeloPesquisa::rowCount(const QModelIndex& pai) const {
    if (pai.isValid())
        return 0;
    return int(semFiltro_ ? total_ : linhas_.size());
}

int ModeloPesquisa::columnCount(const QModelIndex& pai) const {
    return pai.isValid() ? 0 : int(colunas_.size());
}

int ModeloPesquisa::linhaDoPacote(int linhaVista) const {
    if (linhaVista < 0 || linhaVista >= rowCount())
        return -1;
    return semFiltro_ ? ordem_[std::size_t(linhaVista)] : linhas_[std::size_t(linhaVista)];
}

QString ModeloPesquisa::textoCelula(std::size_t linha, const Coluna& c) const {
    const auto col = std::size_t(c.indice);
    switch (c.tipo) {
    case zel::FieldType::String:
        return zel::toQString(pacote_.bytes(linha, col));
    case zel::FieldType::WideString: {
        const std::string_view b = pacote_.bytes(linha, col);
        QString s(qsizetype(b.size() / 2), Qt::Uninitialized);
        std::memcpy(s.data(), b.data(), std::size_t(s.size()) * 2);
        return s;
    }
    case zel::FieldType::Bytes:
        return zel::toQString(dll::Bin2HexExt(std::string(pacote_.bytes(linha, col)), false, true));
    default:
        return textoValor(pacote_.value(linha, col));
    }
}

QVariant ModeloPesquisa::data(const QModelIndex& indice, int papel) const {
    const int linha = linhaDoPacote(indice.row());
    if (linha < 0 || indice.column() < 0 || indice.column() >= columnCount())
        return {};
    const Coluna& c = colunas_[std::size_t(indice.column())];
    switch (papel) {
    case Qt::DisplayRole:
        return textoCelula(std::size_t(linha), c);
    case Qt::BackgroundRole:
        return fundo_[indice.row() % 2];
    case Qt::ForegroundRole:
        return texto_[indice.row() % 2];
    case Qt::TextAlignmentRole: {
        const bool numero = c.tipo == zel::FieldType::Int || c.tipo == zel::FieldType::UInt ||
                            c.tipo == zel::FieldType::Float || c.tipo == zel::FieldType::Bcd;
        return int(Qt::AlignVCenter | (numero ? Qt::AlignRight : Qt::AlignLeft));
    }
    default:
        return {};
    }
}

QVariant ModeloPesquisa::headerData(int secao, Qt::Orientation orientacao, int papel) const {
    if (orientacao != Qt::Horizontal || papel != Qt::DisplayRole || secao < 0 || secao >= columnCount())
        return {};
    return colunas_[std::size_t(secao)].rotulo;
}

bool ModeloPesquisa::PreparaChaves(std::size_t linhas) {
    std::size_t r = inicio_.size() - 1;
    const std::size_t fim = std::min(total_, r + linhas);
    if (r == 0)
        chaves_.reserve(total_ * (colunas_.size() * 8 + 16));
    inicio_.reserve(total_ + 1);
    for (; r < fim; ++r) {
        const std::size_t linha = r;
        if (colunaComanda_ >= 0) {
            acrescentaCampo(chaves_, linha, colunas_[std::size_t(colunaComanda_)]);
            chaves_.push_back(kSeparador);
        }
        for (std::size_t i = 0; i < colunas_.size(); ++i) {
            if (int(i) == colunaComanda_)
                continue;
            acrescentaCampo(chaves_, linha, colunas_[i]);
            chaves_.push_back(kSeparador);
        }
        inicio_.push_back(chaves_.size());
    }
    return chavesProntas();
}

bool ModeloPesquisa::contem(std::size_t linha, const std::string& agulha) const {
    const char* inicio = chaves_.data() + inicio_[linha];
    const std::size_t tamanho = inicio_[linha + 1] - inicio_[linha];
    return procura(inicio, tamanho, agulha) != nullptr;
}

// Every row at once: one search through the whole arena, skipping to the
// next row after each hit, so rows without the text cost no call of their own.
void ModeloPesquisa::procuraEmTodas(const std::string& agulha) {
    achados_.clear();
    const char* base = chaves_.data();
    std::size_t pos = 0;
    auto linha = inicio_.begin();
    while (pos < chaves_.size()) {
        const char* achado = procura(base + pos, chaves_.size() - pos, agulha);
        if (!achado)
            break;
        const auto deslocamento = std::size_t(achado - base);
        // Hits come in order, mostly a row or two on: gallop from the last
        // one, then halve what is left.
        auto desde = linha;
        std::size_t passo = 1;
        while (std::size_t(inicio_.end() - desde) > passo && desde[std::ptrdiff_t(passo)] <= deslocamento) {
            desde += std::ptrdiff_t(passo);
            passo *= 2;
        }
        const auto ate = desde + std::ptrdiff_t(std::min(passo + 1, std::size_t(inicio_.end() - desde)));
        linha = std::upper_bound(desde, ate, deslocamento);
        const auto r = std::size_t(linha - inicio_.begin()) - 1;
        achados_.push_back(int(r));
        pos = inicio_[r + 1];
    }
}

// The rows found, from packet order to the order shown: the comanda that
// equals the filter, then those that begin with it, then the rest, each
// group in natural order. One pass over the natural order, marking the
// rows found: cheaper than sorting them.
void ModeloPesquisa::agrupa(const std::string& agulha) {
    linhas_.clear();
    linhas_.reserve(achados_.size());
    if (colunaComanda_ < 0) {
        linhas_ = achados_;
        return;
    }
    const std::size_t n = agulha.size();
    constexpr unsigned char kFora = 3;
    grupo_.assign(total_, kFora);
    // 0: equal, 1: begins with it, 2: any other match.
    for (int r : achados_) {
        const std::size_t inicio = inicio_[std::size_t(r)];
        unsigned char g = 2;
        if (inicio_[std::size_t(r) + 1] - inicio > n &&
            std::memcmp(chaves_.data() + inicio, agulha.data(), n) == 0)
            g = chaves_[inicio + n] == kSeparador ? 0 : 1;
        grupo_[std::size_t(r)] = g;
    }
    std::vector<int> comeca, resto;
    for (int r : ordem_) {
        switch (grupo_[std::size_t(r)]) {
        case 0: linhas_.push_back(r); break;
        case 1: comeca.push_back(r); break;
        case 2: resto.push_back(r); break;
        default: break;
        }
    }
    linhas_.insert(linhas_.end(), comeca.begin(), comeca.end());
    linhas_.insert(linhas_.end(), resto.begin(), resto.end());
}

void ModeloPesquisa::Filtra(const QString& filtro) {
    // Marks typed apart from their letter, or on a letter the code page
    // holds only bare, go the way the keys' accents go.
    QString semMarcas = filtro.normalized(QString::NormalizationForm_D);
    semMarcas.removeIf([](QChar c) { return c.category() == QChar::Mark_NonSpacing; });
    semMarcas = semMarcas.normalized(QString::NormalizationForm_C);
    std::string novo;
    const std::string bytes = zel::toWin1252(semMarcas);
    acrescentaChave(novo, bytes);
    // A character the code page cannot hold matches no row (it would
    // otherwise come through as "?" and match question marks).
    const bool impossivel = zel::toQString(bytes) != semMarcas ||
                            novo.find(kSeparador) != std::string::npos;

    beginResetModel();
    if (novo.empty()) {
        semFiltro_ = true;
        linhas_.clear();
        achados_.clear();
    } else if (impossivel) {
        semFiltro_ = false;
        linhas_.clear();
        achados_.clear();
    } else {
        PreparaChaves(total_);
        // A filter holding the last one keeps a subset of its rows; looking at
        // those alone pays while they are few. When most rows are kept, one
        // pass through the arena is quicker than a search per row.
        const bool estreita = !semFiltro_ && !filtroImpossivel_ && !filtro_.empty() &&
                              novo.find(filtro_) != std::string::npos &&
                              achados_.size() * 4 < total_;
        if (estreita) {
            std::erase_if(achados_, [&](int i) { return !contem(std::size_t(i), novo); });
        } else {
            procuraEmTodas(novo);
        }
        agrupa(novo);
        semFiltro_ = false;
    }
    filtro_ = std::move(novo);
    filtroImpossivel_ = impossivel;
    endResetModel();
}

} // namespace Pkg_Wbn00738
