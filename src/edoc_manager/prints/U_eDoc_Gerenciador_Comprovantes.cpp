// "Comprovantes": the delivery receipts of the ticked outgoing notes (the items in pages of
// 13, the receivable titles, the totals and the receipt text on a note's last page, then the
// slaughter behind the goods) and their stub list, previewed or printed as the choice dialog
// says.

#include "U_eDoc_Gerenciador.h"

#include "framework/U_NORVA.h"
#include "framework/U_Preview.h"
#include "platform/data/DocumentText.h"
#include "platform/data/Errors.h"
#include "platform/report/PreviewHooks.h"
#include "platform/report/Devices.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "printing/U_eDoc_Impressao_Comprovantes.h"

#include <QPrinter>

namespace edoc_manager {

namespace report = platform::report;

namespace {

// The key in NORVA.CLAUSULA_IN under which this code passes lists of numbers to its queries.
// Q_ComprovanteRastreabilidade and Q_Canhotos carry the same 13 as a literal in their SQL, so a
// change here must be made there too.
constexpr int kChaveComprovante = 13;
// The number of items on a receipt page, handed to Q_ComprovanteQuebra as :linhas. That it equals
// the key above has no meaning; the two can change separately.
constexpr int kLinhasComprovante = 13;

// A closed or empty query and an unknown field all give an empty string, so the report callbacks
// can call this without testing the state of the query first.
QString texto(data::DataSet& q, const char* campo)
{
    if (!q.Active() || q.IsEmpty()) return {};
    const data::Field* f = q.FindField(QString::fromLatin1(campo));
    return f ? f->AsString() : QString();
}

// A null gives an empty string and not 0,00, so an absent amount prints as a blank.
QString valor(data::DataSet& q, const char* campo, const char* formato = "#,0.00")
{
    if (!q.Active() || q.IsEmpty()) return {};
    const data::Field* f = q.FindField(QString::fromLatin1(campo));
    return f && !f->IsNull() ? data::formatFloat(QString::fromLatin1(formato), f->AsFloat()) : QString();
}

QString dataCurta(data::DataSet& q, const char* campo)
{
    if (!q.Active() || q.IsEmpty()) return {};
    const data::Field* f = q.FindField(QString::fromLatin1(campo));
    return f && !f->IsNull() ? data::formatDateTime(QStringLiteral("dd/mm/yyyy"), f->value().toDate()) : QString();
}

// Closed first so that the new parameters take effect at Open. The values are all bound as
// numbers, so this serves only for queries with numeric parameters.
void abre(data::Query& q, std::initializer_list<std::pair<const char*, double>> parametros)
{
    q.Close();
    for (const auto& [nome, v] : parametros) q.ParamByName(QString::fromLatin1(nome)).SetAsFloat(v);
    q.Open();
}

report::Label& rotulo(report::Band& b, const QRectF& r, const QString& t, double pontos = 8, bool negrito = false)
{
    report::Label& l = b.AddLabel(r, t);
    l.Font.pointSize = pontos;
    l.Font.bold = negrito;
    return l;
}

// The function is run when the band prints and not when the report is built, so it reads the row
// that is current then. Whatever it captures has to live as long as the report.
report::CalcText& calculado(report::Band& b, const QRectF& r, std::function<QString()> f, double pontos = 8,
                            bool negrito = false, Qt::Alignment alinhamento = Qt::AlignLeft | Qt::AlignTop)
{
    report::CalcText& c = b.AddCalcText(r, [f](const report::PrintContext&) { return f(); });
    c.Font.pointSize = pontos;
    c.Font.bold = negrito;
    c.Alignment = alinhamento;
    return c;
}

// Previews the pages, or prints them on the printer the user chooses.
void saida(std::shared_ptr<report::Document> paginas, bool visualiza, const QString& titulo)
{
    // No pages means neither a preview nor a printer dialog.
    if (!paginas || paginas->pages.empty()) return;
    if (visualiza) {
        auto* preview = ui::CreateForm<framework::TF_Preview>(&ui::application());
        struct Libera {
            framework::TF_Preview* f;
            ~Libera() { f->Free(); }
        } libera{preview};
        // The form is freed by the guard above on leaving the block, also when Execute throws.
        preview->Execute(paginas);
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(titulo);
    // The user may turn down the printer dialog; then nothing is printed and no message is shown.
    if (!report::PreviewHooks::choosePrinter(printer, nullptr)) return;
    report::printDocument(*paginas, printer);
}

}  // namespace

// Wires both buttons to one handler and writes the SQL of the receipt queries. It has to run once
// per form, before the first click: Add appends to the text, so a second run would double each
// statement.
void TF_eDoc_Gerenciador::criarComprovantes()
{
    btnComprovante->OnClick = ui::method(this, &TF_eDoc_Gerenciador::btnComprovanteClick);
    btnComprovantePy->OnClick = ui::method(this, &TF_eDoc_Gerenciador::btnComprovanteClick);

    for (data::Query* q : {&Q_ComprovanteQuebra, &Q_Comprovante, &Q_ComprovanteTitulos, &Q_ComprovanteTotal,
                           &Q_ComprovanteRastreabilidade, &Q_Canhotos})
        q->DatabaseName = QStringLiteral("Data_Base");

    // One row per receipt page of each selected note that has an outgoing note.
    Q_ComprovanteQuebra.SQL.Add("SELECT T.ID_NOTA_FISCAL, T.QUEBRA, T.QUEBRA_FINAL,");
    // The item range of a page follows from its number: with 13 lines, page 2 gives 2 * 13 - 12 =
    // 14 as the start and 26 as the end. These become :inicio and :fim of Q_Comprovante.
    Q_ComprovanteQuebra.SQL.Add("       T.QUEBRA * :linhas - (:linhas - 1) INICIO_SELECAO, T.QUEBRA * :linhas FIM_SELECAO");
    // Dividing the item number by the page size and rounding up gives the page: item 13 is on page
    // 1, item 14 on page 2. DISTINCT then folds the rows of the items into one row per page. A
    // note of 30 items yields three rows, each with QUEBRA_FINAL 3.
    Q_ComprovanteQuebra.SQL.Add("  FROM (SELECT DISTINCT I.ID_NOTA_FISCAL, CEIL(I.LINHA / :linhas) QUEBRA,");
    Q_ComprovanteQuebra.SQL.Add("               CEIL(I.TOTAL / :linhas) QUEBRA_FINAL");
    Q_ComprovanteQuebra.SQL.Add("          FROM (SELECT IT.ID_NOTA_FISCAL,");
    // This order must stay the same as in the ROW_NUMBER of Q_Comprovante, because the ranges
    // worked out here are applied to the numbering made there.
    Q_ComprovanteQuebra.SQL.Add("                       ROW_NUMBER() OVER (PARTITION BY IT.ID_NOTA_FISCAL ORDER BY IT.NUMERO_ITEM, IT.ID_ITEM_NOTA) LINHA,");
    Q_ComprovanteQuebra.SQL.Add("                       COUNT(*) OVER (PARTITION BY IT.ID_NOTA_FISCAL) TOTAL");
    Q_ComprovanteQuebra.SQL.Add("                  FROM NORVA_NFE.ITEM_NOTA IT");
    // The notes are read from key 1 and not from key 13, which btnComprovanteClick clears before
    // printing.
    Q_ComprovanteQuebra.SQL.Add("                 WHERE IT.ID_NOTA_FISCAL IN (SELECT CI.NUMERO FROM NORVA.CLAUSULA_IN CI WHERE CI.CHAVE = 1)");
    // EXISTS only filters; a join could repeat item rows and so upset both LINHA and TOTAL.
    Q_ComprovanteQuebra.SQL.Add("                   AND EXISTS (SELECT 1 FROM NORVA_MAT.NOTA_SAIDA NS WHERE NS.ID_NOTA_FISCAL = IT.ID_NOTA_FISCAL)) I) T");
    Q_ComprovanteQuebra.SQL.Add(" ORDER BY T.ID_NOTA_FISCAL, T.QUEBRA");

    // The items of one page of a note.
    Q_Comprovante.SQL.Add("SELECT * FROM (");
    // The numbering is done in an inner query because a WHERE cannot refer to a window function of
    // its own level. LINHA is also what the "Item" column prints, so it runs on from page to page.
    Q_Comprovante.SQL.Add("SELECT ROW_NUMBER() OVER (ORDER BY IT.NUMERO_ITEM, IT.ID_ITEM_NOTA) LINHA,");
    Q_Comprovante.SQL.Add("       N.ID_NOTA_FISCAL, N.NUMERO_DOCUMENTO, N.SERIE, N.DATA_EMISSAO, N.CHAVE_ACESSO,");
    Q_Comprovante.SQL.Add("       EM.RAZAO_SOCIAL EMITENTE, EM.CGC EMITENTE_CNPJ, N.NOME_DEST, N.CNPJ_CPF_DEST,");
    Q_Comprovante.SQL.Add("       NS.SEQUENCIAL_PEDIDO, P.NUMERO_PEDIDO, R.NUMERO_ROMANEIO,");
    Q_Comprovante.SQL.Add("       IT.CODIGO_PRODUTO, IT.DESCRICAO, IT.UNIDADE_MEDIDA, IT.QUANTIDADE, IT.QUANTIDADE_VOLUMES,");
    Q_Comprovante.SQL.Add("       IT.PESO_LIQUIDO PESO, IT.PESO_BRUTO, IT.VALOR_UNITARIO, IT.VALOR_ICMS_ST,");
    // A row's total is what the clerk checks on it: weight (KG) or volumes times the unit value;
    // the ICMS-ST goes on the note's total, shown apart.
    Q_Comprovante.SQL.Add("       ROUND(CASE WHEN IT.UNIDADE_MEDIDA = 'KG' THEN IT.PESO_LIQUIDO ELSE IT.QUANTIDADE_VOLUMES END");
    // An item in KG with a net weight of 12.345 at 10.00 gives 123.45; an item in another unit
    // with 3 volumes at 7.50 gives 22.50, whatever its weight.
    Q_Comprovante.SQL.Add("             * IT.VALOR_UNITARIO, 2) VALOR_TOTAL");
    Q_Comprovante.SQL.Add("  FROM NORVA_NFE.ITEM_NOTA IT");
    Q_Comprovante.SQL.Add("  JOIN NORVA_NFE.NOTA_FISCAL N ON N.ID_NOTA_FISCAL = IT.ID_NOTA_FISCAL");
    Q_Comprovante.SQL.Add("  JOIN NORVA_MAT.NOTA_SAIDA NS ON NS.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL");
    // Outer joins, so that a note without a company record, an order or a romaneio still prints
    // its items, with those fields blank.
    Q_Comprovante.SQL.Add("  LEFT JOIN NORVA_FIS.EMPRESA EM ON EM.CODIGO_EMPRESA = N.CODIGO_EMPRESA");
    Q_Comprovante.SQL.Add("  LEFT JOIN NORVA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO");
    Q_Comprovante.SQL.Add("  LEFT JOIN NORVA_VEN.ROMANEIO R ON R.SEQUENCIAL_ROMANEIO = N.SEQUENCIAL_ROMANEIO");
    Q_Comprovante.SQL.Add(" WHERE IT.ID_NOTA_FISCAL = :id_nota_fiscal) C");
    Q_Comprovante.SQL.Add(" WHERE C.LINHA BETWEEN :inicio AND :fim");
    Q_Comprovante.SQL.Add(" ORDER BY C.LINHA");

    Q_ComprovanteTitulos.SQL.Add("SELECT T.NUMERO_TITULO, T.DATA_VENCIMENTO, T.VALOR");
    Q_ComprovanteTitulos.SQL.Add("  FROM NORVA_MAT.NOTA_SAIDA NS");
    Q_ComprovanteTitulos.SQL.Add("  JOIN NORVA_FIN.RELACIONAMENTO_TITULO_RECEBER RT ON RT.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA");
    Q_ComprovanteTitulos.SQL.Add("  JOIN NORVA_FIN.TITULO_RECEBER T ON T.SEQUENCIAL_TITULO_RECEBER = RT.SEQUENCIAL_TITULO_RECEBER");
    Q_ComprovanteTitulos.SQL.Add(" WHERE NS.ID_NOTA_FISCAL = :ID_NOTA_FISCAL");
    Q_ComprovanteTitulos.SQL.Add(" ORDER BY T.DATA_VENCIMENTO, T.PARCELA");

    // The totals cover the whole note and not one page, so this query takes no item range.
    Q_ComprovanteTotal.SQL.Add("SELECT S.ITENS, S.QUANTIDADE_VOLUMES, S.PESO, S.PESO_BRUTO, S.VALOR_TOTAL, S.VALOR_ICMS_ST,");
    Q_ComprovanteTotal.SQL.Add("       S.NOME_DEST, S.CNPJ_CPF_DEST");
    Q_ComprovanteTotal.SQL.Add("  FROM (SELECT N.NOME_DEST, N.CNPJ_CPF_DEST, COUNT(*) ITENS,");
    Q_ComprovanteTotal.SQL.Add("               SUM(NVL(IT.QUANTIDADE_VOLUMES, 0)) QUANTIDADE_VOLUMES, SUM(NVL(IT.PESO_LIQUIDO, 0)) PESO,");
    Q_ComprovanteTotal.SQL.Add("               SUM(NVL(IT.PESO_BRUTO, 0)) PESO_BRUTO,");
    Q_ComprovanteTotal.SQL.Add("               SUM(ROUND(CASE WHEN IT.UNIDADE_MEDIDA = 'KG' THEN IT.PESO_LIQUIDO ELSE IT.QUANTIDADE_VOLUMES END");
    // Each item is rounded before it is summed, and here the ICMS-ST is included: 22.50 of goods
    // with 1.20 of tax adds 23.70, while the item's own row shows 22.50.
    Q_ComprovanteTotal.SQL.Add("                         * IT.VALOR_UNITARIO + NVL(IT.VALOR_ICMS_ST, 0), 2)) VALOR_TOTAL,");
    Q_ComprovanteTotal.SQL.Add("               SUM(NVL(IT.VALOR_ICMS_ST, 0)) VALOR_ICMS_ST");
    Q_ComprovanteTotal.SQL.Add("          FROM NORVA_NFE.ITEM_NOTA IT");
    Q_ComprovanteTotal.SQL.Add("          JOIN NORVA_NFE.NOTA_FISCAL N ON N.ID_NOTA_FISCAL = IT.ID_NOTA_FISCAL");
    Q_ComprovanteTotal.SQL.Add("         WHERE IT.ID_NOTA_FISCAL = :id_nota_fiscal");
    // With GROUP BY, a note without items gives no row at all instead of one row of nulls; the
    // receipt text relies on this when it tests IsEmpty.
    Q_ComprovanteTotal.SQL.Add("         GROUP BY N.NOME_DEST, N.CNPJ_CPF_DEST) S");

    Q_ComprovanteRastreabilidade.SQL.Add("SELECT R.ESPECIE, R.SEQUENCIAL_ABATE, R.DATA_ABATE, R.QUANTIDADE, R.PRODUTO, R.PESO,");
    Q_ComprovanteRastreabilidade.SQL.Add("       R.VALOR_UNITARIO, C.RAZAO_SOCIAL CLIENTE, ROUND(R.PESO * R.VALOR_UNITARIO, 2) VALOR_TOTAL");
    Q_ComprovanteRastreabilidade.SQL.Add("  FROM NORVA_PEC.RASTREABILIDADE_PEDIDO R");
    Q_ComprovanteRastreabilidade.SQL.Add("  JOIN NORVA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = R.SEQUENCIAL_PEDIDO");
    Q_ComprovanteRastreabilidade.SQL.Add("  LEFT JOIN NORVA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = P.CODIGO_CLIENTE");
    // Key 13 holds order numbers here. They are put there while the receipt pages are generated,
    // so the query is of use only after that.
    Q_ComprovanteRastreabilidade.SQL.Add(" WHERE R.SEQUENCIAL_PEDIDO IN (SELECT CI.NUMERO FROM NORVA.CLAUSULA_IN CI WHERE CI.CHAVE = 13)");
    Q_ComprovanteRastreabilidade.SQL.Add(" ORDER BY R.DATA_ABATE, R.SEQUENCIAL_ABATE, R.ID_RASTREABILIDADE_PEDIDO");

    Q_Canhotos.SQL.Add("SELECT R.NUMERO_ROMANEIO, N.NUMERO_DOCUMENTO, N.SERIE, N.DATA_EMISSAO, N.NOME_DEST, N.CNPJ_CPF_DEST,");
    Q_Canhotos.SQL.Add("       N.VALOR_TOTAL");
    Q_Canhotos.SQL.Add("  FROM NORVA_NFE.NOTA_FISCAL N");
    Q_Canhotos.SQL.Add("  LEFT JOIN NORVA_VEN.ROMANEIO R ON R.SEQUENCIAL_ROMANEIO = N.SEQUENCIAL_ROMANEIO");
    // The same key holds note numbers here, not orders, which is why imprimirRelacaoCanhotos
    // clears and refills it before opening this query.
    Q_Canhotos.SQL.Add(" WHERE N.ID_NOTA_FISCAL IN (SELECT CI.NUMERO FROM NORVA.CLAUSULA_IN CI WHERE CI.CHAVE = 13)");
    Q_Canhotos.SQL.Add("   AND N.CODIGO_EMPRESA IN (SELECT EP.CODIGO_EMPRESA FROM NORVA.EMPRESAS_PERMITIDAS EP)");
    Q_Canhotos.SQL.Add(" ORDER BY R.NUMERO_ROMANEIO, N.DATA_EMISSAO, N.NUMERO_DOCUMENTO");
    // The format is set on the field at each opening, since the report's column for VALOR_TOTAL
    // names none of its own.
    Q_Canhotos.AfterOpen = [](data::DataSet& q) {
        if (data::Field* f = q.FindField(QStringLiteral("VALOR_TOTAL"))) f->DisplayFormat = QStringLiteral("#,0.00");
    };
}

// Reads the flag from the category of the order behind the note. A note without an outgoing note
// or a category counts as 0, which leaves it subject to the situation test in btnComprovanteClick.
int TF_eDoc_Gerenciador::geraDocSemValidadeFiscal(double id_nota_fiscal)
{
    data::Query q;
    q.DatabaseName = QStringLiteral("Data_Base");
    q.SQL.SetText(QStringLiteral(" SELECT cp.gera_doc_sem_validade_fiscal "
                                 "   FROM norva_ven.categoria_pedido cp "
                                 "   JOIN norva_mat.nota_saida ns ON ns.sequencial_categoria_pedido = cp.sequencial_categoria_pedido "
                                 "  WHERE ns.id_nota_fiscal = :id_nota_fiscal"));
    q.ParamByName(QStringLiteral("id_nota_fiscal")).SetAsFloat(id_nota_fiscal);
    q.Open();
    return q.IsEmpty() ? 0 : q.Fields(0).AsInteger();
}

// Checks the selection, asks what to print and how, then runs the chosen prints. Receipts and stub
// list share key 13, so their order below matters.
void TF_eDoc_Gerenciador::btnComprovanteClick(QObject*)
{
    // Nothing of a failed print reaches the user but what it showed itself.
    try {
        data::Query& sel = *selecionarNFe();
        if (sel.IsEmpty()) {
            ui::MessageDlg(QStringLiteral("Nenhum Documento Selecionado para Impressão do Comprovante!"), ui::MsgDlgType::Warning,
                           ui::mbOK);
            // Ends in the catch-all at the bottom, so for the user it has the same effect as a
            // return after the message.
            throw data::Abort();
        }
        QStringList recusados;
        for (sel.First(); !sel.Eof(); sel.Next()) {
            const QString situacao = sel.FieldByName(QStringLiteral("SITUACAO")).AsString();
            // A note is refused only when all the tests hold: situation neither 'A' nor 'C', form
            // of issue 1, and a category without the flag. So 'R' with form 1 and flag 0 is
            // refused, while 'R' with form 2 passes. The flag is tested last because it costs a
            // query for each note.
            if (situacao != QLatin1String("A") && situacao != QLatin1String("C") &&
                sel.FieldByName(QStringLiteral("FORMA_EMISSAO")).AsInteger() == 1 &&
                geraDocSemValidadeFiscal(sel.FieldByName(QStringLiteral("ID_NOTA_FISCAL")).AsFloat()) == 0)
                recusados << sel.FieldByName(QStringLiteral("NUMERO_DOCUMENTO")).AsString();
        }
        // A refused note keeps the whole selection from printing: what the user picked is
        // printed together or not at all.
        if (!recusados.isEmpty()) {
            ui::MessageDlg(QStringLiteral("Os Documentos ") + recusados.join(QStringLiteral(", ")) +
                               QStringLiteral(" não serão impressos pois não se encontram Autorizados, Cancelados ou Denegados!") +
                               QStringLiteral("\r") + QStringLiteral("Nenhum Documento Selecionado foi impresso!"),
                           ui::MsgDlgType::Warning, ui::mbOK);
            return;
        }
        // Emptied before the pages are generated, so that orders left by an earlier print do not
        // bring their slaughter rows into this one.
        U_NORVA::LimpaClausulaIn(kChaveComprovante);
        auto* escolha = ui::CreateForm<printing::TF_eDoc_Impressao_Comprovantes>(this);
        struct Libera {
            printing::TF_eDoc_Impressao_Comprovantes* f;
            ~Libera() { f->Free(); }
        } libera{escolha};
        if (escolha->ShowModal() != ui::mrOk) return;
        const bool visualiza = escolha->vVisualiza;
        // The receipts go first: they fill key 13 with orders and read it back before returning,
        // after which the stub list is free to replace its content with notes.
        if (escolha->cbxComprovanteEntrega->Checked()) imprimeComprovante(kLinhasComprovante, visualiza);
        if (escolha->cbxRelacaoCanhotos->Checked()) imprimirRelacaoCanhotos(visualiza);
    } catch (...) {
    }
}

// Builds a report whose master has one row per receipt page. For each row the detail band loads
// that page's items and the note's titles, the subreports print them, and the group footer closes
// the page. The report is generated first and the slaughter rows are looked up afterwards, since
// generating it is what collects the orders; their pages are then added behind and the whole goes
// to saida.
void TF_eDoc_Gerenciador::imprimeComprovante(int linhas, bool Visualiza)
{
    Q_ComprovanteQuebra.Close();
    Q_ComprovanteQuebra.ParamByName(QStringLiteral("linhas")).SetAsFloat(linhas);
    Q_ComprovanteQuebra.Open();
    if (Q_ComprovanteQuebra.IsEmpty()) return;
    // Opened only if it is not open yet, with the company of the selection's current row.
    if (!Q_ParametrosVendas.Active()) {
        Q_ParametrosVendas.ParamByName(QStringLiteral("CODIGO_EMPRESA"))
            .SetAsFloat(texto(*selecionarNFe(), "CODIGO_EMPRESA").toDouble());
        Q_ParametrosVendas.Open();
    }
    // A missing row or an empty field turns into 0, so no payment receipt is assumed.
    const bool reciboPagamento = texto(Q_ParametrosVendas, "IMPRIME_RECIBO_PGTO_ENTREGA").toInt() == 1;

    // The page being printed, kept for the group footer, which prints once the master has
    // moved on.
    struct Pagina {
        double nota = 0;
        int quebra = 0, final = 0;
        bool aVencer = false;   // a title of the note falls due after today: no amount was received
    };
    // Shared and not local, because the callbacks that hold it are stored in ppComprovante, a
    // member that outlives this method.
    auto pagina = std::make_shared<Pagina>();
    auto ocultaUltimoRodape = std::make_shared<bool>(false);

    ppComprovante = std::make_unique<report::Report>();
    report::Report& r = *ppComprovante;
    r.Title = QStringLiteral("Comprovante de Entrega");
    r.SetDataSet(&Q_ComprovanteQuebra);
    r.PrintIfEmpty = false;
    // The page footer compares the page number with the page count, and a count is known only
    // after a first pass.
    r.TwoPass = true;
    const double largura = r.BandWidth();

    // One number stands for note and page: note 123, page 2 gives 1230002. It changes with each
    // master row, so each row begins a new page. Two rows cannot share a value while a note has
    // fewer than 10000 pages.
    report::Group& g = r.AddGroup([](data::DataSet& q) {
        return data::Value(q.FieldByName(QStringLiteral("ID_NOTA_FISCAL")).AsFloat() * 10000 +
                           q.FieldByName(QStringLiteral("QUEBRA")).AsFloat());
    });
    g.StartNewPage = true;

    report::Band& d = r.Detail();
    d.Height = 36;
    // Runs before the subreports of the same master row, which print what is loaded here. It runs
    // again in each pass and each generation, so it must bear repetition: everything is closed and
    // reopened, and the state in pagina is set anew.
    d.BeforePrint = [this, pagina](report::Band&, bool&) {
        data::Query& qb = Q_ComprovanteQuebra;
        pagina->nota = qb.FieldByName(QStringLiteral("ID_NOTA_FISCAL")).AsFloat();
        pagina->quebra = qb.FieldByName(QStringLiteral("QUEBRA")).AsInteger();
        pagina->final = qb.FieldByName(QStringLiteral("QUEBRA_FINAL")).AsInteger();
        Q_Comprovante.Close();
        Q_Comprovante.ParamByName(QStringLiteral("id_nota_fiscal")).SetAsFloat(pagina->nota);
        Q_Comprovante.ParamByName(QStringLiteral("inicio")).SetAsFloat(qb.FieldByName(QStringLiteral("INICIO_SELECAO")).AsFloat());
        Q_Comprovante.ParamByName(QStringLiteral("fim")).SetAsFloat(qb.FieldByName(QStringLiteral("FIM_SELECAO")).AsFloat());
        Q_Comprovante.Open();
        // Further pages and passes bring the same order again; since the query reads the key with
        // IN, a repeated number adds no rows to its result.
        if (!Q_Comprovante.IsEmpty())
            U_NORVA::InsereClausulaIn(kChaveComprovante, Q_Comprovante.FieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).AsFloat());
        // Loaded on each page although the titles print only on the last, because the signature
        // text at the foot of each page depends on aVencer.
        abre(Q_ComprovanteTitulos, {{"ID_NOTA_FISCAL", pagina->nota}});
        const QDate hoje = U_NORVA::RetornaDataServidor().date();
        pagina->aVencer = false;
        for (Q_ComprovanteTitulos.First(); !Q_ComprovanteTitulos.Eof(); Q_ComprovanteTitulos.Next()) {
            const data::Field& v = Q_ComprovanteTitulos.FieldByName(QStringLiteral("DATA_VENCIMENTO"));
            // One later title is enough to set it. A title due today does not count: printed on
            // 10/05, a title of 10/05 leaves it false and one of 11/05 makes it true. Titles
            // without a due date are passed over, and a note without titles stays false.
            pagina->aVencer = pagina->aVencer || (!v.IsNull() && v.AsDate() > hoje);
        }
        // The loop has left the query at its end; the subreport needs it back on the first title.
        Q_ComprovanteTitulos.First();
    };
    rotulo(d, {0, 0, 120, 7}, QStringLiteral("COMPROVANTE DE ENTREGA"), 13, true).Name = QStringLiteral("ppLabelTitulo");
    rotulo(d, {125, 0, 25, 5}, QStringLiteral("1a. Via"), 8, true).Name = QStringLiteral("ppLabelVia");
    // Counts the pages of the note and not of the print run, so each note starts again at 1.
    calculado(d, {150, 0, largura - 150, 5}, [pagina] {
        return QStringLiteral("Página %1 de %2").arg(pagina->quebra).arg(pagina->final);
    }, 8, false, Qt::AlignRight | Qt::AlignTop).Name = QStringLiteral("ppLabelPagina");
    calculado(d, {0, 9, largura, 5}, [this] {
        return QStringLiteral("Emitente: ") + texto(Q_Comprovante, "EMITENTE") + QStringLiteral("  CNPJ: ") +
               data::cnpjCpfText(texto(Q_Comprovante, "EMITENTE_CNPJ"));
    }, 9);
    calculado(d, {0, 15, largura, 5}, [this] {
        return QStringLiteral("Nota Fiscal: ") + texto(Q_Comprovante, "NUMERO_DOCUMENTO") + QStringLiteral("  Série: ") +
               texto(Q_Comprovante, "SERIE") + QStringLiteral("  Emissão: ") + dataCurta(Q_Comprovante, "DATA_EMISSAO") +
               QStringLiteral("  Pedido: ") + texto(Q_Comprovante, "NUMERO_PEDIDO") + QStringLiteral("  Romaneio: ") +
               texto(Q_Comprovante, "NUMERO_ROMANEIO");
    }, 9).Name = QStringLiteral("ppLabelNota");
    calculado(d, {0, 21, largura, 5}, [this] {
        return QStringLiteral("Cliente: ") + texto(Q_Comprovante, "NOME_DEST") + QStringLiteral("  CNPJ/CPF: ") +
               data::cnpjCpfText(texto(Q_Comprovante, "CNPJ_CPF_DEST"));
    }, 9);
    d.AddLine({0, 28}, {largura, 28});
    // One table serves the headings in the detail band and the fields in the items subreport,
    // which keeps them aligned. The last column takes whatever width is left from 167 on.
    const struct {
        double x, w;
        const char* titulo;
        const char* campo;
        bool numero;
        const char* formato;
    } colunas[] = {
        {0, 10, "Item", "LINHA", true, "0"},
        {11, 24, "Código", "CODIGO_PRODUTO", false, ""},
        {36, 62, "Descrição", "DESCRICAO", false, ""},
        {99, 10, "Un.", "UNIDADE_MEDIDA", false, ""},
        {110, 14, "Volumes", "QUANTIDADE_VOLUMES", true, "#,0"},
        {125, 20, "Peso", "PESO", true, "#,0.000"},
        {146, 20, "Vl. Unit.", "VALOR_UNITARIO", true, "#,0.00"},
        {167, largura - 167, "Vl. Total", "VALOR_TOTAL", true, "#,0.00"},
    };
    for (const auto& c : colunas) {
        // The headings contain accents and are read as UTF-8; the field names are plain ASCII, for
        // which Latin-1 will do.
        report::Label& l = rotulo(d, {c.x, 30, c.w, 5}, QString::fromUtf8(c.titulo), 8, true);
        if (c.numero) l.Alignment = Qt::AlignRight | Qt::AlignTop;
    }

    // Subreports print in the order they are added: the items first, then the titles.
    report::SubReport& itens = r.AddSubReport(&Q_Comprovante);
    itens.Name = QStringLiteral("ppDetailBand10");
    itens.Detail.Height = 5;
    for (const auto& c : colunas) {
        report::DataText& t = itens.Detail.AddDataText({c.x, 0, c.w, 5}, QString::fromLatin1(c.campo));
        t.Font.pointSize = 8;
        if (c.numero) {
            t.DisplayFormat = QString::fromLatin1(c.formato);
            t.Alignment = Qt::AlignRight | Qt::AlignTop;
        }
    }

    report::SubReport& titulos = r.AddSubReport(&Q_ComprovanteTitulos);
    titulos.Name = QStringLiteral("ppTitulos");
    // The titles once, after the note's last item.
    const auto naUltima = [pagina](report::Band&, bool& imprime) { imprime = pagina->quebra == pagina->final; };
    // Header and detail need the same test; with the detail alone, the heading would stand without
    // titles on the earlier pages.
    titulos.Header.BeforePrint = naUltima;
    titulos.Detail.BeforePrint = naUltima;
    titulos.Header.Height = 9;
    titulos.Header.AddLine({0, 1}, {largura, 1});
    rotulo(titulos.Header, {0, 2, 60, 5}, QStringLiteral("Títulos a Receber"), 9, true);
    rotulo(titulos.Header, {70, 2, 30, 5}, QStringLiteral("Vencimento"), 8, true);
    rotulo(titulos.Header, {105, 2, 30, 5}, QStringLiteral("Valor"), 8, true).Alignment = Qt::AlignRight | Qt::AlignTop;
    titulos.Detail.Height = 5;
    titulos.Detail.AddDataText({0, 0, 60, 5}, QStringLiteral("NUMERO_TITULO")).Font.pointSize = 8;
    report::DataText& venc = titulos.Detail.AddDataText({70, 0, 30, 5}, QStringLiteral("DATA_VENCIMENTO"));
    venc.Font.pointSize = 8;
    venc.DisplayFormat = QStringLiteral("dd/mm/yyyy");
    report::DataText& vt = titulos.Detail.AddDataText({105, 0, 30, 5}, QStringLiteral("VALOR"));
    vt.Font.pointSize = 8;
    vt.DisplayFormat = QStringLiteral("#,0.00");
    vt.Alignment = Qt::AlignRight | Qt::AlignTop;

    // A note's totals and its receipt text on its last page; a continuation mark on the others.
    g.Footer.Height = 24;
    g.Footer.BeforePrint = [this, pagina](report::Band& b, bool&) {
        // Looked up by the number kept in pagina, as the master's own field may already belong to
        // the next note.
        abre(Q_ComprovanteTotal, {{"id_nota_fiscal", pagina->nota}});
        const bool ultima = pagina->quebra == pagina->final;
        // The comparison does both cases at once. On the last page the continuation label has true
        // != true and is hidden, while the rest have false != true and show; on earlier pages it
        // is the reverse. An element added to this footer therefore shows on the last page only,
        // unless it bears the label's name.
        for (const auto& e : b.Elements()) e->Visible = (e->Name == QLatin1String("ppLabelContinua")) != ultima;
    };
    rotulo(g.Footer, {0, 2, largura, 5}, QStringLiteral("..............."), 9, true).Name = QStringLiteral("ppLabelContinua");
    g.Footer.AddLine({0, 1}, {largura, 1}).Name = QStringLiteral("ppLinhaTotal");
    rotulo(g.Footer, {0, 2, 30, 5}, QStringLiteral("Itens"), 9, true).Name = QStringLiteral("ppLabelItens");
    calculado(g.Footer, {30, 2, 20, 5}, [this] { return texto(Q_ComprovanteTotal, "ITENS"); }, 9, true)
        .Name = QStringLiteral("ppItens");
    // The right edge, 100 + 24 = 124, is that of the Volumes column, 110 + 14; the weight and
    // value totals likewise end where their columns do. A change in the column table has to be
    // carried over here.
    calculado(g.Footer, {100, 2, 24, 5}, [this] { return valor(Q_ComprovanteTotal, "QUANTIDADE_VOLUMES", "#,0"); }, 9, true,
              Qt::AlignRight | Qt::AlignTop)
        .Name = QStringLiteral("ppSomaVolumes");
    calculado(g.Footer, {125, 2, 20, 5}, [this] { return valor(Q_ComprovanteTotal, "PESO", "#,0.000"); }, 9, true,
              Qt::AlignRight | Qt::AlignTop)
        .Name = QStringLiteral("ppSomaPeso");
    calculado(g.Footer, {150, 2, largura - 150, 5}, [this] { return valor(Q_ComprovanteTotal, "VALOR_TOTAL"); }, 9, true,
              Qt::AlignRight | Qt::AlignTop)
        .Name = QStringLiteral("VALOR_TOTAL_GERAL");
    calculado(g.Footer, {150, 6.5, largura - 150, 4}, [this] {
        const data::Field* st = Q_ComprovanteTotal.Active() ? Q_ComprovanteTotal.FindField(QStringLiteral("VALOR_ICMS_ST")) : nullptr;
        // The line stays blank when the note has no ICMS-ST. The amount is already part of
        // VALOR_TOTAL in this query, so it is shown as included and not as an extra.
        return st && st->AsFloat() > 0 ? QStringLiteral("ICMS ST incluído: ") + valor(Q_ComprovanteTotal, "VALOR_ICMS_ST") : QString();
    }, 8, false, Qt::AlignRight | Qt::AlignTop).Name = QStringLiteral("ppValorST");
    // The amount is acknowledged as received only when nothing of it is still to fall due.
    calculado(g.Footer, {0, 11, largura, 10}, [this, pagina] {
        // The amount stated is the note's total with ICMS-ST, the same figure that is printed
        // above it.
        if (pagina->aVencer || Q_ComprovanteTotal.IsEmpty()) return QString();
        return QStringLiteral("Recebemos de ") + texto(Q_ComprovanteTotal, "NOME_DEST") + QStringLiteral(" (") +
               data::cnpjCpfText(texto(Q_ComprovanteTotal, "CNPJ_CPF_DEST")) + QStringLiteral(") a importância de R$ ") +
               valor(Q_ComprovanteTotal, "VALOR_TOTAL");
    }, 9).Name = QStringLiteral("ppDadosRecibo");

    // The receiver's signature on every page; the last page, where the slaughter rows would
    // start, keeps it without such rows only when the payment receipt is asked for.
    r.PageFooter().Height = 16;
    // The flag is false during the first generation, so all footers print then; it can only be set
    // before a second one. The page count covers the whole run, so at most its final page loses
    // the footer, not the last page of each note.
    r.PageFooter().BeforePrint = [&r, ocultaUltimoRodape](report::Band&, bool& imprime) {
        if (*ocultaUltimoRodape && r.PageCount() > 0 && r.PageNumber() == r.PageCount()) imprime = false;
    };
    r.PageFooter().AddLine({0, 2}, {largura, 2});
    // The wording follows the same aVencer as the receipt text, so the signature does not
    // acknowledge an amount while a title is still to fall due.
    calculado(r.PageFooter(), {0, 3, largura, 5}, [pagina] {
        return pagina->aVencer ? QStringLiteral("Recebi(emos) os produtos constantes deste comprovante.")
                               : QStringLiteral("Recebi(emos) os produtos e a importância constantes deste comprovante.");
    }, 8).Name = QStringLiteral("ppLabelRecebimento");
    rotulo(r.PageFooter(), {0, 10, 60, 5}, QStringLiteral("Data: ____/____/______"), 8);
    rotulo(r.PageFooter(), {70, 10, largura - 70, 5}, QStringLiteral("Assinatura: ________________________________________"), 8);

    // The slaughter behind the goods, on pages of its own after the receipts.
    // (The orders under key 13 are those the receipt pages printed.)
    Q_ComprovanteRastreabilidade.Close();
    // Has to come before the query is opened: the detail band puts the orders under key 13 during
    // this call. Opening it earlier would find the key just as btnComprovanteClick emptied it.
    report::Document recibos = r.Generate();
    Q_ComprovanteRastreabilidade.Open();
    const bool comRastreabilidade = !Q_ComprovanteRastreabilidade.IsEmpty();
    // The need for the last footer is known only now, hence the second generation. With four
    // pages, no slaughter rows and no payment receipt, pages 1 to 3 keep their footer and page 4
    // goes without; in the other cases the first result is used as it is.
    if (!comRastreabilidade && !reciboPagamento) {
        *ocultaUltimoRodape = true;
        recibos = r.Generate();
    }
    auto paginas = std::make_shared<report::Document>(std::move(recibos));
    if (comRastreabilidade) {
        // A local report is enough here, since it is generated within this block and only its
        // finished pages are kept.
        report::Report t;
        t.Title = QStringLiteral("Rastreabilidade");
        t.SetDataSet(&Q_ComprovanteRastreabilidade);
        t.PrintIfEmpty = false;
        // The headings go into the page header so that they are repeated when the slaughter rows
        // run over several pages.
        report::Band& h = t.PageHeader();
        h.Height = 16;
        rotulo(h, {0, 0, largura, 7}, QStringLiteral("RASTREABILIDADE DOS PRODUTOS DE ABATE"), 12, true);
        const struct {
            double x, w;
            const char* titulo;
            const char* campo;
            const char* formato;
        } cols[] = {
            {0, 22, "Espécie", "ESPECIE", ""},       {23, 16, "Abate", "SEQUENCIAL_ABATE", "0"},
            {40, 20, "Data Abate", "DATA_ABATE", "dd/mm/yyyy"}, {61, 12, "Qtde", "QUANTIDADE", "#,0"},
            {74, 50, "Produto", "PRODUTO", ""},      {125, 20, "Peso", "PESO", "#,0.000"},
            {146, 20, "Vl. Unit.", "VALOR_UNITARIO", "#,0.00"}, {167, largura - 167, "Vl. Total", "VALOR_TOTAL", "#,0.00"},
        };
        for (const auto& c : cols) rotulo(h, {c.x, 10, c.w, 5}, QString::fromUtf8(c.titulo), 8, true);
        t.Detail().Height = 5;
        for (const auto& c : cols) {
            report::DataText& x = t.Detail().AddDataText({c.x, 0, c.w, 5}, QString::fromLatin1(c.campo));
            x.Font.pointSize = 8;
            x.DisplayFormat = QString::fromLatin1(c.formato);
        }
        t.Summary().Height = 6;
        calculado(t.Summary(), {0, 1, largura, 5},
                  [this] { return QStringLiteral("Cliente: ") + texto(Q_ComprovanteRastreabilidade, "CLIENTE"); }, 8);
        report::Document extra = t.Generate();
        // Added to the receipts' own document, so that one preview or one print job holds both.
        for (auto& p : extra.pages) paginas->pages.push_back(std::move(p));
    }
    saida(paginas, Visualiza, r.Title);
}

// Lists the selected notes for signature stubs. It passes their numbers through key 13 and so
// overwrites the orders the receipts left there; imprimeComprovante must have finished with them
// by then.
void TF_eDoc_Gerenciador::imprimirRelacaoCanhotos(bool visualiza)
{
    U_NORVA::LimpaClausulaIn(kChaveComprovante);
    data::Query& sel = *selecionarNFe();
    // Walks the whole selection and leaves it at its end, so code that needs a particular row
    // afterwards has to position it again.
    for (sel.First(); !sel.Eof(); sel.Next())
        U_NORVA::InsereClausulaIn(kChaveComprovante, sel.FieldByName(QStringLiteral("ID_NOTA_FISCAL")).AsFloat());
    Q_Canhotos.Close();
    Q_Canhotos.Open();
    // The query also keeps to the permitted companies, so it can be empty although notes were
    // selected; nothing is printed then.
    if (Q_Canhotos.IsEmpty()) return;

    ppCanhotos = std::make_unique<report::Report>();
    report::Report& r = *ppCanhotos;
    r.Title = QStringLiteral("Relação de Canhotos");
    r.SetDataSet(&Q_Canhotos);
    r.PrintIfEmpty = false;
    const double largura = r.BandWidth();
    report::Band& h = r.PageHeader();
    h.Height = 18;
    rotulo(h, {0, 0, largura, 7}, QStringLiteral("RELAÇÃO DE CANHOTOS"), 13, true);
    // As with the receipts, one table places both headings and fields, and direita aligns the two
    // to the right together.
    const struct {
        double x, w;
        const char* titulo;
        const char* campo;
        const char* formato;
        bool direita;
    } cols[] = {
        {0, 20, "Romaneio", "NUMERO_ROMANEIO", "0", false},     {21, 22, "Nota", "NUMERO_DOCUMENTO", "0", false},
        {44, 10, "Série", "SERIE", "", false},                  {55, 22, "Emissão", "DATA_EMISSAO", "dd/mm/yyyy", false},
        {78, 70, "Cliente", "NOME_DEST", "", false},            {149, largura - 149, "Valor", "VALOR_TOTAL", "", true},
    };
    for (const auto& c : cols) {
        report::Label& l = rotulo(h, {c.x, 11, c.w, 5}, QString::fromUtf8(c.titulo), 8, true);
        if (c.direita) l.Alignment = Qt::AlignRight | Qt::AlignTop;
    }
    h.AddLine({0, 17}, {largura, 17});
    r.Detail().Height = 6;
    for (const auto& c : cols) {
        report::DataText& t = r.Detail().AddDataText({c.x, 0.5, c.w, 5}, QString::fromLatin1(c.campo));
        t.Font.pointSize = 8;
        t.DisplayFormat = QString::fromLatin1(c.formato);
        if (c.direita) t.Alignment = Qt::AlignRight | Qt::AlignTop;
    }
    r.PageFooter().Height = 6;
    r.PageFooter().AddSystemVariable({largura - 40, 1, 40, 5}, report::SystemVariable::Kind::PageNumberOfCount).Font.pointSize = 8;
    // The pages are complete once Generate returns, so saida needs nothing more from the query.
    saida(std::make_shared<report::Document>(r.Generate()), visualiza, r.Title);
}

}  // namespace edoc_manager
