// The fuelling orders of the trips of the ticked CT-e ("ORDEM DE ABASTECIMENTO"): one order a
// band on half-A4 paper, with the issuer's header, the fuel station, plate, driver, quantity and
// fuel, and the lines to sign; a dividing line after every other order.

#include "U_eDoc_Gerenciador.h"
#include "U_eDoc_Gerenciador_Impressao.h"

#include "framework/U_NORVA.h"
#include "framework/U_Preview.h"

#include "platform/data/Errors.h"
#include "platform/report/Report.h"
#include "platform/ui/Dialogs.h"

namespace edoc_manager {

namespace report = platform::report;
using impressao::fonte;

namespace {

// The query built in criarAbastecimentoViagem has this number written into its text as CHAVE = 5;
// change both together.
constexpr int kChaveViagens = 5;

}  // namespace

// Only prepares the query; previewAbastecimentoViagem opens it. The text and the calculated fields
// are added, not replaced, so this must run once, before the first preview.
void TF_eDoc_Gerenciador::criarAbastecimentoViagem()
{
    data::Query& q = Q_CTE_Viagem_Abastecimento;
    q.DatabaseName = QStringLiteral("Data_Base");
    // One row per order; the odd ones (first, third ...) carry PAG_PAR_IMPAR 1.
    q.SQL.Add("SELECT X.*, MOD(ROW_NUMBER() OVER (ORDER BY X.CODIGO_ORDEM_ABASTECIMENTO), 2) PAG_PAR_IMPAR FROM (");
    // DISTINCT sits inside and ROW_NUMBER outside: the numbering must count finished orders, and a
    // row number in this inner list would make every row different.
    q.SQL.Add("SELECT DISTINCT A.CODIGO_ORDEM_ABASTECIMENTO, E.NOME NOME_EMITENTE, E.CGC_CPF CPF_CNPJ_EMITENTE,");
    q.SQL.Add("       NORVA.FORMATA_CNPJ(E.CGC_CPF) CNPJ_FORMATADO, NORVA.FORMATA_RG_INSCRICAO(E.INSCRICAO_ESTADUAL) IE_FORMATADA,");
    q.SQL.Add("       E.LOGRADOURO RUA_EMITENTE, E.NUMERO_ENDERECO NUMERO_EMITENTE,");
    q.SQL.Add("       E.BAIRRO BAIRRO_EMITENTE, CE.DESCRICAO CIDADE_EMITENTE, CE.UF UF_EMITENTE, E.FONE FONE_EMITENTE,");
    q.SQL.Add("       E.TIPO_ENTIDADE, F.RAZAO_SOCIAL NOME_FORNECEDOR, CF.DESCRICAO CIDADE_FORNECEDOR, CF.UF UF_FORNECEDOR,");
    q.SQL.Add("       EQ.NUMERO_PLACA PLACA, MT.NOME_MATERIAL COMBUSTIVEL, FM.NOME NOME_MOTORISTA,");
    q.SQL.Add("       NORVA.FORMATA_CPF(EMM.CGC_CPF) CPF_MOTORISTA,");
    // A full-tank order prints words in place of an amount; otherwise a QUANTIDADE of 50 prints as
    // "50 LITROS".
    q.SQL.Add("       CASE WHEN A.COMPLETAR_TANQUE = 1 THEN 'COMPLETAR O TANQUE' ELSE TO_CHAR(A.QUANTIDADE) || ' LITROS' END QUANTIDADE,");
    q.SQL.Add("       G.NOME NOME_GERENTE, TRUNC(SYSDATE) DATA");
    q.SQL.Add("  FROM NORVA_FIS.CTE_VIAGEM_ABASTECIMENTO A");
    q.SQL.Add("  JOIN NORVA_FIS.CTE_VIAGEM V ON V.ID_CTE_VIAGEM = A.ID_CTE_VIAGEM");
    // The outer joins from here on keep an order whose issuer, station, vehicle, driver or manager
    // is not on record.
    q.SQL.Add("  LEFT JOIN NORVA_VEN.ENTIDADE E ON E.ID_ENTIDADE = V.ID_ENTIDADE_EMITENTE");
    q.SQL.Add("  LEFT JOIN NORVA_FIN.CIDADE CE ON CE.ID_CIDADE = E.ID_CIDADE");
    q.SQL.Add("  LEFT JOIN NORVA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = A.CODIGO_FORNECEDOR");
    q.SQL.Add("  LEFT JOIN NORVA_FIN.CIDADE CF ON CF.ID_CIDADE = F.ID_CIDADE");
    q.SQL.Add("  LEFT JOIN NORVA_FRO.EQUIPAMENTO EQ ON EQ.ID_BEM = V.CODIGO_VEICULO");
    q.SQL.Add("  LEFT JOIN NORVA_MAT.MATERIAL MT ON MT.CODIGO_MATERIAL = EQ.CODIGO_MATERIAL");
    q.SQL.Add("  LEFT JOIN NORVA_FIS.CTE_VIAGEM_MOTORISTA VM ON VM.ID_CTE_VIAGEM = V.ID_CTE_VIAGEM");
    // Takes the driver row with the lowest id, so a trip with two drivers still gives one row, and
    // one printed order.
    q.SQL.Add("        AND VM.ID_CTE_VIAGEM_MOTORISTA = (SELECT MIN(VM2.ID_CTE_VIAGEM_MOTORISTA)");
    q.SQL.Add("              FROM NORVA_FIS.CTE_VIAGEM_MOTORISTA VM2 WHERE VM2.ID_CTE_VIAGEM = V.ID_CTE_VIAGEM)");
    q.SQL.Add("  LEFT JOIN NORVA_RH.FUNCIONARIO FM ON FM.CODIGO_FUNCIONARIO = VM.CODIGO_FUNCIONARIO");
    q.SQL.Add("  LEFT JOIN NORVA_VEN.ENTIDADE EMM ON EMM.ID_ENTIDADE = FM.ID_ENTIDADE");
    q.SQL.Add("  LEFT JOIN NORVA_VEN.ENTIDADE G ON G.ID_ENTIDADE = V.ID_ENTIDADE_GERENTE");
    // Goes from the CT-e listed under the key to their trips, leaving out manual documents; a null
    // DOCUMENTO_MANUAL counts as not manual. One remaining CT-e is enough to bring in all the open
    // orders of its trip.
    q.SQL.Add(" WHERE A.ID_CTE_VIAGEM IN (SELECT VP.ID_CTE_VIAGEM FROM NORVA_FIS.CTE_VIAGEM_PEDIDO VP");
    q.SQL.Add("                            JOIN NORVA_FIS.CTE C ON C.ID_CTE = VP.ID_CTE");
    q.SQL.Add("                           WHERE VP.ID_CTE IN (SELECT CI.NUMERO FROM NORVA.CLAUSULA_IN CI WHERE CI.CHAVE = 5)");
    q.SQL.Add("                             AND NVL(C.DOCUMENTO_MANUAL, 0) = 0)");
    // An order is dropped once either cancellation column is filled or an entry note is tied to
    // it.
    q.SQL.Add("   AND A.DATA_CANCELAMENTO IS NULL AND A.USUARIO_CANCELAMENTO IS NULL AND A.SEQUENCIAL_NOTA_ENTRADA IS NULL");
    q.SQL.Add(") X ORDER BY X.CODIGO_ORDEM_ABASTECIMENTO");
    // These fields are not in the SELECT. OnCalcFields fills them for each row, and their names
    // must match those used there and, where printed, in montaAbastecimento.
    q.AddCalculatedField(QStringLiteral("P_CNPJ_INSCRICAO_EMITENTE"), data::FieldType::String, 120);
    q.AddCalculatedField(QStringLiteral("P_ENDERECO_EMITENTE"), data::FieldType::String, 250);
    q.AddCalculatedField(QStringLiteral("P_FONE_EMITENTE"), data::FieldType::String, 40);
    q.AddCalculatedField(QStringLiteral("CIDADE_UF_FORNECEDOR"), data::FieldType::String, 80);
    q.AddCalculatedField(QStringLiteral("DESC_CPF_MOTORISTA"), data::FieldType::String, 40);
    q.AddCalculatedField(QStringLiteral("DESC_NOME_MOTORISTA"), data::FieldType::String, 80);
    q.OnCalcFields = [](data::DataSet& ds) {
        const auto s = [&ds](const char* n) { return ds.FieldByName(QString::fromLatin1(n)).AsString().trimmed(); };
        ds.FieldByName(QStringLiteral("P_CNPJ_INSCRICAO_EMITENTE"))
            .SetAsString(QStringLiteral("CNPJ: ") + s("CNPJ_FORMATADO") + QStringLiteral(" ") + QStringLiteral("Insc. Estadual: ") +
                         s("IE_FORMATADA"));
        // The number is the only optional part: "Rua A", "10", "Centro", "Santos" and "SP" give
        // "Rua A, 10, Centro, Santos - SP.", and without a number "Rua A, Centro, Santos - SP."
        QString endereco = s("RUA_EMITENTE");
        if (!s("NUMERO_EMITENTE").isEmpty()) endereco += QStringLiteral(", ") + s("NUMERO_EMITENTE");
        endereco += QStringLiteral(", ") + s("BAIRRO_EMITENTE") + QStringLiteral(", ") + s("CIDADE_EMITENTE") + QStringLiteral(" - ") +
                    s("UF_EMITENTE") + QStringLiteral(".");
        ds.FieldByName(QStringLiteral("P_ENDERECO_EMITENTE")).SetAsString(endereco);
        ds.FieldByName(QStringLiteral("P_FONE_EMITENTE")).SetAsString(QStringLiteral("Fone: ") + s("FONE_EMITENTE"));
        ds.FieldByName(QStringLiteral("CIDADE_UF_FORNECEDOR")).SetAsString(s("CIDADE_FORNECEDOR") + QStringLiteral(" - ") + s("UF_FORNECEDOR"));
        ds.FieldByName(QStringLiteral("DESC_CPF_MOTORISTA")).SetAsString(QStringLiteral("CPF: ") + s("CPF_MOTORISTA"));
        ds.FieldByName(QStringLiteral("DESC_NOME_MOTORISTA")).SetAsString(QStringLiteral("Motorista: ") + s("NOME_MOTORISTA"));
    };
}

// Builds the layout around the form's query. It also leaves pointers to the picture and the
// dividing line in the form; they point into this report's band, so they hold only while the
// report lives. The handlers keep a reference to the form, which must outlive the report.
static std::unique_ptr<report::Report> montaAbastecimento(TF_eDoc_Gerenciador& f)
{
    auto r = std::make_unique<report::Report>();
    r->Title = QStringLiteral("ORDEM DE ABASTECIMENTO");
    // Half of an A4 sheet, whose height is 297 mm. The margins leave 197.3 mm of width, hence the
    // lines drawn to 197.
    r->Page.sizeMm = QSizeF(210, 148.5);
    r->Margins = QMarginsF(6.35, 6.35, 6.35, 6.35);
    r->PrintIfEmpty = false;
    r->SetDataSet(&f.Q_CTE_Viagem_Abastecimento);
    report::Band& b = r->Detail();
    // The margins leave 148.5 - 12.7 = 135.8 mm of height, so a second band of 132 does not fit
    // and each order gets its own page.
    b.Height = 132;
    // The explicit reference return matters here and in dado: a copy would lose the alignment or
    // display format that callers set on the result.
    const auto texto = [&b](QRectF g, const QString& t, const report::ReportFont& fo) -> report::Label& {
        report::Label& l = b.AddLabel(g, t);
        l.Font = fo;
        return l;
    };
    const auto dado = [&b](QRectF g, const char* campo, const report::ReportFont& fo) -> report::DataText& {
        report::DataText& d = b.AddDataText(g, QString::fromLatin1(campo));
        d.Font = fo;
        return d;
    };
    // The picture starts empty; ppRViagemAbastecimentoBeforePrint loads the logo into it.
    f.ppImage1 = &b.AddPicture({0, 0, 32, 18});
    dado({36, 0, 120, 6}, "NOME_EMITENTE", fonte(11, true));
    dado({36, 6, 160, 4.5}, "P_CNPJ_INSCRICAO_EMITENTE", fonte(8));
    dado({36, 10.5, 160, 4.5}, "P_ENDERECO_EMITENTE", fonte(8));
    dado({36, 15, 100, 4.5}, "P_FONE_EMITENTE", fonte(8));
    b.AddLine({0, 21}, {197, 21});
    texto({0, 24, 120, 8}, QStringLiteral("ORDEM DE ABASTECIMENTO"), fonte(14, true));
    texto({130, 25, 16, 6}, QStringLiteral("Nº:"), fonte(10, true));
    dado({146, 25, 50, 6}, "CODIGO_ORDEM_ABASTECIMENTO", fonte(12, true));
    texto({130, 32, 16, 5}, QStringLiteral("DATA:"), fonte(9, true));
    dado({146, 32, 50, 5}, "DATA", fonte(9)).DisplayFormat = QStringLiteral("dd/mm/yyyy");
    const struct {
        double y;
        const char *titulo, *campo;
    } linhas[] = {{40, "POSTO:", "NOME_FORNECEDOR"}, {47, "LOCAL:", "CIDADE_UF_FORNECEDOR"}, {54, "PLACA:", "PLACA"},
                  {61, "MOTORISTA:", "NOME_MOTORISTA"}, {68, "CPF:", "CPF_MOTORISTA"}, {75, "QUANTIDADE:", "QUANTIDADE"},
                  {82, "COMBUSTÍVEL:", "COMBUSTIVEL"}};
    // Values start at 31 and are 166 wide, so they end at 197, level with the rules.
    for (const auto& l : linhas) {
        texto({0, l.y, 30, 5.5}, QString::fromUtf8(l.titulo), fonte(9, true));
        dado({31, l.y, 166, 5.5}, l.campo, fonte(9));
    }
    texto({0, 90, 40, 5}, QStringLiteral("OBSERVAÇÃO:"), fonte(9, true));
    b.AddLine({31, 95}, {197, 95}, 0.1);
    b.AddLine({31, 101}, {197, 101}, 0.1);
    // The lines to sign: the driver (name and CPF), the issuer and the manager.
    const struct {
        double x;
        const char* campo;
    } assinaturas[] = {{0, "DESC_NOME_MOTORISTA"}, {67, "NOME_EMITENTE"}, {134, "NOME_GERENTE"}};
    // Three columns of 62 mm set 67 apart leave gaps of 5: 0 to 62, 67 to 129 and 134 to 196.
    for (const auto& a : assinaturas) {
        b.AddLine({a.x, 115}, {a.x + 62, 115});
        report::DataText& d = dado({a.x, 116, 62, 4.5}, a.campo, fonte(7.5));
        d.Alignment = Qt::AlignHCenter | Qt::AlignTop;
    }
    dado({0, 120.5, 62, 4.5}, "DESC_CPF_MOTORISTA", fonte(7.5)).Alignment = Qt::AlignHCenter | Qt::AlignTop;
    texto({134, 120.5, 62, 4.5}, QStringLiteral("Gerente"), fonte(7.5)).Alignment = Qt::AlignHCenter | Qt::AlignTop;
    // Kept in the form because its visibility changes from one order to the next.
    f.ppLinhaDivisoria = &b.AddLine({0, 130}, {197, 130}, 0.3);
    f.ppLinhaDivisoria->Name = QStringLiteral("ppLinhaDivisoria");
    b.BeforePrint = [&f](report::Band&, bool&) { f.ppDetailBand12BeforePrint(); };
    r->BeforePrint = [&f](report::Report&) { f.ppRViagemAbastecimentoBeforePrint(); };
    return r;
}

// Lists the selected CT-e under the key, reads their orders again, then prints directly or opens
// the preview.
void TF_eDoc_Gerenciador::previewAbastecimentoViagem(bool p_imprimir)
{
    // Built on first use and kept, so later calls reuse the layout and any logo already loaded.
    if (!ppRViagemAbastecimento) ppRViagemAbastecimento = montaAbastecimento(*this);
    try {
        // Emptied first, or the CT-e of an earlier run would bring their orders along.
        U_NORVA::LimpaClausulaIn(kChaveViagens);
        data::Query& ctes = *selecionarCTe();
        for (ctes.First(); !ctes.Eof(); ctes.Next())
            U_NORVA::InsereClausulaIn(kChaveViagens, ctes.FieldByName(QStringLiteral("ID_CTE")).AsFloat());
    } catch (const data::Abort&) {
        // Caught ahead of the general handler, so that an abort ends the action instead of being
        // swallowed.
        throw;
    } catch (const std::exception&) {
        // The orders of whatever was written are printed.
    }
    // The query must be reopened after the key is filled, since an open result would still show
    // the previous selection.
    Q_CTE_Viagem_Abastecimento.Close();
    Q_CTE_Viagem_Abastecimento.Open();
    if (Q_CTE_Viagem_Abastecimento.IsEmpty()) {
        ui::MessageDlg(QStringLiteral("Não foi Encontrado Dados para a Impressão!"), ui::MsgDlgType::Warning, ui::mbOK);
        return;
    }
    report::Report& r = *ppRViagemAbastecimento;
    if (p_imprimir) {
        // The report object is reused, so both paths set the device; otherwise the last choice
        // would remain.
        r.Device = report::Report::DeviceType::Printer;
        r.ShowPrintDialog = false;
        r.PrinterName = impressoraLocal();
        r.Print(this);
        return;
    }
    r.Device = report::Report::DeviceType::Screen;
    habilitarBotoes(false, false);
    // The destructor turns the buttons on again when the preview returns, and also if it throws.
    struct Liga {
        TF_eDoc_Gerenciador& f;
        ~Liga() { f.habilitarBotoes(true, false); }
    } liga{*this};
    framework::VisualizaRelatorio(r);
}

void TF_eDoc_Gerenciador::ppRViagemAbastecimentoBeforePrint()
{
    // A logo already loaded is kept. A failed load leaves the image null, so the order prints
    // without it and the next run tries again.
    if (!ppImage1->Visible || !ppImage1->Image.isNull()) return;
    try {
        ppImage1->Image = U_NORVA::RetornaLogotipoEmpresa();
    } catch (const std::exception&) {
    }
}

void TF_eDoc_Gerenciador::ppDetailBand12BeforePrint()
{
    // Read from the row being printed: orders 1, 2 and 3 carry 1, 0 and 1, so the line shows under
    // the first and third.
    ppLinhaDivisoria->Visible = Q_CTE_Viagem_Abastecimento.FieldByName(QStringLiteral("PAG_PAR_IMPAR")).AsInteger() == 1;
}

}  // namespace edoc_manager
