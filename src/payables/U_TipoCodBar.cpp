/*
 * Edits a bar code type together with the rows that describe its positions. The type lives in the
 * owner's dataset, reached through MainTable; the positions are in Q_Config_Boleto, reread for the
 * current type on show and after an add or modify. The three buttons share one handler, which
 * hands that query to the F_Config_Boleto dialog created in FormCreate. Hooks on the query number
 * new rows and refuse field names that the title modality table does not have.
 */
#include "payables/U_TipoCodBar.h"

#include "payables/U_Banco_Detalhe.h"
#include "payables/U_Config_Boleto.h"
#include "payables/U_Titulo_Pagar_Controles.h"

#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/GridGroups.h"

namespace payables {

namespace data = platform::data;
namespace ui = platform::ui;
using namespace controles;

TF_TipoCodBar* F_TipoCodBar = nullptr;

namespace {
QString L(const char* s) { return QString::fromUtf8(s); }
// The columns written back to CONFIG_BOLETO. The query reads C.* from a view, so it can carry
// others, such as DESCRICAO_TIPO, that are for display and must stay out of this list.
const char* const kColunas[] = {"SEQUENCIAL_CONFIG_BOLETO", "ID_TIPO_CODBAR", "CODIGO_BANCO", "ORDEM", "DESCRICAO",
                                "NOME_CAMPO", "POSICAO", "TAMANHO", "TIPO"};
}  // namespace

// Looks the name up in Oracle's catalogue with an exact comparison, so an ordinary column matches
// only in upper case, and an empty name matches nothing. The catalogue view lists just the tables
// the session's user may access.
bool CampoModalidadeValido(const QString& Nome)
{
    try {
        data::Query q;
        q.SQL.SetText(QStringLiteral("SELECT COUNT(*) QTDE FROM ALL_TAB_COLUMNS WHERE OWNER = 'NORVA_FIN' "
                                     "AND TABLE_NAME = 'TITULO_PAGAR_MODALIDADE' AND COLUMN_NAME = :NOME_CAMPO"));
        q.ParamByName(QStringLiteral("NOME_CAMPO")).SetAsString(Nome);
        q.Open();
        return q.Fields(0).AsFloat() > 0;
    } catch (const data::Abort&) {
        // Abort is passed on to the caller; any other failure counts as an invalid name, so the
        // post is refused when the check cannot be made.
        throw;
    } catch (const std::exception&) {
        return false;
    }
}

TF_TipoCodBar::TF_TipoCodBar(QObject* owner) : TF_DetailGrid2(owner, QStringLiteral("F_TipoCodBar"))
{
    SetCaption(QStringLiteral("Tipo de CodBar"));
    SetClientSize(780, 420);
    // With an owner of another class ds stays null, and the code, description and default box get
    // no data source.
    auto* banco = qobject_cast<TF_Banco_Detalhe*>(owner);
    data::DataSource* ds = banco ? &banco->DS_TipoCodBar : nullptr;

    Q_Config_Boleto.SQL.SetText(QStringLiteral("SELECT /*PRG# 3467*/ C.* FROM norva_fin.V_Config_Boleto C\n"
                                               " WHERE C.ID_TIPO_CODBAR = :ID_TIPO_CODBAR\n ORDER BY C.TIPO, C.ORDEM"));
    // Each column yields its part of the statements: ORDEM gives "ORDEM = :ORDEM" for the update
    // and ":ORDEM" for the insert. Names and values are filled in the same pass, so their order
    // always agrees.
    QStringList colunas, sets, valores;
    for (const char* c : kColunas) {
        colunas << c;
        sets << QStringLiteral("%1 = :%1").arg(c);
        valores << QStringLiteral(":%1").arg(c);
    }
    // The line break after the PRG tag ends the SQL comment; without it the rest of the statement
    // would be commented out. The OLD_ parameter finds the row by the key it had when read, as the
    // key itself is among the columns set.
    Upd_Config_Boleto.ModifySQL.SetText("UPDATE --PRG# 3467\n NORVA_FIN.CONFIG_BOLETO SET " + sets.join(", ")
                                        + " WHERE SEQUENCIAL_CONFIG_BOLETO = :OLD_SEQUENCIAL_CONFIG_BOLETO");
    Upd_Config_Boleto.InsertSQL.SetText("INSERT --PRG# 3467\n INTO NORVA_FIN.CONFIG_BOLETO (" + colunas.join(", ") + ") VALUES ("
                                        + valores.join(", ") + ")");
    Upd_Config_Boleto.DeleteSQL.SetText(QStringLiteral("DELETE --PRG# 3467\n FROM NORVA_FIN.CONFIG_BOLETO "
                                                       "WHERE SEQUENCIAL_CONFIG_BOLETO = :OLD_SEQUENCIAL_CONFIG_BOLETO"));
    Q_Config_Boleto.CachedUpdates = true;
    Q_Config_Boleto.UpdateObject = &Upd_Config_Boleto;
    // Both hooks run on the dataset itself, so they also apply to inserts and posts made by the
    // dialog that receives this query.
    Q_Config_Boleto.AfterInsert = [this](data::DataSet& d) { Q_Config_BoletoAfterInsert(d); };
    Q_Config_Boleto.BeforePost = [this](data::DataSet& d) { Q_Config_BoletoBeforePost(d); };

    auto* topo = new ui::Panel(this, QStringLiteral("Panel1"));
    ui::setAlign(topo, ui::Align::Top, 64);
    rotulo(topo, "Label1", "Código", 12, 10, 60);
    DBText1 = texto(topo, "DBText1", ds, "ID_TIPO_CODBAR", 90, 9, 80);
    rotulo(topo, "Label2", "Descrição", 12, 38, 70);
    dbDescricaoTipo = campoEdit(topo, "dbDescricaoTipo", ds, "DESCRICAO", 90, 34, 420);
    dbDescricaoTipo->setMaxLength(60);
    Chk_Padrao = new ui::DBCheckBox(topo, QStringLiteral("Chk_Padrao"), QStringLiteral("Padrão"));
    Chk_Padrao->SetDataSource(ds);
    Chk_Padrao->SetDataField(QStringLiteral("CODIGO_BARRA_PADRAO"));
    Chk_Padrao->ValueChecked = QStringLiteral("1");
    Chk_Padrao->ValueUnchecked = QStringLiteral("0");
    ui::setBounds(Chk_Padrao, 530, 36, 100, 20);

    auto* botoes = new ui::Panel(this, QStringLiteral("Panel2"));
    ui::setAlign(botoes, ui::Align::Right, 120);
    bt_Adiciona = new ui::SpeedButton(botoes, QStringLiteral("bt_Adiciona"), QStringLiteral("Adiciona"));
    bt_Modifica = new ui::SpeedButton(botoes, QStringLiteral("bt_Modifica"), QStringLiteral("Modifica"));
    bt_Excluir = new ui::SpeedButton(botoes, QStringLiteral("bt_Excluir"), QStringLiteral("Exclui"));
    int t = 8;
    for (ui::SpeedButton* b : {bt_Adiciona, bt_Modifica, bt_Excluir}) {
        ui::setBounds(b, 8, t, 104, 24);
        t += 30;
        // One handler for all three; it tells them apart by Sender, so a new button needs its own
        // branch there.
        b->OnClick = ui::method(this, &TF_TipoCodBar::ChamaCadastroConfigBoleto);
    }

    // Grouped by the kind of position (bar code, typed line): the rows come ordered by it
    // and each kind opens with its header band.
    DBTVCfgBoleto = new ui::DBGrid(this, QStringLiteral("DBTVCfgBoleto"));
    ui::setAlign(DBTVCfgBoleto, ui::Align::Client);
    DBTVCfgBoleto->SetDataSource(&DS_Config_Boleto);
    DBTVCfgBoleto->SetReadOnly(true);
    GruposCfgBoleto = new ui::GridGroups(*DBTVCfgBoleto, QStringLiteral("DESCRICAO_TIPO"), QStringLiteral("Tipo"));
    DBTVCfgBoleto->AddColumn(QStringLiteral("ORDEM"), QStringLiteral("Ordem"), 50);
    DBTVCfgBoleto->AddColumn(QStringLiteral("NOME_CAMPO"), QStringLiteral("Campo"), 150);
    DBTVCfgBoleto->AddColumn(QStringLiteral("DESCRICAO"), L("Descrição Campo"), 150);
    DBTVCfgBoleto->AddColumn(QStringLiteral("POSICAO"), L("Posição"), 60);
    DBTVCfgBoleto->AddColumn(QStringLiteral("TAMANHO"), QStringLiteral("Tamanho"), 60);
    DBTVCfgBoleto->ColumnsChanged();
    DBTVCfgBoleto->OnDblClick = [this](QObject*) { bt_Modifica->Click(); };

    OnCreate = ui::method(this, &TF_TipoCodBar::FormCreate);
    OnDestroy = ui::method(this, &TF_TipoCodBar::FormDestroy);
    OnShow = ui::method(this, &TF_TipoCodBar::FormShow);
}

void TF_TipoCodBar::FormCreate(QObject* Sender)
{
    TF_DetailGrid2::FormCreate(Sender);
    // Created once and reused by every button click, so it must exist before
    // ChamaCadastroConfigBoleto can run.
    F_Config_Boleto = ui::CreateForm<TF_Config_Boleto>(this);
}

void TF_TipoCodBar::FormDestroy(QObject*)
{
    if (F_Config_Boleto) F_Config_Boleto->Free();
    F_Config_Boleto = nullptr;
}

void TF_TipoCodBar::FormShow(QObject* Sender)
{
    FirstTabField = dbDescricaoTipo;
    TF_DetailGridBase::FormShow(Sender);
    reabrePosicoes();
}

// Binds the current type's key and runs the query again. The cursor position is lost, so a caller
// that wants to stay on a row must remember its key and locate it afterwards.
void TF_TipoCodBar::reabrePosicoes()
{
    Q_Config_Boleto.Close();
    Q_Config_Boleto.ParamByName(QStringLiteral("ID_TIPO_CODBAR")).SetAsFloat(MainTable->FieldByName("ID_TIPO_CODBAR").AsFloat());
    Q_Config_Boleto.Open();
}

void TF_TipoCodBar::ChamaCadastroConfigBoleto(QObject* Sender)
{
    data::Query& tipo = *MainTable;
    if (Sender == bt_Excluir) {
        if (Q_Config_Boleto.IsEmpty()) return;
        F_Config_Boleto->ExcluiRegistro(Q_Config_Boleto);
        // After a deletion the type itself goes into edit if it was only being browsed. This path
        // returns without rereading the positions.
        if (tipo.State() == data::DataSetState::Browse) tipo.Edit();
        return;
    }
    // A type with pending changes is saved before the dialog opens, so a newly inserted type is
    // written ahead of the positions that carry its key. It then goes back into edit, since the
    // user is still working on it.
    if (tipo.State() == data::DataSetState::Edit || tipo.State() == data::DataSetState::Insert) {
        Grava();
        tipo.Edit();
    }
    // Taken before the dialog moves the cursor. After an add, the grid therefore returns to the
    // row selected before, not to the new one; with an empty list the value is null and no row is
    // sought.
    const data::Value atual = Q_Config_Boleto.IsEmpty() ? data::Value() : Q_Config_Boleto.FieldByName("SEQUENCIAL_CONFIG_BOLETO").value();
    if (Sender == bt_Adiciona)
        F_Config_Boleto->NovoRegistro(Q_Config_Boleto);
    else if (!Q_Config_Boleto.IsEmpty())
        F_Config_Boleto->AlteraRegistro(Q_Config_Boleto);
    reabrePosicoes();
    if (!atual.isNull()) Q_Config_Boleto.Locate(QStringLiteral("SEQUENCIAL_CONFIG_BOLETO"), {atual});
}

// Fills the key from the sequence, the owning type and TIPO 0, then proposes the next ORDEM. The
// maximum is taken from the table, among this type's rows of TIPO 0: orders 1, 2 and 5 give 6, and
// no rows give 1.
void TF_TipoCodBar::Q_Config_BoletoAfterInsert(data::DataSet& ds)
{
    const double tipo = MainTable->FieldByName("ID_TIPO_CODBAR").AsFloat();
    ds.FieldByName("SEQUENCIAL_CONFIG_BOLETO").SetAsFloat(U_NORVA::ProximoValorSequencia(QStringLiteral("NORVA_FIN.SQ_CONFIG_BOLETO")));
    ds.FieldByName("ID_TIPO_CODBAR").SetAsFloat(tipo);
    ds.FieldByName("TIPO").SetAsFloat(0);
    data::Query q;
    q.SQL.SetText(QStringLiteral("SELECT NVL(MAX(ORDEM), 0) + 1 ORDEM FROM NORVA_FIN.CONFIG_BOLETO WHERE ID_TIPO_CODBAR = :ID_TIPO_CODBAR "
                                 "AND TIPO = 0"));
    q.ParamByName(QStringLiteral("ID_TIPO_CODBAR")).SetAsFloat(tipo);
    q.Open();
    ds.FieldByName("ORDEM").SetAsFloat(q.Fields(0).AsFloat());
}

// Runs before each post. The message comes first because the Abort that follows serves just to
// stop the post, leaving the row unposted.
void TF_TipoCodBar::Q_Config_BoletoBeforePost(data::DataSet& ds)
{
    if (CampoModalidadeValido(ds.FieldByName("NOME_CAMPO").AsString())) return;
    ui::MessageDlg(QStringLiteral("Nome de Campo Inválido!"), ui::MsgDlgType::Error, ui::mbOK);
    throw data::Abort();
}

}  // namespace payables
