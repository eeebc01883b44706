// The pick list must stay fluid over a large comanda list: opening it
// (construction, show and first paint) and each filter keystroke should take
// less than half a 60 Hz frame (8 ms); a key typed the moment the list has
// opened, before any idle slice has built a search key, less than a frame
// (16 ms).

#include "bench/Figuras.h"

#include "host/wbn/ModeloPesquisa.h"
#include "host/wbn/TfrmPesquisa.h"
#include "platform/cds/TClientDataSet.h"

#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>

using Pkg_Wbn00738::TfrmPesquisa;

namespace {

constexpr int kLinhas = 100000;
constexpr int kCor1 = 0x002C5BCC, kCor2 = 0x00F0F0F0, kCor3 = 0x00602010, kCor5 = 0x00FFFFFF;

const char* const kNomes[] = {"Jos\xE9", "Maria", "Jo\xE3o", "Ana", "Paulo", "Lu\xEDza", "Carlos", "Beatriz"};
const char* const kSobrenomes[] = {"Silva", "Souza", "Pereira", "Oliveira", "Costa", "Ara\xFAjo", "Lima"};

// The comanda list record: nine text fields, as the search shows it. The
// comandas come as a database hands them back unsorted, here in text order
// (1000, 10000, 10001, ...), and a tenth of them alphanumeric, so that the
// list's natural order has work to do.
zel::TClientDataSet& listaGrande() {
    static zel::TClientDataSet cds("cdsConsComan");
    if (cds.Active())
        return cds;
    const char* nomes[] = {"CDCONSUMIDOR", "NMCONSUMIDOR", "CDIDCONSUMIDOR", "NRCPFCONSUMIDOR",
                           "NRRGCONSUMIDOR", "DSCOMANDA", "IDTIPOCONS", "CDFILIAL", "NRVENDAREST"};
    const int larguras[] = {10, 40, 20, 11, 15, 20, 1, 4, 10};
    std::vector<zel::FieldDef> campos;
    for (int i = 0; i < 9; ++i) {
        zel::FieldDef f;
        f.name = nomes[i];
        f.type = zel::FieldType::String;
        f.size = 1;
        f.varying = true;
        f.width = larguras[i];
        campos.push_back(f);
    }
    std::vector<std::string> comandas;
    comandas.reserve(kLinhas);
    for (int r = 0; r < kLinhas; ++r)
        comandas.push_back(r % 10 == 9 ? std::string(1, char('A' + r % 26)) + std::to_string(r) : std::to_string(1000 + r));
    std::sort(comandas.begin(), comandas.end());
    zel::DataPacketBuilder b(campos);
    b.reserve(kLinhas);
    for (int r = 0; r < kLinhas; ++r) {
        b.addRow();
        const std::string n = std::to_string(r);
        b.setBytes(0, n);
        b.setBytes(1, std::string(kNomes[r % 8]) + " " + kSobrenomes[(r / 8) % 7] + " " + n);
        b.setBytes(2, "CR" + n);
        b.setBytes(3, std::to_string(10000000000LL + r * 7919LL));
        b.setBytes(4, std::to_string(200000 + r));
        b.setBytes(5, comandas[std::size_t(r)]);
        b.setBytes(6, r % 3 ? "C" : "F");
        b.setBytes(7, "1");
        b.setBytes(8, std::to_string(r / 3));
    }
    cds.SetData(b.finish());
    return cds;
}

std::unique_ptr<TfrmPesquisa> abre() {
    auto f = std::make_unique<TfrmPesquisa>(&listaGrande(), kCor1, kCor2, kCor3, kCor5);
    f->show();
    f->repaint();
    return f;
}

// The list as the operator finds it a moment after it opened: the idle
// slices have built the search keys.
std::unique_ptr<TfrmPesquisa> abreEEspera() {
    auto f = abre();
    auto* m = dynamic_cast<Pkg_Wbn00738::ModeloPesquisa*>(f->grdPesquisa->model());
    while (!m->chavesProntas())
        QCoreApplication::processEvents();
    return f;
}

void digita(TfrmPesquisa& f, char c) {
    QTest::keyClick(f.edtFiltro, c);
    f.grdPesquisa->viewport()->repaint();
}

void BM_AbrePesquisa(benchmark::State& state) {
    listaGrande();
    for (auto _ : state) {
        auto f = abre();
        benchmark::DoNotOptimize(f.get());
        state.PauseTiming();
        f.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

// One keystroke on a list just opened by `abridor`, the opening untimed.
template <class Abridor> void teclaNaLista(benchmark::State& state, Abridor abridor) {
    for (auto _ : state) {
        state.PauseTiming();
        auto f = abridor();
        state.ResumeTiming();
        digita(*f, 'a');
        state.PauseTiming();
        f.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

// The first keystroke: every row is searched.
void BM_PrimeiraTecla(benchmark::State& state) { teclaNaLista(state, abreEEspera); }

// The key typed right after opening: no idle slice has run, so this one
// keystroke builds every row's search key before it searches.
void BM_TeclaLogoAoAbrir(benchmark::State& state) { teclaNaLista(state, abre); }

// A keystroke that narrows the rows the last one left, and one that widens
// them again (backspace: every row is looked at anew).
void BM_TeclaSeguinte(benchmark::State& state) {
    auto f = abreEEspera();
    digita(*f, '1');
    for (auto _ : state) {
        digita(*f, '2');
        state.PauseTiming();
        QTest::keyClick(f->edtFiltro, Qt::Key_Backspace);
        state.ResumeTiming();
    }
}

void BM_Apaga(benchmark::State& state) {
    auto f = abreEEspera();
    digita(*f, 'm');
    for (auto _ : state) {
        state.PauseTiming();
        QTest::keyClick(f->edtFiltro, 'a');
        state.ResumeTiming();
        QTest::keyClick(f->edtFiltro, Qt::Key_Backspace);
        f->grdPesquisa->viewport()->repaint();
    }
}

// The worst case: a filter typed before any idle slice ran, so it builds
// every row's search key itself (the model alone, without painting).
void BM_ModeloPrimeiroFiltro(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto m = std::make_unique<Pkg_Wbn00738::ModeloPesquisa>(listaGrande());
        state.ResumeTiming();
        m->Filtra(QStringLiteral("a"));
        state.PauseTiming();
        m.reset();
        state.ResumeTiming();
    }
}

// One idle slice of key building, as the list runs it.
void BM_FatiaDeChaves(benchmark::State& state) {
    auto m = std::make_unique<Pkg_Wbn00738::ModeloPesquisa>(listaGrande());
    for (auto _ : state) {
        if (m->PreparaChaves(2048)) {
            state.PauseTiming();
            m = std::make_unique<Pkg_Wbn00738::ModeloPesquisa>(listaGrande());
            state.ResumeTiming();
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Fonts and the style load on the first window the process shows; a
    // station has done that long before its first search.
    {
        auto f = abre();
    }
    using zelbench::registra;
    const auto ms = benchmark::kMillisecond;
    registra("BM_ModeloPrimeiroFiltro", BM_ModeloPrimeiroFiltro)->Unit(ms);
    registra("BM_FatiaDeChaves", BM_FatiaDeChaves)->Unit(ms);
    registra("BM_AbrePesquisa", BM_AbrePesquisa)->Unit(ms);
    registra("BM_PrimeiraTecla", BM_PrimeiraTecla)->Unit(ms);
    registra("BM_TeclaSeguinte", BM_TeclaSeguinte)->Unit(ms);
    registra("BM_Apaga", BM_Apaga)->Unit(ms);
    registra("BM_TeclaLogoAoAbrir", BM_TeclaLogoAoAbrir)->Unit(ms);
    // No baseline: a frame, or half of one, is the bound.
    return zelbench::corre(
        &argc, argv,
        {{"pesquisa_open_100000", "BM_AbrePesquisa", "", {0, 8000}},
         {"pesquisa_key_first_100000", "BM_PrimeiraTecla", "", {0, 8000}},
         {"pesquisa_key_narrowing_100000", "BM_TeclaSeguinte", "", {0, 8000}},
         {"pesquisa_key_backspace_100000", "BM_Apaga", "", {0, 8000}},
         {"pesquisa_key_right_after_open_100000", "BM_TeclaLogoAoAbrir", "", {0, 16000}}})
               ? 1
               : 0;
}
