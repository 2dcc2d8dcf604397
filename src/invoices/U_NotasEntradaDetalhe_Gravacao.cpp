// Saving the invoice detail: the audit of a renumbered invoice, the save that brings the
// stored note up to date after its header is written, the discount apportionment among the
// items, the recalculation of a customer-return invoice and the adjustment closing.

#include "invoices/U_NotasEntradaDetalhe.h"
#include "invoices/U_NotasEntrada.h"

#include "framework/U_NORVA.h"

#include "platform/data/Database.h"
#include "platform/data/FormatSettings.h"
#include "platform/data/Errors.h"
#include "platform/ui/Control.h"
#include "platform/ui/Dialogs.h"

#include <QEvent>

namespace invoices {

namespace data = platform::data;
namespace ui = platform::ui;

namespace {

// Joins the lines into one statement, binds the named values and runs it. Each name must appear in
// the text as a parameter. Values travel as doubles, which hold whole-number keys exactly up to 2
// to the 53rd power.
void executa(const QStringList& linhas, const std::vector<std::pair<QString, double>>& parametros)
{
    data::Query q;
    q.SQL.SetLines(linhas);
    for (const auto& [nome, valor] : parametros) q.ParamByName(nome).SetAsFloat(valor);
    q.ExecSQL();
}

// The discount edit is built with the layout, after the toolbar; its exit handler is bound
// the first time the form shows.
class LigaDesconto : public QObject {
public:
    // The form is the filter's parent, so the form deletes it and the stored pointer does not
    // outlive its target.
    explicit LigaDesconto(TF_NotasEntradaDetalhe* f) : QObject(f), f_(f) { f->installEventFilter(this); }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o == f_ && e->type() == QEvent::Show) {
            // An exit handler that is already set is left alone.
            if (f_->DBEdit39 && !f_->DBEdit39->OnExit) f_->DBEdit39->OnExit = ui::method(f_, &TF_NotasEntradaDetalhe::DBEdit39Exit);
            // The filter takes itself off after the first Show, so later showings do not repeat
            // the binding. Returning false lets the form handle the event as usual.
            f_->removeEventFilter(this);
        }
        return false;
    }

private:
    TF_NotasEntradaDetalhe* f_;
};

}  // namespace

// Binds the save and new buttons at once, but leaves the discount field to LigaDesconto, since
// that field may not exist yet when this runs.
bool TF_NotasEntradaDetalhe::LigaGravacao()
{
    B_Grava->OnClick = ui::method(this, &TF_NotasEntradaDetalhe::B_GravaClick);
    B_Novo->OnClick = ui::method(this, &TF_NotasEntradaDetalhe::B_NovoClick);
    new LigaDesconto(this);
    return true;
}

// Wraps the inherited save so that the note's update is postponed until the commit hook. The other
// methods here that save call this one, so they get the same order of steps.
void TF_NotasEntradaDetalhe::Grava()
{
    TF_NotasEntrada* lista = F_NotasEntrada;
    // The postponing relies on the invoice list's own query. Without the list, or with another
    // main table, the plain inherited save is enough.
    if (!lista || MainTable != &lista->Q_Nota_Entrada) {
        TF_DetailGrid2::Grava();
        return;
    }
    // The post only notes the invoice; once the header is applied, inside the same
    // transaction and before the owner's hook, the database brings the note up to date.
    struct Restaura {
        TF_NotasEntrada* lista;
        bool adiava;
        framework::TOnCommit& gancho;
        framework::TOnCommit dono;
        ~Restaura()
        {
            lista->AdiaAtualizacaoNota = adiava;
            gancho = std::move(dono);
        }
    } restaura{lista, lista->AdiaAtualizacaoNota, OnCommit, OnCommit};
    lista->AdiaAtualizacaoNota = true;
    // The lambda keeps its own copy of the owner's hook, so it does not depend on the guard's
    // member. The pending update runs first, and an exception from it keeps the owner's hook from
    // being called.
    OnCommit = [lista, dono = restaura.dono](int Operacao) {
        lista->ExecutaAtualizacaoPendente();
        if (dono) dono(Operacao);
    };
    TF_DetailGrid2::Grava();
}

// Saves the invoice by one of two routes. An unchanged number uses the inherited save; a changed
// one, say from 1200 to 1250, writes an audit record and the invoice together and then closes the
// form.
void TF_NotasEntradaDetalhe::B_GravaClick(QObject* Sender)
{
    EditaNota();
    // Moving to DBEdit1 takes the focus from the field being edited, so what hangs on leaving a
    // field can happen before the number is read.
    if (ui::canFocus(DBEdit1)) SetActiveControl(DBEdit1);
    data::Query& nota = Nota();
    const int numero = nota.FieldByName(QStringLiteral("Nota_Entrada")).AsInteger();
    if (numero == numero_antigo) {
        TF_DetailGrid2::B_GravaClick(Sender);
        return;
    }
    // The audit row joins the save's transaction: a save that fails leaves no record of a
    // renumbering that did not happen.
    data::Database* db = nota.database();
    if (!db) throw data::DataError(QStringLiteral("F_NotasEntradaDetalhe: no database"));
    // A transaction that is already open is joined, not nested. In that case a failure below rolls
    // back the earlier work in it too.
    if (!db->InTransaction()) db->StartTransaction();
    try {
        data::Query q;
        q.SQL.Add(QStringLiteral("select /*PRG# 6774*/ user from dual"));
        q.Open();
        Usuario = q.Fields(0).AsString();
        const QString formato = data::formatSettings().shortDateFormat;
        QString qtFormato = formato;
        // In Qt date formats "mm" means minutes and "MM" means months, so "dd/mm/yyyy" has to
        // become "dd/MM/yyyy" or the log would show minutes in place of the month.
        qtFormato.replace(QLatin1String("mm"), QLatin1String("MM"));
        Log_Norva = QStringLiteral("(Alteração) Numero Antigo da Nota: ") + QString::number(numero_antigo) + QStringLiteral(" - ")
                    + QStringLiteral("Numero Novo da Nota: ") + QString::number(numero) + QStringLiteral(" - Usuário: ") + Usuario
                    + QStringLiteral(" - Data: ") + U_NORVA::RetornaDataServidor().date().toString(qtFormato);
        U_NORVA::GravaLogAuditoria(Log_Norva, QStringLiteral("update"), QStringLiteral("F_NotasEntradaDetalhe"));
        Grava();
    } catch (...) {
        // The save may already have ended the transaction by the time the exception arrives, hence
        // the test before Rollback. The exception is passed on, so the form stays open.
        if (db->InTransaction()) db->Rollback();
        throw;
    }
    Close();
}

void TF_NotasEntradaDetalhe::B_NovoClick(QObject* Sender)
{
    if (ui::canFocus(DBEdit1)) SetActiveControl(DBEdit1);
    // An invoice in situation "D" does not allow a new one to be started from here: the row goes
    // back to editing and Abort ends the click. For other situations the inherited action runs
    // first and the two date fields are enabled after it.
    if (Nota().FieldByName(QStringLiteral("SITUACAO")).AsString() == QLatin1String("D")) {
        EditaNota();
        throw data::Abort();
    }
    TF_DetailGrid2::B_NovoClick(Sender);
    DBDateEdit3->setEnabled(true);
    DBDateEdit5->setEnabled(true);
}

// Reads the discount as the field is left, with null counted as 0, and lets Valor_Total decide
// whether the items must be apportioned again.
void TF_NotasEntradaDetalhe::DBEdit39Exit(QObject* Sender)
{
    const data::Field& descontos = Nota().FieldByName(QStringLiteral("DESCONTOS"));
    new_descontos = descontos.IsNull() ? 0.0 : descontos.AsFloat();
    Valor_Total(Sender);
}

// Compares the discount just entered with old_descontos and reapportions it among the items when
// it changed. If item taxes were edited by hand, the user must agree first, because reprocessing
// discards those edits.
void TF_NotasEntradaDetalhe::Valor_Total(QObject*)
{
    // Going from 0 to 50 or from 50 to 0 continues, since the items must take on or give up the
    // discount. An equal value, or two values that are both zero or below, changes nothing.
    if (new_descontos == old_descontos || (new_descontos <= 0 && old_descontos <= 0)) return;
    data::Query& nota = Nota();
    data::Query q;
    // An aggregate without GROUP BY returns one row, so the fields can be read without an empty
    // test. MAX makes a single edited item enough: flags of 0, null and 1 give 1.
    q.SQL.Add(QStringLiteral("SELECT MAX(nvl(tributacao_alterada_manual,0)) tributacao_alterada_manual,"));
    q.SQL.Add(QStringLiteral("       COUNT(tributacao_alterada_manual) qtd_itens"));
    q.SQL.Add(QStringLiteral("  FROM norva_mat.item_entrada"));
    q.SQL.Add(QStringLiteral(" WHERE sequencial_nota_entrada = :sequencial_nota_entrada"));
    q.ParamByName(QStringLiteral("sequencial_nota_entrada")).SetAsFloat(nota.FieldByName(QStringLiteral("sequencial_nota_entrada")).AsFloat());
    q.Open();
    if (q.FieldByName(QStringLiteral("qtd_itens")).AsFloat() <= 0) return;
    if (q.FieldByName(QStringLiteral("tributacao_alterada_manual")).AsFloat() != 1) {
        rateioValor();
    } else if (ui::MessageDlg(QStringLiteral("Existem tributações que foram alteradas manualmente, devido a essa alteração as "
                                             "tributações serão reprocessadas e as alterações manuais serão perdidas, deseja continuar?"),
                              ui::MsgDlgType::Warning, ui::mbYes | ui::mbNo)
               == ui::mrYes) {
        rateioValor();
    } else {
        EditaNota();
        // On refusal the old discount returns to the row, so the header again agrees with the
        // items, which were not touched.
        nota.FieldByName(QStringLiteral("Descontos")).SetAsFloat(old_descontos);
    }
    new_descontos = old_descontos;
}

// The procedure receives only the invoice key, so the new discount has to be saved before it is
// called. EditaNota comes before the save and again after it, to leave the row open for editing.
void TF_NotasEntradaDetalhe::rateioValor()
{
    EditaNota();
    Grava();
    EditaNota();
    executa({QStringLiteral("begin "), QStringLiteral(" norva_mat.pkg_tributacao_entrada.gera_rateio_itens( :p_sequencial_nota_entrada); "),
             QStringLiteral("end; ")},
            {{QStringLiteral("p_sequencial_nota_entrada"), Nota().FieldByName(QStringLiteral("sequencial_nota_entrada")).AsFloat()}});
}

// Recalculates an invoice that came from a customer return; other origins leave at once. The steps
// depend on each other: save, pass freight and insurance to the return, let the database update
// the invoice, reload it, regenerate the tax summary and reopen the tax grids.
void TF_NotasEntradaDetalhe::CalculaValores()
{
    data::Query& nota = Nota();
    if (nota.FieldByName(QStringLiteral("DESC_ORIGEM")).AsString() != QLatin1String("DEVOLUCAO")) return;
    EditaNota();
    Grava();
    AtualizaValorNota();

    // The key is kept in a variable because the query is closed below, and the key is needed to
    // find the row again and to run the later statements.
    const double chave = nota.FieldByName(QStringLiteral("sequencial_nota_entrada")).AsFloat();
    executa({QStringLiteral("begin"),
             QStringLiteral("  norva_ven.pkg_devolucao_cliente.atualizar_nota(:id_devolucao_cliente, :sequencial_nota_entrada);"),
             QStringLiteral("  commit;"), QStringLiteral("end;")},
            {{QStringLiteral("id_devolucao_cliente"), nota.FieldByName(QStringLiteral("id_devolucao_cliente")).AsFloat()},
             {QStringLiteral("sequencial_nota_entrada"), chave}});

    // The cached row predates the procedure's changes, so the query is closed and opened again.
    // The company comes from the invoice list, or is 0 when the list has no open company row, and
    // Locate then returns to the same invoice.
    nota.Close();
    double empresa = 0;
    if (F_NotasEntrada && F_NotasEntrada->Q_Empresa.Active() && !F_NotasEntrada->Q_Empresa.IsEmpty())
        empresa = F_NotasEntrada->Q_Empresa.FieldByName(QStringLiteral("codigo_empresa")).AsFloat();
    nota.ParamByName(QStringLiteral("codigo_empresa")).SetAsFloat(empresa);
    nota.ParamByName(QStringLiteral("chave")).SetAsFloat(0);
    nota.Open();
    nota.Locate(QStringLiteral("sequencial_nota_entrada"), {data::Value(chave)});
    nota.Edit();

    data::Query total;
    total.SQL.Add(QStringLiteral("SELECT n.valor_total FROM norva_mat.nota_entrada n"));
    total.SQL.Add(QStringLiteral(" WHERE n.sequencial_nota_entrada = :sequencial_nota_entrada"));
    total.ParamByName(QStringLiteral("sequencial_nota_entrada")).SetAsFloat(chave);
    total.Open();
    // Copies the stored total into the row being edited, so that a later save carries the
    // recalculated value.
    if (!total.IsEmpty()) nota.FieldByName(QStringLiteral("valor_total")).setValue(total.Fields(0).value());

    // The summary is regenerated after the return has updated the invoice, and before the grids
    // below are reopened to show it.
    executa({QStringLiteral("begin"), QStringLiteral("  norva_mat.pkg_tributacao_entrada.gera_tributacao_resumida(:sequencial_nota_entrada);"),
             QStringLiteral("  commit;"), QStringLiteral("end;")},
            {{QStringLiteral("sequencial_nota_entrada"), chave}});

    // Read after the reload, then given to both tax queries. Each is closed before its parameters
    // change and is reopened through ReabreNota.
    const double frete = nota.FieldByName(QStringLiteral("eh_frete")).AsFloat();
    Q_Grid_Tributacao.Close();
    Q_Grid_Tributacao.ParamByName(QStringLiteral("frete")).SetAsFloat(frete);
    ReabreNota(Q_Grid_Tributacao, QStringLiteral("sequencial_nota_entrada"));
    const QVariant pais = U_NORVA::BuscaValor(QStringLiteral("norva_fis.pais, norva_fis.empresa"), QStringLiteral("pais.codigo_pais"),
                                              QStringLiteral("empresa.codigo_empresa"), QStringLiteral("pais.id_pais = empresa.id_pais"),
                                              nota.FieldByName(QStringLiteral("Codigo_Empresa")).AsVariant());
    Q_Outra_Tributacao.Close();
    Q_Outra_Tributacao.ParamByName(QStringLiteral("codigo_pais")).SetAsFloat(pais.toDouble());
    Q_Outra_Tributacao.ParamByName(QStringLiteral("frete")).SetAsFloat(frete);
    ReabreNota(Q_Outra_Tributacao, QStringLiteral("sequencial_nota_entrada"));
}

// Adds up insurance and freight over the return's items, shows the freight in the invoice row and
// stores both sums on the return. CalculaValores calls it before the return's procedure, which
// takes its figures from the database.
void TF_NotasEntradaDetalhe::AtualizaValorNota()
{
    data::Query somas;
    // The outer nvl turns the null that SUM gives over no rows into 0, so a return without items
    // yields two zeros.
    somas.SQL.Add(QStringLiteral("SELECT nvl(SUM(t.valor_seguro),0) valor_seguro, nvl(SUM(t.valor_frete),0) valor_frete"));
    somas.SQL.Add(QStringLiteral("  FROM norva_ven.devolucao_cliente_item t"));
    somas.SQL.Add(QStringLiteral("  JOIN norva_ven.devolucao_cliente_nota dn ON dn.id_devolucao_cliente_nota = t.id_devolucao_cliente_nota"));
    somas.SQL.Add(QStringLiteral(" WHERE dn.id_devolucao_cliente = :id_devolucao_cliente"));
    // With no return item loaded the key is 0.
    const double devolucao = Q_Item_Devolucao.Active() && !Q_Item_Devolucao.IsEmpty()
                                 ? Q_Item_Devolucao.FieldByName(QStringLiteral("ID_DEVOLUCAO_CLIENTE")).AsFloat()
                                 : 0.0;
    somas.ParamByName(QStringLiteral("id_devolucao_cliente")).SetAsFloat(devolucao);
    somas.Open();
    const double seguro = somas.FieldByName(QStringLiteral("valor_seguro")).AsFloat();
    const double frete = somas.FieldByName(QStringLiteral("valor_frete")).AsFloat();

    // The row shows the freight at once; the database gets it from the return's recalculation.
    data::Query& nota = Nota();
    EditaNota();
    nota.FieldByName(QStringLiteral("FRETE")).SetAsFloat(frete);
    nota.Post();
    // CommitUpdates without ApplyUpdates drops the pending change from the cache without sending
    // it, so the freight stays visible but is not written from here. Edit then reopens the row for
    // the caller.
    nota.CommitUpdates();
    nota.Edit();

    // One positive sum is enough to write both: freight 0 with insurance 30 stores 0 and 30. When
    // neither is positive, the values on the return stay as they are.
    if (frete > 0 || seguro > 0) {
        data::Query q;
        q.SQL.Add(QStringLiteral("UPDATE /*PRG# 6774*/ NORVA_VEN.DEVOLUCAO_CLIENTE "));
        q.SQL.Add(QStringLiteral("   SET VALOR_FRETE = :VALOR_FRETE    "));
        q.SQL.Add(QStringLiteral("      ,VALOR_SEGURO = :VALOR_SEGURO "));
        q.SQL.Add(QStringLiteral("Where ID_DEVOLUCAO_CLIENTE = :ID_DEVOLUCAO_CLIENTE "));
        q.ParamByName(QStringLiteral("VALOR_FRETE")).SetAsFloat(frete);
        q.ParamByName(QStringLiteral("VALOR_SEGURO")).SetAsFloat(seguro);
        q.ParamByName(QStringLiteral("ID_DEVOLUCAO_CLIENTE")).SetAsFloat(devolucao);
        q.ExecSQL();
    }
}

// Closes the adjustment by stamping the invoice with date and user and saving it at once; the row
// is then put back into editing.
void TF_NotasEntradaDetalhe::SpeedButton4Click(QObject*)
{
    data::Query& nota = Nota();
    EditaNota();
    // The server's time is read once and used for both the date field and the text, so the two
    // cannot differ by a second.
    const QDateTime agora = U_NORVA::RetornaDataServidor();
    const QString usuario = U_NORVA::RetornaUsuario();
    nota.FieldByName(QStringLiteral("DATA_BAIXA_AJUSTE")).SetAsDateTime(agora);
    nota.FieldByName(QStringLiteral("USUARIO_BAIXA_AJUSTE")).SetAsString(usuario);
    // The readable form joins user and moment with " - ", using a fixed day-first pattern and a
    // 24-hour clock whatever the regional settings.
    nota.FieldByName(QStringLiteral("AJUSTE")).SetAsString(usuario + QStringLiteral(" - ") + agora.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
    Grava();
    EditaNota();
}

}  // namespace invoices
