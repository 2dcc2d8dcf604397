#include "printing/U_Rel_Nota_Avulsa_Certificado_Rotinas.h"

#include "printing/U_Rel_Nota_Avulsa_Certificado_Sanitario.h"

#include "platform/report/TextPrinter.h"

#include <map>
#include <optional>

namespace printing {

namespace {

using platform::report::TextPrinter;

// The routines the module carries: the note's own certificate and guide layouts.
const std::map<QString, RotinaImpressaoCertificado>& rotinas()
{
    static const std::map<QString, RotinaImpressaoCertificado> r{
        {QStringLiteral("ex_impressao_certificado_sanitario"),
         [](TF_Rel_Nota_Avulsa_Certificado_Inspecao& f) { f.imprimeDocumentoPadrao(false); }},
        {QStringLiteral("ex_impressao_guia_transito"),
         [](TF_Rel_Nota_Avulsa_Certificado_Inspecao& f) { f.imprimeDocumentoPadrao(true); }},
    };
    return r;
}

struct Geometria {
    std::optional<int> linhas, colunas, lpi, cpi;
};

void aplica(TextPrinter& rd, const Geometria& g)
{
    if (g.linhas) rd.Lines = *g.linhas;
    if (g.colunas) rd.Columns = *g.colunas;
    if (g.lpi) rd.LinesPerInch = *g.lpi;
    if (g.cpi) rd.CharsPerInch = *g.cpi;
}

std::optional<Geometria> procura(const std::map<QString, Geometria>& tabela, const QString& rotina)
{
    const auto it = tabela.find(rotina.trimmed());
    if (it == tabela.end()) return std::nullopt;
    return it->second;
}

}  // namespace

const RotinaImpressaoCertificado* ProcuraRotinaImpressao(const QString& nome)
{
    const auto it = rotinas().find(nome.trimmed());
    return it == rotinas().end() ? nullptr : &it->second;
}

QStringList NomesRotinasImpressao()
{
    QStringList n;
    for (const auto& [nome, rotina] : rotinas()) n << nome;
    return n;
}

void AplicaGeometriaGuia(const QString& rotina, TextPrinter& rd, const std::function<int()>& comestivel)
{
    static const std::map<QString, Geometria> guias{
        {QStringLiteral("ex_impressao_guia_transito_g01"), {51, {}, {}, {}}},
        {QStringLiteral("ex_impressao_guia_transito_g02"), {57, 155, 8, 20}},
        {QStringLiteral("ex_impressao_guia_transito_g03"), {57, 155, 8, 20}},
        {QStringLiteral("ex_impressao_guia_transito_g04"), {57, 155, 8, 20}},
        {QStringLiteral("ex_impressao_guia_transito_g05"), {44, 136, 6, 20}},
        {QStringLiteral("ex_impressao_guia_transito_g06"), {64, 160, 8, 17}},
        {QStringLiteral("ex_impressao_guia_transito_g07"), {51, 136, 6, 17}},
        {QStringLiteral("ex_impressao_guia_transito_g08"), {48, 133, 6, 17}},
        {QStringLiteral("ex_impressao_guia_transito_g09"), {64, 133, 8, 17}},
        {QStringLiteral("ex_impressao_guia_transito_g10"), {48, {}, {}, {}}},
        {QStringLiteral("ex_impressao_guia_transito_g12"), {44, 136, 6, 17}},
    };
    rd.Lines = 44;
    rd.Columns = 136;
    const QString nome = rotina.trimmed();
    if (nome == QLatin1String("ex_impressao_guia_transito_g11")) {
        aplica(rd, comestivel() != 0 ? Geometria{63, 140, 8, 17} : Geometria{44, 136, 6, 17});
        return;
    }
    if (nome == QLatin1String("ex_impressao_guia_transito_g12")) comestivel();
    if (const auto g = procura(guias, nome)) aplica(rd, *g);
}

void AplicaGeometriaCertificado(const QString& rotina, TextPrinter& rd)
{
    static const std::map<QString, Geometria> certificados{
        {QStringLiteral("ex_impressao_certificado_sanitario_c01"), {51, {}, {}, {}}},
        {QStringLiteral("ex_impressao_certificado_sanitario_c02"), {51, {}, {}, {}}},
        {QStringLiteral("ex_impressao_certificado_sanitario_c03"), {57, 155, 8, 20}},
        {QStringLiteral("ex_impressao_certificado_sanitario_c04"), {57, 155, 8, 20}},
        {QStringLiteral("ex_impressao_certificado_sanitario_c05"), {57, 155, 8, 20}},
        {QStringLiteral("ex_impressao_certificado_sanitario_c06"), {57, 155, 8, 20}},
        {QStringLiteral("ex_impressao_certificado_sanitario_c07"), {57, 155, 8, 20}},
        {QStringLiteral("ex_impressao_certificado_sanitario_c08"), {64, 160, 8, 17}},
        {QStringLiteral("ex_impressao_certificado_sanitario_c09"), {48, 133, 6, 17}},
        {QStringLiteral("ex_impressao_certificado_sanitario_c10"), {64, 133, 8, 17}},
        {QStringLiteral("ex_impressao_certificado_sanitario_c11"), {44, 136, 6, 17}},
        {QStringLiteral("ex_impressao_certificado_sanitario_c12"), {48, 136, 6, 17}},
    };
    if (const auto g = procura(certificados, rotina)) aplica(rd, *g);
    else rd.Lines = 44;
}

}  // namespace printing
