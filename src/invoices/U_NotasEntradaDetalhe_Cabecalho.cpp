// The header fields of the invoice detail: code searches (a button, or F3 in its edit), the
// names looked up when an edit is left, and the exit checks that refuse a value.

#include "invoices/U_NotasEntradaDetalhe.h"

#include "framework/C_PesquisaGlobal.h"
#include "framework/C_PesquisaGlobal5.h"
#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "platform/ui/Application.h"
#include "platform/ui/Color.h"
#include "platform/ui/Dialogs.h"

namespace invoices {

namespace data = platform::data;
namespace ui = platform::ui;
using U_NORVA::BuscaValor;

namespace {

// Both values are passed on as the last argument of Recusa: kError for company, category and stamp
// number, kWarning for the other refusals here.
constexpr int kWarning = int(ui::MsgDlgType::Warning);
constexpr int kError = int(ui::MsgDlgType::Error);

// A null lookup result gives an empty string, so the exits that write texto(BuscaValor(...)) blank
// a name whose code finds nothing instead of keeping the earlier one.
QString texto(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

}  // namespace

// ---- search plumbing ------------------------------------------------------------------------

bool TF_NotasEntradaDetalhe::Pesquisa1(QWidget* Edit, const QString& Sql, int Coluna, bool WordSearch, const QString& Campo,
                                       bool ComoTexto)
{
    // A null edit, or one that cannot take the focus, only skips this step; the search still runs.
    if (Edit && ui::canFocus(Edit)) SetActiveControl(Edit);
    // The dialog is created on first use and then shared through the global pointer, also with
    // b_modalidadeClick. Whatever a previous search set is still in it, so SQL, ResultField and
    // WordSearch are all assigned before each Open.
    if (!framework::F_PesquisaGlobal) framework::F_PesquisaGlobal = ui::CreateForm<framework::TF_PesquisaGlobal>(&ui::application());
    framework::TF_PesquisaGlobal& dlg = *framework::F_PesquisaGlobal;
    dlg.Query.SQL.SetText(Sql);
    // Coluna counts from 1 in the SELECT list: the company search passes 1 for codigo_empresa, the
    // category search 2 because its code comes after the description. Reordering a SELECT means
    // changing this number too.
    dlg.ResultField = Coluna;
    dlg.WordSearch = WordSearch;
    const QVariant r = dlg.Open();
    // An invalid or null result means nothing was chosen. Returning before EditaNota leaves the
    // row untouched, and the false tells the caller not to run the edit's exit.
    if (!r.isValid() || r.isNull()) return false;
    EditaNota();
    data::Field& f = Nota().FieldByName(Campo);
    // ComoTexto suits codes that are handled as text: the document model search sets it, and
    // DBEdtModeloDocumentoExit then reads and binds the same code as a string.
    if (ComoTexto) f.SetAsString(r.toString());
    else f.SetAsVariant(r);
    return true;
}

bool TF_NotasEntradaDetalhe::Pesquisa5(QWidget* Edit, const QString& Sql, int Coluna, int Operador, int ColunaPadrao,
                                       const QString& Campo)
{
    if (Edit && ui::canFocus(Edit)) SetActiveControl(Edit);
    if (!framework::F_PesquisaGlobal5)
        framework::F_PesquisaGlobal5 = ui::CreateForm<framework::TF_PesquisaGlobal5>(&ui::application());
    // This dialog takes its whole setup as arguments, so nothing has to be assigned beforehand as
    // in Pesquisa1. Coluna again counts from 1 and picks the value handed back; the null test and
    // the order of EditaNota before the write are the same.
    const QVariant r = framework::F_PesquisaGlobal5->Open(Sql, Coluna, ColunaPadrao, Operador, framework::pgSingle, QString());
    if (!r.isValid() || r.isNull()) return false;
    EditaNota();
    Nota().FieldByName(Campo).SetAsVariant(r);
    return true;
}

// ---- company and category -------------------------------------------------------------------

void TF_NotasEntradaDetalhe::b_empresaClick(QObject*)
{
    // The value is written to the field by code, so ExecutaSaida follows to run the work of
    // leaving the edit, here the permission check and the company name. A dismissed search returns
    // false and skips it.
    if (Pesquisa1(DBEdit5,
                  QStringLiteral("SELECT /*PRG# 6774*/ codigo_empresa \"Código Empresa\", razao_social \"Razão Social\" "
                                 "FROM norva_fis.empresa WHERE norva.permissao_empresa(empresa.codigo_empresa) = 1"),
                  1, false, QStringLiteral("CODIGO_EMPRESA")))
        ExecutaSaida(DBEdit5);
}

// Checks the company code and then shows its name, in two lookups: the first carries the
// permission filter, the second has none because by then the code has been accepted. A null code
// skips the first lookup and goes straight to the name.
void TF_NotasEntradaDetalhe::DBEdit5Exit(QObject*)
{
    if (!EmEdicao()) return;
    data::Field& codigo = Nota().FieldByName(QStringLiteral("CODIGO_EMPRESA"));
    // A typed code passes the search's own filter: a company the user may work with.
    if (!codigo.IsNull()) {
        // The arguments of BuscaValor are table, column to return, key column, extra condition and
        // key value. Asking for the key column itself turns the call into an existence test: a
        // null answer means that no row has this code and passes the condition.
        const QVariant ok = BuscaValor(QStringLiteral("NORVA_FIS.Empresa"), QStringLiteral("Codigo_Empresa"),
                                       QStringLiteral("Codigo_Empresa"),
                                       QStringLiteral("norva.permissao_empresa(empresa.codigo_empresa) = 1"),
                                       QVariant(codigo.AsInteger()));
        if (ok.isNull()) {
            // The name is cleared before the refusal, so that the previous company's name does not
            // stay beside a code that was turned down.
            Nota().FieldByName(QStringLiteral("razao_social_empresa")).Clear();
            Recusa(DBEdit5, QStringLiteral("Empresa não cadastrada ou não permitida para o usuário!"), kError);
        }
    }
    Nota().FieldByName(QStringLiteral("razao_social_empresa"))
        .SetAsString(texto(BuscaValor(QStringLiteral("NORVA_FIS.Empresa"), QStringLiteral("Razao_Social"),
                                      QStringLiteral("Codigo_Empresa"), QString(), QVariant(codigo.AsInteger()))));
}

void TF_NotasEntradaDetalhe::b_categoriaClick(QObject*)
{
    // A category with UTILIZA_PERMISSAO_USUARIO = 0 is listed for everyone; with 1 it needs a
    // CATEGORIA_ENTRADA_USUARIO row for USER, the database session's user. A null flag satisfies
    // neither test, so such a category is not listed.
    if (Pesquisa1(DBEdit28,
                  QStringLiteral("SELECT /*PRG# 6774*/ t.descricao \"Descrição\", t.Sequencial_Categoria_Entrada \"Código\" "
                                 "FROM NORVA_MAT.Categoria_Nota_Entrada t WHERE t.ATIVA = 1 AND (t.UTILIZA_PERMISSAO_USUARIO = 0 "
                                 "OR (t.UTILIZA_PERMISSAO_USUARIO = 1 AND EXISTS (SELECT 1 FROM NORVA_MAT.CATEGORIA_ENTRADA_USUARIO u "
                                 "WHERE u.SEQUENCIAL_CATEGORIA_ENTRADA = t.Sequencial_Categoria_Entrada AND u.USUARIO = USER)))"),
                  2, false, QStringLiteral("SEQUENCIAL_CATEGORIA_ENTRADA")))
        ExecutaSaida(DBEdit28);
}

void TF_NotasEntradaDetalhe::DBEdit28Exit(QObject*)
{
    // This exit calls EditaNota itself instead of returning when the row is not being edited, so
    // the fields can be written from here on.
    EditaNota();
    data::Field& codigo = Nota().FieldByName(QStringLiteral("SEQUENCIAL_CATEGORIA_ENTRADA"));
    // A typed code passes the search's own filter: active, and open to the user.
    if (!codigo.IsNull()) {
        data::Query q;
        q.SQL.SetText(SqlCategoriaPermitida());
        q.ParamByName(QStringLiteral("sequencial_categoria_entrada")).SetAsFloat(codigo.AsFloat());
        q.Open();
        // No row means the category does not exist, is inactive or is closed to this user; all
        // three get the same message.
        if (q.IsEmpty()) {
            Nota().FieldByName(QStringLiteral("nome_categoria")).Clear();
            Recusa(DBEdit28, QStringLiteral("Categoria inativa ou não permitida para o usuário!"), kError);
        }
    }
    // These three follow the check so that the form adapts to an accepted category only. They also
    // run for a null code, which is not checked at all.
    MostraFolders();
    Valida_UF_Destino();
    ExibeChaveAcesso();
}

// ---- party ------------------------------------------------------------------------------------

void TF_NotasEntradaDetalhe::b_fornecedorClick(QObject*)
{
    // DBEdit1 serves both kinds of party, and the field it is bound to tells which one the note
    // has. Any binding other than CGC_FORNECEDOR selects the customer query.
    const bool cliente = DBEdit1->DataField().compare(QLatin1String("CGC_FORNECEDOR"), Qt::CaseInsensitive) != 0;
    const QString sql = cliente
                            ? QStringLiteral("SELECT /*PRG# 6774*/ razao_social \"Razão Social\", codigo_cliente \"Código\", "
                                             "cgc \"CGC\", nome_fantazia \"Fantasia\" FROM NORVA_FIN.Cliente")
                            : QStringLiteral("SELECT /*PRG# 6774*/ razao_social \"Razão Social\", codigo_fornecedor \"Código\", "
                                             "cgc \"CGC\", nome_fantasia \"Fantasia\" FROM NORVA_MAT.Fornecedor");
    // Both SELECTs keep the same column order, so column 3 is cgc in either case. The tax number,
    // not the party's code, goes into the bound field, and the exit finds the code from it.
    if (Pesquisa5(DBEdit1, sql, 3, 1, 1, DBEdit1->DataField())) ExecutaSaida(DBEdit1);
}

// Turns the typed tax number into the party's code and name. The row holds separate customer and
// supplier fields plus a shared pair, codigo_cliente_fornecedor and nome_cliente_fornecedor, which
// carries whichever party is current; each branch has to keep both sets in step.
void TF_NotasEntradaDetalhe::DBEdit1Exit(QObject*)
{
    if (!EmEdicao()) return;
    data::Query& n = Nota();
    // Takes field names as plain literals and clears each one in the current row, so the row must
    // already be in edit, which the guard above ensures.
    auto limpa = [&n](std::initializer_list<const char*> campos) {
        for (const char* c : campos) n.FieldByName(QString::fromLatin1(c)).Clear();
    };
    data::Query q;
    if (DBEdit1->DataField().compare(QLatin1String("CGC_CLIENTE"), Qt::CaseInsensitive) == 0) {
        // The supplier side is emptied before the customer is looked up. When a note changes from
        // supplier to customer, the old CODIGO_FORNECEDOR would otherwise stay in the row beside
        // the new CODIGO_CLIENTE.
        limpa({"CODIGO_FORNECEDOR", "razao_social_fornecedor", "nome_cliente_fornecedor", "codigo_cliente_fornecedor"});
        q.SQL.SetText(QStringLiteral("SELECT /*PRG# 6774*/ codigo_cliente, Razao_Social FROM NORVA_FIN.cliente WHERE cgc = :cgc"));
        q.ParamByName(QStringLiteral("cgc")).SetAsString(n.FieldByName(QStringLiteral("CGC_CLIENTE")).AsString());
        q.Open();
        if (!q.IsEmpty()) {
            n.FieldByName(QStringLiteral("CODIGO_CLIENTE")).setValue(q.FieldByName(QStringLiteral("codigo_cliente")).value());
            // Copied from CODIGO_CLIENTE, so it has to come after the line that fills that field.
            n.FieldByName(QStringLiteral("codigo_cliente_fornecedor")).setValue(n.FieldByName(QStringLiteral("CODIGO_CLIENTE")).value());
            n.FieldByName(QStringLiteral("razao_social_cliente")).SetAsString(q.FieldByName(QStringLiteral("Razao_Social")).AsString());
            n.FieldByName(QStringLiteral("nome_cliente_fornecedor")).SetAsString(q.FieldByName(QStringLiteral("Razao_Social")).AsString());
        } else {
            // A tax number with no customer is not refused: the number stays and the code and name
            // fields are emptied, so nothing of the previous customer remains.
            limpa({"CODIGO_CLIENTE", "razao_social_cliente", "nome_cliente_fornecedor", "codigo_cliente_fornecedor"});
        }
        return;
    }
    // The mirror of the customer branch: customer fields and the shared pair go first, then the
    // supplier is looked up.
    limpa({"CODIGO_CLIENTE", "razao_social_cliente", "codigo_cliente_fornecedor", "nome_cliente_fornecedor"});
    q.SQL.SetText(QStringLiteral(
        "SELECT /*PRG# 6774*/ codigo_fornecedor, Razao_Social, id_entidade FROM NORVA_MAT.Fornecedor WHERE cgc = :cgc"));
    q.ParamByName(QStringLiteral("cgc")).SetAsString(n.FieldByName(QStringLiteral("CGC_FORNECEDOR")).AsString());
    q.Open();
    if (!q.IsEmpty()) {
        n.FieldByName(QStringLiteral("CODIGO_FORNECEDOR")).setValue(q.FieldByName(QStringLiteral("codigo_fornecedor")).value());
        n.FieldByName(QStringLiteral("codigo_cliente_fornecedor")).setValue(n.FieldByName(QStringLiteral("CODIGO_FORNECEDOR")).value());
        n.FieldByName(QStringLiteral("razao_social_fornecedor")).SetAsString(q.FieldByName(QStringLiteral("Razao_Social")).AsString());
        n.FieldByName(QStringLiteral("nome_cliente_fornecedor")).SetAsString(q.FieldByName(QStringLiteral("Razao_Social")).AsString());
        // SpeedButton5Click filters rural properties by this id, so it has to change together with
        // the supplier. CODIGO_FORNECEDOR is needed in the same way by the cattle order search and
        // the stamp number check.
        n.FieldByName(QStringLiteral("id_entidade")).setValue(q.FieldByName(QStringLiteral("id_entidade")).value());
    } else {
        limpa({"CODIGO_FORNECEDOR", "razao_social_fornecedor", "nome_cliente_fornecedor", "codigo_cliente_fornecedor"});
    }
}

// ---- rural property, cattle order, carrier, currency -------------------------------------------

void TF_NotasEntradaDetalhe::SpeedButton5Click(QObject*)
{
    // The entity is a number of the row, not typed text: it is written as a number.
    const double entidade = Nota().FieldByName(QStringLiteral("ID_ENTIDADE")).AsFloat();
    // The cast to qint64 matters because arg() formats a double with six significant digits:
    // 1234567.0 would enter the SQL as 1.23457e+06, while the integer gives 1234567.
    const QString sql = QStringLiteral(
                            "SELECT /*PRG# 6774*/ id_propriedade_rural \"Propriedade Rural\", descricao \"Descrição\", cep \"Cep\", "
                            "endereco || ' ' || numero \"Endereço\", telefone \"Telefone\" FROM norva_pec.propriedade_rural "
                            "WHERE id_entidade = %1")
                            .arg(qint64(entidade));
    if (Pesquisa5(DBEdit32, sql, 1, 3, 2, QStringLiteral("ID_PROPRIEDADE_RURAL"))) ExecutaSaida(DBEdit32);
}

void TF_NotasEntradaDetalhe::DBEdit32Exit(QObject*)
{
    if (!EmEdicao()) return;
    const data::Field& id = Nota().FieldByName(QStringLiteral("ID_PROPRIEDADE_RURAL"));
    // With no property, null or 0, the exit stops before the lookup and leaves the
    // PROPRIEDADE_RURAL name as it is.
    if (id.IsNull() || id.AsFloat() == 0) return;
    Nota().FieldByName(QStringLiteral("PROPRIEDADE_RURAL"))
        .SetAsString(texto(BuscaValor(QStringLiteral("NORVA_PEC.PROPRIEDADE_RURAL"), QStringLiteral("DESCRICAO"),
                                      QStringLiteral("ID_PROPRIEDADE_RURAL"), QString(), id.AsVariant())));
}

void TF_NotasEntradaDetalhe::SpeedButton9Click(QObject*)
{
    const double fornecedor = Nota().FieldByName(QStringLiteral("codigo_fornecedor")).AsFloat();
    // Orders whose situacao is 'CA' are left out. So are those with a null situacao, because in
    // SQL a comparison with null is not true.
    QString sql = QStringLiteral(
        "SELECT /*PRG# 6774*/ o.id_ordem_compra_gado \"Ordem Compra\", E.nome \"Pecuarista\" FROM norva_pec.ordem_compra_gado o "
        "JOIN norva_ven.entidade e ON e.id_entidade = o.id_entidade_proprietario WHERE o.situacao <> 'CA'");
    // The supplier narrows the list only when there is one. Supplier 1234 appends AND
    // e.codigo_entidade = 1234; with 0 the orders of all owners are offered. The text can be
    // appended because the base query already ends in a WHERE clause.
    if (fornecedor != 0) sql += QStringLiteral(" AND e.codigo_entidade = %1").arg(qint64(fornecedor));
    // The order id is all this search fills in, so its result is not used and no exit is run.
    Pesquisa5(DBEdit51, sql, 1, 1, 1, QStringLiteral("id_ordem_compra_gado"));
}

void TF_NotasEntradaDetalhe::SpeedButton10Click(QObject*)
{
    if (Pesquisa5(DBEdit52,
                  QStringLiteral("SELECT /*PRG# 6774*/ sequencial_transportadora \"Código\", Razao_Social \"Razão Social\" "
                                 "FROM norva_ven.transportadora"),
                  1, 1, 2, QStringLiteral("SEQUENCIAL_TRANSPORTADORA")))
        ExecutaSaida(DBEdit52);
}

void TF_NotasEntradaDetalhe::DBEdit52Exit(QObject*)
{
    if (!EmEdicao()) return;
    const data::Field& codigo = Nota().FieldByName(QStringLiteral("SEQUENCIAL_TRANSPORTADORA"));
    // A code of 0 leaves the name as it was.
    if (!codigo.IsNull() && codigo.AsFloat() == 0) return;
    // Three cases meet here: a null code blanks the name, 0 has already returned, and any other
    // code is looked up, giving an empty name when it is not found.
    Nota().FieldByName(QStringLiteral("RAZAO_SOCIAL_TRANSPORTADORA"))
        .SetAsString(codigo.IsNull() ? QString()
                                     : texto(BuscaValor(QStringLiteral("NORVA_VEN.TRANSPORTADORA"), QStringLiteral("RAZAO_SOCIAL"),
                                                        QStringLiteral("SEQUENCIAL_TRANSPORTADORA"), QString(), codigo.AsVariant())));
}

void TF_NotasEntradaDetalhe::SpeedButton8Click(QObject*)
{
    // The code is the second column of this SELECT, hence the 2; the exit then fills
    // descricao_indice from it.
    if (Pesquisa1(DBEdit50,
                  QStringLiteral("SELECT /*PRG# 6774*/ descricao \"Descrição\", codigo_indice \"Código\" FROM NORVA_FIN.indice"), 2,
                  false, QStringLiteral("codigo_indice")))
        ExecutaSaida(DBEdit50);
}

void TF_NotasEntradaDetalhe::DBEdit50Exit(QObject*)
{
    if (!EmEdicao()) return;
    Nota().FieldByName(QStringLiteral("descricao_indice"))
        .SetAsString(texto(BuscaValor(QStringLiteral("norva_fin.indice"), QStringLiteral("descricao"),
                                      QStringLiteral("codigo_indice"), QString(),
                                      Nota().FieldByName(QStringLiteral("codigo_indice")).AsVariant())));
}

// ---- budget and cost object -------------------------------------------------------------------

void TF_NotasEntradaDetalhe::SpeedButton6Click(QObject*)
{
    // The base query is wrapped as X so that the text added below can bring its own JOIN and
    // WHERE; the inner WHERE is already closed off. The join uses the quoted alias "Código", which
    // the database matches exactly, accent and case included.
    QString sql = QStringLiteral(
        "SELECT /*PRG# 6774*/ X.* FROM (SELECT e.descricao \"Descrição\", e.Codigo_Empenho \"Código\" FROM NORVA_ger.Empenho e "
        "WHERE e.ativo = 1 AND e.tipo_empenho_financeiro = 1) X");
    if (plano_contas_unificado == 1) {
        const qint64 empresa = qint64(Nota().FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat());
        // Keeps budgets whose code is an account of the note's company or of a company that has it
        // as a branch. If company 12 is a branch of 3, accounts of both 12 and 3 qualify.
        // possui_filhos = 0 then drops accounts that have others below them. One arg() call fills
        // both %1 markers.
        sql += QStringLiteral(
                   " JOIN norva_fis.conta_contabil cc ON x.\"Código\" = cc.conta WHERE (cc.codigo_empresa = %1 OR cc.codigo_empresa IN "
                   "(SELECT f.codigo_empresa FROM norva_fis.filial f WHERE f.codigo_empresa_filial = %1)) "
                   "AND norva_fis.pkg_conta_contabil.possui_filhos(cc.codigo_conta_contabil) = 0")
                   .arg(empresa);
    }
    if (Pesquisa1(DBEdit46, sql, 2, false, QStringLiteral("Codigo_Empenho"))) ExecutaSaida(DBEdit46);
}

void TF_NotasEntradaDetalhe::DBEdit46Exit(QObject*)
{
    if (!EmEdicao()) return;
    data::Query& n = Nota();
    const data::Field& codigo = n.FieldByName(QStringLiteral("Codigo_Empenho"));
    // The description is written before any check, so it is already in the row when one of the
    // checks below refuses the code.
    n.FieldByName(QStringLiteral("Descricao_Empenho"))
        .SetAsString(texto(BuscaValor(QStringLiteral("NORVA_ger.Empenho"), QStringLiteral("Descricao"),
                                      QStringLiteral("Codigo_Empenho"), QString(), QVariant(codigo.AsInteger()))));
    // The text of the edit decides whether there is a code to check: an emptied edit ends here,
    // after its description has been refreshed.
    if (DBEdit46->text().trimmed().isEmpty()) return;
    // With the unified chart of accounts, a budget code is also an account code, so the account
    // check comes before the budget's own flags.
    if (plano_contas_unificado == 1) verifica_conta_contabil(codigo.AsFloat());
    data::Query q;
    q.SQL.SetText(QStringLiteral(
        "SELECT /*PRG# 6774*/ ativo, tipo_empenho_financeiro FROM NORVA_GER.EMPENHO WHERE codigo_empenho = :codigo"));
    q.ParamByName(QStringLiteral("codigo")).SetAsFloat(codigo.AsFloat());
    q.Open();
    if (q.IsEmpty()) return;
    // These are the two flags SpeedButton6Click filters on, so a typed code is held to the same
    // conditions as a picked one. The inactive flag is tested first and has its own message.
    if (q.FieldByName(QStringLiteral("ativo")).AsFloat() == 0) Recusa(DBEdit46, QStringLiteral("Empenho Desativado!!"), kWarning);
    if (q.FieldByName(QStringLiteral("tipo_empenho_financeiro")).AsFloat() == 0)
        Recusa(DBEdit46, QStringLiteral("Empenho não ativado para Financeiro!!"), kWarning);
}

void TF_NotasEntradaDetalhe::SpeedButton7Click(QObject*)
{
    QString sql = QStringLiteral(
        "SELECT /*PRG# 6774*/ descricao \"Descrição\", Codigo_Objeto_Custo \"Código\" FROM NORVA_ger.Objeto_Custo WHERE Ativo = 1");
    if (plano_contas_unificado == 1) {
        // Q_ContaContabil is read just below for the row's current budget, so
        // verifica_conta_contabil has to run first; without it the query could still describe
        // another budget's account.
        verifica_conta_contabil(Nota().FieldByName(QStringLiteral("codigo_empenho")).AsFloat());
        // IsEmpty is tested before a field is read, since there may be no account row. A
        // possui_objeto_custo of 2 limits the list to the cost objects linked to that account;
        // with 1 or 0 every active cost object is offered.
        if (!Q_ContaContabil.IsEmpty() && Q_ContaContabil.FieldByName(QStringLiteral("possui_objeto_custo")).AsFloat() > 1)
            sql += QStringLiteral(
                       " AND Codigo_Objeto_Custo IN (SELECT co.codigo_objeto_custo FROM norva_fis.conta_contabil_objeto_custo co "
                       "WHERE co.codigo_conta_contabil = %1)")
                       .arg(qint64(Q_ContaContabil.FieldByName(QStringLiteral("codigo_conta_contabil")).AsFloat()));
    }
    if (Pesquisa1(DBEdit47, sql, 2, false, QStringLiteral("Codigo_Objeto_Custo"))) ExecutaSaida(DBEdit47);
}

void TF_NotasEntradaDetalhe::DBEdit47Exit(QObject*)
{
    if (!EmEdicao()) return;
    data::Query& n = Nota();
    const data::Field& codigo = n.FieldByName(QStringLiteral("Codigo_Objeto_Custo"));
    // As with the budget, the description is refreshed first, and an emptied edit then leaves
    // before the active check.
    n.FieldByName(QStringLiteral("Descricao_Objeto_Custo"))
        .SetAsString(texto(BuscaValor(QStringLiteral("NORVA_GER.Objeto_Custo"), QStringLiteral("Descricao"),
                                      QStringLiteral("Codigo_Objeto_Custo"), QString(), QVariant(codigo.AsInteger()))));
    if (DBEdit47->text().trimmed().isEmpty()) return;
    const QVariant ativo = BuscaValor(QStringLiteral("NORVA_GER.Objeto_Custo"), QStringLiteral("ativo"),
                                      QStringLiteral("Codigo_Objeto_Custo"), QString(), QVariant(codigo.AsInteger()));
    // Null is tested apart from 0 because it also covers a code with no row: an unknown cost
    // object gets the same refusal as an inactive one.
    if (ativo.isNull() || ativo.toDouble() == 0) Recusa(DBEdit47, QStringLiteral("Objeto de Custo não esta Ativo!!"), kWarning);
}

// ---- transport modality, document model, cities, stamp number -----------------------------------

void TF_NotasEntradaDetalhe::b_modalidadeClick(QObject*)
{
    // Follows the same steps as Pesquisa1 but keeps the chosen value in the member Result instead
    // of a local variable.
    if (ui::canFocus(DBEdit17)) SetActiveControl(DBEdit17);
    if (!framework::F_PesquisaGlobal) framework::F_PesquisaGlobal = ui::CreateForm<framework::TF_PesquisaGlobal>(&ui::application());
    framework::TF_PesquisaGlobal& dlg = *framework::F_PesquisaGlobal;
    dlg.Query.SQL.SetText(QStringLiteral(
        "SELECT /*PRG# 6774*/ codigo_modalidade_transporte \"Código\", descricao_modalidade_transp \"Descrição\" "
        "FROM NORVA_MAT.MODALIDADE_TRANSPORTE WHERE descricao_modalidade_transp like :wordsearch"));
    dlg.ResultField = 1;
    // In the searches here WordSearch is true just where the SQL carries a :wordsearch parameter,
    // as in this LIKE; the SQL and the flag have to change together.
    dlg.WordSearch = true;
    Result = dlg.Open();
    if (!Result.isValid() || Result.isNull()) return;
    EditaNota();
    // The dialog returns the code, column 1, not the id. DBEdit17Exit looks up the id, description
    // and plate flag from that code.
    Nota().FieldByName(QStringLiteral("CODIGO_MODALIDADE_TRANSPORTE")).SetAsVariant(Result);
    ExecutaSaida(DBEdit17);
}

void TF_NotasEntradaDetalhe::DBEdit17Exit(QObject*)
{
    data::Query& n = Nota();
    if (n.State() != data::DataSetState::Edit) return;
    const QString typed = DBEdit17->text().trimmed();
    // An emptied edit removes all that the code had brought in. utiliza_placa is set to 0 rather
    // than null, so the row states that no plate is used.
    if (typed.isEmpty()) {
        n.FieldByName(QStringLiteral("id_modalidade_transporte")).Clear();
        n.FieldByName(QStringLiteral("descricao_modalidade_transp")).Clear();
        n.FieldByName(QStringLiteral("utiliza_placa")).SetAsFloat(0);
        return;
    }
    data::Query q;
    q.SQL.SetText(QStringLiteral(
        "SELECT /*PRG# 6774*/ id_modalidade_transporte, descricao_modalidade_transp, utiliza_placa "
        "FROM NORVA_MAT.modalidade_transporte WHERE codigo_modalidade_transporte = :codigo"));
    q.ParamByName(QStringLiteral("codigo")).SetAsString(typed);
    q.Open();
    // The lines below copy from the found row, so this refusal has to come before them; they count
    // on Recusa not returning here.
    if (q.IsEmpty()) Recusa(DBEdit17, QStringLiteral("Modalidade de Transporte não encontrada!"), kWarning);
    // The copy works by name: each column must be called the same in the query and in the note's
    // row, so a new one has to be added to both.
    for (const char* c : {"id_modalidade_transporte", "descricao_modalidade_transp", "utiliza_placa"})
        n.FieldByName(QString::fromLatin1(c)).setValue(q.FieldByName(QString::fromLatin1(c)).value());
    ExibePlacaVeiculo(q.FieldByName(QStringLiteral("utiliza_placa")).AsFloat() == 1);
}

// Shows or hides the plate's label and edits together. Only visibility changes; values already in
// the row stay there.
void TF_NotasEntradaDetalhe::ExibePlacaVeiculo(bool Visivel)
{
    for (QWidget* w : std::initializer_list<QWidget*>{Label62, DBEdit55, DBEdit15}) w->setVisible(Visivel);
}

void TF_NotasEntradaDetalhe::B_ModeloDocumentoClick(QObject*)
{
    // The last argument stores the chosen code as text, and column 1 is the code itself.
    if (Pesquisa1(DBEdtModeloDocumento,
                  QStringLiteral("SELECT /*PRG# 6774*/ Codigo \"Código\", Descricao \"Descrição\" FROM norva_fis.modelo_documento_efd "
                                 "WHERE Descricao Like :WordSearch"),
                  1, true, QStringLiteral("CODIGO_MODELO_DOCUMENTO"), true))
        ExecutaSaida(DBEdtModeloDocumento);
}

void TF_NotasEntradaDetalhe::DBEdtModeloDocumentoExit(QObject*)
{
    data::Query& n = Nota();
    const QString codigo = n.FieldByName(QStringLiteral("CODIGO_MODELO_DOCUMENTO")).AsString().trimmed();
    if (codigo.isEmpty()) {
        // EditaNota is called in each branch just before the first write, because this exit does
        // not ask beforehand whether the row is being edited.
        EditaNota();
        n.FieldByName(QStringLiteral("DESCRICAO_MODELO_DOCUMENTO")).Clear();
        n.FieldByName(QStringLiteral("ID_MODELO_DOCUMENTO_EFD")).Clear();
    } else {
        data::Query q;
        q.SQL.SetText(QStringLiteral(
            "SELECT /*PRG# 6774*/ Descricao, id_modelo_documento_efd FROM NORVA_fis.modelo_documento_efd WHERE codigo = :codigo"));
        q.ParamByName(QStringLiteral("codigo")).SetAsString(codigo);
        q.Open();
        EditaNota();
        if (!q.IsEmpty()) {
            n.FieldByName(QStringLiteral("DESCRICAO_MODELO_DOCUMENTO")).SetAsString(q.FieldByName(QStringLiteral("Descricao")).AsString());
            n.FieldByName(QStringLiteral("ID_MODELO_DOCUMENTO_EFD")).setValue(q.FieldByName(QStringLiteral("id_modelo_documento_efd")).value());
            // Runs only for a model that was found, and after its id and description are in the
            // row.
            ConfiguraNotaEnergiaEletrica();
        } else {
            // The values of the previous model are removed before the refusal; otherwise its id
            // would stay beside a code that does not exist.
            n.FieldByName(QStringLiteral("DESCRICAO_MODELO_DOCUMENTO")).Clear();
            n.FieldByName(QStringLiteral("ID_MODELO_DOCUMENTO_EFD")).Clear();
            // The page is changed before Recusa, as lines after a refusal cannot be counted on to
            // run.
            PageControl1->SetActivePage(TabSheet1);
            Recusa(DBEdtModeloDocumento, QStringLiteral("Modelo do Documento inválido ou não cadastrado!"), kWarning);
        }
    }
    // Comes last because it reads ID_MODELO_DOCUMENTO_EFD, which the branches above have just set
    // or cleared.
    ExibeChaveAcesso();
}

void TF_NotasEntradaDetalhe::btnCidadeOrigemClick(QObject*)
{
    // ORIGEM_FRETE holds the city's id, column 1 of the SELECT; its readable name goes to
    // CID_ORIG_DESC when the exit runs.
    if (Pesquisa5(DBEdit19,
                  QStringLiteral("SELECT /*PRG# 6774*/ id_cidade \"Código\", Descricao \"Cidade\", UF FROM norva_fin.cidade"), 1, 1,
                  2, QStringLiteral("ORIGEM_FRETE")))
        ExecutaSaida(DBEdit19);
}

void TF_NotasEntradaDetalhe::DBEdit19Exit(QObject*)
{
    if (!EmEdicao()) return;
    Nota().FieldByName(QStringLiteral("CID_ORIG_DESC"))
        .SetAsString(texto(BuscaValor(QStringLiteral("norva_fin.cidade"), QStringLiteral("descricao"), QStringLiteral("id_cidade"),
                                      QString(), Nota().FieldByName(QStringLiteral("ORIGEM_FRETE")).AsVariant())));
}

void TF_NotasEntradaDetalhe::btnCidadeDestinoClick(QObject*)
{
    if (Pesquisa5(DBEdit22,
                  QStringLiteral("SELECT /*PRG# 6774*/ id_cidade \"Código\", Descricao \"Cidade\", UF FROM norva_fin.cidade"), 1, 1,
                  2, QStringLiteral("DESTINO_FRETE")))
        ExecutaSaida(DBEdit22);
}

void TF_NotasEntradaDetalhe::DBEdit22Exit(QObject*)
{
    if (!EmEdicao()) return;
    // Works as for the city of origin: an id with no city gives an empty CID_DEST_DESC, and
    // nothing is refused.
    Nota().FieldByName(QStringLiteral("CID_DEST_DESC"))
        .SetAsString(texto(BuscaValor(QStringLiteral("norva_fin.cidade"), QStringLiteral("descricao"), QStringLiteral("id_cidade"),
                                      QString(), Nota().FieldByName(QStringLiteral("DESTINO_FRETE")).AsVariant())));
}

void TF_NotasEntradaDetalhe::DBETimbradoExit(QObject*)
{
    if (!EmEdicao()) return;
    data::Query& n = Nota();
    const QString numero = n.FieldByName(QStringLiteral("numero_timbrado")).AsString().trimmed();
    if (numero.isEmpty()) {
        // Without a number, the link to the stamp record and its expiry date go too, so neither
        // outlives the number it came from.
        n.FieldByName(QStringLiteral("id_controle_timbrado")).Clear();
        n.FieldByName(QStringLiteral("data_validade")).Clear();
        return;
    }
    data::Query q;
    // The number is searched within the note's supplier, so codigo_fornecedor must be filled in
    // first. A number registered for supplier 10 is refused on a note of supplier 20.
    q.SQL.SetText(QStringLiteral(
        "SELECT /*PRG# 6774*/ id_controle_timbrado, numero_timbrado, data_validade FROM norva_fis.controle_timbrado "
        "WHERE codigo_fornecedor = :fornecedor AND numero_timbrado = :numero"));
    q.ParamByName(QStringLiteral("fornecedor")).SetAsFloat(n.FieldByName(QStringLiteral("codigo_fornecedor")).AsFloat());
    q.ParamByName(QStringLiteral("numero")).SetAsString(numero);
    q.Open();
    if (q.IsEmpty())
        Recusa(DBETimbrado, QStringLiteral("Número Timbrado inválido ou não cadastrado! Por favor, verifique!"), kError);
    // Reached with a row in q; the record's id and expiry date are taken from it and are not typed
    // by the user.
    n.FieldByName(QStringLiteral("id_controle_timbrado")).setValue(q.FieldByName(QStringLiteral("id_controle_timbrado")).value());
    n.FieldByName(QStringLiteral("data_validade")).setValue(q.FieldByName(QStringLiteral("data_validade")).value());
}

// ---- shared routines ----------------------------------------------------------------------------

void TF_NotasEntradaDetalhe::ExibeChaveAcesso()
{
    data::Query& n = Nota();
    const QVariant eletronico = BuscaValor(QStringLiteral("NORVA_FIS.MODELO_DOCUMENTO_EFD"), QStringLiteral("ELETRONICO"),
                                           QStringLiteral("id_modelo_documento_efd"), QString(),
                                           n.FieldByName(QStringLiteral("id_modelo_documento_efd")).AsVariant());
    // The access key can be typed only when IMPRIME_NOTA is 0 and the document model is
    // electronic. With 0 and ELETRONICO 1 the edit is enabled; with IMPRIME_NOTA 1, or with no
    // model found, it is disabled and gets the menu colour. Its content is not changed.
    const bool habilita = n.FieldByName(QStringLiteral("IMPRIME_NOTA")).AsFloat() == 0 && !eletronico.isNull() && eletronico.toInt() == 1;
    DBEdit_ChaveAcessoNFe->setEnabled(habilita);
    ui::setColor(DBEdit_ChaveAcessoNFe, habilita ? ui::clWindow : ui::clMenu);
}

void TF_NotasEntradaDetalhe::Valida_UF_Destino()
{
    // Reset before the query, so that a missing category leaves 0 here and not the value of the
    // category chosen before.
    vRealizaApontamentoRetornoNotaRemessa = 0;
    data::Query q;
    q.SQL.SetText(QStringLiteral(R"(SELECT /*PRG# 6774*/ servicos, frete, estoque, livro_fiscal, conta_debito,
       objeto_custo_item_nota_entrada, devolucao, imprime_nota_devolucao, informar_equipamento_item,
       nvl(REALIZAR_APONTAMENTO_RET_REM, 0) REALIZAR_APONTAMENTO_RET_REM
  FROM NORVA_MAT.Categoria_Nota_Entrada WHERE Sequencial_Categoria_Entrada = :categoria)"));
    q.ParamByName(QStringLiteral("categoria")).SetAsFloat(Nota().FieldByName(QStringLiteral("SEQUENCIAL_CATEGORIA_ENTRADA")).AsFloat());
    q.Open();
    // With no category row, the method ends with the freight controls as they were and UF_DESTINO
    // unchanged.
    if (q.IsEmpty()) return;
    vRealizaApontamentoRetornoNotaRemessa = q.FieldByName(QStringLiteral("REALIZAR_APONTAMENTO_RET_REM")).AsInteger();
    const bool frete = q.FieldByName(QStringLiteral("frete")).AsFloat() == 1;
    Label3->setVisible(frete);
    DBLookupComboBox1->setVisible(frete);
    if (frete) {
        // Closed first so that Open runs the query again instead of keeping the rows of an earlier
        // opening.
        Q_UF_Destino.Close();
        Q_UF_Destino.Open();
    } else {
        // A category without freight hides the destination state, so its list is closed and the
        // stored value removed; otherwise the row would keep a state the user can no longer see.
        Q_UF_Destino.Close();
        // Only a row being edited can take the change.
        if (EmEdicao()) Nota().FieldByName(QStringLiteral("UF_DESTINO")).Clear();
    }
}

bool TF_NotasEntradaDetalhe::usuario_autorizado_alterar_notas()
{
    const QVariant v = BuscaValor(QStringLiteral("NORVA_RH.FUNCIONARIO"), QStringLiteral("ALTERAR_VALOR_NOTA"),
                                  QStringLiteral("USERNAME"), QString(), QVariant(U_NORVA::RetornaUsuario().trimmed()));
    // Permission needs an explicit 1. A user with no employee row, or with a null or 0 flag, gets
    // false.
    return !v.isNull() && v.toInt() == 1;
}

}  // namespace invoices
