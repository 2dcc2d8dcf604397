// NFS-e, which both managers send only through the document-manager server: the NFS-e tab's
// entry and selection, the RPS text of a note, the lot posted with each reply line resolved and
// consulted on its own, the resolve of RPS left in processing, the discard on the server, the
// e-mail re-send, the status display, the cancellation and the XML export. Every RPS is 'P' and
// committed before the lot is posted, so a reply that never comes leaves it for the resolve.

#include "U_eDoc_Gerenciador.h"

#include "edoc_control/U_eDocSetaChaveNFSe.h"
#include "edoc_control/RetornoManager.h"
#include "framework/U_NORVA.h"

#include "platform/data/Database.h"
#include "platform/data/Errors.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Timer.h"

#include <QDir>
#include <QSaveFile>
#include <QSettings>
#include <QStringDecoder>
#include <QStringEncoder>

#include <vector>

namespace edoc_manager {

using U_NORVA::TRetornoManager;
using namespace edoc_control;

namespace {

// The fields asked of the server in the send, resolve and cancellation consults. Their reply lines
// all go through interpretarRetornoNFSe, so a change here must be matched by lerLinhaRetornoNFSe,
// which reads the line.
const char* const kCamposNFSe =
    "nprotocolo,idintegracao,motivo,situacao,envemail,email,dtCancelamento,dtAutorizacao,nrps,serie,nprotcanc";
// The numbers of the two IN lists that selecionarNFSe fills: this one for the ticked notes, the
// next for their receivables.
constexpr int kChaveSelecionadas = 1;
constexpr int kChaveTitulos = 10;
const char* const kNenhumDocumento = "Nenhum documento eletrônico (Próprio) a ser gerenciado";

// A column the query doesn't have reads as an empty string, so callers can't tell it from a blank
// value.
QString campo(data::DataSet& q, const char* nome)
{
    data::Field* f = q.FindField(QString::fromLatin1(nome));
    return f ? f->AsString() : QString();
}

QString texto(const std::exception& e) { return QString::fromUtf8(e.what()); }

// One form field: its name and its value encoded once.
QByteArray campoFormulario(const char* nome, const QString& valor)
{
    // Only the value is encoded. An "&" or "=" inside it becomes %26 or %3D and can't be taken for
    // a separator of the form, so callers join fields with a plain "&".
    return QByteArray(nome) + '=' + platform::net::percentEncode(valor);
}

// Breaks the statement at its line feeds and adds each piece as a line of the query's SQL.
void sql(data::Query& q, const QString& texto)
{
    for (const QString& linha : texto.split(QLatin1Char('\n'))) q.SQL.Add(linha);
}

// Builds Oracle text, not a value: the argument is an SQL expression that goes into the statement
// as written. The mask gives two decimals and at least one digit before the point, so 0 becomes
// "0.00" and 1234.5 becomes "1234.50".
QString v2(const char* e) { return QStringLiteral("TO_CHAR(%1, 'FM999999999990.00')").arg(QLatin1String(e)); }

// The text between `abre` and the next ")" after it.
QString entre(const QString& linha, const QString& abre)
{
    // With "rps(15) série(A)" and the opening "rps(", the match is at 0, the text starts at 4, the
    // ")" is at 6 and the result is "15". A missing opening or closing gives an empty string.
    const qsizetype i = linha.indexOf(abre, 0, Qt::CaseInsensitive);
    if (i < 0) return {};
    const qsizetype inicio = i + abre.size();
    const qsizetype fim = linha.indexOf(QLatin1Char(')'), inicio);
    return fim < 0 ? QString() : linha.mid(inicio, fim - inicio).trimmed();
}

bool semRegistro(const QString& resposta) { return edoc_control::nenhumRegistroManager(resposta); }

// One ticked NFS-e as the loops need it once the list has moved on.
struct NotaNFSe {
    double id = 0;
    QString numero, serie;
};

// Copies the rows before any work is done on them. resolverLoteNFSe needs this because its error
// path hands the same query to remarcarSelecionados while the loop is still running.
std::vector<NotaNFSe> notasDe(data::Query& q)
{
    std::vector<NotaNFSe> out;
    for (q.First(); !q.Eof(); q.Next())
        out.push_back({q.FieldByName(QStringLiteral("ID_NOTA_FISCAL")).AsFloat(), campo(q, "NUMERO_DOCUMENTO"),
                       campo(q, "SERIE")});
    return out;
}

// Prints a numeric id whole. The default number format keeps six significant digits, so 1234567
// would come out as 1.23457e+06 and match no record.
QString id(double v) { return QString::number(v, 'f', 0); }

}  // namespace

// ---- configuration and session ----

void TF_eDoc_Gerenciador::carregarConfiguracaoNFSe()
{
    const QSettings s(QDir(edoc_control::PastaProgramaHospedeiro()).filePath(QStringLiteral("eDocManager.ini")),
                      QSettings::IniFormat);
    // Upper case because it is compared with cidadeEmpresaNFSe, which returns the city in upper
    // case. An absent key gives an empty string, which turns the municipal layout off. The other
    // two names keep their case, as they are only sent to the server.
    cidadeNFSeMunicipal = s.value(QStringLiteral("NFSe/CidadeMunicipal")).toString().trimmed().toUpper();
    nomeCidadeResolveNFSe = s.value(QStringLiteral("NFSe/NomeCidadeResolve")).toString().trimmed();
    nomeCidadeDescarteNFSe = s.value(QStringLiteral("NFSe/NomeCidadeDescarte")).toString().trimmed();
}

// Loads the company's export number. A null or blank column becomes '1' in the query, and a
// company with no parameter row gets "1" from the code. The company is that of the open parameter
// row, or vCodigoEmpresa when there is none.
void TF_eDoc_Gerenciador::carregarNumeroExportacaoNFSe()
{
    data::Query q(QStringLiteral("Data_Base"));
    q.SQL.Add("SELECT NVL(TRIM(P.NFSE_NUMERO_EXPORTACAO), '1') NUMERO FROM NORVA_NFE.PARAMETROS P");
    q.SQL.Add(" WHERE P.CODIGO_EMPRESA = :codigo_empresa");
    q.ParamByName(QStringLiteral("codigo_empresa"))
        .SetAsFloat(Q_Parametros.Active() && !Q_Parametros.IsEmpty()
                        ? Q_Parametros.FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat()
                        : vCodigoEmpresa);
    q.Open();
    numeroExportacaoNFSe = q.IsEmpty() ? QStringLiteral("1") : q.FieldByName(QStringLiteral("NUMERO")).AsString();
}

// Returns the city of the active tab's company, or of vCodigoEmpresa when no dataset is active.
// The name is trimmed and in upper case so it can be compared with cidadeNFSeMunicipal. A company
// without a city gives an empty string, because the join then finds no row.
QString TF_eDoc_Gerenciador::cidadeEmpresaNFSe()
{
    data::Query* ativo = obterDatasetAtivo();
    data::Query q(QStringLiteral("Data_Base"));
    q.SQL.Add("SELECT UPPER(C.DESCRICAO) CIDADE FROM NORVA_FIS.EMPRESA E");
    q.SQL.Add("  JOIN NORVA_FIN.CIDADE C ON C.ID_CIDADE = E.ID_CIDADE");
    q.SQL.Add(" WHERE E.CODIGO_EMPRESA = :codigo_empresa");
    q.ParamByName(QStringLiteral("codigo_empresa"))
        .SetAsFloat(ativo ? ativo->FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat() : vCodigoEmpresa);
    q.Open();
    return q.IsEmpty() ? QString() : q.FieldByName(QStringLiteral("CIDADE")).AsString().trimmed();
}

// Prefers the CNPJ of the open parameter row and falls back to the one the HTTP client holds, so
// consults, e-mail, cancellation and export use the same choice.
QString TF_eDoc_Gerenciador::cnpjNFSe()
{
    const QString c = Q_Parametros.Active() && !Q_Parametros.IsEmpty() ? campo(Q_Parametros, "CNPJ") : QString();
    return c.isEmpty() ? IdHTTP1.Cnpj() : c;
}

// Both tests are needed: the tab control may still name a page as active while its tab is hidden.
bool TF_eDoc_Gerenciador::abaNFSeAtiva() const
{
    return TabSheetNFSe->TabVisible() && PageControl1->ActivePage() == TabSheetNFSe;
}

// ---- entry and selection ----

void TF_eDoc_Gerenciador::gerenciarNFSe(int id_nota_fiscal)
{
    // The other tabs are hidden first, so the window opens with NFS-e as the only kind of document
    // on these pages.
    for (ui::TabSheet* t : {TabSheetNFe, TabSheetDFe, TabSheetMDFe, TabSheetCTe, TabSheetOrdemCompra, TabSheetViagem,
                            TabSheetRomaneio})
        t->SetTabVisible(false);
    TabSheetNFSe->SetTabVisible(true);
    PageControl1->SetActivePage(TabSheetNFSe);
    btnExportaRomaneioExcel->hide();
    btnComprovante->hide();
    // Closed before the parameter changes and then opened again, so the rows are those of the note
    // now asked for.
    Q_NFSe.Close();
    Q_NFSe.ParamByName(QStringLiteral("id_nota_fiscal")).SetAsInteger(id_nota_fiscal);
    Q_NFSe.Open();
    Panel4->show();
    // With no note to manage it warns and returns before a server session is started or the window
    // is shown.
    if (Q_NFSe.IsEmpty()) {
        ui::MessageDlg(QString::fromUtf8(kNenhumDocumento), ui::MsgDlgType::Warning, ui::mbOK);
        return;
    }
    // The company's parameters are opened before the session and the certificate check, and both
    // come before the window accepts any action.
    abreParametrosDaEmpresa();
    transporte_->iniciarSessao(QVariant());
    VerificaVencimentoCertificado(QStringLiteral("nfse"));
    formaImpressao(600);
    ShowModal();
    if (Q_NFSe.Active() && !Q_NFSe.IsEmpty()) Q_NFSe.Edit();
    comboModo->SetItems({QStringLiteral("Normal")});
    comboModo->SetItemIndex(0);
}

// Rebuilds the lists of ticked notes and their receivables, then reopens the selection. The
// dataset returned belongs to the form and is reopened on each call, so a caller must neither free
// it nor keep using its rows after another call.
data::Query* TF_eDoc_Gerenciador::selecionarNFSe()
{
    // Both lists are emptied even when the grid query is closed; otherwise the ticks of an earlier
    // selection would remain in them.
    U_NORVA::LimpaClausulaIn(kChaveSelecionadas);
    U_NORVA::LimpaClausulaIn(kChaveTitulos);
    if (Q_NFSe.Active()) {
        // The walk below moves the cursor, so the current row is remembered and restored at the
        // end. The check for a number above zero leaves an empty grid alone.
        const int volta = Q_NFSe.RecNo();
        for (Q_NFSe.First(); !Q_NFSe.Eof(); Q_NFSe.Next()) {
            if (Q_NFSe.FieldByName(QStringLiteral("SEL")).AsInteger() != 1) continue;
            U_NORVA::InsereClausulaIn(kChaveSelecionadas, Q_NFSe.FieldByName(QStringLiteral("ID_NOTA_FISCAL")).AsFloat());
            const data::Field& titulo = Q_NFSe.FieldByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER"));
            // A note without a receivable adds nothing to the list of titles, though it is still
            // in the list of notes.
            if (!titulo.IsNull()) U_NORVA::InsereClausulaIn(kChaveTitulos, titulo.AsFloat());
        }
        if (volta > 0) Q_NFSe.SetRecNo(volta);
    }
    // Closed and opened after the lists are complete, so the query runs again for this selection.
    Q_NFeSelecionada.Close();
    Q_NFeSelecionada.Open();
    return &Q_NFeSelecionada;
}

// ---- the RPS text ----

void TF_eDoc_Gerenciador::incluirImpressoraNFSe(edoc_control::TNFe& rNFe)
{
    // Each form decides the printer of its RPS.
    const QString impressora = impressoraNFSe().trimmed();
    // A blank printer adds no line. Both layouts call this after the note's fields and before
    // SALVARRPS, so the printer falls inside the RPS block.
    if (!impressora.isEmpty()) rNFe.NFe->append(QStringLiteral("IMPRESSORA=") + impressora);
}

// Builds the RPS text of the note in id_nota and leaves it in rNFe.NFe. There are two layouts: the
// general one puts the whole note in a single block with summed services, while the municipal one
// adds a block for each instalment and each service. A note that its query doesn't find throws
// before the text is stored.
void TF_eDoc_Gerenciador::gerarNFSe(edoc_control::TNFe& rNFe)
{
    // Starts from an empty list, so text from an earlier use of the same record is dropped; tx2
    // refers to this new list.
    rNFe.NFe = QStringList();
    QStringList& tx2 = *rNFe.NFe;
    const double nota = rNFe.id_nota;
    // enviarLoteNFSe makes the same comparison to decide whether the lot gets its padrao line. The
    // two must change together, or the header would announce one layout and the RPS carry another.
    const bool municipal = !cidadeNFSeMunicipal.isEmpty() && cidadeEmpresaNFSe() == cidadeNFSeMunicipal;

    // The receivables and the print data.
    data::Query Q_FaturaNFSe(QStringLiteral("Data_Base"));
    // CONT repeats on each row the number of receivables linked to the note. The order by due date
    // puts the earliest instalment first, which is the row the print data reads.
    sql(Q_FaturaNFSe, QStringLiteral(
        "SELECT T.NUMERO_TITULO, T.DATA_VENCIMENTO, T.VALOR,\n"
        "       (SELECT COUNT(*) FROM NORVA_FIN.RELACIONAMENTO_TITULO_RECEBER R2\n"
        "         WHERE R2.SEQUENCIAL_NOTA_SAIDA = N.SEQUENCIAL_NOTA_SAIDA) CONT\n"
        "  FROM NORVA_NFE.NOTA_FISCAL N\n"
        "  JOIN NORVA_FIN.RELACIONAMENTO_TITULO_RECEBER R ON R.SEQUENCIAL_NOTA_SAIDA = N.SEQUENCIAL_NOTA_SAIDA\n"
        "  JOIN NORVA_FIN.TITULO_RECEBER T ON T.SEQUENCIAL_TITULO_RECEBER = R.SEQUENCIAL_TITULO_RECEBER\n"
        " WHERE N.ID_NOTA_FISCAL = :id_nota_fiscal\n"
        " ORDER BY T.DATA_VENCIMENTO, T.SEQUENCIAL_TITULO_RECEBER"));
    Q_FaturaNFSe.ParamByName(QStringLiteral("id_nota_fiscal")).SetAsFloat(nota);
    Q_FaturaNFSe.Open();

    data::Query Q_DadosImpressaoNFSe(QStringLiteral("Data_Base"));
    sql(Q_DadosImpressaoNFSe, QStringLiteral(
        "SELECT N.VALOR_TOTAL, NORVA.EXTENSO(N.VALOR_TOTAL) EXTENSO,\n"
        "       TRIM(D.LOGRADOURO || ', ' || D.NUMERO_ENDERECO || ' - ' || D.BAIRRO) ENDERECO\n"
        "  FROM NORVA_NFE.NOTA_FISCAL N\n"
        "  LEFT JOIN NORVA_VEN.ENTIDADE D ON D.ID_ENTIDADE = N.ID_ENTIDADE_DEST\n"
        " WHERE N.ID_NOTA_FISCAL = :id_nota_fiscal"));
    Q_DadosImpressaoNFSe.ParamByName(QStringLiteral("id_nota_fiscal")).SetAsFloat(nota);
    Q_DadosImpressaoNFSe.Open();
    QString dadosImpressao;
    if (!Q_DadosImpressaoNFSe.IsEmpty()) {
        double total = 0;
        // Adds up the receivables; only a note without them uses its own total. Two titles of
        // 100.00 and 50.50 give "150.50".
        for (Q_FaturaNFSe.First(); !Q_FaturaNFSe.Eof(); Q_FaturaNFSe.Next())
            total += Q_FaturaNFSe.FieldByName(QStringLiteral("VALOR")).AsFloat();
        if (Q_FaturaNFSe.IsEmpty()) total = Q_DadosImpressaoNFSe.FieldByName(QStringLiteral("VALOR_TOTAL")).AsFloat();
        // The sum left the cursor past the last row, so it goes back to the first before the
        // title's number and date are read.
        Q_FaturaNFSe.First();
        const int parcelas = Q_FaturaNFSe.IsEmpty() ? 0 : Q_FaturaNFSe.FieldByName(QStringLiteral("CONT")).AsInteger();
        // More than one instalment prints a fixed word, exactly one prints its due date, and none
        // leaves the date blank.
        const QString vencimento =
            parcelas > 1 ? QStringLiteral("Parcelado")
                         : (parcelas == 1 ? Q_FaturaNFSe.FieldByName(QStringLiteral("DATA_VENCIMENTO")).AsDate().toString(QStringLiteral("dd/MM/yyyy"))
                                          : QString());
        // One line of name=value pairs separated by "|". A single title 1001 of 150.00 due on
        // 10/05/2024 starts
        // "NumeroFatura=1001|ValorTotalLiquido=150.00|DataVencimentoFatura=10/05/2024". Without a
        // title the number stays empty but its name is still written.
        dadosImpressao = QStringLiteral("NumeroFatura=") + (parcelas > 0 ? campo(Q_FaturaNFSe, "NUMERO_TITULO") : QString()) +
                         QStringLiteral("|ValorTotalLiquido=") + QString::number(total, 'f', 2) +
                         QStringLiteral("|DataVencimentoFatura=") + vencimento + QStringLiteral("|PrestacaoServ=xxxxx") +
                         QStringLiteral("|ValorExtenso=") + campo(Q_DadosImpressaoNFSe, "EXTENSO") +
                         QStringLiteral("|EndCobranca=") + campo(Q_DadosImpressaoNFSe, "ENDERECO");
    }

    // Opens the RPS block in both layouts; each branch writes its own SALVARRPS once the fields
    // are in.
    tx2 << QStringLiteral("INCLUIRRPS");
    if (!municipal) {
        data::Query Q_TagsNFSe(QStringLiteral("Data_Base"));
        const QString itens = QStringLiteral("FROM NORVA_MAT.ITEM_NOTA_SERVICO S WHERE S.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL");
        // Builds a subquery that sums a tax over the note's services. The base falls back to the
        // item's total, and a missing rate counts as zero. Rounding is done once, on the sum: two
        // items of 10.10 at 0.65% give 0.06565 each, 0.1313 together and "0.13", where rounding
        // each item first would give 0.14.
        const auto imposto = [&](const char* aliquota) {
            return QStringLiteral("(SELECT %1 %2)")
                .arg(v2(QStringLiteral("ROUND(NVL(SUM(NVL(S.BASE_CALCULO, S.VALOR_TOTAL) * NVL(S.%1, 0) / 100), 0), 2)")
                            .arg(QLatin1String(aliquota)).toLatin1().constData()),
                     itens);
        };
        // The quoted aliases keep their mixed case in Oracle, so the field names reach
        // escreverCamposTx2 as spelled here. The subqueries are aggregates without GROUP BY and
        // return one row even for a note with no services. The left joins keep a note whose
        // customer, city or outgoing record is missing, while a note without its company yields no
        // row. All the markers are filled in a single arg call, so text put in for one is not
        // searched for another.
        sql(Q_TagsNFSe, QStringLiteral(
            "SELECT TO_CHAR(N.NUMERO_DOCUMENTO) \"NumeroRps\",\n"
            "       N.SERIE \"SerieRps\",\n"
            "       TO_CHAR(N.DATA_EMISSAO, 'yyyy-mm-dd') || 'T' || TO_CHAR(N.DATA_EMISSAO, 'hh24:mi:ss') \"DataEmissao\",\n"
            "       '6' \"TipoTributacao\",\n"
            "       TO_CHAR(CE.CODIGO_IBGE) \"CodigoCidadePrestacao\",\n"
            "       D.NOME \"RazaoSocialTomador\",\n"
            "       D.LOGRADOURO \"EnderecoTomador\",\n"
            "       D.NUMERO_ENDERECO \"NumeroTomador\",\n"
            "       CD.DESCRICAO \"DescricaoCidadeTomador\",\n"
            "       TO_CHAR(CD.CODIGO_IBGE) \"CodigoCidadeTomador\",\n"
            "       CD.UF \"UfTomador\",\n"
            "       TO_CHAR(NVL(PD.CODIGO_PAIS, 1058)) \"PaisTomador\",\n"
            "       D.FONE \"TelefoneTomador\",\n"
            "       D.CEP \"CepTomador\",\n"
            "       D.BAIRRO \"BairroTomador\",\n"
            "       D.CGC_CPF \"CpfCnpjTomador\",\n"
            "       D.INSCRICAO_ESTADUAL \"InscricaoEstadualTomador\",\n"
            "       CASE WHEN :AMBIENTE = 'H' THEN '555555' ELSE E.INSCRICAO_MUNICIPAL END \"InscricaoMunicipalPrestador\",\n"
            "       E.RAZAO_SOCIAL \"razaoSocialPrestador\",\n"
            "       (SELECT MAX(S.CODIGO_TRIBUTACAO_MUNICIPIO) %1) \"CodigoTributacaoMunicipio\",\n"
            "       D.INSCRICAO_MUNICIPAL \"InscricaoMunicipalTomador\",\n"
            "       %2 \"ValorPis\",\n"
            "       %3 \"ValorCofins\",\n"
            "       %4 \"ValorCsll\",\n"
            "       %5 \"ValorIr\",\n"
            "       %6 \"ValorInss\",\n"
            "       (SELECT TO_CHAR(NVL(SUM(S.QUANTIDADE), 0)) %1) \"QuantidadeServicos\",\n"
            "       (SELECT MAX(S.DESCRICAO) %1) \"DiscriminacaoServico\",\n"
            "       (SELECT %7 %1) \"ValorUnitarioServico\",\n"
            "       (SELECT %8 %1) \"AliquotaISS\",\n"
            "       '2' \"IssRetido\",\n"
            "       TO_CHAR(N.ID_NOTA_FISCAL) \"idIntegracao\",\n"
            "       :DADOS_IMPRESSAO || '|Observacao=' || NS.OBSERVACOES_CORPO \"dadosimpressao\",\n"
            "       N.ID_NOTA_FISCAL CHAVE\n"
            "  FROM NORVA_NFE.NOTA_FISCAL N\n"
            "  JOIN NORVA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = N.CODIGO_EMPRESA\n"
            "  LEFT JOIN NORVA_FIN.CIDADE CE ON CE.ID_CIDADE = E.ID_CIDADE\n"
            "  LEFT JOIN NORVA_VEN.ENTIDADE D ON D.ID_ENTIDADE = N.ID_ENTIDADE_DEST\n"
            "  LEFT JOIN NORVA_FIN.CIDADE CD ON CD.ID_CIDADE = D.ID_CIDADE\n"
            "  LEFT JOIN NORVA_FIS.PAIS PD ON PD.ID_PAIS = D.ID_PAIS\n"
            "  LEFT JOIN NORVA_MAT.NOTA_SAIDA NS ON NS.SEQUENCIAL_NOTA_SAIDA = N.SEQUENCIAL_NOTA_SAIDA\n"
            " WHERE N.ID_NOTA_FISCAL = :id_nota_fiscal")
                .arg(itens, imposto("ALIQUOTA_PIS"), imposto("ALIQUOTA_COFINS"), imposto("ALIQUOTA_CSLL"),
                     imposto("ALIQUOTA_IR"), imposto("ALIQUOTA_INSS"), v2("NVL(SUM(S.VALOR_TOTAL), 0)"),
                     v2("MAX(S.ALIQUOTA_ISS)")));
        Q_TagsNFSe.ParamByName(QStringLiteral("id_nota_fiscal")).SetAsFloat(nota);
        // Decides the CASE on the provider's municipal registration: with 'H' the fixed number in
        // the query is sent, otherwise the company's own.
        Q_TagsNFSe.ParamByName(QStringLiteral("AMBIENTE")).SetAsString(letraAmbienteTx2());
        // A blank, never null: the observation follows it.
        Q_TagsNFSe.ParamByName(QStringLiteral("DADOS_IMPRESSAO")).SetAsString(dadosImpressao.isEmpty() ? QStringLiteral(" ") : dadosImpressao);
        Q_TagsNFSe.Open();
        // Stops the build, since a block with no fields would otherwise be closed and added to the
        // lot.
        if (Q_TagsNFSe.IsEmpty()) throw data::DataError(QStringLiteral("NFSe ") + id(nota) + QStringLiteral(" não encontrada."));
        escreverCamposTx2(tx2, Q_TagsNFSe);
        incluirImpressoraNFSe(rNFe);
        // In this layout the e-mail lines go inside the RPS block, before SALVARRPS.
        adicionarEmailTx2NFSe(nota, tx2);
        tx2 << QStringLiteral("SALVARRPS");
    } else {
        data::Query Q_TagsNFSeMunicipal(QStringLiteral("Data_Base"));
        // The person type comes from the length of the document: 11 digits, a CPF, gives '1' and
        // any other length gives '2'. A null document also gives '2', since a null length fails
        // the comparison. Services are not summed here; they follow in blocks of their own.
        sql(Q_TagsNFSeMunicipal, QStringLiteral(
            "SELECT TO_CHAR(N.NUMERO_DOCUMENTO) \"Numerort\",\n"
            "       N.SERIE \"codigoseriert\",\n"
            "       TO_CHAR(N.DATA_EMISSAO, 'dd/mm/yyyy') \"DataEmissaoRT\",\n"
            "       '0' \"NumeroNfd\",\n"
            "       N.SERIE \"CodSerieDocumento\",\n"
            "       '1' \"CodNaturezaOperacao\",\n"
            "       TO_CHAR(CE.CODIGO_IBGE) \"CodigoCidade\",\n"
            "       E.INSCRICAO_MUNICIPAL \"InscricaoMunicipalEmissor\",\n"
            "       TO_CHAR(N.DATA_EMISSAO, 'dd/mm/yyyy') \"DataEmissao\",\n"
            "       D.NOME \"RazaoTomador\",\n"
            "       D.FANTASIA \"NomeFantasiaTomador\",\n"
            "       D.LOGRADOURO \"EnderecoTomador\",\n"
            "       D.NUMERO_ENDERECO \"NumeroEnderecoTomador\",\n"
            "       CD.DESCRICAO \"CidadeTomador\",\n"
            "       CD.UF \"EstadoTomador\",\n"
            "       NVL(PD.NOME, 'BRASIL') \"PaisTomador\",\n"
            "       D.FONE \"FoneTomador\",\n"
            "       D.FAX \"FaxTomador\",\n"
            "       D.CEP \"CepTomador\",\n"
            "       D.BAIRRO \"BairroTomador\",\n"
            "       E.EMAIL_FINANCEIRO \"EmailTomador\",\n"
            "       CASE WHEN LENGTH(D.CGC_CPF) = 11 THEN '1' ELSE '2' END \"tppessoa\",\n"
            "       D.CGC_CPF \"CpfCnpjTomador\",\n"
            "       D.INSCRICAO_ESTADUAL \"InscricaoEstadualTomador\",\n"
            "       D.INSCRICAO_MUNICIPAL \"InscricaoMunicipalTomador\",\n"
            "       NS.OBSERVACOES_CORPO \"Observacao\",\n"
            "       T.RAZAO_SOCIAL \"RazaoTransportadora\",\n"
            "       T.CGC \"CpfCnpjTransportadora\",\n"
            "       ' ' \"EnderecoTransportadora\",\n"
            "       '0' \"Pis\", '0' \"Cofins\", '0' \"Csll\", '0' \"Irrf\", '0' \"Inss\",\n"
            "       ' ' \"DescDeducoesConstrucao\",\n"
            "       '0' \"TotalDeducoesConstrucao\",\n"
            "       'True' \"TributadoNoMunicipio\",\n"
            "       :DADOS_IMPRESSAO \"DADOSIMPRESSAO\",\n"
            "       TO_CHAR(N.ID_NOTA_FISCAL) \"idIntegracao\",\n"
            "       N.ID_NOTA_FISCAL CHAVE\n"
            "  FROM NORVA_NFE.NOTA_FISCAL N\n"
            "  JOIN NORVA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = N.CODIGO_EMPRESA\n"
            "  LEFT JOIN NORVA_FIN.CIDADE CE ON CE.ID_CIDADE = E.ID_CIDADE\n"
            "  LEFT JOIN NORVA_VEN.ENTIDADE D ON D.ID_ENTIDADE = N.ID_ENTIDADE_DEST\n"
            "  LEFT JOIN NORVA_FIN.CIDADE CD ON CD.ID_CIDADE = D.ID_CIDADE\n"
            "  LEFT JOIN NORVA_FIS.PAIS PD ON PD.ID_PAIS = D.ID_PAIS\n"
            "  LEFT JOIN NORVA_VEN.TRANSPORTADORA T ON T.SEQUENCIAL_TRANSPORTADORA = N.SEQUENCIAL_TRANSPORTADORA\n"
            "  LEFT JOIN NORVA_MAT.NOTA_SAIDA NS ON NS.SEQUENCIAL_NOTA_SAIDA = N.SEQUENCIAL_NOTA_SAIDA\n"
            " WHERE N.ID_NOTA_FISCAL = :id_nota_fiscal"));
        Q_TagsNFSeMunicipal.ParamByName(QStringLiteral("id_nota_fiscal")).SetAsFloat(nota);
        data::Param& dados = Q_TagsNFSeMunicipal.ParamByName(QStringLiteral("DADOS_IMPRESSAO"));
        // Nothing is joined to this value in the municipal query, so a missing print text is bound
        // as null and not as the blank used in the other layout.
        if (dadosImpressao.isEmpty()) dados.Clear();
        else dados.SetAsString(dadosImpressao);
        Q_TagsNFSeMunicipal.Open();
        if (Q_TagsNFSeMunicipal.IsEmpty())
            throw data::DataError(QStringLiteral("NFSe ") + id(nota) + QStringLiteral(" não encontrada."));
        escreverCamposTx2(tx2, Q_TagsNFSeMunicipal);
        incluirImpressoraNFSe(rNFe);
        tx2 << QStringLiteral("SALVARRPS");
        Q_FaturaNFSe.First();
        // Instalment blocks are written only when there is more than one. A single title is
        // already described in the print data, by its number, total and due date.
        if (!Q_FaturaNFSe.IsEmpty() && Q_FaturaNFSe.FieldByName(QStringLiteral("CONT")).AsInteger() > 1) {
            for (; !Q_FaturaNFSe.Eof(); Q_FaturaNFSe.Next())
                tx2 << QStringLiteral("INCLUIRFATURA") << QStringLiteral("NumFatura=") + campo(Q_FaturaNFSe, "NUMERO_TITULO")
                    << QStringLiteral("VencimentoFatura=") +
                           Q_FaturaNFSe.FieldByName(QStringLiteral("DATA_VENCIMENTO")).AsDate().toString(QStringLiteral("dd/MM/yyyy"))
                    << QStringLiteral("ValorFatura=") + QString::number(Q_FaturaNFSe.FieldByName(QStringLiteral("VALOR")).AsFloat(), 'f', 2)
                    << QStringLiteral("SALVARFATURA");
        }
        data::Query Q_ItensNFSeMunicipal(QStringLiteral("Data_Base"));
        // One row for each service, in the order of the note's items; the sequence number settles
        // ties, so the blocks come out in the same order on each build.
        sql(Q_ItensNFSeMunicipal, QStringLiteral(
            "SELECT TO_CHAR(S.QUANTIDADE) \"Quantidade\",\n"
            "       S.DESCRICAO \"Descricao\",\n"
            "       S.CODIGO_ATIVIDADE \"Codatividade\",\n"
            "       %1 \"ValorUnitario\",\n"
            "       %2 \"Aliquota\",\n"
            "       'False' \"ImpostoRetido\",\n"
            "       S.SEQUENCIAL_ITEM_NOTA_SERVICO CHAVE\n"
            "  FROM NORVA_MAT.ITEM_NOTA_SERVICO S\n"
            " WHERE S.ID_NOTA_FISCAL = :id_nota_fiscal\n"
            " ORDER BY S.NUMERO_ITEM, S.SEQUENCIAL_ITEM_NOTA_SERVICO")
                .arg(v2("S.VALOR_UNITARIO"), v2("S.ALIQUOTA_ISS")));
        Q_ItensNFSeMunicipal.ParamByName(QStringLiteral("id_nota_fiscal")).SetAsFloat(nota);
        Q_ItensNFSeMunicipal.Open();
        // The query was just opened and stands on its first row, so no rewind is needed. Each row
        // becomes one INCLUIRSERVICO to SALVARSERVICO block, and a note with no services gets
        // none.
        for (; !Q_ItensNFSeMunicipal.Eof(); Q_ItensNFSeMunicipal.Next()) {
            tx2 << QStringLiteral("INCLUIRSERVICO");
            escreverCamposTx2(tx2, Q_ItensNFSeMunicipal);
            tx2 << QStringLiteral("SALVARSERVICO");
        }
        // Here the e-mail lines come last, after the instalments and services, unlike in the
        // general layout.
        adicionarEmailTx2NFSe(nota, tx2);
    }
    // Called once the text is complete, for either layout.
    gravarTx2NFe(rNFe);
}

// ---- the replies ----

TRetornoManager TF_eDoc_Gerenciador::interpretarRetornoNFSe(const QString& linha)
{
    // The client's delimiter splits the line. A line with no integration id keeps the default
    // id_documento, so the callers rely on the server sending back the idIntegracao that the RPS
    // text gave it.
    TRetornoManager r;
    lerLinhaRetornoNFSe(linha, IdHTTP1.Delimitador(), r);
    if (!r.chaveAcesso.isEmpty()) {
        bool ok = false;
        const qlonglong v = r.chaveAcesso.toLongLong(&ok);
        // For an NFS-e this field must be the note's integer id. A text such as "12A" throws here,
        // because setarSituacaoNFSe uses the number to choose which note to update.
        if (!ok) throw data::DataError(QStringLiteral("'") + r.chaveAcesso + QStringLiteral("' não é um valor inteiro válido"));
        r.id_documento = double(v);
    }
    // These letters have a description to look up; any other state is shown with the server's own
    // text.
    static const QStringList letras = {QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("G"), QStringLiteral("P"),
                                       QStringLiteral("D")};
    if (!r.situacao.isEmpty())
        r.descricaoSituacao = letras.contains(r.situacao) ? obterDescricaoSituacao(r.situacao) : r.situacao;
    // Gives the log something to show when the server sent a state but no message.
    if (r.descricaoRetorno.trimmed().isEmpty()) r.descricaoRetorno = r.descricaoSituacao;
    return r;
}

// Writes the server's state to the note named by id_documento. A state outside these five letters,
// or a blank one, changes nothing, so a note being sent stays in processing for a later resolve.
void TF_eDoc_Gerenciador::setarSituacaoNFSe(const TRetornoManager& r)
{
    const double nota = r.id_documento;
    const QString& s = r.situacao;
    if (s == QLatin1String("A")) {
        setarNFeAutorizada(r.protocolo, r.dataAutorizacao, s, nota);
    } else if (s == QLatin1String("G")) {
        denegarNFe(nota);
    } else if (s == QLatin1String("C")) {
        // The server keeps no cancellation XML of an NFS-e for the note.
        setarSituacaoNFeCancelada(r.protocoloCancelamento, r.dataCancelamento, QString(), nota);
    } else if (s == QLatin1String("P")) {
        setarNFeEmProcessamento(nota);
    } else if (s == QLatin1String("D")) {
        // The server's copy goes first. descartarNFSe throws when it fails, so the note isn't
        // reopened for typing while the server may still hold its RPS.
        descartarNFSe(nota);
        setarNFeEmDigitacao(nota);
    }
}

// ---- send ----

void TF_eDoc_Gerenciador::enviarNFSe(data::Query& query, bool reiniciarStatus)
{
    try {
        // The selection is checked before the status, the buttons or the log are touched, so a
        // refused one leaves the window as it was.
        if (!verificaSelecaoEnvioResolve(QStringLiteral("E"))) return;
        if (reiniciarStatus && !query.IsEmpty()) atualizarStatusNFSe();
        habilitarBotoes(false, false);
        RichProgresso->Clear();
        // Errors in a single reply line are caught inside and the boletos still follow. What
        // reaches the handlers below is a failure to build or post the lot, and then the boletos
        // are skipped.
        enviarLoteNFSe(query);
        exibirLog(QStringLiteral(" "), ui::clBlack);
        // The boletos of the RPS the city authorised, by the same hand-over as an NF-e's.
        enviarBoletosAposEnvio(query);
        remarcarSelecionados(query);
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        // The selection is marked again on failure as well as on success.
        remarcarSelecionados(query);
        exibirLog(texto(e), ui::clRed);
    }
}

// Marks each note as in processing and builds its RPS, posts them all as one text, then takes the
// reply line by line. Each accepted line is resolved and consulted by its handle before the note's
// state is written.
void TF_eDoc_Gerenciador::enviarLoteNFSe(data::Query& query)
{
    exibirLog(QStringLiteral("Montando lote de envio NFSe..."), ui::clBlack);
    const QString cidade = cidadeEmpresaNFSe();
    // The header lines must come before the RPS texts. The padrao line is left out for the
    // municipal city, whose RPS uses the other layout.
    QStringList lote{QStringLiteral("formato=tx2")};
    if (cidadeNFSeMunicipal.isEmpty() || cidade != cidadeNFSeMunicipal) lote << QStringLiteral("padrao=TecnoNFSe");
    lote << QStringLiteral("nomecidade=") + cidade;
    QString ultimoNumero;
    for (query.First(); !query.Eof(); query.Next()) {
        const double nota = query.FieldByName(QStringLiteral("ID_NOTA_FISCAL")).AsFloat();
        // The RPS keeps the note's own number and series (a series may be letters: the NF-e's
        // numbering copy reads it as a number).
        setarNFeEmProcessamento(nota);
        edoc_control::TNFe rps;
        rps.id_nota = int(nota);
        // If a note can't be built the exception leaves the loop and nothing is posted. Notes
        // already marked as in processing are then a matter for the resolve, which returns to
        // typing those the server doesn't know.
        gerarNFSe(rps);
        lote << *rps.NFe;
        ultimoNumero = campo(query, "NUMERO_DOCUMENTO");
        exibirLog(QStringLiteral("NFSe ") + ultimoNumero + QStringLiteral(" adicionada ao lote."), ui::clBlack);
    }
    exibirLog(QStringLiteral("Enviando Lote...aguardando retorno..."), ui::clBlack);
    // The whole lot goes as one form field, its lines joined by CR LF and encoded together.
    const QString resposta =
        IdHTTP1.post(QStringLiteral("/ManagerAPIWeb/nfse/envia"), campoFormulario("arquivo", lote.join(QStringLiteral("\r\n"))));
    const QString d = IdHTTP1.Delimitador();
    // Returns the first line of the reply without validating it, or an empty string when there is
    // none; the loop below validates the line for both of its paths.
    const auto consulta = [&](const QString& filtro) {
        const QString r = IdHTTP1.get(edoc_control::TClienteManager::caminho(
            QStringLiteral("/ManagerAPIWeb/nfse/consulta"), {{QStringLiteral("Campos"), QString::fromLatin1(kCamposNFSe)},
                                                             {QStringLiteral("visao"), QStringLiteral("TspdNFSe")},
                                                             {QStringLiteral("Filtro"), filtro}}));
        return linhasRetornoManager(r).value(0);
    };
    // The line is a copy because the consult below replaces it with the server's current record.
    for (QString linha : linhasRetornoManager(resposta)) {
        try {
            // Tested before validaException, since for this exception the RPS already exists and
            // can simply be consulted. A reply with "rps(15)" and "série(A)" leads to the filter
            // "nrps=15 and serie=A" under the company's CNPJ.
            if (linha.contains(QLatin1String("EspdManNFSeJaExiste"), Qt::CaseInsensitive)) {
                // Already on the server: its line is the RPS it has.
                linha = consulta(QStringLiteral("cnpj=") + cnpjNFSe() + QStringLiteral(" and nrps=") +
                                 entre(linha, QStringLiteral("rps(")) + QStringLiteral(" and serie=") +
                                 entre(linha, QStringLiteral("série(")));
            } else {
                // The handle is the first field of the line, or the whole line when no delimiter
                // is set.
                const QString handle = d.isEmpty() ? linha.trimmed() : linha.section(d, 0, 0).trimmed();
                // A blank handle ends the reading of the whole reply, not just of this line.
                if (handle.isEmpty()) break;
                // A refused RPS throws here, before the key window is shown or a resolve is
                // posted.
                IdHTTP1.validaException(linha);
                {
                    // The key the user may have read on the city's site for this RPS.
                    auto* chave = ui::CreateForm<edoc_control::TF_eDocSetaChaveNFSe>(this);
                    // Frees the window when the block ends, also when ShowModal throws.
                    struct Libera {
                        edoc_control::TF_eDocSetaChaveNFSe* c;
                        ~Libera() { c->Free(); }
                    } libera{chave};
                    chave->edNFSe->SetText(ultimoNumero);
                    chave->ShowModal();
                }
                // The resolve must succeed before the consult, which then returns the state the
                // resolve produced. A refused resolve goes to the handler below, and the note
                // keeps its processing state.
                IdHTTP1.validaException(IdHTTP1.post(QStringLiteral("/ManagerAPIWeb/nfse/resolve"),
                                                     campoFormulario("NomeCidade", nomeCidadeResolveNFSe) + '&' +
                                                         campoFormulario("Handle", handle)));
                linha = consulta(QStringLiteral("handle=") + handle);
            }
            IdHTTP1.validaException(linha);
            const TRetornoManager r = interpretarRetornoNFSe(linha);
            // The state is written before the result is shown, so a failed update appears as an
            // error and not as a success.
            setarSituacaoNFSe(r);
            exibirRetornoDocumento(r, QStringLiteral("NFS-e"));
        } catch (const data::Abort&) {
            throw;
        } catch (const std::exception& e) {
            // The failure is logged and the loop goes on, so one refused RPS doesn't stop the
            // others in the lot.
            exibirLog(texto(e), ui::clRed);
            remarcarSelecionados(query);
        }
    }
}

// ---- resolve ----

void TF_eDoc_Gerenciador::resolverNFSe(data::Query& query, bool reiniciarStatus)
{
    try {
        // Runs the same sequence as enviarNFSe, with "R" for the resolve's own selection rule and
        // no boletos at the end.
        if (!verificaSelecaoEnvioResolve(QStringLiteral("R"))) return;
        if (reiniciarStatus && !query.IsEmpty()) atualizarStatusNFSe();
        habilitarBotoes(false, false);
        RichProgresso->Clear();
        resolverLoteNFSe(query);
        exibirLog(QStringLiteral(" "), ui::clBlack);
        remarcarSelecionados(query);
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        remarcarSelecionados(query);
        exibirLog(texto(e), ui::clRed);
    }
}

// Looks for each note on the server by two different filters and copies the state found. Nothing
// is posted to the server's resolve address here; the consult alone brings the state. A note that
// neither filter finds goes back to typing.
void TF_eDoc_Gerenciador::resolverLoteNFSe(data::Query& query)
{
    exibirLog(QStringLiteral("Resolvendo..."), ui::clBlack);
    // Unlike the consult used by the send, this one validates and returns the whole reply, because
    // semRegistro has to examine it before a line is taken.
    const auto consulta = [this](const QString& filtro) {
        const QString r = IdHTTP1.get(edoc_control::TClienteManager::caminho(
            QStringLiteral("/ManagerAPIWeb/nfse/consulta"), {{QStringLiteral("Campos"), QString::fromLatin1(kCamposNFSe)},
                                                             {QStringLiteral("visao"), QStringLiteral("TspdNFSe")},
                                                             {QStringLiteral("Filtro"), filtro}}));
        IdHTTP1.validaException(r);
        return r;
    };
    for (const NotaNFSe& n : notasDe(query)) {
        try {
            exibirLog(QStringLiteral("NFSe ") + n.numero, ui::clBlack);
            exibirLog(QStringLiteral("Consultando primeira tentativa..."), ui::clBlack);
            // The first try uses the note's own id, which the RPS text sent as idIntegracao.
            QString resposta = consulta(QStringLiteral("idintegracao=") + id(n.id));
            if (semRegistro(resposta)) {
                exibirLog(QStringLiteral("  NFSe não localizada..."), ui::clBlack);
                exibirLog(QStringLiteral("Consultando segunda tentativa......"), ui::clBlack);
                // The second try uses what identifies the RPS itself: the company's CNPJ, its
                // number and its series. It finds one that the server doesn't hold under this
                // integration id.
                resposta = consulta(QStringLiteral("cnpj=") + cnpjNFSe() + QStringLiteral(" and nrps=") + n.numero +
                                    QStringLiteral(" and serie=") + n.serie);
            }
            if (!semRegistro(resposta)) {
                exibirLog(QStringLiteral("Resolvendo NFSe..."), ui::clBlack);
                const TRetornoManager r = interpretarRetornoNFSe(linhasRetornoManager(resposta).value(0));
                setarSituacaoNFSe(r);
                exibirRetornoDocumento(r, QStringLiteral("NFS-e"));
            } else {
                // Reached only after both consults were answered without a record. A consult that
                // fails throws instead, so a communication error never reopens a note that may be
                // on the server.
                setarNFeEmDigitacao(n.id);
                exibirLog(QStringLiteral("  NFSe não localizada, envie-a novamente..."), ui::clBlack);
            }
        } catch (const data::Abort&) {
            throw;
        } catch (const std::exception& e) {
            // Each note has its own handler, so the remaining notes are still resolved.
            exibirLog(texto(e), ui::clRed);
            remarcarSelecionados(query);
        }
    }
}

// ---- discard ----

QString TF_eDoc_Gerenciador::buscarHandleNFSe(double nota)
{
    // Returns the handle by which the server knows the note's RPS, for the discard and the e-mail.
    // It asks for one record with one field, so the first field of the first line is the handle.
    const QString cnpj = cnpjNFSe();
    const QString resposta = IdHTTP1.get(edoc_control::TClienteManager::caminho(
        QStringLiteral("/ManagerAPIWeb/nfse/consulta"),
        {{QStringLiteral("limite"), QStringLiteral("1")},
         {QStringLiteral("Campos"), QStringLiteral("handle")},
         {QStringLiteral("Visao"), QStringLiteral("TspdNFSe")},
         {QStringLiteral("Filtro"), QStringLiteral("cnpj=") + cnpj + QStringLiteral(" and idintegracao=") + id(nota)}}));
    // Tested before validaException, so a note the server doesn't have gets a message naming the
    // CNPJ and the id that were searched.
    if (semRegistro(resposta))
        throw data::DataError(QStringLiteral("NFSe não encontrada no Manager e-Doc! CNPJ ") + cnpj +
                              QStringLiteral("Código Integração: ") + id(nota));
    IdHTTP1.validaException(resposta);
    const QString linha = linhasRetornoManager(resposta).value(0);
    const QString d = IdHTTP1.Delimitador();
    return (d.isEmpty() ? linha : linha.section(d, 0, 0)).trimmed();
}

void TF_eDoc_Gerenciador::descartarNFSe(double nota)
{
    // Finds the handle and posts the discard. Any failure on the way, a note not found included,
    // leaves as one DataError with a fixed introduction, so the caller never takes a failed
    // discard for a finished one. An abort passes through unchanged.
    try {
        const QString handle = buscarHandleNFSe(nota);
        const QString resposta = IdHTTP1.post(QStringLiteral("/ManagerAPIWeb/nfse/descarta"),
                                              campoFormulario("NomeCidade", nomeCidadeDescarteNFSe) + '&' +
                                                  campoFormulario("handle", handle));
        IdHTTP1.validaException(resposta);
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        throw data::DataError(QStringLiteral("Problemas ao descartar NFse do Manager e-Doc!") + texto(e));
    }
}

// ---- e-mail ----

void TF_eDoc_Gerenciador::verificaSelecaoReenviarEmailNFSe(data::DataSet& query)
{
    // Reads the whole selection before refusing, so a single message lists all the notes that
    // can't be sent.
    QStringList recusadas;
    int linhas = 0;
    for (query.First(); !query.Eof(); query.Next()) {
        ++linhas;
        const QString s = campo(query, "SITUACAO");
        // Only the first letter counts, so "A" and "AUTORIZADA" are both accepted.
        if (!s.startsWith(QLatin1Char('A')) && !s.startsWith(QLatin1Char('C'))) recusadas << campo(query, "NUMERO_DOCUMENTO");
    }
    // Shows the reason and then aborts. Abort is rethrown without a log line by the handlers here,
    // so the user sees just this message.
    const auto recusa = [](const QString& t) {
        ui::MessageDlg(t, ui::MsgDlgType::Warning, ui::mbOK);
        throw data::Abort();
    };
    if (!recusadas.isEmpty())
        recusa(QStringLiteral("Para a(s) NFSe(s) ") + recusadas.join(QLatin1Char(',')) +
               QStringLiteral(" selecionada(s) não é permitido envio de email! Somente é permitido enviar e-mail de NFSes "
                              "Autorizadas ou Canceladas! "));
    // An empty selection refuses nothing above and would pass unnoticed, so the rows are counted
    // apart.
    if (linhas == 0) recusa(QStringLiteral("Atenção! Selecione uma NFS-e para prosseguir! "));
}

void TF_eDoc_Gerenciador::gerenciaReenvioemailsNFSe(data::Query& query)
{
    // An unsuitable selection aborts here, before the question is asked or the log is cleared.
    verificaSelecaoReenviarEmailNFSe(query);
    if (ui::MessageDlg(QStringLiteral("Deseja reenviar o email da NFS-e?"), ui::MsgDlgType::Confirmation, ui::mbYesNo) !=
        ui::mrYes)
        return;
    RichProgresso->Clear();
    gerenciaEnvioemailsNFSe(query);
}

void TF_eDoc_Gerenciador::gerenciaEnvioemailsNFSe(data::Query& query)
{
    // Enables the buttons again on each way out of the method, an abort during the loop included.
    struct Religa {
        TF_eDoc_Gerenciador& f;
        ~Religa() { f.habilitarBotoes(true, false); }
    } religa{*this};
    habilitarBotoes(false, false);
    // enviarEmailNFSe handles its own errors, so a note that fails doesn't stop the next ones;
    // only an abort ends the loop.
    for (query.First(); !query.Eof(); query.Next())
        enviarEmailNFSe(query.FieldByName(QStringLiteral("ID_NOTA_FISCAL")).AsFloat(), campo(query, "NOME_DEST"),
                        campo(query, "NUMERO_DOCUMENTO"), query.FieldByName(QStringLiteral("ID_ENTIDADE_DEST")).AsFloat());
}

// Sends the note's e-mail to each address registered for the customer, one request for each. An
// error at one address ends this note's remaining addresses and is logged, not thrown.
void TF_eDoc_Gerenciador::enviarEmailNFSe(double nota, const QString& nome, const QString& numero, double id_entidade)
{
    const QString assunto = QStringLiteral("Envio de Nota de Serviço Eletronica - ") + numero;
    const QString corpo = QStringLiteral("Segue em anexo o XML e o PDF da Nota de Servico Eletronica, numero documento: ") + numero;
    try {
        exibirLog(QStringLiteral("Configurando envio de email..."), ui::clBlack);
        exibirLog(QStringLiteral("Carregando parâmetros..."), ui::clBlack);
        // The addresses depend on the company as well as the customer; vCodigoEmpresa stands in
        // when no dataset is active.
        data::Query* ativo = obterDatasetAtivo();
        Q_email.Close();
        Q_email.ParamByName(QStringLiteral("CODIGO_EMPRESA"))
            .SetAsFloat(ativo ? ativo->FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat() : vCodigoEmpresa);
        Q_email.ParamByName(QStringLiteral("ID_ENTIDADE")).SetAsFloat(id_entidade);
        Q_email.Open();
        // Without a registered address the method ends before the server is asked for the handle.
        if (Q_email.IsEmpty()) {
            exibirLog(QStringLiteral("Não existe email cadastrado para destinatário: ") + nome + QStringLiteral(", nota :") + numero,
                      ui::clRed);
            return;
        }
        // The handle and the city are the same for all the addresses, so they are looked up once,
        // before the loop.
        const QString handle = buscarHandleNFSe(nota);
        const QString cidade = cidadeEmpresaNFSe();
        for (Q_email.First(); !Q_email.Eof(); Q_email.Next()) {
            // Each value on a line of its own: a line break in it would be a field of its own.
            const auto umaLinha = [](QString v) { return v.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' ')); };
            const QStringList linhas = {QStringLiteral("EmailTomador=") + umaLinha(campo(Q_email, "EMAIL").trimmed()),
                                        QStringLiteral("Handle=") + handle,
                                        QStringLiteral("CNPJ=") + cnpjNFSe(),
                                        QStringLiteral("NomeCidade=") + cidade,
                                        QStringLiteral("EmailCCo="),
                                        QStringLiteral("EmailCC="),
                                        QStringLiteral("Assunto=") + assunto,
                                        QStringLiteral("Texto=") + corpo};
            exibirLog(QStringLiteral("Enviando email..."), ui::clBlack);
            // The lines are joined by CR LF and encoded as one body with no field name, unlike the
            // name=value form used by the send and the discard.
            const QString resposta = IdHTTP1.post(QStringLiteral("/ManagerAPIWeb/nfse/email"),
                                                  platform::net::percentEncode(linhas.join(QStringLiteral("\r\n"))));
            exibirLog(QStringLiteral("Recuperando retorno..."), ui::clBlack);
            IdHTTP1.validaException(resposta);
            // Drops the server's "OK," prefix for display: "OK,Enviado" for note 15 is shown as
            // "Enviado! Nota: 15" followed by the recipient.
            exibirLog(QString(resposta).remove(QStringLiteral("OK,")).trimmed() + QStringLiteral("! Nota: ") + numero +
                          QStringLiteral(" ! Destinatário :") + nome,
                      ui::clGreen);
        }
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        habilitarBotoes(true, false);
        exibirLog(texto(e), ui::clRed);
    }
}

// ---- cancellation ----

void TF_eDoc_Gerenciador::cancelarNFSe(double id_nota_fiscal)
{
    // The number and the series are read from Q_cancelamento right after this check, so the check
    // has to come first.
    if (!podeCancelarNFe(id_nota_fiscal)) return;
    const QString numero = campo(Q_cancelamento, "NUMERO_DOCUMENTO");
    const QString serie = campo(Q_cancelamento, "SERIE");
    // Marked before the server is contacted, so a cancellation whose answer is lost leaves the
    // note where the resolve can pick it up.
    setarNFeEmProcessamento(id_nota_fiscal);
    exibirLog(QStringLiteral("Configurando Cancelamento..."), ui::clBlack);
    data::Database& db = *Q_cancelamento.database();
    // Uses a transaction that is already open or starts one. The cancellation record stays
    // uncommitted until the server confirms state C.
    if (!db.InTransaction()) db.StartTransaction();
    bool cancelada = false;
    // Sent and not answered, or answered and not confirmed: the note may be cancelled already.
    bool desconhecido = false;
    try {
        // Recorded before the request, so a failure to write it stops the method while the server
        // still has nothing to cancel.
        registrarCancelamentoNFe(int(id_nota_fiscal),
                                 Q_cancelamento.FieldByName(QStringLiteral("DATA_CANCELAMENTO_NFE")).AsDateTime());
        QByteArray corpo;
        const std::pair<const char*, QString> campos[] = {{"NomeCidade", cidadeEmpresaNFSe()}, {"SerieRPS", serie},
                                                          {"NumRPS", numero},                 {"IDIntegracao", id(id_nota_fiscal)},
                                                          {"CNPJ", cnpjNFSe()},              {"Grupo", IdHTTP1.Grupo()}};
        for (const auto& [nome, valor] : campos) {
            // Blank fields are left out, and the "&" goes only between written ones. Without a
            // series, the body goes from NomeCidade straight to NumRPS.
            if (valor.isEmpty()) continue;
            if (!corpo.isEmpty()) corpo += '&';
            corpo += campoFormulario(nome, valor);
        }
        exibirLog(QStringLiteral("Carregando dados Cancelamento..."), ui::clBlack);
        exibirLog(QStringLiteral("Recebendo Retorno..."), ui::clBlack);
        // From here a broken connection may hide a cancellation that took place, so an exception
        // thrown by the post must be treated as an unknown outcome.
        desconhecido = true;
        const QString resposta = IdHTTP1.post(QStringLiteral("/ManagerAPIWeb/nfse/cancela"), corpo);
        // An exception reply is the server's own refusal: nothing was cancelled.
        desconhecido = false;
        IdHTTP1.validaException(resposta);
        // The request was accepted but its effect isn't confirmed; the outcome is unknown again
        // until the consult has been read.
        desconhecido = true;
        // Takes everything from the third field on. With a comma as delimiter, "15,1,Cancelada,
        // ok" gives "Cancelada, ok", so a delimiter inside the message doesn't cut it.
        const QString mensagem = resposta.section(IdHTTP1.Delimitador(), 2).trimmed();
        // The server's own word decides: a refusal is never booked as a cancellation.
        const QString consulta = IdHTTP1.get(edoc_control::TClienteManager::caminho(
            QStringLiteral("/ManagerAPIWeb/nfse/consulta"), {{QStringLiteral("Campos"), QString::fromLatin1(kCamposNFSe)},
                                                             {QStringLiteral("visao"), QStringLiteral("TspdNFSe")},
                                                             {QStringLiteral("Filtro"), QStringLiteral("idintegracao=") + id(id_nota_fiscal)}}));
        IdHTTP1.validaException(consulta);
        // No record on the server gives an empty reply, whose blank state takes the path of a note
        // that was not cancelled.
        const TRetornoManager r = semRegistro(consulta) ? TRetornoManager() : interpretarRetornoNFSe(linhasRetornoManager(consulta).value(0));
        desconhecido = false;
        if (r.situacao == QLatin1String("C")) {
            db.Commit();
            // Set only after the commit has succeeded, so desfazCancelamentoNFe is told correctly
            // whether the record is already permanent.
            cancelada = true;
            QString data = r.dataCancelamento.trimmed();
            // Without a date from the server, the database's current time is used in the day-first
            // text format.
            if (data.isEmpty()) data = U_NORVA::RetornaDataServidor().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
            // Holds the note's id only while setarSituacaoNFeCancelada runs, after the
            // cancellation record has been committed, and is cleared right after it.
            idCancelamentoRegistrado = id_nota_fiscal;
            setarSituacaoNFeCancelada(r.protocoloCancelamento, data, QString(), id_nota_fiscal);
            idCancelamentoRegistrado = 0;
            exibirLog(QStringLiteral(" "), ui::clGreen);
            exibirLog(QStringLiteral("Cancelamento de NFSe feito com sucesso!"), ui::clGreen);
        } else {
            db.Rollback();
            // The rollback removes the cancellation record; this call then takes the note out of
            // the processing state it was given at the start.
            restaurarAutorizada(id_nota_fiscal);
            // A refusal is red: the note is still authorised.
            exibirLog(QStringLiteral(" "), ui::clRed);
            // Shows the server's own message when there is one, otherwise a fixed sentence with
            // the note's number.
            exibirLog(mensagem.isEmpty() ? QStringLiteral("NFSe ") + numero + QStringLiteral(" não foi cancelada no Manager e-Doc.")
                                         : mensagem,
                      ui::clRed);
        }
    } catch (const data::Abort&) {
        // An abort also has to undo the pending record before it goes on to the caller.
        desfazCancelamentoNFe(db, id_nota_fiscal, cancelada, desconhecido);
        throw;
    } catch (const std::exception& e) {
        // Perhaps cancelled at the server: the note waits in processing for the resolve to
        // record it.
        desfazCancelamentoNFe(db, id_nota_fiscal, cancelada, desconhecido);
        if (desconhecido) exibirLog(QString::fromUtf8(MsgCancelamentoPendente), ui::clRed);
        falhaCancelamentoNFe(texto(e));
    }
}

// ---- XML export ----

void TF_eDoc_Gerenciador::exportarXmlNFSe(double id_nota_fiscal, const QString& pasta)
{
    exibirLog(QStringLiteral("Recuperando XML"), ui::clBlack);
    try {
        // Opens the note in Q_cancelamento, which supplies the number and the issue date used
        // below.
        abrirCancelamento(id_nota_fiscal);
        // Read again on each export, so a change in the company's parameters takes effect without
        // reopening the window.
        carregarNumeroExportacaoNFSe();
        const QString numero = campo(Q_cancelamento, "NUMERO_DOCUMENTO");
        const QString emissao =
            Q_cancelamento.FieldByName(QStringLiteral("DATA_EMISSAO")).AsDateTime().toString(QStringLiteral("dd/MM/yyyy"));
        // Both dates are the issue day, so the period asked for is that single day. The lines are
        // joined and encoded as one body, as in the e-mail request.
        const QStringList pedido = {QStringLiteral("DtInicial=") + emissao,
                                    QStringLiteral("DtFinal=") + emissao,
                                    QStringLiteral("NInicial=") + numeroExportacaoNFSe,
                                    QStringLiteral("NFinal=") + numeroExportacaoNFSe,
                                    QStringLiteral("Tipo=EMISSAO"),
                                    QStringLiteral("NomeCidade=") + cidadeNFSeMunicipal,
                                    QStringLiteral("URL=1"),
                                    QStringLiteral("CNPJ=") + cnpjNFSe()};
        const QString resposta = IdHTTP1.post(QStringLiteral("/ManagerAPIWeb/nfse/exportaxml"),
                                              platform::net::percentEncode(pedido.join(QStringLiteral("\r\n"))));
        // The reply is used below as the address of the file, so an exception text has to be
        // stopped here.
        IdHTTP1.validaException(resposta);
        // Only the configured server's own address is fetched, into a file named by the number.
        const QString arquivo = edoc_control::arquivoDaChave(numero, QStringLiteral(".xml"), pasta);
        const QByteArray xml = IdHTTP1.baixa(resposta.trimmed());
        QStringDecoder utf8(QStringDecoder::Utf8);
        QStringEncoder ansi(QStringEncoder::Latin1);
        // Converts the text from UTF-8 to Latin-1, so "ç" goes from two bytes to one. The size
        // check below therefore compares with the converted bytes, not with the downloaded ones.
        const QByteArray dados = ansi.encode(utf8.decode(xml));
        // QSaveFile writes to a temporary file and puts it in place only on commit, so a failed or
        // short write leaves an earlier export of the same note intact.
        QSaveFile f(arquivo);
        if (!f.open(QIODevice::WriteOnly) || f.write(dados) != dados.size() || !f.commit())
            throw data::DataError(QStringLiteral("Não foi possível gravar o arquivo ") + arquivo);
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        const QString t = QStringLiteral("Problemas ao exportar XML!\r") + texto(e);
        // The user is told here and the same text is then thrown, so the caller also learns that
        // no file was produced.
        ui::MessageDlg(t, ui::MsgDlgType::Error, ui::mbOK);
        habilitarBotoes(true, false);
        throw data::DataError(t);
    }
}

}  // namespace edoc_manager
