// What "Documentos" shows after the boletos and trade bills: the return vouchers of the
// note (a customer's return settled as credit, not yet used), the customers' notes whose
// delivery receipt has not come back in the company's days, and the controls the action
// holds off while it runs.

#include "U_eDoc_Gerenciador.h"
#include "U_eDoc_Gerenciador_Impressao.h"

#include "framework/U_NORVA.h"
#include "framework/U_Preview.h"
#include "framework/U_Relatorio_Default.h"
#include "platform/report/Report.h"

namespace edoc_manager {

namespace {

namespace report = platform::report;

// The romaneios whose customers' pending receipts are listed.
constexpr int kChaveRomaneios = 14;

using impressao::fonte;

// Previews two lists on screen, the open return vouchers of one note and the overdue delivery
// receipts of customers, and switches the action's buttons. Each preview adds its SQL and builds
// its report through `lista` on the first call, keeps both in the manager, and later only reopens
// the query. An empty result shows nothing and gives no message. The receipts preview first turns
// the chosen notes into a list of romaneios in the database, which its SELECT then reads, so that
// list must be filled before the query opens.
struct Coluna {
    double x, w;
    const char *titulo, *campo, *formato;
};

// A list report: its title and column captions on each page, a line per row of `dados`.
std::unique_ptr<report::Report> lista(data::Query& dados, const QString& titulo, std::initializer_list<Coluna> colunas)
{
    auto r = std::make_unique<report::Report>();
    r->Title = titulo;
    // The report keeps working on the caller's query, which must therefore live as long as the
    // report; both callers pass a query of the manager.
    r->SetDataSet(&dados);
    r->PrintIfEmpty = false;
    report::Band& h = r->PageHeader();
    // Title from 0 to 8, captions from 10 to 14 and the rule at 15 fit in these 16.
    h.Height = 16;
    report::Label& t = h.AddLabel({0, 0, 190, 8}, titulo.toUpper());
    t.Font = fonte(13, true);
    r->Detail().Height = 5;
    for (const Coluna& c : colunas) {
        h.AddLabel({c.x, 10, c.w, 4}, QString::fromUtf8(c.titulo)).Font = fonte(7, true);
        report::DataText& d = r->Detail().AddDataText({c.x, 0.5, c.w, 4}, QString::fromLatin1(c.campo));
        d.Font = fonte(8);
        d.DisplayFormat = QString::fromLatin1(c.formato);
        // Only formats that begin with "#" are aligned right. The days column uses "#0" and goes
        // right, while the note numbers use "0" and stay left.
        if (QByteArray(c.formato).startsWith("#")) d.Alignment = Qt::AlignRight | Qt::AlignTop;
    }
    h.AddLine({0, 15}, {190, 15});
    return r;
}

// toInt() gives 0 for a setting that is empty or not a number, so such a company takes the other
// branch in habilitaControlesDocumentos.
bool paisPainelImpressao() { return U_NORVA::RetornaConfiguracao(QStringLiteral("CODIGO_PAIS_EMPRESA")).toInt() == 5860; }

}  // namespace

void TF_eDoc_Gerenciador::habilitaControlesImpressao(bool habilitar, int habilitarCasoException)
{
    BtnCancelaIntegral->setEnabled(habilitar);
    btnDocumentosPy->setEnabled(habilitar);
    btnComprovantePy->setEnabled(habilitar);
    // Needs the romaneio tab to be the active one as well, so switching everything on from another
    // tab leaves this button off.
    BtnCancelaFormulario->setEnabled(habilitar && PageControl1->ActivePage() == TabSheetRomaneio);
    // Overrides `habilitar` for these two buttons: with (false, 1) both cancel buttons are off and
    // these two are on. With 0 they simply follow `habilitar`.
    if (habilitarCasoException == 1) {
        btnDocumentosPy->setEnabled(true);
        btnComprovantePy->setEnabled(true);
    }
}

void TF_eDoc_Gerenciador::habilitaControlesDocumentos(bool habilitar)
{
    // The setting is read at each call, and one of the two sets of buttons is switched, not both.
    if (paisPainelImpressao())
        habilitaControlesImpressao(habilitar, 0);
    else
        habilitarBotoes(habilitar, false);
}

void TF_eDoc_Gerenciador::previewVoucherDevolucao(double id_nota_fiscal)
{
    // The SQL text also tells whether ppVoucher exists, as both are made in this block. Filling
    // the text elsewhere would leave the report unbuilt.
    if (QVoucher.SQL.Text().isEmpty()) {
        QVoucher.DatabaseName = QStringLiteral("Data_Base");
        QVoucher.SQL.Add("SELECT B.ID_BOLETIM_OCORRENCIA_DEV, B.DATA_OCORRENCIA, B.VALOR_VOUCHER, NE.NOTA_ENTRADA, NE.SERIE,");
        QVoucher.SQL.Add("       NF.NOME_DEST, NF.CNPJ_CPF_DEST, E.RAZAO_SOCIAL EMPRESA");
        QVoucher.SQL.Add("  FROM NORVA_VEN.BOLETIM_OCORRENCIA_DEV B");
        QVoucher.SQL.Add("  JOIN NORVA_MAT.NOTA_ENTRADA NE ON NE.SEQUENCIAL_NOTA_ENTRADA = B.SEQUENCIAL_NOTA_ENTRADA");
        QVoucher.SQL.Add("  JOIN NORVA_NFE.NOTA_FISCAL NF ON NF.ID_NOTA_FISCAL = NE.ID_NOTA_FISCAL");
        QVoucher.SQL.Add("  JOIN NORVA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = NF.CODIGO_EMPRESA");
        QVoucher.SQL.Add(" WHERE NE.ID_NOTA_FISCAL = :ID_NOTAFISCAL");
        QVoucher.SQL.Add("   AND B.OPCAO_DEVOLUCAO = 'C'");
        // NVL makes a null flag count as not used, so such a voucher is listed.
        QVoucher.SQL.Add("   AND NVL(B.VOUCHER_UTILIZADO, 0) = 0");
        QVoucher.SQL.Add(" ORDER BY B.ID_BOLETIM_OCORRENCIA_DEV");
        ppVoucher = lista(QVoucher, QStringLiteral("Voucher de Devolução"),
                          {{0, 22, "Ocorrência", "ID_BOLETIM_OCORRENCIA_DEV", "0"},
                           {23, 22, "Data", "DATA_OCORRENCIA", "dd/mm/yyyy"},
                           {46, 22, "Nota Entrada", "NOTA_ENTRADA", "0"},
                           {69, 12, "Série", "SERIE", ""},
                           {82, 78, "Cliente", "NOME_DEST", ""},
                           {161, 29, "Valor", "VALOR_VOUCHER", "#,0.00"}});
        // The company logo on the right of the title, above the columns.
        ppImage7 = &ppVoucher->PageHeader().AddPicture({160, 0, 30, 9});
        ppImage7->Name = QStringLiteral("ppImage7");
        // The lambda reads ppImage7 through `this` when the report prints, so the pointer must go
        // on naming the picture inside ppVoucher.
        ppVoucher->BeforePrint = [this](report::Report&) { framework::CarregaLogotipo(*ppImage7, logoVoucher); };
    }
    QVoucher.Close();
    // The id travels as a double, which holds whole numbers exactly up to 2^53.
    QVoucher.ParamByName(QStringLiteral("ID_NOTAFISCAL")).SetAsFloat(id_nota_fiscal);
    QVoucher.Open();
    if (QVoucher.IsEmpty()) return;
    ppVoucher->Device = report::Report::DeviceType::Screen;
    framework::VisualizaRelatorio(*ppVoucher);
}

void TF_eDoc_Gerenciador::previewCanhotosPendentes(data::DataSet& notas)
{
    if (Q_Relatorio.SQL.Text().isEmpty()) {
        Q_Relatorio.DatabaseName = QStringLiteral("Data_Base");
        Q_Relatorio.SQL.Add("SELECT R.NUMERO_ROMANEIO, NS.NOTA_SAIDA, NS.SERIE, NS.DATA_EMISSAO, NF.NOME_DEST,");
        Q_Relatorio.SQL.Add("       TRUNC(SYSDATE) - TRUNC(NS.DATA_EMISSAO) DIAS_PENDENTE");
        Q_Relatorio.SQL.Add("  FROM NORVA_MAT.NOTA_SAIDA NS");
        Q_Relatorio.SQL.Add("  JOIN NORVA_NFE.NOTA_FISCAL NF ON NF.ID_NOTA_FISCAL = NS.ID_NOTA_FISCAL");
        // An inner join: notes of a company with no PARAMETROS row are not listed.
        Q_Relatorio.SQL.Add("  JOIN NORVA_VEN.PARAMETROS PV ON PV.CODIGO_EMPRESA = NS.CODIGO_EMPRESA");
        // Left join, so a pending note that is on no romaneio still appears, with the number
        // blank.
        Q_Relatorio.SQL.Add("  LEFT JOIN NORVA_VEN.ROMANEIO R ON R.SEQUENCIAL_ROMANEIO = NF.SEQUENCIAL_ROMANEIO");
        // The romaneios only select the customers. The notes listed are all the pending ones of
        // those customers that pass the filters below, on whatever romaneio they went.
        Q_Relatorio.SQL.Add(" WHERE NS.CODIGO_CLIENTE IN (SELECT C.CODIGO_CLIENTE FROM NORVA_MAT.NOTA_SAIDA C");
        Q_Relatorio.SQL.Add("                               JOIN NORVA_NFE.NOTA_FISCAL CN ON CN.ID_NOTA_FISCAL = C.ID_NOTA_FISCAL");
        Q_Relatorio.SQL.Add("                              WHERE CN.SEQUENCIAL_ROMANEIO IN (SELECT CI.NUMERO FROM NORVA.CLAUSULA_IN CI");
        // This literal must equal kChaveRomaneios, under which the ids are stored further down.
        Q_Relatorio.SQL.Add("                                                                WHERE CI.CHAVE = 14))");
        Q_Relatorio.SQL.Add("   AND NS.DATA_RETORNO_CANHOTO IS NULL");
        Q_Relatorio.SQL.Add("   AND NF.SITUACAO = 'A'");
        // A limit of zero or null turns the list off for that company.
        Q_Relatorio.SQL.Add("   AND NVL(PV.CANHOTO_PENDENTE_DIAS, 0) > 0");
        // TRUNC drops the time of day and the test is strict: with a limit of 10, a note issued 10
        // days ago is left out and one issued 11 days ago is listed.
        Q_Relatorio.SQL.Add("   AND TRUNC(SYSDATE) - TRUNC(NS.DATA_EMISSAO) > PV.CANHOTO_PENDENTE_DIAS");
        Q_Relatorio.SQL.Add(" ORDER BY NF.NOME_DEST, NS.DATA_EMISSAO, NS.NOTA_SAIDA");
        ppRelatorio = lista(Q_Relatorio, QStringLiteral("Canhotos Pendentes"),
                            {{0, 22, "Romaneio", "NUMERO_ROMANEIO", "0"},
                             {23, 22, "Nota", "NOTA_SAIDA", "0"},
                             {46, 12, "Série", "SERIE", ""},
                             {59, 24, "Emissão", "DATA_EMISSAO", "dd/mm/yyyy"},
                             {84, 86, "Cliente", "NOME_DEST", ""},
                             {171, 19, "Dias", "DIAS_PENDENTE", "#0"}});
    }
    // The romaneios of the chosen notes.
    U_NORVA::LimpaClausulaIn(kChaveRomaneios);
    {
        data::Query r(QStringLiteral("Data_Base"));
        r.SQL.Add("SELECT N.SEQUENCIAL_ROMANEIO FROM NORVA_NFE.NOTA_FISCAL N");
        r.SQL.Add(" WHERE N.ID_NOTA_FISCAL = :ID_NOTA_FISCAL AND N.SEQUENCIAL_ROMANEIO IS NOT NULL");
        // Walks the caller's data set from the first row and leaves it at the end, so a caller
        // that needs its position must restore it.
        for (notas.First(); !notas.Eof(); notas.Next()) {
            r.Close();
            r.ParamByName(QStringLiteral("ID_NOTA_FISCAL")).SetAsFloat(notas.FieldByName(QStringLiteral("ID_NOTA_FISCAL")).AsFloat());
            // A note without a romaneio returns no row and adds nothing; two notes on one romaneio
            // insert its number twice.
            for (r.Open(); !r.Eof(); r.Next()) U_NORVA::InsereClausulaIn(kChaveRomaneios, r.Fields(0).AsFloat());
        }
    }
    // The list has just changed, so the query is closed and run again even when the SQL is the
    // same.
    Q_Relatorio.Close();
    Q_Relatorio.Open();
    if (Q_Relatorio.IsEmpty()) return;
    ppRelatorio->Device = report::Report::DeviceType::Screen;
    framework::VisualizaRelatorio(*ppRelatorio);
}

}  // namespace edoc_manager
