/*
 * Edits one bank on the list's cached row, together with its bar-code types, statement mappings
 * and financial products, which are cached queries filtered by the bank's code. The constructor
 * builds the statements, tabs and controls; each showing then reloads the accounts and the
 * sub-tables and decides whether the bank's identity may still be changed. Adding a sub-row saves
 * a bank that is being edited first and then takes the bank's code from its row. Bar-code types
 * and mappings go through their own dialogs, whereas product links are picked in a search and
 * written at once. The cheque tab opens a short-lived dialog for the position of each printed
 * item.
 */
#include "payables/U_Banco_Detalhe.h"

#include "payables/U_Banco.h"
#include "payables/U_Banco_Detalhe_Extrato_Bancario.h"
#include "payables/U_Copia_Config_Boleto.h"
#include "payables/U_Detalhe_Banco_Cheque.h"
#include "payables/U_TipoCodBar.h"
#include "payables/U_Titulo_Pagar_Controles.h"

#include "framework/C_PesquisaGlobal5.h"
#include "framework/U_NORVA.h"

#include "platform/data/Database.h"
#include "platform/data/Errors.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/Application.h"
#include "platform/ui/Color.h"
#include "platform/ui/Dialogs.h"

#include <memory>

namespace payables {

namespace data = platform::data;
namespace ui = platform::ui;
using namespace controles;

TF_Banco_Detalhe* F_Banco_Detalhe = nullptr;

namespace {

// Captions in this source are UTF-8, so accented text must come through here or fromUtf8;
// fromLatin1 would garble it.
QString L(const char* s) { return QString::fromUtf8(s); }
const QString kAdvertencia = QString::fromUtf8(".:: Advertência ::.");

// An insert counts as editing too, so a bank not yet stored gets the same treatment as one being
// changed.
bool emEdicao(const data::DataSet& ds) { return ds.State() == data::DataSetState::Edit || ds.State() == data::DataSetState::Insert; }

// The component name is plain ASCII and is read as Latin-1, while the caption may hold accents, as
// in "Cópia", and is read as UTF-8.
ui::SpeedButton* botao(QWidget* p, const char* nome, const char* texto, int l, int t, int w, int h = 24)
{
    auto* b = new ui::SpeedButton(p, QString::fromLatin1(nome), QString::fromUtf8(texto));
    ui::setBounds(b, l, t, w, h);
    return b;
}

// The grid is read-only, so rows change through the dialogs and buttons beside it. The caller
// still has to add the columns and then call ColumnsChanged.
ui::DBGrid* grade(QWidget* p, const char* nome, data::DataSource* ds, int l, int t, int w, int h)
{
    auto* g = new ui::DBGrid(p, QString::fromLatin1(nome));
    g->SetDataSource(ds);
    g->SetReadOnly(true);
    ui::setBounds(g, l, t, w, h);
    return g;
}

// A dialog created for one showing and released afterwards, also when showing fails.
template <class Dialogo>
void mostraCheque(ui::Form* dono, data::DataSource* banco)
{
    auto* d = ui::CreateForm<Dialogo>(dono, banco);
    struct Libera {
        ui::Form* f;
        ~Libera() { f->Free(); }
    } libera{d};
    d->ShowModal();
}

}  // namespace

// Counts the HOMOLOGACAO_BOLETO rows of two groups of accounts: those in the bank's own agencies,
// and those whose corresponding account is in one of them. If account 7 belongs to another bank
// but points to account 3 of bank 10, a row for account 7 makes the answer true for bank 10. COUNT
// returns a row even when nothing matches, so reading the first field is always possible and zero
// means false.
bool BancoPossuiHomologacaoBoleto(double CodigoBanco)
{
    data::Query q;
    q.SQL.SetText(QStringLiteral("SELECT COUNT(*) QTDE FROM NORVA_FIN.HOMOLOGACAO_BOLETO H\n"
                                 " WHERE H.SEQUENCIAL_CONTA_CORRENTE IN (\n"
                                 "   SELECT C.SEQUENCIAL_CONTA_CORRENTE FROM NORVA_FIN.CONTA_CORRENTE C, NORVA_FIN.AGENCIA A\n"
                                 "    WHERE C.ID_AGENCIA = A.ID_AGENCIA AND A.CODIGO_BANCO = :CODIGO_BANCO\n"
                                 "   UNION\n"
                                 "   SELECT C.SEQUENCIAL_CONTA_CORRENTE FROM NORVA_FIN.CONTA_CORRENTE C, NORVA_FIN.CONTA_CORRENTE K,\n"
                                 "          NORVA_FIN.AGENCIA A\n"
                                 "    WHERE C.SEQ_CONTA_CORRESPONDENTE = K.SEQUENCIAL_CONTA_CORRENTE AND K.ID_AGENCIA = A.ID_AGENCIA\n"
                                 "      AND A.CODIGO_BANCO = :CODIGO_BANCO)"));
    // The name appears twice in the statement, once in each half of the union, and is set once
    // here for both.
    q.ParamByName(QStringLiteral("CODIGO_BANCO")).SetAsFloat(CodigoBanco);
    q.Open();
    return q.Fields(0).AsFloat() > 0;
}

// Tells whether the bank has a default type other than the one given. With type 5 as the default
// of bank 10, asking for 10 and 5 gives false, so the default can be saved again, while 10 and 8
// gives true. The answer comes from the table and not from the rows held in the grid's query.
bool ExisteOutroTipoCodBarPadrao(double CodigoBanco, double IdTipoCodBar)
{
    data::Query q;
    q.SQL.SetText(QStringLiteral("SELECT COUNT(*) QTDE FROM NORVA_FIN.TIPO_CODBAR WHERE CODIGO_BANCO = :CODIGO_BANCO "
                                 "AND CODIGO_BARRA_PADRAO = 1 AND ID_TIPO_CODBAR <> :ID_TIPO_CODBAR"));
    q.ParamByName(QStringLiteral("CODIGO_BANCO")).SetAsFloat(CodigoBanco);
    q.ParamByName(QStringLiteral("ID_TIPO_CODBAR")).SetAsFloat(IdTipoCodBar);
    q.Open();
    return q.Fields(0).AsFloat() > 0;
}

TF_Banco_Detalhe::TF_Banco_Detalhe(QObject* owner) : TF_DetailGrid2(owner, QStringLiteral("F_Banco_Detalhe"))
{
    SetCaption(QStringLiteral("Detalhes do Banco"));
    SetClientSize(760, 580);
    // The cast gives null when the owner is not a TF_Banco, and the bank's controls are then built
    // without a data source. Otherwise they share the list's source, so a change made here shows
    // in the list's row.
    auto* lista = qobject_cast<TF_Banco*>(owner);
    data::DataSource* ds = lista ? &lista->DS_Banco : nullptr;

    // The sub-tables of the bank, each keyed by its code.
    Q_TipoCodBar.SQL.SetText(QStringLiteral("SELECT ID_TIPO_CODBAR, CODIGO_BANCO, DESCRICAO, CODIGO_BARRA_PADRAO FROM NORVA_FIN.TIPO_CODBAR\n"
                                            " WHERE CODIGO_BANCO = :CODIGO_BANCO\n/* Clausula ORDER BY */\nORDER BY id_tipo_codbar"));
    // The key is both set and searched for, so the search uses its OLD_ value, the one the row had
    // before the edit.
    Upd_TipoCodBar.ModifySQL.SetText(QStringLiteral("UPDATE NORVA_FIN.TIPO_CODBAR SET ID_TIPO_CODBAR = :ID_TIPO_CODBAR, CODIGO_BANCO = :CODIGO_BANCO, "
                                                    "DESCRICAO = :DESCRICAO, CODIGO_BARRA_PADRAO = :CODIGO_BARRA_PADRAO "
                                                    "WHERE ID_TIPO_CODBAR = :OLD_ID_TIPO_CODBAR"));
    Upd_TipoCodBar.InsertSQL.SetText(QStringLiteral("INSERT INTO NORVA_FIN.TIPO_CODBAR (ID_TIPO_CODBAR, CODIGO_BANCO, DESCRICAO, CODIGO_BARRA_PADRAO) "
                                                    "VALUES (:ID_TIPO_CODBAR, :CODIGO_BANCO, :DESCRICAO, :CODIGO_BARRA_PADRAO)"));
    Upd_TipoCodBar.DeleteSQL.SetText(QStringLiteral("DELETE FROM NORVA_FIN.TIPO_CODBAR WHERE ID_TIPO_CODBAR = :OLD_ID_TIPO_CODBAR"));
    // With cached updates a posted row waits in memory, and the three statements above run only
    // when the updates are applied.
    Q_TipoCodBar.CachedUpdates = true;
    Q_TipoCodBar.UpdateObject = &Upd_TipoCodBar;
    Q_TipoCodBar.AfterInsert = [this](data::DataSet& d) { Q_TipoCodBarAfterInsert(d); };
    Q_TipoCodBar.BeforePost = [this](data::DataSet& d) { Q_TipoCodBarBeforePost(d); };

    // HISTORICO_BANCARIO is joined twice, once for the credit history and once for the debit one.
    // Both joins are outer joins, so a mapping that has only one of the two, or neither, still
    // appears.
    Q_HistConcBanco.SQL.SetText(QStringLiteral(
        "SELECT H.ID_HISTOR_CONCILIACAO_EXTRATO, H.CODIGO_BANCO, H.HISTORICO_CORRESPONDENTE, H.CODIGO_HISTORICO_BANCARIO,\n"
        "       H.CODIGO_HISTORICO_BANCARIO_DEB, H.ATUALIZA_EXTRATO, H.FORMA_BUSCA_HIST_BANCARIO,\n"
        "       HC.DESCRICAO DESC_HIST_CRE, HD.DESCRICAO DESC_HIST_DEB\n"
        "  FROM NORVA_FIN.HISTORICO_CONCILIACAO_EXTRATO H, NORVA_FIN.HISTORICO_BANCARIO HC, NORVA_FIN.HISTORICO_BANCARIO HD\n"
        " WHERE H.CODIGO_HISTORICO_BANCARIO = HC.CODIGO_HISTORICO_BANCARIO(+)\n"
        "   AND H.CODIGO_HISTORICO_BANCARIO_DEB = HD.CODIGO_HISTORICO_BANCARIO(+)\n"
        "   AND H.CODIGO_BANCO = :CODIGO_BANCO\n/* Clausula ORDER BY */\nORDER BY H.ID_HISTOR_CONCILIACAO_EXTRATO"));
    // Only the mapping's own columns are listed. The two descriptions belong to HISTORICO_BANCARIO
    // and must not reach the insert or the update.
    const char* const colunasHist[] = {"ID_HISTOR_CONCILIACAO_EXTRATO", "CODIGO_BANCO", "HISTORICO_CORRESPONDENTE", "CODIGO_HISTORICO_BANCARIO",
                                       "CODIGO_HISTORICO_BANCARIO_DEB", "ATUALIZA_EXTRATO", "FORMA_BUSCA_HIST_BANCARIO"};
    QStringList colunas, sets, valores;
    // One loop fills the three lists, which keeps the insert's columns and values in the same
    // order. Both %1 marks take the same name, so CODIGO_BANCO gives "CODIGO_BANCO =
    // :CODIGO_BANCO".
    for (const char* c : colunasHist) {
        colunas << c;
        sets << QStringLiteral("%1 = :%1").arg(c);
        valores << QStringLiteral(":%1").arg(c);
    }
    Upd_HistConcBanco.ModifySQL.SetText("UPDATE NORVA_FIN.HISTORICO_CONCILIACAO_EXTRATO SET " + sets.join(", ")
                                        + " WHERE ID_HISTOR_CONCILIACAO_EXTRATO = :OLD_ID_HISTOR_CONCILIACAO_EXTRATO");
    Upd_HistConcBanco.InsertSQL.SetText("INSERT INTO NORVA_FIN.HISTORICO_CONCILIACAO_EXTRATO (" + colunas.join(", ") + ") VALUES ("
                                        + valores.join(", ") + ")");
    Upd_HistConcBanco.DeleteSQL.SetText(QStringLiteral("DELETE FROM NORVA_FIN.HISTORICO_CONCILIACAO_EXTRATO "
                                                       "WHERE ID_HISTOR_CONCILIACAO_EXTRATO = :OLD_ID_HISTOR_CONCILIACAO_EXTRATO"));
    Q_HistConcBanco.CachedUpdates = true;
    Q_HistConcBanco.UpdateObject = &Upd_HistConcBanco;
    Q_HistConcBanco.AfterInsert = [this](data::DataSet& d) { Q_HistConcBancoAfterInsert(d); };
    Q_HistConcBanco.BeforePost = [this](data::DataSet& d) { Q_HistConcBancoBeforePost(d); };

    // DESCRICAO is read from the product for display. The outer join keeps a link in the grid even
    // if its product is not found.
    Q_ProdutoFinanceiro.SQL.SetText(QStringLiteral(
        "SELECT BP.ID_BANCO_PRODUTO_FINANCEIRO, BP.ID_PRODUTO_FINANCEIRO, BP.CODIGO_BANCO, P.DESCRICAO\n"
        "  FROM NORVA_FIN.BANCO_PRODUTO_FINANCEIRO BP, NORVA_FIN.PRODUTO_FINANCEIRO P\n"
        " WHERE BP.ID_PRODUTO_FINANCEIRO = P.ID_PRODUTO_FINANCEIRO(+) AND BP.CODIGO_BANCO = :CODIGO_BANCO\n"
        "ORDER BY BP.ID_BANCO_PRODUTO_FINANCEIRO"));
    // A link can be inserted or deleted and has no update statement. To change the product of a
    // link, delete it and add another.
    Upd_ProdutoFinanceiro.InsertSQL.SetText(QStringLiteral("INSERT INTO NORVA_FIN.BANCO_PRODUTO_FINANCEIRO (ID_BANCO_PRODUTO_FINANCEIRO, "
                                                           "ID_PRODUTO_FINANCEIRO, CODIGO_BANCO) VALUES (:ID_BANCO_PRODUTO_FINANCEIRO, "
                                                           ":ID_PRODUTO_FINANCEIRO, :CODIGO_BANCO)"));
    Upd_ProdutoFinanceiro.DeleteSQL.SetText(QStringLiteral("DELETE FROM NORVA_FIN.BANCO_PRODUTO_FINANCEIRO "
                                                           "WHERE ID_BANCO_PRODUTO_FINANCEIRO = :OLD_ID_BANCO_PRODUTO_FINANCEIRO"));
    Q_ProdutoFinanceiro.CachedUpdates = true;
    Q_ProdutoFinanceiro.UpdateObject = &Upd_ProdutoFinanceiro;

    // A blank first row lets the user clear an account.
    Q_ContaCorrente.SQL.SetText(QStringLiteral(
        "SELECT SEQUENCIAL_CONTA_CORRENTE, DESCRICAO FROM (\n"
        "SELECT NULL SEQUENCIAL_CONTA_CORRENTE, ' ' DESCRICAO, 0 ORDEM FROM DUAL\n"
        "UNION ALL\n"
        "SELECT C.SEQUENCIAL_CONTA_CORRENTE, A.CODIGO_BANCO || ' / ' || A.CODIGO_AGENCIA || ' / ' || C.NUMERO_CONTA ||\n"
        "       NVL2(C.NOME, ' - ' || C.NOME, '') DESCRICAO, 1 ORDEM\n"
        "  FROM NORVA_FIN.CONTA_CORRENTE C, NORVA_FIN.AGENCIA A\n"
        " WHERE C.ID_AGENCIA = A.ID_AGENCIA AND C.SEQUENCIAL_CONTA_CORRENTE IS NOT NULL)\n"
        "ORDER BY ORDEM, DESCRICAO"));

    // Header: the bank's identity, its address and its account.
    auto* topo = new ui::Panel(this, QStringLiteral("Panel1"));
    ui::setAlign(topo, ui::Align::Top, 112);
    rotulo(topo, "Label1", "Código", 12, 12, 50);
    DBEdit1 = campoEdit(topo, "DBEdit1", ds, "CODIGO_BANCO", 90, 8, 60);
    rotulo(topo, "Label2", "Nome", 164, 12, 40);
    DBEdit2 = campoEdit(topo, "DBEdit2", ds, "NOME", 210, 8, 330);
    DBCheckBox1 = new ui::DBCheckBox(topo, QStringLiteral("DBCheckBox1"), QStringLiteral("Banco Correspondente"));
    DBCheckBox1->SetDataSource(ds);
    DBCheckBox1->SetDataField(QStringLiteral("BANCO_CORRESPONDENTE"));
    // The flag is stored as 1 or 0. The list sets 0 on a new bank, so the box starts unticked
    // instead of undefined.
    DBCheckBox1->ValueChecked = QStringLiteral("1");
    DBCheckBox1->ValueUnchecked = QStringLiteral("0");
    ui::setBounds(DBCheckBox1, 556, 10, 190, 20);
    rotulo(topo, "Label3", "Home Page", 12, 40, 70);
    DBEdit3 = campoEdit(topo, "DBEdit3", ds, "HOME_PAGE", 90, 36, 450);
    rotulo(topo, "Label4", "Endereço", 12, 68, 70);
    campoEdit(topo, "DBEdit4", ds, "ENDERECO", 90, 64, 250);
    rotulo(topo, "Label5", "Cidade", 350, 68, 50);
    campoEdit(topo, "DBEdit5", ds, "CIDADE", 404, 64, 180);
    rotulo(topo, "Label6", "CEP", 594, 68, 30);
    // A CEP has eight digits, so the field has room for the number without its hyphen.
    campoEdit(topo, "DBEdit6", ds, "CEP", 630, 64, 110)->setMaxLength(8);
    rotulo(topo, "Label7", "Conta Corrente", 12, 92, 100);
    // Number and name of the account come from the list's join and are shown only; they are not
    // among the columns the register writes.
    texto(topo, "DBText1", ds, "NUMERO_CONTA", 120, 91, 120);
    texto(topo, "DBText2", ds, "NOME_CONTA_CORRENTE", 250, 91, 300);
    rotulo(topo, "Label8", "Taxa", 594, 92, 30);
    campoEdit(topo, "DBEdit7", ds, "TAXA", 630, 88, 110);

    PageControl1 = new ui::PageControl(this, QStringLiteral("PageControl1"));
    ui::setAlign(PageControl1, ui::Align::Client);

    // Electronic payment.
    auto* pagamento = new ui::TabSheet(PageControl1, QStringLiteral("TabSheet1"), L("Pagamento Eletrônico"));
    auto caixa = [&](const char* nome, const char* texto, const char* campo, int l, int t) {
        auto* c = new ui::DBCheckBox(pagamento, QString::fromLatin1(nome), QString::fromUtf8(texto));
        c->SetDataSource(ds);
        c->SetDataField(QString::fromLatin1(campo));
        // Unticked leaves the column empty: the payment forms look for a filled one.
        c->ValueChecked = QStringLiteral("S");
        c->ValueUnchecked = QString();
        ui::setBounds(c, l, t, 160, 20);
        return c;
    };
    caixa("DBCheckBox2", "Gera Remessa", "REMESSA_PAGAMENTO_ELETRONICO", 12, 12);
    caixa("DBCheckBox3", "Processa Retorno", "RETORNO_PAGAMENTO_ELETRONICO", 190, 12);
    rotulo(pagamento, "Label9", "Leiaute", 12, 46, 120);
    cmbLeiautePagfor = new ui::DBComboBox(pagamento, QStringLiteral("cmbLeiautePagfor"));
    // The chosen text itself is what the column stores. The list gives new banks "CNAB 240", so
    // that wording has to remain among the items.
    cmbLeiautePagfor->SetItems({"CNAB 240", "CNAB 320", "CNAB 400", "CNAB 500", "CNAB 600"});
    cmbLeiautePagfor->SetDataSource(ds);
    cmbLeiautePagfor->SetDataField(QStringLiteral("LEIAUTE_PAGFOR"));
    ui::setBounds(cmbLeiautePagfor, 150, 42, 120, 22);
    rotulo(pagamento, "Label10", "Código ISPB", 12, 74, 120);
    edtCodigoISPB = campoEdit(pagamento, "edtCodigoISPB", ds, "CODIGO_ISPB", 150, 70, 120);
    rotulo(pagamento, "Label11", "Versão do Leiaute", 12, 102, 130);
    campoEdit(pagamento, "DBEdit8", ds, "VERSAO_LEIAUTE_ARQUIVO_PAGFOR", 150, 98, 60)->setMaxLength(3);
    rotulo(pagamento, "Label12", "Densidade Gravação", 12, 130, 130);
    campoEdit(pagamento, "DBEdit9", ds, "DENSIDADE_GRAVACAO_PAGFOR", 150, 126, 80)->setMaxLength(5);
    rotulo(pagamento, "Label13", "Nº Inicial Remessa", 12, 158, 130);
    campoEdit(pagamento, "DBEdit10", ds, "NUMERO_INICIAL_REMESSA_PAGFOR", 150, 154, 80)->setMaxLength(5);
    // Accounts, cash flow and boleto numbering.
    auto* contas = new ui::Panel(pagamento, QStringLiteral("pnlContas"));
    ui::setBounds(contas, 360, 4, 376, 300);
    // Both account boxes draw on the same list. The box shows DESCRICAO and stores the account's
    // SEQUENCIAL_CONTA_CORRENTE; the blank first row has a null key, which is how an account is
    // removed from the bank.
    auto conta = [&](const char* nome, const char* campo, int t) {
        auto* c = new ui::DBLookupComboBox(contas, QString::fromLatin1(nome));
        c->SetListSource(&DS_ContaCorrente);
        c->SetKeyField(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE"));
        c->SetListField(QStringLiteral("DESCRICAO"));
        c->SetDataSource(ds);
        c->SetDataField(QString::fromLatin1(campo));
        ui::setBounds(c, 130, t, 236, 22);
        return c;
    };
    rotulo(contas, "Label20", "Conta Garantida", 8, 12, 118);
    cmbContaGarantida = conta("cmbContaGarantida", "SEQUENCIAL_CONTA_GARANTIDA", 8);
    rotulo(contas, "Label21", "Conta Cobrança", 8, 40, 118);
    cmbContaCobranca = conta("cmbContaCobranca", "SEQUENCIAL_CONTA_COBRANCA", 36);
    chkIncideFluxo = new ui::DBCheckBox(contas, QStringLiteral("chkIncideFluxo"), L("Incide no Fluxo de Caixa"));
    chkIncideFluxo->SetDataSource(ds);
    chkIncideFluxo->SetDataField(QStringLiteral("INCIDE_FLUXO"));
    chkIncideFluxo->ValueChecked = QStringLiteral("1");
    chkIncideFluxo->ValueUnchecked = QStringLiteral("0");
    ui::setBounds(chkIncideFluxo, 130, 64, 236, 20);
    rgTipoNumeracaoBoleto = new ui::DBRadioGroup(contas, QStringLiteral("rgTipoNumeracaoBoleto"), L("Numeração do Boleto"));
    rgTipoNumeracaoBoleto->SetItems({L("Contador do Banco"), L("Contador da Conta Corrente")});
    // Values pair with the items by position: "B" is the bank's counter and "C" the current
    // account's. Reordering one list without the other would change what stored banks mean. New
    // banks start with "B".
    rgTipoNumeracaoBoleto->Values = {QStringLiteral("B"), QStringLiteral("C")};
    rgTipoNumeracaoBoleto->SetDataSource(ds);
    rgTipoNumeracaoBoleto->SetDataField(QStringLiteral("TIPO_NUMERACAO_BOLETO"));
    ui::setBounds(rgTipoNumeracaoBoleto, 8, 92, 358, 76);
    rgNumeroDocumentoBoleto = new ui::DBRadioGroup(contas, QStringLiteral("rgNumeroDocumentoBoleto"), L("Número do Documento no Boleto"));
    rgNumeroDocumentoBoleto->SetItems({L("Número do Título"), L("Número da Nota Fiscal"), L("Número do Pedido")});
    // Paired by position as well: title, invoice, order. The list sets "T" on a new bank.
    rgNumeroDocumentoBoleto->Values = {QStringLiteral("T"), QStringLiteral("N"), QStringLiteral("P")};
    rgNumeroDocumentoBoleto->SetDataSource(ds);
    rgNumeroDocumentoBoleto->SetDataField(QStringLiteral("NUMERO_DOCUMENTO_BOLETO"));
    ui::setBounds(rgNumeroDocumentoBoleto, 8, 176, 358, 100);

    // The handler takes the key by reference, because it refuses a character by blanking it.
    edtCodigoISPB->OnKeyPress = [this](QObject* s, QChar& k) { edtCodigoISPBKeyPress(s, k); };
    edtCodigoISPB->OnChange = ui::method(this, &TF_Banco_Detalhe::edtCodigoISPBChange);

    // Cheque.
    auto* cheque = new ui::TabSheet(PageControl1, QStringLiteral("TabSheet2"), QStringLiteral("Cheque"));
    criaCheque(cheque);

    // Bar-code types.
    auto* tipos = new ui::TabSheet(PageControl1, QStringLiteral("TabSheet3"), L("Tipos de Códigos de Barra"));
    DBGrid1 = grade(tipos, "DBGrid1", &DS_TipoCodBar, 8, 8, 600, 290);
    DBGrid1->AddColumn(QStringLiteral("ID_TIPO_CODBAR"), L("Código"), 70);
    DBGrid1->AddColumn(QStringLiteral("DESCRICAO"), L("Descrição"), 500);
    DBGrid1->ColumnsChanged();
    bt_AdicionaTpCodBar = botao(tipos, "bt_AdicionaTpCodBar", "Adiciona", 620, 8, 110);
    bt_ModificaTpCodBar = botao(tipos, "bt_ModificaTpCodBar", "Modifica", 620, 38, 110);
    bt_ExcluirTpCodBar = botao(tipos, "bt_ExcluirTpCodBar", "Exclui", 620, 68, 110);
    b_copiaTpCodBar = botao(tipos, "b_copiaTpCodBar", "Cópia", 620, 98, 110);
    auto* legenda = new ui::Panel(tipos, QStringLiteral("Panel2"));
    ui::setBounds(legenda, 8, 306, 14, 14);
    // This is the blue that DBGrid1DrawColumnCell gives the default type; the square explains that
    // colour, so change both together.
    ui::setColor(legenda, ui::clBlue);
    rotulo(tipos, "Label14", "Código de Barra Padrão", 28, 305, 200);
    bt_AdicionaTpCodBar->OnClick = ui::method(this, &TF_Banco_Detalhe::bt_AdicionaTpCodBarClick);
    bt_ModificaTpCodBar->OnClick = ui::method(this, &TF_Banco_Detalhe::bt_ModificaTpCodBarClick);
    bt_ExcluirTpCodBar->OnClick = ui::method(this, &TF_Banco_Detalhe::bt_ExcluirTpCodBarClick);
    b_copiaTpCodBar->OnClick = ui::method(this, &TF_Banco_Detalhe::b_copiaTpCodBarClick);
    DBGrid1->OnDblClick = [this](QObject*) { bt_ModificaTpCodBar->Click(); };
    DBGrid1->OnTitleClick = [this](ui::GridColumn& c) { framework::OrdenaGridPorColuna(*DBGrid1, c); };
    DBGrid1->OnDrawColumnCell = [this](ui::CellPaint& c) { DBGrid1DrawColumnCell(c); };
    // The pop-up items click their button only while it is enabled.
    auto menu = [this](QWidget*, const char* nome, std::initializer_list<std::tuple<const char*, const char*, const char*, ui::SpeedButton*>> itens) {
        // Each item keeps its own copy of the button pointer, since the list of items passed in is
        // gone by the time the user opens the menu. The buttons must therefore exist before the
        // menu is made.
        auto* m = new ui::PopupMenu(this, QString::fromLatin1(nome));
        for (const auto& [item, texto, atalho, b] : itens)
            m->Add(QString::fromLatin1(item), QString::fromUtf8(texto), QString::fromLatin1(atalho), [b = b](QObject*) {
                if (b->isEnabled()) b->Click();
            });
        return m;
    };
    ui::setPopupMenu(DBGrid1, menu(DBGrid1, "PopupMenu3", {{"Adiciona2", "Adiciona", "Ins", bt_AdicionaTpCodBar},
                                                           {"Modifica2", "Modifica", "Alt+Return", bt_ModificaTpCodBar},
                                                           {"Exclui2", "Exclui", "Ctrl+Del", bt_ExcluirTpCodBar},
                                                           {"Cpia1", "Cópia", "", b_copiaTpCodBar}}));

    // Statement mappings.
    auto* extrato = new ui::TabSheet(PageControl1, QStringLiteral("TabSheet4"), L("Extrato Bancário"));
    DBGrid2 = grade(extrato, "DBGrid2", &DS_HistConcBanco, 8, 8, 600, 310);
    DBGrid2->AddColumn(QStringLiteral("HISTORICO_CORRESPONDENTE"), L("Descrição"), 220);
    DBGrid2->AddColumn(QStringLiteral("DESC_HIST_CRE"), L("Histórico Crédito"), 180);
    DBGrid2->AddColumn(QStringLiteral("DESC_HIST_DEB"), L("Histórico Débito"), 180);
    DBGrid2->ColumnsChanged();
    b_adiciona = botao(extrato, "b_adiciona", "Adiciona", 620, 8, 110);
    b_modifica = botao(extrato, "b_modifica", "Modifica", 620, 38, 110);
    b_exclui = botao(extrato, "b_exclui", "Exclui", 620, 68, 110);
    b_adiciona->OnClick = ui::method(this, &TF_Banco_Detalhe::b_adicionaClick);
    b_modifica->OnClick = ui::method(this, &TF_Banco_Detalhe::b_modificaClick);
    b_exclui->OnClick = ui::method(this, &TF_Banco_Detalhe::b_excluiClick);
    DBGrid2->OnDblClick = [this](QObject*) { b_modifica->Click(); };
    DBGrid2->OnTitleClick = [this](ui::GridColumn& c) { framework::OrdenaGridPorColuna(*DBGrid2, c); };
    ui::setPopupMenu(DBGrid2, menu(DBGrid2, "PopupMenu4", {{"MenuItem1", "Adiciona", "Ins", b_adiciona},
                                                           {"MenuItem2", "Modifica", "Alt+Return", b_modifica},
                                                           {"MenuItem3", "Exclui", "Ctrl+Del", b_exclui}}));

    // Financial products.
    auto* produtos = new ui::TabSheet(PageControl1, QStringLiteral("TabSheet5"), L("Produtos Financeiros"));
    DBGrid3 = grade(produtos, "DBGrid3", &DS_ProdutoFinanceiro, 8, 8, 600, 310);
    DBGrid3->AddColumn(QStringLiteral("ID_PRODUTO_FINANCEIRO"), L("Código"), 70);
    DBGrid3->AddColumn(QStringLiteral("DESCRICAO"), L("Descrição"), 500);
    DBGrid3->ColumnsChanged();
    SpeedButton2 = botao(produtos, "SpeedButton2", "Adiciona", 620, 8, 110);
    SpeedButton4 = botao(produtos, "SpeedButton4", "Exclui", 620, 38, 110);
    SpeedButton2->OnClick = ui::method(this, &TF_Banco_Detalhe::SpeedButton2Click);
    SpeedButton4->OnClick = ui::method(this, &TF_Banco_Detalhe::SpeedButton4Click);

    // Leaving the code field looks the bank up. The create handler runs after this constructor and
    // relies on DBEdit1 being there.
    DBEdit1->OnExit = ui::method(this, &TF_Banco_Detalhe::DBEdit1Exit);
    OnCreate = ui::method(this, &TF_Banco_Detalhe::FormCreate);
    OnDestroy = ui::method(this, &TF_Banco_Detalhe::FormDestroy);
    OnShow = ui::method(this, &TF_Banco_Detalhe::FormShow);
}

// Builds the cheque tab in two parts: five general fields on top, then the picture of the cheque.
// The constructor's data source is a local variable, so it is worked out again here from the
// owner.
void TF_Banco_Detalhe::criaCheque(QWidget* aba)
{
    data::DataSource* ds = Lista() ? &Lista()->DS_Banco : nullptr;
    const char* const campos[][3] = {{"Label15", "Qtd. Linhas", "QUANTIDADE_LINHAS"},
                                     {"Label16", "Largura", "LARGURA"},
                                     {"Label17", "Impressão em Oitavos", "IMPRESSAO_OITAVOS"},
                                     {"Label18", "Qtd. Cheques", "QUANTIDADE_CHEQUES"},
                                     {"Label19", "Dígito Impressora", "DIGITO_IMPRESSORA_CHEQUE"}};
    // Fields fill rows of three, 240 apart across and 28 apart down. For i = 4 the column is 1 and
    // the row 1, so the label sits at 252, 40 and the edit, named DBEdit15, at 400, 36.
    for (int i = 0; i < 5; ++i) {
        rotulo(aba, campos[i][0], campos[i][1], 12 + (i % 3) * 240, 12 + (i / 3) * 28, 140);
        campoEdit(aba, QStringLiteral("DBEdit%1").arg(11 + i).toLatin1().constData(), ds, campos[i][2], 160 + (i % 3) * 240,
                  8 + (i / 3) * 28, 60);
    }
    // The mock-up of the cheque: each printed item is a button that opens its position.
    auto* folha = new ui::Panel(aba, QStringLiteral("pnlCheque"));
    ui::setBounds(folha, 12, 68, 720, 250);
    // The result is dereferenced straight away, so the text must remain a colour that
    // colorFromString can read.
    ui::setColor(folha, *ui::colorFromString(QStringLiteral("$E6F5FF")));
    // The captions form one sample cheque: the amount in figures here, and the same amount in
    // words split over the next two buttons. An ampersand marks the shortcut letter.
    b_valor = botao(folha, "b_valor", "&R$ 1.234,78", 560, 14, 140);
    b_extenso1 = botao(folha, "b_extenso1", "Um mil, duzentos e trinta e quatro reais e", 80, 60, 520);
    b_extenso2 = botao(folha, "b_extenso2", "setenta e oito centavos", 16, 96, 520);
    b_nominal = botao(folha, "b_nominal", "No&me da Empresa", 40, 132, 300);
    b_cidade = botao(folha, "b_cidade", "C&idade, Dia de Mês ", 300, 172, 260);
    b_ano = botao(folha, "b_ano", "&Ano", 570, 172, 80);
    btVencimento = botao(folha, "btVencimento", "&Vencimento", 40, 212, 200);
    b_valor->OnClick = ui::method(this, &TF_Banco_Detalhe::b_valorClick);
    b_extenso1->OnClick = ui::method(this, &TF_Banco_Detalhe::b_extenso1Click);
    b_extenso2->OnClick = ui::method(this, &TF_Banco_Detalhe::b_extenso2Click);
    b_nominal->OnClick = ui::method(this, &TF_Banco_Detalhe::b_nominalClick);
    b_cidade->OnClick = ui::method(this, &TF_Banco_Detalhe::b_cidadeClick);
    b_ano->OnClick = ui::method(this, &TF_Banco_Detalhe::b_anoClick);
    btVencimento->OnClick = ui::method(this, &TF_Banco_Detalhe::btVencimentoClick);
}

// Null when the owner is some other kind of object, so callers that dereference it need the form
// to be created by the list.
TF_Banco* TF_Banco_Detalhe::Lista() const { return qobject_cast<TF_Banco*>(Owner()); }

// The table handed to the base class comes first, and the list's query serves while there is none.
// The fallback needs a TF_Banco as owner.
data::Query& TF_Banco_Detalhe::Banco() const
{
    if (MainTable) return *MainTable;
    return Lista()->Q_Banco;
}

// The first field is named before the base handler runs, so that handler can already use it. The
// two dialogs are made once and used again for each row, unlike the cheque dialogs, and the button
// handlers count on them being there.
void TF_Banco_Detalhe::FormCreate(QObject* Sender)
{
    FirstTabField = DBEdit1;
    TF_DetailGrid2::FormCreate(Sender);
    F_TipoCodBar = ui::CreateForm<TF_TipoCodBar>(this);
    F_Banco_Detalhe_Extrato_Bancario = ui::CreateForm<TF_Banco_Detalhe_Extrato_Bancario>(this);
}

void TF_Banco_Detalhe::FormDestroy(QObject*)
{
    for (ui::Form** f : {reinterpret_cast<ui::Form**>(&F_TipoCodBar), reinterpret_cast<ui::Form**>(&F_Banco_Detalhe_Extrato_Bancario)}) {
        if (*f) (*f)->Free();
        *f = nullptr;
    }
}

// The base handler goes first, and the rest then reads the current bank. Showing the form returns
// it to the first tab whatever was open last time.
void TF_Banco_Detalhe::FormShow(QObject* Sender)
{
    TF_DetailGridBase::FormShow(Sender);
    PageControl1->SetActivePageIndex(0);
    // Closing before opening makes the query read the table again, so accounts registered since
    // the last showing appear in the boxes.
    Q_ContaCorrente.Close();
    Q_ContaCorrente.Open();
    reabreSubtabelas();
    LiberaChaveBanco();
}

// Moves the three sub-tables to the current bank. A parameter is used when the query opens, hence
// the order close, set, open; without the close the grids would keep the rows of the bank shown
// before.
void TF_Banco_Detalhe::reabreSubtabelas()
{
    const double codigo = Banco().FieldByName("CODIGO_BANCO").AsFloat();
    for (data::Query* q : {&Q_TipoCodBar, &Q_ProdutoFinanceiro, &Q_HistConcBanco}) {
        q->Close();
        q->ParamByName(QStringLiteral("CODIGO_BANCO")).SetAsFloat(codigo);
        q->Open();
    }
}

// Code, name and the correspondent flag can be changed while the bank is new or has no
// HOMOLOGACAO_BOLETO row. Once it has one, the three are locked and the other fields stay open.
// For an insert the first test is enough and the database is not asked.
void TF_Banco_Detalhe::LiberaChaveBanco()
{
    data::Query& b = Banco();
    const bool libera = b.State() == data::DataSetState::Insert || !BancoPossuiHomologacaoBoleto(b.FieldByName("CODIGO_BANCO").AsFloat());
    U_NORVA::LiberaEdicaoControle(DBEdit1, libera);
    U_NORVA::LiberaEdicaoControle(DBEdit2, libera);
    DBCheckBox1->setEnabled(libera);
}

void TF_Banco_Detalhe::DBEdit1Exit(QObject*)
{
    data::Query& b = Banco();
    // A bank that is only being viewed must not be touched when the focus passes through the
    // field.
    if (!emEdicao(b)) return;
    const QVariant codigo = b.FieldByName("CODIGO_BANCO").AsVariant();
    // Both begin as null and stay so when the code is empty or no stored bank has it. The writes
    // at the end run in either case, so they then empty the name and the home page.
    QVariant nome, pagina;
    if (!codigo.isNull()) {
        std::unique_ptr<data::Params> r = U_NORVA::BuscaRegistro(QStringLiteral("NORVA_FIN.BANCO"), QStringLiteral("NOME, HOME_PAGE"),
                                                                 QStringLiteral("CODIGO_BANCO"), QString(), codigo);
        if (r) {
            nome = r->ParamByName(QStringLiteral("NOME")).AsString();
            pagina = r->ParamByName(QStringLiteral("HOME_PAGE")).AsString();
        }
    }
    b.FieldByName("NOME").SetAsVariant(nome);
    b.FieldByName("HOME_PAGE").SetAsVariant(pagina);
}

// Lets digits and backspace through and replaces other characters with a null one, which drops the
// keystroke. For "1a2" the field receives "12".
void TF_Banco_Detalhe::edtCodigoISPBKeyPress(QObject*, QChar& Key)
{
    if (Key.isNull()) return;
    if (!Key.isDigit() && Key != QChar('\b')) Key = QChar();
}

// Caps the field at eight characters, the length of an ISPB code, from the first change that
// leaves text in it. Emptying the field leaves the limit as it stands.
void TF_Banco_Detalhe::edtCodigoISPBChange(QObject*)
{
    if (!edtCodigoISPB->Text().isEmpty()) edtCodigoISPB->setMaxLength(8);
}

// ---- cheque positions ----

void TF_Banco_Detalhe::b_valorClick(QObject*) { mostraCheque<TF_Detalhe_Banco_Cheque_Valores>(this, &Lista()->DS_Banco); }
// Like its neighbours, this differs only in the type of dialog. Each is given the list's own data
// source, so it works on the same bank row as this form.
void TF_Banco_Detalhe::b_extenso1Click(QObject*) { mostraCheque<TF_Detalhe_Banco_Cheque_Extenso>(this, &Lista()->DS_Banco); }
void TF_Banco_Detalhe::b_extenso2Click(QObject*) { mostraCheque<TF_Detalhe_Banco_Cheque_Extenso2>(this, &Lista()->DS_Banco); }
void TF_Banco_Detalhe::b_nominalClick(QObject*) { mostraCheque<TF_Detalhe_Banco_Cheque_Nominal>(this, &Lista()->DS_Banco); }
void TF_Banco_Detalhe::b_cidadeClick(QObject*) { mostraCheque<TF_Detalhe_Banco_Cheque_Data>(this, &Lista()->DS_Banco); }
void TF_Banco_Detalhe::b_anoClick(QObject*) { mostraCheque<TF_Detalhe_Banco_Cheque_Ano>(this, &Lista()->DS_Banco); }
void TF_Banco_Detalhe::btVencimentoClick(QObject*) { mostraCheque<TF_Detalhe_Banco_Cheque_Vencimento>(this, &Lista()->DS_Banco); }

// ---- bar-code types ----

void TF_Banco_Detalhe::gravaBancoEmEdicao()
{
    // Leaves the bank in edit state whichever way it came. One already being edited or inserted is
    // saved first, so that it is stored before a row that refers to it is written, and is then
    // opened again. If saving throws, neither the reopening nor the caller's dialog takes place.
    data::Query& b = Banco();
    if (emEdicao(b)) {
        Grava();
        b.Edit();
    } else {
        b.Edit();
    }
}

void TF_Banco_Detalhe::bt_AdicionaTpCodBarClick(QObject*)
{
    gravaBancoEmEdicao();
    // The button is tested after the bank is saved, so a state that changes during the save still
    // counts.
    if (bt_AdicionaTpCodBar->isEnabled() && !bt_AdicionaTpCodBar->isHidden()) F_TipoCodBar->NovoRegistro(Q_TipoCodBar);
}

void TF_Banco_Detalhe::bt_ModificaTpCodBarClick(QObject*)
{
    gravaBancoEmEdicao();
    // With no types in the grid there is no row to change, and the only effect left is that the
    // bank is in edit state.
    if (bt_ModificaTpCodBar->isEnabled() && !bt_ModificaTpCodBar->isHidden() && !Q_TipoCodBar.IsEmpty())
        F_TipoCodBar->AlteraRegistro(Q_TipoCodBar);
}

void TF_Banco_Detalhe::bt_ExcluirTpCodBarClick(QObject*)
{
    // Deletion checks the button first and, unlike adding and changing, does not save the bank
    // beforehand.
    if (!bt_ExcluirTpCodBar->isEnabled() || bt_ExcluirTpCodBar->isHidden()) return;
    if (!Q_TipoCodBar.Active() || Q_TipoCodBar.IsEmpty()) {
        ui::application().MessageBox(L("Não foi encontrado nenhum \"Tipo de CodBar\" para ser excluído!"), kAdvertencia,
                                     ui::MB_OK | ui::MB_ICONWARNING);
        return;
    }
    // The key is taken now, because the row is gone once the deletion has run, and both the count
    // and the hook need it.
    const double id = Q_TipoCodBar.FieldByName("ID_TIPO_CODBAR").AsFloat();
    data::Query conta;
    conta.SQL.SetText(QStringLiteral("SELECT COUNT(*) QTDE FROM NORVA_FIN.CONFIG_BOLETO WHERE ID_TIPO_CODBAR = :ID_TIPO_CODBAR"));
    conta.ParamByName(QStringLiteral("ID_TIPO_CODBAR")).SetAsFloat(id);
    conta.Open();
    const bool comCampos = conta.Fields(0).AsFloat() > 0;
    // The question appears only if the type has CONFIG_BOLETO rows. Any answer but yes ends here,
    // with nothing deleted.
    if (comCampos
        && ui::application().MessageBox(L("Existem registros de campos para esse tipo de CodBar.\nDeseja excluir eles para poder continuar?"),
                                        L(".:: Confirmação ::."), ui::MB_YESNO | ui::MB_ICONQUESTION)
               != ui::IDYES)
        return;
    // The positions go with the type, in its deletion's transaction: only once that deletion
    // is confirmed, and not at all when it fails.
    struct Gancho {
        // Holds the dialog's hook by reference together with a copy of its earlier value, and puts
        // that value back on the way out, also after an exception. The dialog is used again for
        // later rows; a hook left in place would still carry this type's key.
        framework::TOnCommit& hook;
        framework::TOnCommit antes;
        ~Gancho() { hook = std::move(antes); }
    } gancho{F_TipoCodBar->OnCommit, F_TipoCodBar->OnCommit};
    // For a type with positions the hook is replaced by one that acts on operation 1 and then
    // calls the earlier hook, if there was one, for whatever operation it was given. The key is
    // captured by value. A type without positions keeps the hook it had.
    if (comCampos)
        F_TipoCodBar->OnCommit = [id, antes = gancho.antes](int Operacao) {
            if (Operacao == 1) {
                data::Query apaga;
                apaga.SQL.SetText(QStringLiteral("DELETE NORVA_FIN.CONFIG_BOLETO\nWHERE ID_TIPO_CODBAR = :ID_TIPO_CODBAR"));
                apaga.ParamByName(QStringLiteral("ID_TIPO_CODBAR")).SetAsFloat(id);
                apaga.ExecSQL();
            }
            if (antes) antes(Operacao);
        };
    F_TipoCodBar->ExcluiRegistro(Q_TipoCodBar);
    // Only a browsed bank is put in edit state; an edit or insert already under way is left as it
    // is.
    if (Banco().State() == data::DataSetState::Browse) Banco().Edit();
}

void TF_Banco_Detalhe::b_copiaTpCodBarClick(QObject*)
{
    if (!Q_TipoCodBar.Active() || Q_TipoCodBar.IsEmpty()) {
        ui::application().MessageBox(L("Não foi encontrado nenhum \"Tipo de CodBar\" para ser copiado!"), kAdvertencia,
                                     ui::MB_OK | ui::MB_ICONWARNING);
        return;
    }
    // Kept as a value, because the query is closed and reopened before the key is needed again.
    const data::Value id = Q_TipoCodBar.FieldByName("ID_TIPO_CODBAR").value();
    data::Query& b = Banco();
    auto* copia = ui::CreateForm<TF_Copia_Config_Boleto>(this);
    struct Libera {
        ui::Form* f;
        ~Libera() { f->Free(); }
    } libera{copia};
    // The source bank and type are handed over before the dialog is shown, as is the text of its
    // two labels; ShowModal returns only once the user has closed it.
    copia->codigoBancoOrigem = b.FieldByName("CODIGO_BANCO").AsFloat();
    copia->idTipoCodBarOrigem = id.toDouble();
    copia->L_BancoOrigem->SetCaption(b.FieldByName("CODIGO_BANCO").AsString() + " - " + b.FieldByName("NOME").AsString());
    copia->L_TipoCodBarOrigem->SetCaption(Q_TipoCodBar.FieldByName("ID_TIPO_CODBAR").AsString() + " - "
                                          + Q_TipoCodBar.FieldByName("DESCRICAO").AsString());
    copia->ShowModal();
    // Reading the table again brings in what the dialog may have written. That loses the current
    // position, so Locate returns to the type the user started from.
    Q_TipoCodBar.Close();
    Q_TipoCodBar.Open();
    Q_TipoCodBar.Locate(QStringLiteral("ID_TIPO_CODBAR"), {id});
}

// The selected row is white whatever its type, so it stays readable on the highlight. Elsewhere a
// flag of 1 gives blue, and 0 or an empty flag gives black.
void TF_Banco_Detalhe::DBGrid1DrawColumnCell(ui::CellPaint& Cell)
{
    if (Cell.Selected) {
        Cell.FontColor = ui::clWhite;
        return;
    }
    Cell.FontColor = Cell.Value(QStringLiteral("CODIGO_BARRA_PADRAO")).toDouble() == 1 ? ui::clBlue : ui::clBlack;
}

// The key comes from the sequence as soon as the row is opened, so an insert that is cancelled
// leaves a gap in the numbers. A new type starts as not the default.
void TF_Banco_Detalhe::Q_TipoCodBarAfterInsert(data::DataSet& ds)
{
    ds.FieldByName("ID_TIPO_CODBAR").SetAsFloat(U_NORVA::ProximoValorSequencia(QStringLiteral("NORVA_FIN.SQ_TIPO_CODBAR")));
    ds.FieldByName("CODIGO_BANCO").SetAsFloat(Banco().FieldByName("CODIGO_BANCO").AsFloat());
    ds.FieldByName("CODIGO_BARRA_PADRAO").SetAsFloat(0);
}

void TF_Banco_Detalhe::Q_TipoCodBarBeforePost(data::DataSet& ds)
{
    // A type that is not marked as default needs no check, so the table is asked only when the
    // flag is 1.
    if (ds.FieldByName("CODIGO_BARRA_PADRAO").AsString() != QLatin1String("1")) return;
    // Allows one default per bank. If type 5 is the stored default of bank 10, marking type 8 is
    // refused and Abort stops the post; type 5 has to be unmarked and written first.
    if (ExisteOutroTipoCodBarPadrao(ds.FieldByName("CODIGO_BANCO").AsFloat(), ds.FieldByName("ID_TIPO_CODBAR").AsFloat())) {
        ui::application().MessageBox(L("Operação não permitida! Já existe um Tipo de Codigo de Barras Padrão para este Banco."),
                                     L(".:: Informação ::."), ui::MB_OK | ui::MB_ICONINFORMATION);
        throw data::Abort();
    }
    ds.FieldByName("CODIGO_BARRA_PADRAO").SetAsFloat(1);
}

// ---- statement mappings ----

void TF_Banco_Detalhe::b_adicionaClick(QObject*)
{
    // Saving first matters here: the new mapping copies CODIGO_BANCO from the bank's row in its
    // insert handler.
    gravaBancoEmEdicao();
    F_Banco_Detalhe_Extrato_Bancario->NovoRegistro(Q_HistConcBanco);
}

void TF_Banco_Detalhe::b_modificaClick(QObject*)
{
    gravaBancoEmEdicao();
    // An empty grid opens no dialog, though the bank has been put in edit state by then.
    if (!Q_HistConcBanco.IsEmpty()) F_Banco_Detalhe_Extrato_Bancario->AlteraRegistro(Q_HistConcBanco);
}

void TF_Banco_Detalhe::b_excluiClick(QObject*)
{
    gravaBancoEmEdicao();
    if (!Q_HistConcBanco.IsEmpty()) F_Banco_Detalhe_Extrato_Bancario->ExcluiRegistro(Q_HistConcBanco);
}

// Gives the new mapping its key from the sequence, ties it to the list's current bank and sets
// ATUALIZA_EXTRATO to 1 and FORMA_BUSCA_HIST_BANCARIO to 0 as starting values.
void TF_Banco_Detalhe::Q_HistConcBancoAfterInsert(data::DataSet& ds)
{
    ds.FieldByName("ID_HISTOR_CONCILIACAO_EXTRATO")
        .SetAsFloat(U_NORVA::ProximoValorSequencia(QStringLiteral("NORVA_FIN.SQ_HISTOR_CONCILIACAO_EXTRATO")));
    ds.FieldByName("CODIGO_BANCO").SetAsFloat(Lista()->Q_Banco.FieldByName("CODIGO_BANCO").AsFloat());
    ds.FieldByName("ATUALIZA_EXTRATO").SetAsFloat(1);
    ds.FieldByName("FORMA_BUSCA_HIST_BANCARIO").SetAsFloat(0);
}

void TF_Banco_Detalhe::Q_HistConcBancoBeforePost(data::DataSet& ds)
{
    // Trimmed before the test, so a description made of blanks is refused like an empty one. Abort
    // then keeps the row from being posted.
    if (!ds.FieldByName("HISTORICO_CORRESPONDENTE").AsString().trimmed().isEmpty()) return;
    ui::MessageDlg(L("Campo descrição precisa ser preenchido."), ui::MsgDlgType::Information, ui::mbOK);
    throw data::Abort();
}

// ---- financial products ----

void TF_Banco_Detalhe::SpeedButton2Click(QObject*)
{
    data::Query& b = Banco();
    // Saves as the other tabs do, except that a bank only being viewed stays that way.
    if (emEdicao(b)) {
        Grava();
        b.Edit();
    }
    // Read after the save, so it is the stored code. In the search below it is turned into a whole
    // number first, because QString::number on a double would write 1234567 as "1.23457e+06".
    const double banco = Lista()->Q_Banco.FieldByName("CODIGO_BANCO").AsFloat();
    // The search form is shared and made on first use. The application owns it, so it outlives
    // this form and can serve others.
    if (!framework::F_PesquisaGlobal5)
        framework::F_PesquisaGlobal5 = ui::CreateForm<framework::TF_PesquisaGlobal5>(&ui::application());
    // The bank's code is a number of ours, written as such: the search takes no parameters.
    const QVariant escolhido = framework::F_PesquisaGlobal5->Open(
        QStringLiteral("SELECT P.ID_PRODUTO_FINANCEIRO \"Código\", P.DESCRICAO \"Descrição\" FROM NORVA_FIN.PRODUTO_FINANCEIRO P\n"
                       " WHERE NOT EXISTS (SELECT 1 FROM NORVA_FIN.BANCO_PRODUTO_FINANCEIRO BP\n"
                       "                    WHERE BP.ID_PRODUTO_FINANCEIRO = P.ID_PRODUTO_FINANCEIRO AND BP.CODIGO_BANCO = %1)")
            .arg(QString::number(static_cast<qlonglong>(banco))),
        1, 2, 3, framework::pgWordSearch, QString());
    Q_ProdutoFinanceiro.Insert();
    // A null result means that no product was picked, and cancelling removes the blank row opened
    // just above.
    if (escolhido.isNull() || !escolhido.isValid()) {
        Q_ProdutoFinanceiro.Cancel();
        return;
    }
    // The sequence is asked only after a product is chosen, so giving up the search uses no
    // number.
    Q_ProdutoFinanceiro.FieldByName("ID_BANCO_PRODUTO_FINANCEIRO")
        .SetAsFloat(U_NORVA::ProximoValorSequencia(QStringLiteral("NORVA_FIN.SQ_BANCO_PRODUTO_FINANCEIRO")));
    Q_ProdutoFinanceiro.FieldByName("CODIGO_BANCO").SetAsFloat(banco);
    Q_ProdutoFinanceiro.FieldByName("ID_PRODUTO_FINANCEIRO").SetAsVariant(escolhido);
    // Fills in the description while the row is still being inserted. It is not part of the insert
    // statement; it lets the grid show the name without reading the table again.
    DBGrid3ID_PRODUTO_FINANCEIROGetFilterValues(DBGrid3);
    Q_ProdutoFinanceiro.Post();
    data::Database* db = Q_ProdutoFinanceiro.database();
    // Post only places the row in the cache. Applying it here writes the link at once instead of
    // leaving it for the bank's own save, and takes it out of the products offered by the next
    // search.
    db->ApplyUpdates({&Q_ProdutoFinanceiro});
}

void TF_Banco_Detalhe::DBGrid3ID_PRODUTO_FINANCEIROGetFilterValues(QObject*)
{
    // Only a row being written: the links have no modify statement to carry a browsed change.
    if (!emEdicao(Q_ProdutoFinanceiro)) return;
    // A row without a product gets an empty description and no lookup is made.
    const QVariant produto = Q_ProdutoFinanceiro.FieldByName("ID_PRODUTO_FINANCEIRO").AsVariant();
    Q_ProdutoFinanceiro.FieldByName("DESCRICAO").SetAsVariant(
        produto.isNull() ? QVariant()
                         : U_NORVA::BuscaValor(QStringLiteral("NORVA_FIN.PRODUTO_FINANCEIRO"), QStringLiteral("DESCRICAO"),
                                               QStringLiteral("ID_PRODUTO_FINANCEIRO"), QString(), produto));
}

void TF_Banco_Detalhe::SpeedButton4Click(QObject*)
{
    data::Query& b = Banco();
    // The bank goes into edit state before the checks, so it stays there even if there is no link
    // or the user answers no.
    if (!emEdicao(b)) b.Edit();
    if (Q_ProdutoFinanceiro.IsEmpty()) return;
    if (ui::MessageDlg(QStringLiteral("Deseja excluir o registro ?"), ui::MsgDlgType::Confirmation, ui::mbYes | ui::mbNo) != ui::mrYes) return;
    // Removes the link from the cache; the next line then runs the delete statement with the row's
    // old key.
    Q_ProdutoFinanceiro.Delete();
    Q_ProdutoFinanceiro.database()->ApplyUpdates({&Q_ProdutoFinanceiro});
}

}  // namespace payables
