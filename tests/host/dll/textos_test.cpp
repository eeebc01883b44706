// The host library's text functions, the footer, the message table and the
// check of a data-module result.

#include "GravadorMensagens.h"

#include "host/dll/Mensagem.h"
#include "host/dll/TMessages.h"
#include "host/dll/Textos.h"
#include "platform/cds/DataPacket.h"

#include <gtest/gtest.h>

using namespace dll;

// The last case is a string of length one holding a NUL byte. Its length counts, so it is not
// empty, though a test that stopped at the first NUL would say it was.
TEST(textos, empty_string_is_true_only_for_the_empty_text) {
    EXPECT_TRUE(EmptyString(""));
    EXPECT_FALSE(EmptyString(" "));
    EXPECT_FALSE(EmptyString(std::string(1, '\0')));
}

// Zero and negative counts both give an empty text and not an error. The \xE7 case shows that a
// single Windows-1252 byte above 7F is repeated as it stands.
TEST(textos, replicate_repeats_and_gives_empty_for_no_count) {
    struct Caso { std::string texto; int vezes; std::string esperado; };
    const Caso casos[] = {
        {"*", 3, "***"}, {"ab", 2, "abab"}, {"*", 1, "*"}, {"*", 0, ""}, {"*", -2, ""}, {"", 5, ""},
        {"\xE7", 2, "\xE7\xE7"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(Replicate(c.texto, c.vezes), c.esperado) << c.texto << " x " << c.vezes;
}

// The template argument is spelled out so that the literals become std::string and the results are
// compared by content, not as pointers.
TEST(textos, iif_picks_by_the_flag) {
    EXPECT_EQ(iif<std::string>(true, "a", "b"), "a");
    EXPECT_EQ(iif<std::string>(false, "a", "b"), "b");
}

// Two digits make one byte, so the ten digits of "FFCA000000" give five. Its expected value needs
// an explicit length, as a literal with NUL bytes would otherwise end after CA.
TEST(textos, hex2bin_reads_pairs_of_either_case) {
    struct Caso { std::string hex; std::string bytes; };
    const Caso casos[] = {
        {"FFCA000000", std::string("\xFF\xCA\x00\x00\x00", 5)},
        {"ffca", "\xFF\xCA"},
        {"0aB9", "\x0A\xB9"},
        {"", ""},
    };
    for (const auto& c : casos)
        EXPECT_EQ(Hex2Bin(c.hex), c.bytes) << c.hex;
}

// Positions are counted from 1: in "FFGA" the G has index 2 and is reported as 3. A blank is not
// skipped but refused like any other character that is not a digit.
TEST(textos, hex2bin_names_the_text_and_the_fault) {
    struct Caso { std::string hex; std::string trecho; };
    const Caso casos[] = {
        {"FFC", "n\xFAmero \xEDmpar de d\xEDgitos (3)"},
        {"FFGA", "\"G\" na posi\xE7\xE3o 3 n\xE3o \xE9 um d\xEDgito hexadecimal"},
        {"F-", "\"-\" na posi\xE7\xE3o 2 n\xE3o \xE9 um d\xEDgito hexadecimal"},
        {" F", "\" \" na posi\xE7\xE3o 1"},
    };
    for (const auto& c : casos) {
        try {
            Hex2Bin(c.hex);
            // Reached only if nothing was thrown. It records the failure without leaving the test,
            // so the remaining cases still run.
            ADD_FAILURE() << c.hex << " was accepted";
        } catch (const zel::Exception& e) {
            const std::string m = e.what();
            EXPECT_NE(m.find("\"" + c.hex + "\""), std::string::npos) << m;
            EXPECT_NE(m.find(c.trecho), std::string::npos) << m;
        }
    }
}

TEST(textos, bin2hexext_spells_bytes_as_asked) {
    // The length of 9 keeps the final NUL byte, which has to appear as the last "00" of the 18
    // digits.
    const std::string id("\x04\xA1\xB2\xC3\xD4\xE5\xF6\x90\x00", 9);
    EXPECT_EQ(Bin2HexExt(id, false, true), "04A1B2C3D4E5F69000");
    EXPECT_EQ(Bin2HexExt(id, false, false), "04a1b2c3d4e5f69000");
    // The first flag puts a blank between bytes, with none after the last; the second selects
    // upper case.
    EXPECT_EQ(Bin2HexExt("\x0A\xFF", true, true), "0A FF");
    EXPECT_EQ(Bin2HexExt("", true, true), "");
    // The round trip uses the form without blanks, since Hex2Bin refuses them.
    EXPECT_EQ(Hex2Bin(Bin2HexExt(id, false, true)), id);
}

// The code is shown only for exactly "S", so "s" hides it, and its letters are recased whatever
// the input: "vmk00461" and "VMK00461" both give "Vmk00461". The " - " before it appears only when
// both parts are there, so an empty code leaves "F1 - Menu Fiscal" with nothing trailing.
TEST(textos, footer_by_fiscal_flag_and_code_switch) {
    struct Caso { bool fiscal; std::string codigo; std::string mostra; std::string esperado; };
    const Caso casos[] = {
        {true, "VMK00461", "S", "F1 - Menu Fiscal - Vmk00461"},
        {false, "VMK00461", "S", "Vmk00461"},
        {true, "VMK00461", "N", "F1 - Menu Fiscal"},
        {false, "VMK00461", "N", ""},
        {false, "VMK00461", "s", ""},
        {false, "vmk00461", "S", "Vmk00461"},
        {true, "", "S", "F1 - Menu Fiscal"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(MontaRodapeGeral(c.fiscal, c.codigo, c.mostra), c.esperado)
            << c.fiscal << " " << c.codigo << " " << c.mostra;
}

// Each line is a key, a bar and a text. An unknown key, a key with an empty text and a line
// without a bar all give "", so a caller cannot tell these apart from the result.
TEST(textos, message_table_matches_the_whole_key_byte_for_byte) {
    TMessages msg;
    msg.Messages = {"VALOR_INVALIDO|Valor inv\xE1lido.", "Tel_Inv|N\xFAmero de telefone inv\xE1lido.",
                    "Tel_Inv_Cel|Formato: (XX) 9 XXXX-XXXX.", "Vazio|", "sem barra",
                    "Barra|a|b", "Tel_Inv|segunda"};
    struct Caso { std::string chave; std::string texto; };
    const Caso casos[] = {
        {"VALOR_INVALIDO", "Valor inv\xE1lido."},
        {"Tel_Inv", "N\xFAmero de telefone inv\xE1lido."}, // the first line of a key wins
        {"Tel_Inv_Cel", "Formato: (XX) 9 XXXX-XXXX."},
        {"Tel", ""},              // a prefix of a key is not the key
        {"valor_invalido", ""},   // case counts
        {"VALOR_INVALIDO ", ""},
        {"Vazio", ""},
        {"Barra", "a|b"},         // the text runs from the first bar
        {"sem barra", ""},
        {"", ""},
    };
    for (const auto& c : casos)
        EXPECT_EQ(msg.Msg(c.chave), c.texto) << c.chave;
}

namespace {

// Builds the smallest useful packet: one text column and one row holding "0042". setBytes names
// only the column, so the row has to be added first.
zel::DataPacket pacoteDeUmaLinha() {
    zel::FieldDef campo;
    campo.name = "DSCOMANDA";
    campo.type = zel::FieldType::String;
    campo.width = 20;
    zel::DataPacketBuilder b({campo});
    b.addRow();
    b.setBytes(0, "0042");
    return b.finish();
}

} // namespace

// The show flag is on in both calls, yet nothing may be recorded: a packet comes back equal to the
// one given, and an empty variant comes back empty.
TEST(mensagem_metodo, passes_a_packet_or_nothing_through_without_a_word) {
    GravadorMensagens gravador;
    const zel::DataPacket pacote = pacoteDeUmaLinha();
    const zel::OleVariant r =
        MensagemMetodo(pacote, true, 0, "getConsComan", "Cli_Hqz00915", "1 - 2 - 1", "002");
    ASSERT_TRUE(r.isPacket());
    EXPECT_EQ(r.AsPacket(), pacote);
    EXPECT_TRUE(MensagemMetodo(zel::OleVariant(), true, 0, "getConsComan", "", "", "").isEmpty());
    EXPECT_TRUE(gravador.mensagens().empty());
}

// A text in place of a packet is taken as the error. One message is presented and then EAbort is
// thrown, so the caller stops there instead of using the text as data. The detail joins the
// operation and its parameters, here "getConsComan (1 - 2 - 1)".
TEST(mensagem_metodo, shows_an_error_text_then_aborts_silently) {
    GravadorMensagens gravador;
    const std::string erro = "ORA-12541: TNS:n\xE3o h\xE1 listener";
    EXPECT_THROW(MensagemMetodo(erro, true, 0, "getConsComan", "Cli_Hqz00915", "1 - 2 - 1", "002"),
                 zel::EAbort);
    ASSERT_EQ(gravador.mensagens().size(), 1u);
    const MensagemInfo& m = gravador.mensagens()[0];
    // The text whole as the data module gave it; the call behind the details.
    EXPECT_EQ(m.texto, erro);
    EXPECT_EQ(m.detalhe, "getConsComan (1 - 2 - 1)");
    EXPECT_EQ(m.operacao, "getConsComan");
    EXPECT_EQ(m.tipo, tmErro);
    EXPECT_EQ(m.idEsquema, "002");
    EXPECT_EQ(m.opcao1, "N");
    EXPECT_EQ(m.dataset, nullptr);
}

// The flag governs only the message. The abort still happens, so a caller that asks for silence
// must be ready for EAbort as well.
TEST(mensagem_metodo, without_the_show_flag_only_aborts) {
    GravadorMensagens gravador;
    EXPECT_THROW(MensagemMetodo("falhou", false, 0, "getConsComan", "", "", ""), zel::EAbort);
    EXPECT_TRUE(gravador.mensagens().empty());
}
