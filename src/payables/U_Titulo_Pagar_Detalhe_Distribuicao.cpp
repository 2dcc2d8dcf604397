// The title detail's financial distribution: the cost rows of the title, their actions and
// the user's permission for them, the checks before a row is posted or deleted, the totals,
// the check of the distributed total against the title's value and the regeneration of an
// invoice title's rows. Amounts are compared in cents.

#include "payables/U_Titulo_Pagar_Detalhe.h"

#include "payables/U_GerarParcelasContasPagar.h"
#include "payables/U_Titulo_Pagar.h"
#include "payables/U_Titulo_Pagar_Detalhe_Custo.h"

#include "framework/C_PesquisaGlobal5.h"
#include "framework/U_NORVA.h"

#include "platform/data/Database.h"
#include "platform/data/Errors.h"
#include "platform/data/Field.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/Application.h"
#include "platform/ui/Color.h"
#include "platform/ui/Dialogs.h"

#include <cmath>
#include <cstdint>

namespace payables {

namespace data = platform::data;
namespace ui = platform::ui;

namespace {

QString L(const char* s) { return QString::fromUtf8(s); }
// Settings and look-ups may bring back nothing at all; that counts as 0, so a missing setting
// reads as switched off.
double numero(const QVariant& v) { return v.isNull() || !v.isValid() ? 0.0 : v.toDouble(); }
// Rounds to the nearest cent and does not truncate: 19.99 * 100 is 1998.9999999999998 as a double,
// which llround takes to 1999 where a cast would give 1998. Comparing these integers keeps binary
// noise from making equal amounts differ.
std::int64_t centavos(double v) { return std::llround(v * 100.0); }

const char* const kFormatoRateio = "##,###,###,##0.00";

// Leaves by exception, so a refusal raised from BeforePost or BeforeDelete ends the handler before
// its later steps. Those steps may take the check as passed.
[[noreturn]] void recusa(const QString& texto, ui::MsgDlgType tipo)
{
    ui::MessageDlg(texto, tipo, ui::mbOK);
    throw data::Abort();
}

// True when the statement finds a row; its parameters by name.
bool existe(const QString& sql, std::initializer_list<std::pair<const char*, data::Value>> params)
{
    data::Query q;
    q.SQL.SetText(sql);
    // A parameter is set once by name even if the statement uses it several times, as :EMPRESA is
    // in the unified account check.
    for (const auto& [nome, valor] : params) q.ParamByName(QString::fromLatin1(nome)).setValue(valor);
    q.Open();
    return !q.IsEmpty();
}

// The user's cost objects: those of the employee whose user name is the database user.
const char* const kObjetosUsuario = "SELECT OF.CODIGO_OBJETO_CUSTO FROM NORVA_GER.OBJETO_CUSTO_FUNCIONARIO OF "
                                    "JOIN NORVA_RH.FUNCIONARIO F ON F.CODIGO_FUNCIONARIO = OF.CODIGO_FUNCIONARIO "
                                    "WHERE F.USERNAME = USER";

}  // namespace

// Builds the tab and wires the cost queries to their events. TabSheet2, the menu items and lista_
// are used without a null test, so they must exist before this runs.
void TF_Titulo_Pagar_Detalhe::criaAbaDistribuicao()
{
    data::DataSource* titulo = &lista_->DS_TituloPagar;
    b_adiciona = new ui::SpeedButton(TabSheet2, QStringLiteral("b_adiciona"), QStringLiteral("A&diciona"), QString());
    ui::setBounds(b_adiciona, 8, 6, 90, 26);
    b_modifica = new ui::SpeedButton(TabSheet2, QStringLiteral("b_modifica"), QStringLiteral("M&odifica"), QString());
    ui::setBounds(b_modifica, 102, 6, 90, 26);
    b_exclui = new ui::SpeedButton(TabSheet2, QStringLiteral("b_exclui"), QStringLiteral("E&xclui"), QString());
    ui::setBounds(b_exclui, 196, 6, 90, 26);
    b_adiciona->OnClick = ui::method(this, &TF_Titulo_Pagar_Detalhe::b_adicionaClick);
    b_modifica->OnClick = ui::method(this, &TF_Titulo_Pagar_Detalhe::b_modificaClick);
    b_exclui->OnClick = ui::method(this, &TF_Titulo_Pagar_Detalhe::b_excluiClick);
    // The menu items go through the buttons, so both routes share one handler and its permission
    // check.
    Adiciona1->OnClick = [this](QObject*) { b_adiciona->Click(); };
    Modifica1->OnClick = [this](QObject*) { b_modifica->Click(); };
    Exclui1->OnClick = [this](QObject*) { b_exclui->Click(); };
    lblCustoRegenerado = new ui::Label(TabSheet2, QStringLiteral("lblCustoRegenerado"), L("Refeita da nota: gravada com o título."));
    ui::setBounds(lblCustoRegenerado, 300, 11, 290, 16);

    Panel12 = new ui::Panel(TabSheet2, QStringLiteral("Panel12"));
    ui::setBounds(Panel12, 600, 4, 398, 30);
    auto* tabela = new ui::Label(Panel12, QStringLiteral("Label46"), QStringLiteral("Tabela"));
    ui::setBounds(tabela, 4, 8, 42, 16);
    Edit2 = new ui::Edit(Panel12, QStringLiteral("Edit2"));
    ui::setBounds(Edit2, 48, 4, 60, 22);
    SpeedButton4 = new ui::SpeedButton(Panel12, QStringLiteral("SpeedButton4"), QStringLiteral("..."), QStringLiteral("Pesquisa (F3)"));
    ui::setBounds(SpeedButton4, 110, 4, 24, 22);
    SpeedButton5 = new ui::SpeedButton(Panel12, QStringLiteral("SpeedButton5"), QStringLiteral("Aplica"),
                                       L("Inclui a distribuição com base na tabela"));
    ui::setBounds(SpeedButton5, 138, 4, 60, 22);
    Label44 = new ui::Label(Panel12, QStringLiteral("Label44"), QString());
    ui::setBounds(Label44, 204, 8, 190, 16);
    SpeedButton4->OnClick = ui::method(this, &TF_Titulo_Pagar_Detalhe::SpeedButton4Click);
    SpeedButton5->OnClick = ui::method(this, &TF_Titulo_Pagar_Detalhe::SpeedButton5Click);
    Edit2->OnKeyDown = [this](QObject*, int& key, Qt::KeyboardModifiers) {
        if (key != Qt::Key_F3) return;
        key = 0;
        SpeedButton4->Click();
    };
    Panel12->setVisible(false);
    ui::setFontColor(lblCustoRegenerado, ui::clRed);
    lblCustoRegenerado->setVisible(false);

    DBGrid1 = new ui::DBGrid(TabSheet2, QStringLiteral("DBGrid1"));
    ui::setBounds(DBGrid1, 8, 38, 990, 290);
    DBGrid1->SetDataSource(&DS_Custo_Titulo_Pagar);
    // Rows are not typed into the grid; adding, changing and deleting go through the dialog.
    DBGrid1->SetReadOnly(true);
    DBGrid1->AddColumn(QStringLiteral("VALOR"), QStringLiteral("Valor"), 120);
    DBGrid1->AddColumn(QStringLiteral("DESCRICAO_OBJETO_CUSTO"), QStringLiteral("Objeto Custo"), 420);
    DBGrid1->AddColumn(QStringLiteral("DESCRICAO_EMPENHO"), QStringLiteral("Empenho"), 420);
    DBGrid1->ColumnsChanged();
    // A double click acts as the change button, including its permission check.
    DBGrid1->OnDblClick = [this](QObject*) { b_modifica->Click(); };

    // The bottom panel: the title's value, what is distributed and what is left.
    auto* totais = new ui::Panel(TabSheet2, QStringLiteral("Panel11"));
    ui::setBounds(totais, 8, 334, 990, 28);
    auto rotulo = [totais](const char* nome, const char* texto, int l) {
        auto* x = new ui::Label(totais, QString::fromLatin1(nome), QString::fromUtf8(texto));
        ui::setBounds(x, l, 6, 90, 16);
    };
    auto valor = [totais](const char* nome, data::DataSource* ds, const char* campo, int l) {
        auto* x = new ui::DBText(totais, QString::fromLatin1(nome));
        x->SetDataSource(ds);
        x->SetDataField(QString::fromLatin1(campo));
        ui::setBounds(x, l, 5, 130, 18);
        return x;
    };
    rotulo("Label41", "Valor Título", 8);
    DBTextValorTitulo = valor("DBTextValorTitulo", titulo, "VALOR", 100);
    rotulo("Label42", "Distribuído", 330);
    DBTextDistribuido = valor("DBText11", &DS_Total_Custo, "VALOR_DISTRIBUIDO", 422);
    rotulo("Label43", "A Distribuir", 660);
    DBText12 = valor("DBText12", &DS_Total_Custo, "A_DISTRIBUIR", 752);
    ui::setFontColor(DBText12, ui::clRed);

    Q_Custo_Titulo_Pagar.SQL.SetText(QStringLiteral(R"(SELECT /*PRG #4044*/ C.SEQUENCIAL_TITULO_PAGAR, C.ID_CUSTO_TITULO_PAGAR,
       C.CODIGO_OBJETO_CUSTO, C.VALOR, C.CODIGO_EMPENHO, C.ORIGEM,
       CASE WHEN C.CODIGO_OBJETO_CUSTO IS NULL THEN NULL
            ELSE '(' || TRIM(TO_CHAR(C.CODIGO_OBJETO_CUSTO)) || ') ' || TRIM(OC.DESCRICAO) END DESCRICAO_OBJETO_CUSTO,
       '(' || TRIM(TO_CHAR(C.CODIGO_EMPENHO)) || ') ' || TRIM(E.DESCRICAO) DESCRICAO_EMPENHO,
       C.OBSERVACAO, C.ID_HISTORICO, H.CODIGO_HISTORICO, H.DESCRICAO DESCRICAO_HISTORICO
  FROM NORVA_FIN.CUSTO_TITULO_PAGAR C
  LEFT JOIN NORVA_GER.EMPENHO E ON E.CODIGO_EMPENHO = C.CODIGO_EMPENHO
  LEFT JOIN NORVA_GER.OBJETO_CUSTO OC ON OC.CODIGO_OBJETO_CUSTO = C.CODIGO_OBJETO_CUSTO
  LEFT JOIN NORVA_FIS.HISTORICO H ON H.ID_HISTORICO = C.ID_HISTORICO
 WHERE C.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR
 ORDER BY C.CODIGO_OBJETO_CUSTO, C.ID_CUSTO_TITULO_PAGAR)"));
    // The outer joins keep a cost row visible even when its budget, cost object or history has no
    // match. ORIGEM is read with the row, but neither the insert nor the update statement writes
    // it.
    Q_Custo_Titulo_Pagar.ParamByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).DataType = data::FieldType::Float;
    // Posted rows wait in the cache until they are applied with the statements below. Until then a
    // query on the table, such as the totals, does not see them.
    Q_Custo_Titulo_Pagar.CachedUpdates = true;
    Q_Custo_Titulo_Pagar.UpdateObject = &Upd_Custo_Titulo_Pagar;
    // A null amount is stored as 0. The history goes in by ID_HISTORICO alone, which is why
    // BeforePost has to resolve the typed code first.
    Upd_Custo_Titulo_Pagar.InsertSQL.SetText(QStringLiteral(
        "INSERT /*PRG #4044*/ INTO NORVA_FIN.CUSTO_TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_OBJETO_CUSTO, CODIGO_EMPENHO, VALOR, "
        "ID_CUSTO_TITULO_PAGAR, OBSERVACAO, ID_HISTORICO) VALUES (:SEQUENCIAL_TITULO_PAGAR, :CODIGO_OBJETO_CUSTO, :CODIGO_EMPENHO, "
        "NVL(:VALOR, 0), :ID_CUSTO_TITULO_PAGAR, :OBSERVACAO, :ID_HISTORICO)"));
    // The row is found by its key as it was read (OLD_), not by the value now in the field.
    Upd_Custo_Titulo_Pagar.ModifySQL.SetText(QStringLiteral(
        "UPDATE /*PRG #4044*/ NORVA_FIN.CUSTO_TITULO_PAGAR SET SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR, "
        "CODIGO_OBJETO_CUSTO = :CODIGO_OBJETO_CUSTO, CODIGO_EMPENHO = :CODIGO_EMPENHO, VALOR = NVL(:VALOR, 0), "
        "OBSERVACAO = :OBSERVACAO, ID_HISTORICO = :ID_HISTORICO WHERE ID_CUSTO_TITULO_PAGAR = :OLD_ID_CUSTO_TITULO_PAGAR"));
    Upd_Custo_Titulo_Pagar.DeleteSQL.SetText(QStringLiteral(
        "DELETE /*PRG #4044*/ FROM NORVA_FIN.CUSTO_TITULO_PAGAR WHERE ID_CUSTO_TITULO_PAGAR = :OLD_ID_CUSTO_TITULO_PAGAR"));
    Q_Custo_Titulo_Pagar.AfterOpen = [this](data::DataSet&) {
        Q_Custo_Titulo_Pagar.FieldByName(QStringLiteral("VALOR")).DisplayFormat = QStringLiteral("##,###,##0.00");
    };
    Q_Custo_Titulo_Pagar.AfterInsert = [this](data::DataSet&) { Q_Custo_Titulo_PagarAfterInsert(); };
    Q_Custo_Titulo_Pagar.BeforePost = [this](data::DataSet&) { Q_Custo_Titulo_PagarBeforePost(); };
    // A posted cost row can make the invoice's distribution due again, so the test for that
    // follows each post.
    Q_Custo_Titulo_Pagar.AfterPost = [this](data::DataSet&) { GeraCustoTituloPagar(); };
    Q_Custo_Titulo_Pagar.BeforeDelete = [this](data::DataSet&) { Q_Custo_Titulo_PagarBeforeDelete(); };
    // Regenerated rows keep the totals they were read with: the stored ones are not theirs.
    Q_Custo_Titulo_Pagar.AfterScroll = [this](data::DataSet&) {
        if (!previaCusto_) ReabreTotalCusto();
    };

    // What the stored rows distribute; no row while there is none.
    Q_Total_Custo.SQL.SetText(QStringLiteral(R"(SELECT /*PRG #4044*/ ROUND(SUM(C.VALOR), 2) VALOR_DISTRIBUIDO,
       ROUND(MAX(T.VALOR) - SUM(C.VALOR), 2) A_DISTRIBUIR
  FROM NORVA_FIN.CUSTO_TITULO_PAGAR C
  JOIN NORVA_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = C.SEQUENCIAL_TITULO_PAGAR
 WHERE C.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR
 GROUP BY C.SEQUENCIAL_TITULO_PAGAR)"));
    Q_Total_Custo.ParamByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).DataType = data::FieldType::Float;
    Q_Total_Custo.AfterOpen = [this](data::DataSet&) {
        // The title's own mask wins when the field exists and is filled; otherwise two decimals
        // are used.
        const QString mascara = MainTable && MainTable->FindField(QStringLiteral("MASCARA")) ? campo("MASCARA").AsString() : QString();
        for (const char* c : {"VALOR_DISTRIBUIDO", "A_DISTRIBUIR"})
            Q_Total_Custo.FieldByName(QString::fromLatin1(c)).DisplayFormat = mascara.isEmpty() ? QStringLiteral("##,###,##0.00") : mascara;
        // Nothing distributed yet: the whole value is still to distribute.
        const bool vazio = Q_Total_Custo.IsEmpty();
        // The dialog shows the same figure and may not exist yet, hence the null entry that the
        // loop skips. For a title of 1000.00 without rows both show 1000.00 from the title; after
        // a stored row of 400.00 they switch to the query and show 600.00.
        for (ui::DBText* t : {DBText12, F_Titulo_Pagar_Detalhe_Custo ? F_Titulo_Pagar_Detalhe_Custo->DBText12 : nullptr}) {
            if (!t) continue;
            t->SetDataSource(vazio ? &lista_->DS_TituloPagar : &DS_Total_Custo);
            t->SetDataField(vazio ? QStringLiteral("VALOR") : QStringLiteral("A_DISTRIBUIR"));
        }
    };
}

void TF_Titulo_Pagar_Detalhe::ReabreTotalCusto()
{
    // Row events of the cost query can call this while no title is open; there is no key to read
    // then.
    if (!MainTable || !MainTable->Active()) return;
    // Closed and opened again so that the new key applies and AfterOpen chooses the source of the
    // remaining amount afresh.
    Q_Total_Custo.Close();
    Q_Total_Custo.ParamByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).SetAsFloat(campo("SEQUENCIAL_TITULO_PAGAR").AsFloat());
    Q_Total_Custo.Open();
}

// ---- permission and row actions ----------------------------------------------------------------

bool TF_Titulo_Pagar_Detalhe::VerificaPermissaoDistribuicao(int Acao)
{
    // Indexed by the action: 0 adds, 1 changes, 2 deletes. The clamp keeps a stray number inside
    // the table, so 5 reads as "excluir" and -1 as "adicionar".
    static const char* const verbos[] = {"adicionar", "alterar", "excluir"};
    const QString verbo = QString::fromLatin1(verbos[std::clamp(Acao, 0, 2)]);
    // Either returns true or leaves through recusa; false is never returned, which is why the
    // callers ignore the result.
    data::Query q;
    q.SQL.SetText(QStringLiteral("SELECT /*PRG #4050*/ NVL(PERMITE_EXCLUIR_DISTRIB_FIN, 0) PERMITE, NVL(ALTERAR_DISTRIBUICAO, 0) ALTERA "
                                 "FROM NORVA_RH.FUNCIONARIO WHERE USERNAME = USER"));
    q.Open();
    // This one permission covers all three actions, not only the deletion its column name
    // suggests. A database user without an employee record is refused as well.
    if (q.IsEmpty() || q.Fields(0).AsFloat() == 0)
        recusa(L("Usuário não possui permissão para ") + verbo + L(" a Distribuição Financeira !"), ui::MsgDlgType::Information);
    const QString situacao = campo("SITUACAO_APROVACAO").AsString();
    // With payment approval switched on, titles in situation "A" or "V" also need
    // ALTERAR_DISTRIBUICAO. Titles of origin "P" are exempt from this second test, but not from
    // the first.
    if (numero(U_NORVA::RetornaConfiguracao(QStringLiteral("APROVACAO_PAGAMENTO"))) == 1 && (situacao == "A" || situacao == "V")
        && campo("ORIGEM").AsString() != "P" && q.Fields(1).AsFloat() == 0)
        recusa(L("Usuário não possui permissão para ") + verbo + L(" a Distribuição Financeira de Títulos Aprovados ou Vistados !"),
               ui::MsgDlgType::Information);
    return true;
}

void TF_Titulo_Pagar_Detalhe::salvaTituloParaCusto()
{
    // The whole save (regenerated rows included) in one transaction, the row back in edit.
    Grava();
    // The save may leave the title in browse state. It is put back into edit so that the user can
    // carry on with it.
    if (!emEdicao()) MainTable->Edit();
}

void TF_Titulo_Pagar_Detalhe::b_adicionaClick(QObject*)
{
    // Comes before anything is read or saved, so a refusal leaves the title as it was.
    VerificaPermissaoDistribuicao(0);
    const QVariant guardado = U_NORVA::BuscaValor(QStringLiteral("NORVA_FIN.TITULO_PAGAR"), QStringLiteral("VALOR"),
                                                  QStringLiteral("SEQUENCIAL_TITULO_PAGAR"), QString(), campo("SEQUENCIAL_TITULO_PAGAR").AsFloat());
    const bool inalterado = MainTable->State() == data::DataSetState::Browse && !guardado.isNull()
                            && centavos(guardado.toDouble()) == centavos(campo("VALOR").AsFloat()) && !previaCusto_;
    if (!inalterado) {
        salvaTituloParaCusto();
        F_Titulo_Pagar_Detalhe_Custo->NovoRegistro(Q_Custo_Titulo_Pagar);
    }
    if (!emEdicao()) MainTable->Edit();
    desabilita_origem_avulso();
}

void TF_Titulo_Pagar_Detalhe::b_modificaClick(QObject*)
{
    // Asked before the test for an empty tab, so a user without the right is told so even when
    // there is no row.
    VerificaPermissaoDistribuicao(1);
    if (!b_modifica->isEnabled() || !Q_Custo_Titulo_Pagar.Active() || Q_Custo_Titulo_Pagar.IsEmpty()) return;
    const QVariant guardado = U_NORVA::BuscaValor(QStringLiteral("NORVA_FIN.TITULO_PAGAR"), QStringLiteral("VALOR"),
                                                  QStringLiteral("SEQUENCIAL_TITULO_PAGAR"), QString(), campo("SEQUENCIAL_TITULO_PAGAR").AsFloat());
    // The title is saved first when it is new, when its amount differs from the stored one or when
    // the tab shows regenerated rows. Stored 100.00 against 150.00 on screen compares 10000 with
    // 15000 and saves; 100.00 against 100.00 goes straight to the dialog.
    if (MainTable->State() == data::DataSetState::Insert || guardado.isNull()
        || centavos(guardado.toDouble()) != centavos(campo("VALOR").AsFloat()) || previaCusto_) {
        // The row to change must be the stored one: keep the cursor on its key.
        const data::Value id = Q_Custo_Titulo_Pagar.FieldByName(QStringLiteral("ID_CUSTO_TITULO_PAGAR")).value();
        salvaTituloParaCusto();
        // The save may have rebuilt the distribution and left it without rows; there is nothing to
        // change then.
        if (Q_Custo_Titulo_Pagar.IsEmpty()) return;
        Q_Custo_Titulo_Pagar.Locate(QStringLiteral("ID_CUSTO_TITULO_PAGAR"), {id});
        Q_Custo_Titulo_Pagar.Edit();
    }
    F_Titulo_Pagar_Detalhe_Custo->AlteraRegistro(Q_Custo_Titulo_Pagar);
}

void TF_Titulo_Pagar_Detalhe::b_excluiClick(QObject*)
{
    VerificaPermissaoDistribuicao(2);
    if (!Q_Custo_Titulo_Pagar.Active() || Q_Custo_Titulo_Pagar.IsEmpty()) return;
    // Regenerated rows are deleted once they are stored.
    if (previaCusto_) salvaTituloParaCusto();
    F_Titulo_Pagar_Detalhe_Custo->ExcluiRegistro(Q_Custo_Titulo_Pagar);
    // The totals must be read again before the warning, or it would still count the deleted row.
    ReabreTotalCusto();
    const QString falta = Q_Total_Custo.IsEmpty() ? campo("VALOR").AsString()
                                                  : Q_Total_Custo.FieldByName(QStringLiteral("A_DISTRIBUIR")).AsString();
    // Warns when no row is left or when something remains. Rows of 600.00 and 400.00 on a title of
    // 1000.00 leave 400.00 once the second is deleted. An excess gives a negative remainder and no
    // message here; Verifica_Rateio compares for equality and catches it.
    if (Q_Total_Custo.IsEmpty() || Q_Total_Custo.FieldByName(QStringLiteral("A_DISTRIBUIR")).AsFloat() > 0)
        ui::MessageDlg(L("Atenção! Faltam ") + falta + L(" a serem distribuídos na apuração dos custos!!!"), ui::MsgDlgType::Warning,
                       ui::mbOK);
}

// ---- the row's events --------------------------------------------------------------------------

void TF_Titulo_Pagar_Detalhe::Q_Custo_Titulo_PagarAfterInsert()
{
    data::Query& c = Q_Custo_Titulo_Pagar;
    // The key is drawn when the row is created, because the insert statement sends it along with
    // the other fields.
    c.FieldByName(QStringLiteral("ID_CUSTO_TITULO_PAGAR"))
        .SetAsFloat(numero(U_NORVA::ProximoValorSequencia(QStringLiteral("NORVA_FIN.SQ_CUSTO_TITULO_PAGAR"))));
    c.FieldByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).SetAsFloat(campo("SEQUENCIAL_TITULO_PAGAR").AsFloat());
    // Brings the remainder up to date before it is proposed as the new row's amount.
    ReabreTotalCusto();
    // What is left to distribute, to the cent.
    const double proposta = Q_Total_Custo.IsEmpty() ? campo("VALOR").AsFloat()
                                                    : Q_Total_Custo.FieldByName(QStringLiteral("A_DISTRIBUIR")).AsFloat();
    // A title of 1000.00 with 333.33 stored proposes 666.67. With 1050.00 already stored the
    // proposal is -50.00; nothing here holds it at zero.
    c.FieldByName(QStringLiteral("VALOR")).SetAsFloat(double(centavos(proposta)) / 100.0);
}

void TF_Titulo_Pagar_Detalhe::verificaTravaNota(bool Exclusao)
{
    // The lock concerns only titles that carry an entry invoice and have origin "M". Each early
    // return below leaves the row free to change.
    if (campo("SEQUENCIAL_NOTA_ENTRADA").IsNull() || campo("ORIGEM").AsString() != "M") return;
    const QVariant desde = U_NORVA::RetornaConfiguracao(QStringLiteral("Data_Sistema_Custo_NE"));
    if (desde.isNull() || !desde.isValid()) return;
    data::Query nota;
    nota.SQL.SetText(QStringLiteral("SELECT /*PRG #1754*/ ORIGEM, DATA_ENTRADA FROM NORVA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :NOTA"));
    nota.ParamByName(QStringLiteral("NOTA")).SetAsFloat(campo("SEQUENCIAL_NOTA_ENTRADA").AsFloat());
    nota.Open();
    if (nota.IsEmpty() || nota.Fields(0).AsString() != "M" || nota.Fields(1).IsNull()) return;
    // The day itself is included: with the setting on the 10th, an invoice entered on the 9th is
    // free and one entered on the 10th is locked.
    if (desde.toDate() > nota.Fields(1).AsDate()) return;
    data::Query& c = Q_Custo_Titulo_Pagar;
    // A deletion is passed in as a flag because the row's state doesn't reveal it. For an edited
    // row the lock depends on which fields changed.
    bool bloqueia = Exclusao || c.State() == data::DataSetState::Insert;
    if (!bloqueia && c.State() == data::DataSetState::Edit) {
        for (const char* n : {"CODIGO_EMPENHO", "CODIGO_OBJETO_CUSTO"}) {
            const data::Field& f = c.FieldByName(QString::fromLatin1(n));
            // Only a new budget or cost object counts, including a change from or to null.
            // Changing just the amount or the note gets through.
            if (f.value().toVariant() != f.OldValue().toVariant()) bloqueia = true;
        }
    }
    if (bloqueia)
        recusa(L("Operação não permitida ! Para ajustar a Distribuição Financeira de Títulos originados de Notas de Entrada, é "
                 "necessário ajustar a Distribuição Financeira da Nota!"),
               ui::MsgDlgType::Error);
}

double TF_Titulo_Pagar_Detalhe::DiasMinimoEmpenho(double Empresa, double Chave, const QVariant& Empenho)
{
    data::Query q;
    // Without a budget, the shortest term among the budgets of the title's stored cost rows is
    // taken: 10 and 15 days give 10. With a budget, Chave is not used.
    if (Empenho.isNull() || !Empenho.isValid()) {
        q.SQL.SetText(QStringLiteral("SELECT /*PRG #4044*/ MIN(PE.DIAS_MINIMO_VENCIMENTO) FROM NORVA_FIN.PARAMETROS_EMPENHO PE "
                                     "WHERE PE.CODIGO_EMPRESA = :EMPRESA AND PE.CODIGO_EMPENHO IN (SELECT C.CODIGO_EMPENHO "
                                     "FROM NORVA_FIN.CUSTO_TITULO_PAGAR C WHERE C.SEQUENCIAL_TITULO_PAGAR = :CHAVE)"));
        q.ParamByName(QStringLiteral("CHAVE")).SetAsFloat(Chave);
    } else {
        q.SQL.SetText(QStringLiteral("SELECT /*PRG #4044*/ MIN(PE.DIAS_MINIMO_VENCIMENTO) FROM NORVA_FIN.PARAMETROS_EMPENHO PE "
                                     "WHERE PE.CODIGO_EMPRESA = :EMPRESA AND PE.CODIGO_EMPENHO = :EMPENHO"));
        q.ParamByName(QStringLiteral("EMPENHO")).SetAsFloat(Empenho.toDouble());
    }
    q.ParamByName(QStringLiteral("EMPRESA")).SetAsFloat(Empresa);
    q.Open();
    // MIN without grouping returns one row even when nothing matches, with a null in it, so the
    // null test is the one that detects a missing parameter. The answer is then -1, because 0 is a
    // valid term.
    return q.IsEmpty() || q.Fields(0).IsNull() ? -1.0 : q.Fields(0).AsFloat();
}

void TF_Titulo_Pagar_Detalhe::Q_Custo_Titulo_PagarBeforePost()
{
    // The checks run in order and the first refusal ends the post. The handler also changes the
    // row: the unified chart may set or clear the cost object, and the last step fills in the
    // history's key.
    data::Query& c = Q_Custo_Titulo_Pagar;
    TF_Titulo_Pagar_Detalhe_Custo* dlg = F_Titulo_Pagar_Detalhe_Custo;
    // The dialog's flag wins because its account look-up was made under it. Without a dialog the
    // count of linked objects reads as 0, so the tests for more than one object don't apply.
    const bool unificado = (dlg ? dlg->plano_contas_unificado : plano_contas_unificado) == 1;
    const data::Value empresa(campo("CODIGO_EMPRESA").AsFloat());
    const data::Field& empenhoCampo = c.FieldByName(QStringLiteral("CODIGO_EMPENHO"));
    const data::Value empenho(empenhoCampo.IsNull() ? 0.0 : empenhoCampo.AsFloat());
    const data::Field& objetoCampo = c.FieldByName(QStringLiteral("CODIGO_OBJETO_CUSTO"));
    const bool temObjeto = !objetoCampo.IsNull();
    // objeto and temObjeto are copies taken before the account look-up of step 5, whereas
    // objetoCampo refers to the live field. After that look-up only objetoCampo tells the row's
    // cost object.
    const data::Value objeto(temObjeto ? objetoCampo.AsFloat() : 0.0);
    // The dialog's account as its last look-up left it.
    auto objetosDaConta = [dlg] { return dlg ? dlg->ContaContabil("possui_objeto_custo") : 0.0; };
    const QString objetosUsuario = QString::fromLatin1(kObjetosUsuario);

    // The cost object among the user's, linked to the budget (or to the budget's account).
    auto objetoPermitido = [&] {
        // Separate budgets need the link for this very company. The unified variant asks for an
        // active object linked to an account with that number and does not look at the company.
        if (!unificado)
            return existe(QStringLiteral("SELECT /*PRG #4044*/ 1 FROM NORVA_GER.EMPENHO_CONTA EC WHERE EC.CODIGO_EMPENHO = :EMPENHO "
                                         "AND EC.CODIGO_EMPRESA = :EMPRESA AND EC.CODIGO_OBJETO_CUSTO = :OBJETO "
                                         "AND EC.CODIGO_OBJETO_CUSTO IN (%1)")
                              .arg(objetosUsuario),
                          {{"EMPENHO", empenho}, {"EMPRESA", empresa}, {"OBJETO", objeto}});
        return existe(QStringLiteral("SELECT /*PRG #1754*/ 1 FROM NORVA_GER.OBJETO_CUSTO O "
                                     "JOIN NORVA_FIS.CONTA_CONTABIL_OBJETO_CUSTO CO ON CO.CODIGO_OBJETO_CUSTO = O.CODIGO_OBJETO_CUSTO "
                                     "JOIN NORVA_FIS.CONTA_CONTABIL CC ON CC.CODIGO_CONTA_CONTABIL = CO.CODIGO_CONTA_CONTABIL "
                                     "WHERE O.CODIGO_OBJETO_CUSTO = :OBJETO AND O.ATIVO = 1 AND CC.CONTA = :EMPENHO "
                                     "AND O.CODIGO_OBJETO_CUSTO IN (%1)")
                          .arg(objetosUsuario),
                      {{"EMPENHO", empenho}, {"OBJETO", objeto}});
    };

    // 1. The user's budgets and cost objects.
    if (U_NORVA::RetornaConfiguracao(QStringLiteral("calculo_faturamento")).toString() != "METODO_C") {
        if (!unificado) {
            // It is enough that the budget is linked to some cost object of the user in this
            // company; whether the row's own object fits is tested next.
            if (!existe(QStringLiteral("SELECT /*PRG #4044*/ 1 FROM NORVA_GER.EMPENHO_CONTA EC WHERE EC.CODIGO_EMPENHO = :EMPENHO "
                                       "AND EC.CODIGO_EMPRESA = :EMPRESA AND EC.CODIGO_OBJETO_CUSTO IN (%1)")
                            .arg(objetosUsuario),
                        {{"EMPENHO", empenho}, {"EMPRESA", empresa}}))
                recusa(L("Empenho Inexistente ou não permitido para o usuário!"), ui::MsgDlgType::Warning);
        } else if (objetosDaConta() > 1
                   && !existe(QStringLiteral("SELECT /*PRG #1754*/ 1 FROM NORVA_GER.OBJETO_CUSTO O "
                                             "JOIN NORVA_FIS.CONTA_CONTABIL_OBJETO_CUSTO CO ON CO.CODIGO_OBJETO_CUSTO = O.CODIGO_OBJETO_CUSTO "
                                             "JOIN NORVA_FIS.CONTA_CONTABIL CC ON CC.CODIGO_CONTA_CONTABIL = CO.CODIGO_CONTA_CONTABIL "
                                             "WHERE O.ATIVO = 1 AND CC.CONTA = :EMPENHO AND O.CODIGO_OBJETO_CUSTO IN (%1)")
                                  .arg(objetosUsuario),
                              {{"EMPENHO", empenho}})) {
            recusa(L("Conta Contábil Inexistente ou não permitida para o usuário!"), ui::MsgDlgType::Warning);
        }
        // In the unified chart an account with one linked object, or none, leaves the user no
        // choice, so the permission test is left out for it.
        if (temObjeto && (!unificado || objetosDaConta() > 1) && !objetoPermitido())
            recusa(unificado ? L("Objeto Custo não permitido para o usuário ou Objeto de Custo não configurado para a conta, verifique no "
                                 "Plano de Contas Unificado, aba Objeto Custo!")
                             : L("Objeto Custo Inexistente ou não permitido para o usuário!"),
                   ui::MsgDlgType::Warning);
    }

    // 2. The budget and the cost object together.
    if (!unificado) {
        // A row without a cost object sends 0 here, so with separate budgets it passes only if a
        // link with code 0 exists.
        if (!existe(QStringLiteral("SELECT /*PRG #4044*/ 1 FROM NORVA_GER.EMPENHO_CONTA EC "
                                   "JOIN NORVA_GER.EMPENHO E ON E.CODIGO_EMPENHO = EC.CODIGO_EMPENHO "
                                   "WHERE EC.CODIGO_EMPENHO = :EMPENHO AND EC.CODIGO_EMPRESA = :EMPRESA AND EC.CODIGO_OBJETO_CUSTO = :OBJETO "
                                   "AND E.ATIVO = 1 AND E.TIPO_EMPENHO_FINANCEIRO = 1"),
                    {{"EMPENHO", empenho}, {"EMPRESA", empresa}, {"OBJETO", objeto}}))
            recusa(L("Empenho não cadastrado ou não permitido para o objeto de custo!"), ui::MsgDlgType::Warning);
    } else if (objetosDaConta() > 1
               && !existe(QStringLiteral("SELECT /*PRG #1754*/ 1 FROM NORVA_FIS.CONTA_CONTABIL_OBJETO_CUSTO CO "
                                         "JOIN NORVA_FIS.CONTA_CONTABIL CC ON CC.CODIGO_CONTA_CONTABIL = CO.CODIGO_CONTA_CONTABIL "
                                         "WHERE CC.CONTA = :EMPENHO AND CO.CODIGO_OBJETO_CUSTO = :OBJETO"),
                          {{"EMPENHO", empenho}, {"OBJETO", objeto}})) {
        recusa(L("Conta Contábil não cadastrada ou não permitida para o objeto de custo!"), ui::MsgDlgType::Warning);
    }
    // When step 1 ran, it has already made this same test. This is the one that counts when the
    // setting skipped it.
    if (temObjeto && (!unificado || objetosDaConta() > 1) && !objetoPermitido())
        recusa(L("Objeto Custo não cadastrado ou não permitido para o usuário!"), ui::MsgDlgType::Warning);

    // 3. The budget's group: expenses or non-operating.
    if (!existe(QStringLiteral("SELECT /*PRG #4044*/ 1 FROM NORVA_GER.EMPENHO E "
                               "JOIN NORVA_GER.GRUPO_EMPENHO G ON G.CODIGO_GRUPO_EMPENHO = E.CODIGO_GRUPO_EMPENHO "
                               "WHERE E.CODIGO_EMPENHO = :EMPENHO AND G.TIPO IN ('D', 'I')"),
                {{"EMPENHO", empenho}}))
        recusa(L("O empenho deve pertencer a um grupo de empenho do tipo 'Despesas' ou 'Não Operacionais' !"), ui::MsgDlgType::Error);

    // 4. The minimum term between emission and due date.
    {
        data::Query p;
        p.SQL.SetText(QStringLiteral("SELECT /*PRG #4044*/ NVL(DIAS_MINIMO_VENCIMENTO, 0) FROM NORVA_FIN.PARAMETROS WHERE CODIGO_EMPRESA = :EMPRESA"));
        // The company's default term is read for CODIGO_EMPRESA_LOCAL, while the other checks use
        // CODIGO_EMPRESA.
        p.ParamByName(QStringLiteral("EMPRESA")).SetAsFloat(campo("CODIGO_EMPRESA_LOCAL").AsFloat());
        p.Open();
        const QDate emissao = campo("DATA_EMISSAO").AsDate(), vencimento = campo("DATA_VENCIMENTO").AsDate();
        // From the 1st to the 31st of a month counts 30 days. A missing date counts as 0 days,
        // which falls short of any positive minimum.
        const double dias = !p.IsEmpty() && emissao.isValid() && vencimento.isValid() ? emissao.daysTo(vencimento) : 0;
        double minimo = !p.IsEmpty() && campo("DATA_BAIXA").IsNull() ? p.Fields(0).AsFloat() : 0;
        const QVariant empresaGuardada = U_NORVA::BuscaValor(QStringLiteral("NORVA_FIN.TITULO_PAGAR"), QStringLiteral("CODIGO_EMPRESA"),
                                                             QStringLiteral("SEQUENCIAL_TITULO_PAGAR"), QString(),
                                                             campo("SEQUENCIAL_TITULO_PAGAR").AsFloat());
        // Uses the company stored with the title and falls back to the one on screen while the
        // title isn't stored. The key is passed as 0 because it plays no part when a budget is
        // given.
        const double porEmpenho = DiasMinimoEmpenho(empresaGuardada.isNull() ? empresa.toDouble() : empresaGuardada.toDouble(), 0,
                                                    QVariant(empenho.toDouble()));
        // The budget's term replaces the company's even when it is lower. Company 30 and budget 10
        // give 10; budget 0 turns the check off; -1 keeps the 30.
        if (porEmpenho >= 0) minimo = porEmpenho;
        // The release is looked up only when the term is too short. With a minimum of 30, 30 days
        // pass and 29 need the release.
        if (minimo > 0 && dias < minimo
            && U_NORVA::VerificaLiberacaoVencimento(campo("NUMERO_TITULO").AsString(), U_NORVA::RetornaUsuario().trimmed().toUpper(),
                                                   empresa.toDouble(), campo("CODIGO_FORNECEDOR").AsFloat(),
                                                   vencimento.startOfDay())
                   == 0)
            recusa(L("O prazo de vencimento deve ser maior que ") + QString::number(qint64(minimo)) + L(" dias!"),
                   ui::MsgDlgType::Information);
    }

    // 5. The unified chart: the account of the budget decides about the cost object.
    if (unificado && dlg) {
        // Looks the account up again for the budget being posted, since the dialog may still hold
        // another one. This can replace or clear the row's cost object, so the tests below read
        // the field anew.
        dlg->verifica_conta_contabil(empenho.toDouble());
        if (dlg->ContaContabil("possui_objeto_custo") >= 1
            && !existe(QStringLiteral("SELECT /*PRG #1754*/ 1 FROM NORVA_FIS.CONTA_CONTABIL_OBJETO_CUSTO CO "
                                      "JOIN NORVA_GER.OBJETO_CUSTO O ON O.CODIGO_OBJETO_CUSTO = CO.CODIGO_OBJETO_CUSTO "
                                      "WHERE CO.CODIGO_CONTA_CONTABIL = :CONTA AND CO.CODIGO_OBJETO_CUSTO = :OBJETO AND O.ATIVO = 1"),
                       {{"CONTA", data::Value(dlg->ContaContabil("codigo_conta_contabil"))},
                        {"OBJETO", data::Value(objetoCampo.IsNull() ? 0.0 : objetoCampo.AsFloat())}}))
            recusa(L("Objeto de Custo não permitido para esta Conta Contábil! Verificar Tabela de Rateio! "), ui::MsgDlgType::Error);
        if (dlg->ContaContabil("possui_centro_custo") == 0 && !objetoCampo.IsNull()) {
            c.FieldByName(QStringLiteral("CODIGO_OBJETO_CUSTO")).Clear();
            c.FieldByName(QStringLiteral("DESCRICAO_OBJETO_CUSTO")).Clear();
        }
        // The same conditions as the dialog's unified search: active financial budget, group "D"
        // or "I", account of the company or its head company, no child accounts. A change to one
        // has to be made in the other, or the search will offer codes that the post refuses.
        if (!empenhoCampo.IsNull()
            && !existe(QStringLiteral("SELECT /*PRG #1754*/ 1 FROM NORVA_GER.EMPENHO E "
                                      "JOIN NORVA_GER.GRUPO_EMPENHO G ON G.CODIGO_GRUPO_EMPENHO = E.CODIGO_GRUPO_EMPENHO "
                                      "JOIN NORVA_FIS.CONTA_CONTABIL CC ON CC.CONTA = E.CODIGO_EMPENHO "
                                      "WHERE E.CODIGO_EMPENHO = :EMPENHO AND E.ATIVO = 1 AND E.TIPO_EMPENHO_FINANCEIRO = 1 "
                                      "AND G.TIPO IN ('D', 'I') AND (CC.CODIGO_EMPRESA = :EMPRESA OR CC.CODIGO_EMPRESA IN "
                                      "(SELECT FI.CODIGO_EMPRESA FROM NORVA_FIS.FILIAL FI WHERE FI.CODIGO_EMPRESA_FILIAL = :EMPRESA)) "
                                      "AND NORVA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(CC.CODIGO_CONTA_CONTABIL) = 0"),
                          {{"EMPENHO", empenho}, {"EMPRESA", empresa}}))
            recusa(L("Conta Contábil inválida ou não visível no Módulo Financeiro! É necessário configurá-la no cadastro de Plano de "
                     "Contas! "),
                   ui::MsgDlgType::Error);
    }

    // 6. An invoice's own distribution is changed on the invoice.
    verificaTravaNota(false);

    // 7. The history is stored by its key.
    const data::Field& historico = c.FieldByName(QStringLiteral("CODIGO_HISTORICO"));
    // Repeats the look-up of the search button because a typed code sets only the description. An
    // empty code gives a null key, which also removes the history stored before.
    const QVariant id = historico.IsNull() ? QVariant()
                                           : U_NORVA::BuscaValor(QStringLiteral("NORVA_FIS.HISTORICO"), QStringLiteral("ID_HISTORICO"),
                                                                 QStringLiteral("Codigo_Historico"), QString(), historico.AsFloat());
    c.FieldByName(QStringLiteral("ID_HISTORICO")).SetAsVariant(id.isValid() ? id : QVariant());
}

void TF_Titulo_Pagar_Detalhe::Q_Custo_Titulo_PagarBeforeDelete() { verificaTravaNota(true); }

// ---- the distributed total ---------------------------------------------------------------------

void TF_Titulo_Pagar_Detalhe::Verifica_Rateio()
{
    // Returns without a word when the check is switched off or there is no title to check.
    if (!AtivaOuDesativa || !MainTable || !MainTable->Active() || MainTable->IsEmpty()) return;
    const double valor = campo("VALOR").AsFloat();
    // A title worth 0.00 needs no distribution, so it passes before the title kind is even looked
    // up.
    if (centavos(valor) == 0) return;
    const QVariant obrigatorio = U_NORVA::BuscaValor(QStringLiteral("NORVA_FIN.ESPECIE_TITULO"), QStringLiteral("OBRIGATORIO_RATEIO_CUSTO_PAGAR"),
                                                     QStringLiteral("Codigo_especie"), QString(), campo("CODIGO_ESPECIE").AsString());
    // Only title kinds marked for mandatory distribution are held to the total.
    if (numero(obrigatorio) != 1) return;
    // Regenerated rows shown on the tab are what the save will store.
    std::int64_t soma = 0;
    if (previaCusto_) {
        data::Query& c = Q_Custo_Titulo_Pagar;
        // The count below covers fetched rows only, so the rest are brought in first. Rows are
        // read by number and not by moving the cursor.
        c.FetchAll();
        const int valorCampo = c.FieldByName(QStringLiteral("VALOR")).Index();
        for (int i = 0; i < c.FetchedCount(); ++i) soma += centavos(numero(c.RowValue(i, valorCampo).toVariant()));
    } else {
        data::Query q;
        q.SQL.SetText(QStringLiteral("SELECT /*PRG #4044*/ VALOR FROM NORVA_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :CHAVE"));
        q.ParamByName(QStringLiteral("CHAVE")).SetAsFloat(campo("SEQUENCIAL_TITULO_PAGAR").AsFloat());
        // Each row is rounded before it is added, so the sum is exact in cents. Three rows of
        // 33.33 make 9999 against 10000 for a title of 100.00, and the title is refused for the
        // missing cent.
        for (q.Open(); !q.Eof(); q.Next()) soma += centavos(q.Fields(0).IsNull() ? 0.0 : q.Fields(0).AsFloat());
    }
    if (soma == centavos(valor)) return;
    const QString mascara = QString::fromLatin1(kFormatoRateio);
    // This reset and the return to edit must come before recusa, which does not come back.
    if (F_GerarParcelasContasPagar) F_GerarParcelasContasPagar->v_new_sequencial = 0;
    if (!emEdicao()) MainTable->Edit();
    recusa(L("O total do rateio custo ( ") + data::formatFloat(mascara, double(soma) / 100.0) + L(" ) não confere com o ") + '\n'
               + L("valor do título ( ") + data::formatFloat(mascara, double(centavos(valor)) / 100.0) + L(" ) !"),
           ui::MsgDlgType::Error);
}

// ---- rate table ---------------------------------------------------------------------------------

void TF_Titulo_Pagar_Detalhe::SpeedButton4Click(QObject*)
{
    // Puts the focus on the box that will receive the number, if it can take it.
    if (ui::canFocus(Edit2)) SetActiveControl(Edit2);
    if (!framework::F_PesquisaGlobal5)
        framework::F_PesquisaGlobal5 = ui::CreateForm<framework::TF_PesquisaGlobal5>(&ui::application());
    const QVariant id = framework::F_PesquisaGlobal5->Open(
        QString::fromUtf8("SELECT /*PRG #4044*/ t.id_tabela_rateio \"Tabela\", t.descricao \"Descrição\" FROM norva_ger.tabela_rateio t"), 1, 2,
        1, framework::pgWordSearch, QString());
    // A search left without a choice keeps the number already typed.
    if (id.isValid() && !id.isNull()) Edit2->SetText(QString::number(qint64(id.toDouble())));
}

void TF_Titulo_Pagar_Detalhe::SpeedButton5Click(QObject*)
{
    const QVariant guardado = U_NORVA::BuscaValor(QStringLiteral("NORVA_FIN.TITULO_PAGAR"), QStringLiteral("VALOR"),
                                                  QStringLiteral("SEQUENCIAL_TITULO_PAGAR"), QString(), campo("SEQUENCIAL_TITULO_PAGAR").AsFloat());
    // Counts as unchanged only if the title is not new, its amount equals the stored one in cents
    // and no regenerated rows are on screen. A title open for editing without DATA_BAIXA is saved
    // even when the amount is the same.
    const bool inalterado = MainTable->State() != data::DataSetState::Insert && !guardado.isNull()
                            && centavos(guardado.toDouble()) == centavos(campo("VALOR").AsFloat())
                            && (!emEdicao() || !campo("DATA_BAIXA").IsNull()) && !previaCusto_;
    // The database block receives only the two keys, so the title has to be stored with its
    // present amount before the block runs.
    if (!inalterado) Grava();
    if (!emEdicao()) MainTable->Edit();
    const QString texto = Edit2->Text().trimmed();
    if (texto.isEmpty()) return;
    bool numeroValido = false;
    const qint64 tabela = texto.toLongLong(&numeroValido);
    // toLongLong clears the flag for text such as "12a" and for numbers beyond 64 bits, so neither
    // gets as far as the database block.
    if (!numeroValido) recusa(L("Informe o número de uma tabela de rateio!"), ui::MsgDlgType::Warning);
    if (ui::MessageDlg(L("Deseja incluir a Distribuição Financeira com base na Tabela ") + Label44->Caption() + QStringLiteral("?"),
                       ui::MsgDlgType::Confirmation, ui::mbYes | ui::mbNo)
        != ui::mrYes)
        return;
    // One block, atomic on its own: the title is already stored.
    data::Query bloco;
    bloco.SQL.SetText(QStringLiteral("BEGIN norva_ger.pkg_tabela_rateio_item.incluir_custo_titulo_pagar(:p_id_tabela_rateio, "
                                     ":p_sequencial_titulo_pagar); END;"));
    bloco.ParamByName(QStringLiteral("p_id_tabela_rateio")).SetAsFloat(double(tabela));
    bloco.ParamByName(QStringLiteral("p_sequencial_titulo_pagar")).SetAsFloat(campo("SEQUENCIAL_TITULO_PAGAR").AsFloat());
    bloco.ExecSQL();
    // The block writes the rows directly in the database, out of this query's sight; only a new
    // read shows them.
    Q_Custo_Titulo_Pagar.Close();
    Q_Custo_Titulo_Pagar.Open();
    ReabreTotalCusto();
}

// ---- regeneration ------------------------------------------------------------------------------

bool TF_Titulo_Pagar_Detalhe::custoDevido()
{
    // Decides whether the distribution must be built from the invoice. A title without an entry
    // invoice has nothing to build it from.
    if (campo("SEQUENCIAL_NOTA_ENTRADA").IsNull()) return false;
    const double chave = campo("SEQUENCIAL_TITULO_PAGAR").AsFloat();
    const double linhas = numero(U_NORVA::BuscaValor(QStringLiteral("NORVA_FIN.CUSTO_TITULO_PAGAR"), QStringLiteral("COUNT(*)"),
                                                     QStringLiteral("SEQUENCIAL_TITULO_PAGAR"), QString(), chave));
    const QVariant guardado = U_NORVA::BuscaValor(QStringLiteral("NORVA_FIN.TITULO_PAGAR"), QStringLiteral("VALOR"),
                                                  QStringLiteral("SEQUENCIAL_TITULO_PAGAR"), QString(), chave);
    // Existing rows stay valid while the amount is unchanged. A title stored at 500.00 with rows
    // is left alone at 500.00 and becomes due at 650.00; without rows it is due at either amount,
    // subject to the date below.
    if (linhas > 0 && !guardado.isNull() && centavos(guardado.toDouble()) == centavos(campo("VALOR").AsFloat())) return false;
    const QVariant desde = U_NORVA::RetornaConfiguracao(QStringLiteral("Data_Sistema_Custo_NE"));
    // Compares the setting with the title's emission date, the day itself included.
    // verificaTravaNota uses the same setting against the invoice's entry date, so the two can
    // differ for one title.
    return !desde.isNull() && desde.isValid() && !campo("DATA_EMISSAO").IsNull() && desde.toDate() <= campo("DATA_EMISSAO").AsDate();
}

void TF_Titulo_Pagar_Detalhe::GeraCustoTituloPagar()
{
    // Runs after each cost row is posted, and also has to cope with there being no title.
    if (!MainTable || !MainTable->Active() || MainTable->IsEmpty()) return;
    if (ActiveControl() == DBEdit7 && ui::canFocus(dbMultaPerc)) SetActiveControl(dbMultaPerc);
    if (!custoDevido()) return;
    // The title's save builds the rows after the title is applied, in its transaction.
    custoPendente_ = true;
    // During the title's save the pending flag is enough, since the save builds the rows itself.
    // Outside it the user gets to see now what that save would produce.
    if (!emGravacao_) mostraCustoRegenerado();
}

void TF_Titulo_Pagar_Detalhe::mostraCustoRegenerado()
{
    // Lets the database's own generator run inside a transaction, reads its rows into memory and
    // rolls everything back. The tab then shows the coming distribution while the tables keep the
    // old one.
    data::Database* db = Q_Custo_Titulo_Pagar.database();
    const double chave = campo("SEQUENCIAL_TITULO_PAGAR").AsFloat();
    // Only a stored title outside anyone's transaction, with no cost row waiting in the cache.
    if (!db || db->InTransaction() || (Q_Custo_Titulo_Pagar.Active() && Q_Custo_Titulo_Pagar.UpdatesPending())) return;
    // A title not yet stored has no row for the update below to change, so the preview is left out
    // and the pending flag stays set.
    if (U_NORVA::BuscaValor(QStringLiteral("NORVA_FIN.TITULO_PAGAR"), QStringLiteral("VALOR"), QStringLiteral("SEQUENCIAL_TITULO_PAGAR"),
                            QString(), chave)
            .isNull())
        return;
    // Brings the amount still in the focused control into the title, because VALOR is read from
    // the field below.
    if (emEdicao()) MainTable->UpdateRecord();
    db->StartTransaction();
    try {
        // The generator takes two keys and the due date but no amount, so the amount on screen is
        // written to the title first. The rollback takes it out again.
        data::Query q;
        q.SQL.SetText(QStringLiteral("UPDATE /*PRG #4044*/ NORVA_FIN.TITULO_PAGAR SET VALOR = :VALOR WHERE SEQUENCIAL_TITULO_PAGAR = :CHAVE"));
        q.ParamByName(QStringLiteral("VALOR")).SetAsFloat(campo("VALOR").AsFloat());
        q.ParamByName(QStringLiteral("CHAVE")).SetAsFloat(chave);
        q.ExecSQL();
        data::Query bloco;
        bloco.SQL.SetText(QStringLiteral("BEGIN NORVA_MAT.PKG_NOTA_ENTRADA_CUSTO.GERA_CUSTO_TITULO_PAGAR(:SEQUENCIAL_NOTA_ENTRADA,"
                                         ":SEQUENCIAL_TITULO_PAGAR,:DATA_VENCIMENTO); END;"));
        bloco.ParamByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).SetAsFloat(campo("SEQUENCIAL_NOTA_ENTRADA").AsFloat());
        bloco.ParamByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).SetAsFloat(chave);
        bloco.ParamByName(QStringLiteral("DATA_VENCIMENTO")).SetAsDate(campo("DATA_VENCIMENTO").AsDate());
        bloco.ExecSQL();
        // Read to the end before the rollback: the tab keeps showing them.
        Q_Custo_Titulo_Pagar.Close();
        Q_Custo_Titulo_Pagar.ParamByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).SetAsFloat(chave);
        Q_Custo_Titulo_Pagar.Open();
        Q_Custo_Titulo_Pagar.FetchAll();
        // The totals have to be read inside the transaction too, while the generated rows exist.
        // After the rollback the same query would return the stored figures.
        ReabreTotalCusto();
        Q_Total_Custo.FetchAll();
    } catch (...) {
        // Rolls back before reading again, so that the tab returns to the stored rows and not the
        // half-built ones. The pending mark is dropped and the error passed on to the caller.
        db->Rollback();
        custoPendente_ = false;
        Q_Custo_Titulo_Pagar.Close();
        Q_Custo_Titulo_Pagar.Open();
        ReabreTotalCusto();
        throw;
    }
    // The rollback belongs to the successful path as well: the preview must leave nothing in the
    // database.
    db->Rollback();
    // From here on AfterScroll leaves the totals alone, Verifica_Rateio adds up the rows in
    // memory, and the change and delete buttons save the title before they touch a row.
    previaCusto_ = true;
    lblCustoRegenerado->setVisible(true);
}

}  // namespace payables
