/*
 * Edits one row of the layout list and opens a modal designer for its template.
 * B_AbrirArquivoClick saves a row still being edited, then DesignReport loads the template and
 * sample data through LoadReport and shows the window. A save there goes through SalvaTemplate,
 * whose post makes ppQ_ReportsAfterPost write and commit the template. The description is edited
 * in the list's MainTable, while the template travels through ppQ_Reports, a separate query that
 * finds the row by that description. Pipelines ties the names used in templates to the queries
 * that feed them.
 */
#include "printing/U_LayoutNotaFiscalDetalhe.h"

#include "printing/U_LayoutNotaFiscal.h"

#include "framework/U_NORVA.h"

#include "platform/data/Database.h"
#include "platform/data/Errors.h"
#include "platform/data/Field.h"
#include "platform/report/LayoutDesigner.h"
#include "platform/report/ReportError.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Control.h"
#include "platform/ui/Dialogs.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace printing {

namespace data = platform::data;
namespace ui = platform::ui;
namespace report = platform::report;

// Only sets the SQL of the two queries; the caller binds id_nota_fiscal in both and opens them.
// The exit record, order and category are outer joined, so a note without them still gives its
// row.
void PreparaConsultasLayoutNota(data::Query& Q_NotaFiscal, data::Query& Q_ItemNota)
{
    Q_NotaFiscal.SQL.Clear();
    Q_NotaFiscal.SQL.Add("SELECT N.ID_NOTA_FISCAL, N.CODIGO_EMPRESA, N.NUMERO_DOCUMENTO, N.SERIE, N.ESPECIE, N.DATA_EMISSAO,");
    Q_NotaFiscal.SQL.Add("       N.DATA_SAIDA_ENTRADA, N.ID_ENTIDADE_DEST, N.NOME_DEST, N.CNPJ_CPF_DEST, N.VALOR_TOTAL,");
    Q_NotaFiscal.SQL.Add("       N.SITUACAO, E.RAZAO_SOCIAL NOME_EMITENTE, E.CGC CNPJ_EMITENTE, P.NUMERO_PEDIDO,");
    Q_NotaFiscal.SQL.Add("       C.SEQUENCIAL_CATEGORIA_PEDIDO, C.DESCRICAO DESC_CATEGORIA,");
    // 0 means that the category names no layout, or that no category was found for the note.
    Q_NotaFiscal.SQL.Add("       NVL(C.ID_LAYOUT_NOTA_FISCAL, 0) ID_LAYOUT_NOTA_FISCAL,");
    // The items are summed in subqueries so that the note stays a single row, however many items
    // it has. For a note without items both sums are null, not 0.
    Q_NotaFiscal.SQL.Add("       (SELECT SUM(I.VALOR_ICMS) FROM NORVA_NFE.ITEM_NOTA I WHERE I.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL) VALOR_ICMS,");
    Q_NotaFiscal.SQL.Add("       (SELECT SUM(I.TOTAL_ITEM) FROM NORVA_NFE.ITEM_NOTA I WHERE I.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL) VALOR_PRODUTOS");
    Q_NotaFiscal.SQL.Add("  FROM NORVA_NFE.NOTA_FISCAL N");
    Q_NotaFiscal.SQL.Add("  JOIN NORVA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = N.CODIGO_EMPRESA");
    Q_NotaFiscal.SQL.Add("  LEFT JOIN NORVA_MAT.NOTA_SAIDA S ON S.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL");
    Q_NotaFiscal.SQL.Add("  LEFT JOIN NORVA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = S.SEQUENCIAL_PEDIDO");
    Q_NotaFiscal.SQL.Add("  LEFT JOIN NORVA_VEN.CATEGORIA_PEDIDO C");
    // The order's category comes first, and the one on the exit record serves when there is no
    // order or the order has none: 7 on the order and 3 on the record give 7, no order and 3 give
    // 3.
    Q_NotaFiscal.SQL.Add("         ON C.SEQUENCIAL_CATEGORIA_PEDIDO = NVL(P.SEQUENCIAL_CATEGORIA_PEDIDO, S.SEQUENCIAL_CATEGORIA_PEDIDO)");
    Q_NotaFiscal.SQL.Add(" WHERE N.ID_NOTA_FISCAL = :id_nota_fiscal");
    Q_ItemNota.SQL.Clear();
    Q_ItemNota.SQL.Add("SELECT I.ID_ITEM_NOTA, I.NUMERO_ITEM, I.CODIGO_PRODUTO, I.DESCRICAO, I.NCM, I.CFOP, I.UNIDADE_MEDIDA,");
    Q_ItemNota.SQL.Add("       I.QUANTIDADE, I.VALOR_UNITARIO, I.TOTAL_ITEM, I.CST_ICMS, I.ALIQUOTA_ICMS, I.VALOR_ICMS, I.VALOR_IPI");
    Q_ItemNota.SQL.Add("  FROM NORVA_NFE.ITEM_NOTA I");
    Q_ItemNota.SQL.Add(" WHERE I.ID_NOTA_FISCAL = :id_nota_fiscal");
    // The id settles the order of items that share a number, so the rows come out the same way
    // each time.
    Q_ItemNota.SQL.Add(" ORDER BY I.NUMERO_ITEM, I.ID_ITEM_NOTA");
}

namespace {

// NewReport puts the first two names into the templates it makes. Changing a name here would leave
// templates already saved pointing at a pipeline that Pipelines no longer holds.
const QString kNotaFiscal = QStringLiteral("RBpp_NotaFiscal");
const QString kItemNota = QStringLiteral("RBpp_ItemNota");
const QString kComprovanteRetencao = QStringLiteral("RBpp_Imprime_Comprovante_Retencao");

// Reads the fields as the query has them, which is why DesignReport calls it only after LoadReport
// has opened the queries.
QStringList nomesCampos(const data::DataSet& ds)
{
    QStringList nomes;
    for (int i = 0; i < ds.FieldCount(); ++i) nomes << ds.Fields(i).FieldName();
    return nomes;
}

}  // namespace

TF_LayoutNotaFiscalDetalhe::TF_LayoutNotaFiscalDetalhe(QObject* owner, TF_LayoutNotaFiscal& lista)
    : TF_DetailGrid5(owner, QStringLiteral("F_LayoutNotaFiscalDetalhe")), lista_(lista)
{
    SetCaption(QStringLiteral("Detalhes Layout Nota Fiscal"));
    SetClientSize(520, 200);

    auto* lblCodigo = new ui::Label(this, QStringLiteral("Label1"), QStringLiteral("Código"));
    ui::setBounds(lblCodigo, 8, 52, 120, 16);
    DBText1 = new ui::DBText(this, QStringLiteral("DBText1"));
    // The controls are bound to the list's data source, so what is typed here goes to the current
    // row of MainTable and not to a copy.
    DBText1->SetDataSource(&lista_.DS_MainTable);
    DBText1->SetDataField(QStringLiteral("ID_LAYOUT_NOTA_FISCAL"));
    ui::setBounds(DBText1, 8, 70, 120, 22);
    auto* lblDescricao = new ui::Label(this, QStringLiteral("Label2"), QStringLiteral("Descrição"));
    ui::setBounds(lblDescricao, 136, 52, 376, 16);
    DBEditDescricao = new ui::DBEdit(this, QStringLiteral("DBEditDescricao"));
    DBEditDescricao->SetDataSource(&lista_.DS_MainTable);
    DBEditDescricao->SetDataField(QStringLiteral("DESCRICAO"));
    DBEditDescricao->SetCharCase(ui::CharCase::Upper);
    DBEditDescricao->setMaxLength(40);
    ui::setBounds(DBEditDescricao, 136, 70, 376, 24);
    GroupBoxLayout = new QGroupBox(QStringLiteral("Layout"), this);
    GroupBoxLayout->setObjectName(QStringLiteral("GroupBoxLayout"));
    ui::setBounds(GroupBoxLayout, 8, 104, 504, 84);
    B_AbrirArquivo = new ui::Button(GroupBoxLayout, QStringLiteral("B_AbrirArquivo"), QStringLiteral("A&brir Arquivo"));
    ui::setBounds(B_AbrirArquivo, 12, 30, 140, 30);
    B_AbrirArquivo->OnClick = ui::method(this, &TF_LayoutNotaFiscalDetalhe::B_AbrirArquivoClick);
    FirstTabField = DBEditDescricao;

    for (data::Query* q : {&Q_NotaFiscal, &Q_ItemNota, &Q_Imprime_Comprovante_Retencao, &ppQ_Reports})
        q->DatabaseName = QStringLiteral("Data_Base");
    // A null amount counts as 0 in the total: 120 withheld at one rate and null at the other give
    // 120, where a plain sum would give null. The joins are inner, so a receipt whose company has
    // no retention parameters returns no row.
    Q_Imprime_Comprovante_Retencao.SQL.SetLines({
        QStringLiteral("SELECT C.NUMERO_COMPROVANTE, C.DATA_PAGAMENTO_NOTA, F.RAZAO_SOCIAL NOME_FORNECEDOR, F.CGC CNPJ_FORNECEDOR,"),
        QStringLiteral("       C.DATA_COMPROVANTE,"),
        QStringLiteral("       NORVA_FIS.PKG_COMPROVANTE_RETENCAO_IVA.RETORNA_TITULOS_COMPROVANTE(C.ID_RELACIONAMENTO_RETENCAO_IVA) TITULOS,"),
        QStringLiteral("       C.VALOR_OPERACAO_IVA_5, C.VALOR_OPERACAO_IVA_10, C.VALOR_RETIDO_IVA_5, C.VALOR_RETIDO_IVA_10,"),
        QStringLiteral("       NVL(C.VALOR_RETIDO_IVA_5, 0) + NVL(C.VALOR_RETIDO_IVA_10, 0) VALOR_TOTAL_RETIDO,"),
        QStringLiteral("       NORVA.EXTENSO_ESPANHOL(NVL(C.VALOR_RETIDO_IVA_5, 0) + NVL(C.VALOR_RETIDO_IVA_10, 0)) VALOR_EXTENSO,"),
        QStringLiteral("       P.ID_LAYOUT_COMPROVANTE, P.PERCENTUAL_RETENCAO_IVA_5, P.PERCENTUAL_RETENCAO_IVA_10, I.CIFRA SIMBOLO_MOEDA"),
        QStringLiteral("  FROM NORVA_FIS.COMPROVANTE_RETENCAO_IVA C"),
        QStringLiteral("  JOIN NORVA_FIS.PARAMETRO_RETENCAO_IVA P ON P.CODIGO_EMPRESA = C.CODIGO_EMPRESA"),
        QStringLiteral("  JOIN NORVA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = C.CODIGO_FORNECEDOR"),
        QStringLiteral("  JOIN NORVA_FIN.INDICE I ON I.CODIGO_INDICE = C.CODIGO_INDICE"),
        QStringLiteral(" WHERE C.ID_RELACIONAMENTO_RETENCAO_IVA = :ID_RELACIONAMENTO_RETENCAO_IVA")});
    ppQ_Reports.SQL.SetLines({QStringLiteral("SELECT * FROM NORVA_FIS.LAYOUT_NOTA_FISCAL L"), QStringLiteral("WHERE L.DESCRICAO = :NOME")});
    // Saving a template changes only LAYOUT.
    UPD_Reports.ModifySQL.SetLines({QStringLiteral("update NORVA_FIS.LAYOUT_NOTA_FISCAL"), QStringLiteral("set"),
                                    QStringLiteral("  LAYOUT = :LAYOUT"), QStringLiteral("where"),
                                    QStringLiteral("  ID_LAYOUT_NOTA_FISCAL = :OLD_ID_LAYOUT_NOTA_FISCAL")});
    // With cached updates a Post stays in memory; it is ppQ_ReportsAfterPost that sends the change
    // to the database, through the statement in UPD_Reports.
    ppQ_Reports.CachedUpdates = true;
    ppQ_Reports.UpdateObject = &UPD_Reports;
    ppQ_Reports.AfterPost = [this](data::DataSet& d) { ppQ_ReportsAfterPost(d); };
}

TF_LayoutNotaFiscalDetalhe::~TF_LayoutNotaFiscalDetalhe() = default;

void TF_LayoutNotaFiscalDetalhe::B_AbrirArquivoClick(QObject*)
{
    data::Query& tabela = lista_.MainTable;
    const auto estado = tabela.State();
    // Taken once and used twice below: a row that is only being browsed has nothing to save and
    // goes straight to the designer.
    const bool editando = estado == data::DataSetState::Edit || estado == data::DataSetState::Insert;
    if (editando) ExecutaOnExit();
    // Asked before the save: the row cannot be saved without its description.
    if (tabela.FieldByName(QStringLiteral("DESCRICAO")).AsString().trimmed().isEmpty()) {
        ui::MessageDlg(QStringLiteral("É necessário preencher o campo Descrição! Por favor, verifique!"), ui::MsgDlgType::Error,
                       ui::mbOK);
        return;
    }
    if (editando) {
        // The template is found by the description: the row must be saved first.
        Grava();
        Altera();
    }
    DesignReport();
}

void TF_LayoutNotaFiscalDetalhe::DesignReport()
{
    // Must come before the window is filled: the designer's field lists and template are taken
    // from the queries opened and the CurrentReport set here. If it throws, no window has been
    // made yet.
    LoadReport();
    auto* janela = new ui::Form(this, QStringLiteral("RB_Designer"));
    RB_Designer = janela;
    // Cleans up on every way out from here on, exceptions included. A transaction still open is
    // ended, and Designer is cleared before the window is freed because it is a child of that
    // window and goes with it. SalvaTemplate and DesignerClose test Designer for null.
    struct Libera {
        TF_LayoutNotaFiscalDetalhe* f;
        ~Libera()
        {
            data::Database* db = f->ppQ_Reports.database();
            if (db && db->InTransaction()) db->Commit();
            f->Designer = nullptr;
            if (f->RB_Designer) f->RB_Designer->Free();
            f->RB_Designer = nullptr;
        }
    } libera{this};
    janela->SetCaption(QStringLiteral("Gerador de Relatórios"));
    janela->Position = ui::FormPosition::ScreenCenter;
    janela->SetClientSize(1100, 720);
    janela->setWindowState(Qt::WindowMaximized);
    auto* raiz = new QVBoxLayout(janela);
    auto* barra = new QHBoxLayout;
    auto* salvar = new QPushButton(QStringLiteral("&Salvar"), janela);
    salvar->setObjectName(QStringLiteral("btnSalvar"));
    auto* fechar = new QPushButton(QStringLiteral("&Fechar"), janela);
    fechar->setObjectName(QStringLiteral("btnFechar"));
    barra->addStretch();
    barra->addWidget(salvar);
    barra->addWidget(fechar);
    Designer = new report::LayoutDesigner(janela);
    raiz->addWidget(Designer, 1);
    raiz->addLayout(barra);
    // The same names as the keys of Pipelines, so that a field picked in the designer finds its
    // query in the preview.
    Designer->setPipelineFields({{kNotaFiscal, nomesCampos(Q_NotaFiscal)},
                                 {kItemNota, nomesCampos(Q_ItemNota)},
                                 {kComprovanteRetencao, nomesCampos(Q_Imprime_Comprovante_Retencao)}});
    Designer->setTemplate(*CurrentReport);
    // The preview draws the template the designer hands over, not CurrentReport, so changes can be
    // seen before they are saved.
    Designer->OnPreview = [this](const report::ReportTemplate& t) { Visualiza(t); };
    QObject::connect(salvar, &QPushButton::clicked, janela, [this] {
        // Nothing may leave this handler as an exception, since Qt does not support throwing
        // through its signal and event code.
        try {
            SalvaTemplate();
        } catch (const data::Abort&) {
            // Refused and told already.
        } catch (const std::exception& e) {
            ui::MessageDlg(QString::fromUtf8(e.what()), ui::MsgDlgType::Error, ui::mbOK);
        }
    });
    QObject::connect(fechar, &QPushButton::clicked, janela, [janela] { janela->Close(); });
    // Setting pode to false keeps the window open; DesignerClose does so when the user cancels or
    // the save is refused.
    janela->OnCloseQuery = [this](QObject* s, bool& pode) { DesignerClose(s, pode); };
    // Started only when none is running. The first save commits this one, and each later save
    // starts and commits its own in ppQ_ReportsAfterPost.
    data::Database* db = ppQ_Reports.database();
    if (db && !db->InTransaction()) db->StartTransaction();
    // Returns when the window is closed; only then does libera free it.
    janela->ShowModal();
}

void TF_LayoutNotaFiscalDetalhe::LoadReport()
{
    // The default template comes first, so that a layout with nothing stored keeps it. The
    // pipelines are emptied before AtualizaQuerysReport fills them again.
    NewReport();
    DestroiFonteDados();
    AtualizaQuerysReport();
    const QString descricao = lista_.MainTable.FieldByName(QStringLiteral("DESCRICAO")).AsString();
    ppQ_Reports.Close();
    ppQ_Reports.ParamByName(QStringLiteral("NOME")).SetAsString(descricao);
    ppQ_Reports.Open();
    data::Field& layout = ppQ_Reports.FieldByName(QStringLiteral("LAYOUT"));
    // A missing row or a null LAYOUT leaves the default bands in place.
    if (!ppQ_Reports.IsEmpty() && !layout.IsNull()) *CurrentReport = report::ReportTemplate::fromJson(layout.AsBytes());
    // Set after the load, so the row's description replaces whatever name the stored template
    // carried.
    CurrentReport->name = descricao;
}

void TF_LayoutNotaFiscalDetalhe::NewReport()
{
    // A new layout starts as a graphic form with the bands a note needs.
    CurrentReport = std::make_unique<report::ReportTemplate>();
    CurrentReport->masterPipeline = kNotaFiscal;
    for (const auto& [tipo, altura] : {std::pair{"cabecalho", 40.0}, std::pair{"detalhe", 10.0}, std::pair{"itens", 5.0},
                                       std::pair{"rodape", 20.0}}) {
        report::TemplateBand b;
        b.kind = QLatin1String(tipo);
        b.height = altura;
        // Only this band gets a pipeline of its own, the items of the note; the template's master
        // pipeline is the note itself.
        if (b.kind == QLatin1String("itens")) b.pipeline = kItemNota;
        CurrentReport->bands.push_back(b);
    }
}

void TF_LayoutNotaFiscalDetalhe::AtualizaQuerysReport()
{
    PreparaConsultasLayoutNota(Q_NotaFiscal, Q_ItemNota);
    // The latest note printed with this layout gives the designer its data (a cancelled or
    // unprinted one would show what no form carries); none: empty.
    data::Query q(QStringLiteral("Data_Base"));
    q.SQL.Add("SELECT MAX(N.ID_NOTA_FISCAL) ID_NOTA_FISCAL FROM NORVA_NFE.NOTA_FISCAL N");
    q.SQL.Add("  JOIN NORVA_MAT.NOTA_SAIDA S ON S.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL");
    q.SQL.Add("  LEFT JOIN NORVA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = S.SEQUENCIAL_PEDIDO");
    // The order is outer joined but the category is not: a note without an order still counts
    // through the category on its exit record, while one with no category at all drops out.
    q.SQL.Add("  JOIN NORVA_VEN.CATEGORIA_PEDIDO C");
    q.SQL.Add("    ON C.SEQUENCIAL_CATEGORIA_PEDIDO = NVL(P.SEQUENCIAL_CATEGORIA_PEDIDO, S.SEQUENCIAL_CATEGORIA_PEDIDO)");
    q.SQL.Add(" WHERE C.ID_LAYOUT_NOTA_FISCAL = :ID_LAYOUT_NOTA_FISCAL");
    q.SQL.Add("   AND N.SITUACAO = 'A'");
    q.ParamByName(QStringLiteral("ID_LAYOUT_NOTA_FISCAL"))
        .SetAsFloat(lista_.MainTable.FieldByName(QStringLiteral("ID_LAYOUT_NOTA_FISCAL")).AsFloat());
    q.Open();
    // MAX over no matching note still returns one row, holding null, so the test is for null and
    // not for an empty result. The -1 then stands for no note: both queries are opened all the
    // same, so the designer has their fields to offer.
    const double nota = q.FieldByName(QStringLiteral("ID_NOTA_FISCAL")).IsNull() ? -1 : q.FieldByName(QStringLiteral("ID_NOTA_FISCAL")).AsFloat();
    for (data::Query* d : {&Q_NotaFiscal, &Q_ItemNota}) {
        d->Close();
        d->ParamByName(QStringLiteral("id_nota_fiscal")).SetAsFloat(nota);
        d->Open();
    }
    // The latest receipt of the companies whose receipts print with this layout; none: empty.
    data::Query r(QStringLiteral("Data_Base"));
    // Independent of the search for a note: a layout may be in use for notes, for receipts, for
    // both or for neither, and each query is filled or left empty on its own.
    r.SQL.Add("SELECT MAX(C.ID_RELACIONAMENTO_RETENCAO_IVA) ID_RELACIONAMENTO_RETENCAO_IVA FROM NORVA_FIS.COMPROVANTE_RETENCAO_IVA C");
    r.SQL.Add("  JOIN NORVA_FIS.PARAMETRO_RETENCAO_IVA P ON P.CODIGO_EMPRESA = C.CODIGO_EMPRESA");
    r.SQL.Add(" WHERE P.ID_LAYOUT_COMPROVANTE = :ID_LAYOUT_NOTA_FISCAL");
    r.ParamByName(QStringLiteral("ID_LAYOUT_NOTA_FISCAL"))
        .SetAsFloat(lista_.MainTable.FieldByName(QStringLiteral("ID_LAYOUT_NOTA_FISCAL")).AsFloat());
    r.Open();
    const data::Field& relacionamento = r.FieldByName(QStringLiteral("ID_RELACIONAMENTO_RETENCAO_IVA"));
    Q_Imprime_Comprovante_Retencao.Close();
    // As with the note, null from MAX becomes -1 and the query is opened in either case.
    Q_Imprime_Comprovante_Retencao.ParamByName(QStringLiteral("ID_RELACIONAMENTO_RETENCAO_IVA"))
        .SetAsFloat(relacionamento.IsNull() ? -1 : relacionamento.AsFloat());
    Q_Imprime_Comprovante_Retencao.Open();
    // The map holds plain pointers to this form's own queries and does not own them; they have to
    // stay open while the designer can ask for a preview.
    Pipelines[kNotaFiscal] = &Q_NotaFiscal;
    Pipelines[kItemNota] = &Q_ItemNota;
    Pipelines[kComprovanteRetencao] = &Q_Imprime_Comprovante_Retencao;
}

// Forgets the names only; the queries are members of the form and are not closed here.
void TF_LayoutNotaFiscalDetalhe::DestroiFonteDados() { Pipelines.clear(); }

void TF_LayoutNotaFiscalDetalhe::DesignerClose(QObject*, bool& CanClose)
{
    // CanClose is left as it came, so a window without changes closes with no question.
    if (!Designer || !Designer->isModified()) return;
    // Cancel keeps the window open, No closes it and drops the changes, Yes saves before closing.
    const int r = ui::MessageDlg(QStringLiteral("Deseja salvar as alterações?"), ui::MsgDlgType::Confirmation, ui::mbYesNoCancel);
    if (r == ui::mrCancel) {
        CanClose = false;
        return;
    }
    if (r != ui::mrYes) return;
    try {
        SalvaTemplate();
    } catch (const data::Abort&) {
        // Not saved: the designer stays open, its changes still there.
        CanClose = false;
    }
}

void TF_LayoutNotaFiscalDetalhe::SalvaTemplate()
{
    // Without an open designer there is no edited template to take, so the call does nothing.
    if (!Designer || !CurrentReport) return;
    // Writing the template changes the layout's row: the update right, however the save came.
    U_NORVA::ExigeDireito(U_NORVA::LeDireitosSessao().NO_Update, QStringLiteral("alterar"));
    *CurrentReport = Designer->layoutTemplate();
    // The line above replaced the whole of CurrentReport, its name included, so a name left empty
    // by the designer is filled in again from the list.
    if (CurrentReport->name.isEmpty()) CurrentReport->name = lista_.MainTable.FieldByName(QStringLiteral("DESCRICAO")).AsString();
    // ppQ_Reports still holds what LoadReport found by description. When that was nothing there is
    // no row to edit, and the save stops with an error instead of inserting one.
    if (ppQ_Reports.IsEmpty())
        throw data::DataError(QStringLiteral("O layout \"%1\" não está gravado.").arg(CurrentReport->name));
    ppQ_Reports.First();
    ppQ_Reports.Edit();
    ppQ_Reports.FieldByName(QStringLiteral("LAYOUT")).setValue(data::Value(data::Blob{CurrentReport->toJson()}));
    // Fires ppQ_ReportsAfterPost, which throws when the write fails. The designer is marked
    // unmodified only after a committed save; otherwise DesignerClose still asks about the
    // changes.
    ppQ_Reports.Post();
    Designer->setModified(false);
}

// Writes the posted template to the database at once. It uses the transaction opened by
// DesignReport when that is still running, and starts one when an earlier save has already ended
// it.
void TF_LayoutNotaFiscalDetalhe::ppQ_ReportsAfterPost(data::DataSet&)
{
    data::Database* db = ppQ_Reports.database();
    if (db && !db->InTransaction()) db->StartTransaction();
    try {
        ppQ_Reports.ApplyUpdates();
        if (db && db->InTransaction()) db->Commit();
    } catch (...) {
        // Undoes the write and passes the error on, so that SalvaTemplate stops before it marks
        // the template as saved.
        if (db && db->InTransaction()) db->Rollback();
        throw;
    }
    // Reached only after the database has committed, so a failed write is not marked as applied in
    // the cache.
    ppQ_Reports.CommitUpdates();
}

void TF_LayoutNotaFiscalDetalhe::Visualiza(const report::ReportTemplate& t)
{
    try {
        // An error while drawing is shown in a box and goes no further, so a template that cannot
        // be drawn yet leaves the designer open with its changes.
        report::previewTemplate(t, Pipelines, RB_Designer);
    } catch (const std::exception& e) {
        ui::MessageDlg(QString::fromUtf8(e.what()), ui::MsgDlgType::Error, ui::mbOK);
    }
}

}  // namespace printing
