/*
 * Builds one row of station parameters from a table of defaults, applies the caller's changes,
 * then derives the column definitions and writes the packet. Changes must be finished before the
 * definitions are made, because a field's position in the table is also its column index.
 */
#include "ParametrosTeste.h"

#include "platform/cds/CdsWriter.h"

#include <vector>

void gravaParametrosTeste(const std::string& caminho,
                          const std::map<std::string, std::string>& dados) {
    struct Campo { std::string nome; zel::FieldType tipo; std::string valor; };
    std::vector<Campo> campos = {
        {"INCOR1", zel::FieldType::Int, "12960962"},  {"INCOR2", zel::FieldType::Int, "14737632"},
        {"INCOR3", zel::FieldType::Int, "8683643"},   {"INCOR4", zel::FieldType::Int, "8421504"},
        {"INCOR5", zel::FieldType::Int, "15658734"},  {"INCOR6", zel::FieldType::Int, "8388608"},
        {"CDFILIAL", zel::FieldType::String, ""},     {"CDCAIXA", zel::FieldType::String, ""},
        {"IDESQUEMA", zel::FieldType::String, "002"}, {"UTILIZAIMPFIS", zel::FieldType::Boolean, "false"},
        {"IDTIPOPROX", zel::FieldType::String, ""},
    };
    for (const auto& [chave, valor] : dados) {
        std::string nome = chave;
        // The map sorts '-' ahead of letters, so a removed field stays out even when another key
        // sets it.
        if (nome[0] == '-') {
            std::erase_if(campos, [&](const Campo& c) { return c.nome == nome.substr(1); });
            continue;
        }
        bool texto = false;
        // With "INCOR1:string" the suffix is cut, INCOR1 is matched and its type becomes String,
        // so even "abc" can be written. A name not in the table changes nothing.
        if (auto p = nome.find(":string"); p != std::string::npos) {
            nome.erase(p);
            texto = true;
        }
        for (auto& c : campos)
            if (c.nome == nome) {
                c.valor = valor;
                if (texto)
                    c.tipo = zel::FieldType::String;
            }
    }
    std::vector<zel::FieldDef> defs;
    for (const auto& c : campos) {
        zel::FieldDef d;
        d.name = c.nome;
        d.type = c.tipo;
        if (c.tipo == zel::FieldType::Int)
            d.size = 4;
        else if (c.tipo == zel::FieldType::Boolean)
            d.size = 2;
        else {
            d.size = 1;
            d.varying = true;
            d.width = 20;
        }
        defs.push_back(d);
    }
    zel::DataPacketBuilder b(defs);
    b.addRow();
    for (std::size_t i = 0; i < campos.size(); ++i) {
        const auto& c = campos[i];
        // The setter must match the type declared above. stoll throws on a value that does not
        // start with a number, before any file is written; a Boolean is true only for exactly
        // "true", so "TRUE" gives false.
        if (c.tipo == zel::FieldType::Int)
            b.setInt(i, std::stoll(c.valor));
        else if (c.tipo == zel::FieldType::Boolean)
            b.setBool(i, c.valor == "true");
        else
            b.setBytes(i, c.valor);
    }
    zel::CdsWriter::writeFile(caminho, b.finish());
}
