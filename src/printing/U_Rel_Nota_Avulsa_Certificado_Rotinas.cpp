/*
 * Finds certificate and guide print routines by name, and sets the text printer's sheet size for
 * named layouts. The two routines share one item loop and differ only in the totals method they
 * pass to it. The loop keeps its line position and sums on the form, where they stand ready when
 * the totals method runs. The geometry functions use tables of their own and print nothing.
 */
#include "printing/U_Rel_Nota_Avulsa_Certificado_Rotinas.h"

#include "printing/U_Rel_Nota_Avulsa_Certificado_Sanitario.h"

#include "platform/data/Query.h"
#include "platform/report/TextPrinter.h"

#include <QLocale>

#include <algorithm>

#include <map>
#include <optional>

namespace printing {

namespace {

using platform::report::TextPrinter;
using platform::report::TextStyle;

// Brazilian notation with a fixed number of decimals: 1234.5 with 2 places gives "1.234,50".
QString numero(double v, int casas)
{
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(v, 'f', casas);
}

// The module's own routine: the products from line 10 on, twelve to a form, each full form
// closed by what it carries over; the last one by the totals block of the layout, the plate
// and the notes under it.
void imprimeItens(TF_Rel_Nota_Avulsa_Certificado_Inspecao& f, const std::function<void()>& totais)
{
    constexpr int kPrimeira = 10, kUltima = 21;
    TextPrinter& rd = f.RDprint;
    // The sheet is only ever enlarged here, so a caller's bigger size is kept.
    rd.Lines = std::max(rd.Lines, 44);
    // The date line of layout A ends at column 138.
    rd.Columns = std::max(rd.Columns, 140);
    rd.CharsPerInch = 17;
    platform::data::Query& q = f.Q_Relatorio;
    q.First();
    // The first row's consignee and destination are stored, and the flag cleared, before the loop
    // calls VerificaDiversos on each row.
    f.Consignatario_Ini = q.FieldByName(QStringLiteral("CONSIGNATARIO")).AsString();
    f.Destino_Ini = q.FieldByName(QStringLiteral("DESTINO")).AsString();
    f.ChecouDiversos = false;
    f.Total_Quantidade = f.Total_Peso = f.Total_Formulario_Qtde = f.Total_Formulario_Peso = 0;
    f.LinIni = f.Lin = kPrimeira;
    for (; !q.Eof(); q.Next()) {
        if (f.Lin > kUltima) {
            rd.Write(kUltima + 1, 5, QStringLiteral("A TRANSPORTAR"), TextStyle::Condensed);
            rd.Write(kUltima + 1, 95, numero(f.Total_Formulario_Qtde, 2).rightJustified(10), TextStyle::Condensed);
            rd.Write(kUltima + 1, 110, numero(f.Total_Formulario_Peso, 3).rightJustified(15), TextStyle::Condensed);
            rd.NewPage();
            f.Lin = f.LinIni;
            // Only the form's sums restart; Total_Quantidade and Total_Peso run on over all forms.
            f.Total_Formulario_Qtde = f.Total_Formulario_Peso = 0;
        }
        f.VerificaDiversos();
        const double quantidade = q.FieldByName(QStringLiteral("QUANTIDADE")).AsFloat();
        const double peso = q.FieldByName(QStringLiteral("PESO")).AsFloat();
        // The cuts keep the text columns apart: 60 characters from column 5 end at 64, and 20 from
        // column 70 end at 89. The numbers are padded on the left so that their decimals line up.
        rd.Write(f.Lin, 5, q.FieldByName(QStringLiteral("DESCRICAO")).AsString().left(60), TextStyle::Condensed);
        rd.Write(f.Lin, 70, q.FieldByName(QStringLiteral("NATUREZA_VOLUME")).AsString().left(20), TextStyle::Condensed);
        rd.Write(f.Lin, 95, numero(quantidade, 2).rightJustified(10), TextStyle::Condensed);
        rd.Write(f.Lin, 110, numero(peso, 3).rightJustified(15), TextStyle::Condensed);
        f.Total_Quantidade += quantidade;
        f.Total_Peso += peso;
        f.Total_Formulario_Qtde += quantidade;
        f.Total_Formulario_Peso += peso;
        ++f.Lin;
    }
    // The loop ended past the last row, so the query goes back to a real record before the totals
    // are printed.
    q.First();
    totais();
    if (!f.edPlaca->Text().trimmed().isEmpty())
        rd.Write(37, 5, QStringLiteral("PLACA: ") + f.edPlaca->Text().trimmed(), TextStyle::Condensed);
    const QString obs = TF_Rel_Nota_Avulsa_Certificado_Inspecao::RemoveChar(f.Memo1->Text()).trimmed();
    if (!obs.isEmpty()) rd.Write(38, 5, obs, TextStyle::Condensed);
}

// The routines the module carries: the certificate on layout A, the guide on layout C.
const std::map<QString, RotinaImpressaoCertificado>& rotinas()
{
    // Built at the first call and kept until the program ends, which is why ProcuraRotinaImpressao
    // can hand out pointers into it. The inner lambdas hold the form by reference, and
    // imprimeItens runs them before it returns.
    static const std::map<QString, RotinaImpressaoCertificado> r{
        {QStringLiteral("ex_impressao_certificado_sanitario"),
         [](TF_Rel_Nota_Avulsa_Certificado_Inspecao& f) { imprimeItens(f, [&f] { f.ImprimeTotaisCertificadoSanitario(); }); }},
        {QStringLiteral("ex_impressao_guia_transito"),
         [](TF_Rel_Nota_Avulsa_Certificado_Inspecao& f) { imprimeItens(f, [&f] { f.ImprimeTotaisGuiaTransitoC(); }); }},
    };
    return r;
}

// An empty value means the printer's present setting stays. The tables fill these by position, so
// the order must hold: {48, 136, 6, 17} is 48 lines at 6 per inch and 136 columns at 17 per inch,
// 8 inches each way.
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

// Returns nothing for an unlisted name, which lets the caller choose its own fallback.
std::optional<Geometria> procura(const std::map<QString, Geometria>& tabela, const QString& rotina)
{
    const auto it = tabela.find(rotina.trimmed());
    if (it == tabela.end()) return std::nullopt;
    return it->second;
}

}  // namespace

// Blanks around the name are ignored but case counts. An unknown name gives a null pointer, which
// the caller must test before calling the routine.
const RotinaImpressaoCertificado* ProcuraRotinaImpressao(const QString& nome)
{
    const auto it = rotinas().find(nome.trimmed());
    return it == rotinas().end() ? nullptr : &it->second;
}

// The names come out sorted, as the map keeps its keys in order.
QStringList NomesRotinasImpressao()
{
    QStringList n;
    for (const auto& [nome, rotina] : rotinas()) n << nome;
    return n;
}

// Starts from 44 lines by 136 columns, which an unlisted name keeps, then applies the layout's own
// values. The g01 layout sets only 51 lines, so it has 136 columns and leaves both densities as
// they were. For g11 and g12 the comestivel function must not be empty, since calling an empty one
// throws.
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
    // Not in the table because its size depends on the answer: nonzero gives 63 lines by 140
    // columns at 8 lines per inch, zero gives 44 by 136 at 6.
    if (nome == QLatin1String("ex_impressao_guia_transito_g11")) {
        aplica(rd, comestivel() != 0 ? Geometria{63, 140, 8, 17} : Geometria{44, 136, 6, 17});
        return;
    }
    if (nome == QLatin1String("ex_impressao_guia_transito_g12")) comestivel();
    if (const auto g = procura(guias, nome)) aplica(rd, *g);
}

// Unlike the guides, no column count is set beforehand: c01 changes the lines to 51 and leaves
// columns and densities as the caller had them. An unlisted name sets 44 lines and nothing else.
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
