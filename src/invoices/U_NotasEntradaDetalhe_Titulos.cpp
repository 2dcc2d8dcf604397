// The invoice's due dates: payable titles that point back at it. The detail does not edit
// titles itself; each action creates the payable-titles list unseen, fills or finds the title
// there and leaves the user in the title detail, then releases the list.

#include "invoices/U_NotasEntradaDetalhe.h"

#include "invoices/U_NotasEntrada.h"

#include "framework/U_NORVA.h"
#include "payables/U_Titulo_Pagar.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"

#include "platform/data/Database.h"
#include "platform/data/Errors.h"
#include "platform/data/Field.h"
#include "platform/data/FormatSettings.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace invoices {

namespace data = platform::data;
namespace ui = platform::ui;
using payables::F_Titulo_Pagar;

namespace {

// Shared by the value messages of b_add_vencimentoClick and Verifica_Vencimento, so the amounts
// the user compares are written alike.
const char* const kFormatoValor = "##,###,###,##0.00";

// Trimmed and upper-cased once here, because the name is bound to equality tests such as
// EU.USUARIO = :usuario, where a stray blank or a lower-case letter would match no row.
QString usuarioSessao() { return U_NORVA::RetornaUsuario().trimmed().toUpper(); }

// Null and zero become the same number: code that uses it cannot tell an unfilled
// CODIGO_FORNECEDOR or VALOR_TOTAL from a stored 0, and the tests against 0 below count on that.
double numero(const data::Field& f) { return f.IsNull() ? 0.0 : f.AsFloat(); }

// Splits Total (in cents) by the weights; the rounding remainder goes to the heaviest share,
// so the parts always add up to Total.
std::vector<std::int64_t> rateiaCentavos(std::int64_t Total, const std::vector<double>& Pesos)
{
    // Starts as all zeros with one entry per weight, so the early return for a non-positive sum
    // still gives the caller a vector it can index alongside its rows.
    std::vector<std::int64_t> partes(Pesos.size(), 0);
    double soma = 0;
    for (double p : Pesos) soma += p;
    if (Pesos.empty() || soma <= 0) return partes;
    std::int64_t repartido = 0;
    std::size_t maior = 0;
    for (std::size_t i = 0; i < Pesos.size(); ++i) {
        // Each share is rounded on its own, so the sum can miss Total either way. With 100 cents
        // over weights 1, 1, 1 each gets 33 and 1 cent is left over; with 101 cents over 1, 1 each
        // gets 51 and the remainder is -1.
        partes[i] = std::llround(double(Total) * Pesos[i] / soma);
        repartido += partes[i];
        // The strict comparison keeps the first of several equal weights, so the result depends on
        // the order of the rows: 100 cents over 1, 1, 1 gives 34, 33, 33.
        if (Pesos[i] > Pesos[maior]) maior = i;
    }
    partes[maior] += Total - repartido;
    return partes;
}

}  // namespace

QString TF_NotasEntradaDetalhe::SqlTituloPagarNota()
{
    // The title key breaks ties between titles due on the same day, which keeps the row order
    // stable from one reopening to the next.
    return QStringLiteral(
        "SELECT /*PRG# 6774*/ T.* FROM NORVA_FIN.V_TITULO_PAGAR T WHERE T.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA "
        "ORDER BY T.DATA_VENCIMENTO, T.SEQUENCIAL_TITULO_PAGAR");
}

// The inner join requires the title to be in the table already and linked to this invoice;
// otherwise no row comes back. An order whose index has no rate, or a zero one, counts at its face
// value: 500 stays 500. The invoice and title values repeat on each row, so the reader may take
// them from whichever row it likes.
QString TF_NotasEntradaDetalhe::SqlOrdensCompraCusto()
{
    // Every delivered order of the invoice with a budget, charged to the title company's cost
    // object; the weight is the order's value in the national currency on the invoice's date.
    return QStringLiteral(R"(SELECT /*+ RULE */ /*PRG# 6774*/ E.CODIGO_OBJETO_CUSTO, OC.CODIGO_EMPENHO,
       OC.VALOR_TOTAL * CASE WHEN NVL(NORVA_FIN.VALOR_INDICE(OC.CODIGO_INDICE, N.DATA_EMISSAO), 0) = 0 THEN 1
                             ELSE NORVA_FIN.VALOR_INDICE(OC.CODIGO_INDICE, N.DATA_EMISSAO) END PESO,
       N.VALOR_TOTAL VALOR_NOTA, T.VALOR VALOR_TITULO
  FROM NORVA_FIN.TITULO_PAGAR T
  JOIN NORVA_MAT.NOTA_ENTRADA N ON N.SEQUENCIAL_NOTA_ENTRADA = T.SEQUENCIAL_NOTA_ENTRADA
  JOIN NORVA_MAT.ORDEM_COMPRA_ENTREGUE OE ON OE.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA
  JOIN NORVA_MAT.ORDEM_COMPRA OC ON OC.ANO_ORDEM_COMPRA = OE.ANO_ORDEM_COMPRA AND OC.NUMERO_ORDEM_COMPRA = OE.NUMERO_ORDEM_COMPRA
  LEFT JOIN NORVA_FIN.INDICE I ON I.CODIGO_INDICE = OC.CODIGO_INDICE
  JOIN NORVA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = T.CODIGO_EMPRESA
 WHERE N.SEQUENCIAL_NOTA_ENTRADA = :sequencial_nota_entrada
   AND T.SEQUENCIAL_TITULO_PAGAR = :sequencial_titulo_pagar
   AND E.CODIGO_OBJETO_CUSTO IS NOT NULL
   AND OC.CODIGO_EMPENHO IS NOT NULL
 ORDER BY OE.ANO_ORDEM_COMPRA, OE.NUMERO_ORDEM_COMPRA)");
}

// ---- the payable-titles list, unseen ----------------------------------------------------------

void TF_NotasEntradaDetalhe::CriaTituloPagar()
{
    // A list left from an earlier action is released first; overwriting the global pointer would
    // lose the only reference held here.
    LiberaTituloPagar();
    F_Titulo_Pagar = ui::CreateForm<payables::TF_Titulo_Pagar>(&ui::application());
}

void TF_NotasEntradaDetalhe::LiberaTituloPagar()
{
    // Being a no-op on null is what lets the handlers release the list explicitly and have their
    // Libera guard call this again when the scope ends.
    if (!F_Titulo_Pagar) return;
    auto* f = F_Titulo_Pagar;
    // The global is cleared before the form is freed, so code that runs during Free sees no list
    // instead of one half torn down.
    F_Titulo_Pagar = nullptr;
    f->Free();
}

// CriaTituloPagar must have run, since the global pointer is dereferenced unchecked. Chave is the
// key of the title to load.
void TF_NotasEntradaDetalhe::AbreTituloPagar(double Chave)
{
    payables::TF_Titulo_Pagar& lista = *F_Titulo_Pagar;
    lista.Q_Empresa.Close();
    lista.Q_Empresa.Open();
    data::Query& q = lista.Q_TituloPagar;
    // Closed before the parameters change and opened after the last one is set, so the result
    // belongs to this key and not to an earlier one.
    q.Close();
    q.ParamByName(QStringLiteral("chave")).SetAsFloat(Chave);
    q.ParamByName(QStringLiteral("empresa")).SetAsFloat(0);
    // The user is bound together with the key; the change and delete handlers therefore read an
    // empty result as a title this user has no rights to.
    q.ParamByName(QStringLiteral("Usuario")).SetAsString(usuarioSessao());
    for (const char* p : {"aberto", "liquidado", "vencido"}) q.ParamByName(QString::fromLatin1(p)).SetAsString(QStringLiteral("S"));
    q.ParamByName(QStringLiteral("RETORNO_PAGFOR")).SetAsFloat(0);
    q.Open();
}

// ---- adding a due date ------------------------------------------------------------------------

void TF_NotasEntradaDetalhe::b_add_vencimentoClick(QObject*)
{
    data::Query& nota = Nota();
    // The invoice goes through Grava before any title work, because the totals query below and the
    // cost query of InsereCustoTitulo read the database and not the form. The second EditaNota
    // puts the invoice back in editing.
    EditaNota();
    Grava();
    EditaNota();

    // Looked up by the supplier's registration number as shown on the form; its first row later
    // supplies the title's CODIGO_EMPENHO, or 0 when nothing is found.
    Q_Empenho.Close();
    Q_Empenho.ParamByName(QStringLiteral("CGC_FORNECEDOR")).SetAsString(DBEdit1->text());
    Q_Empenho.Open();

    // What the invoice's due dates already hold: a new one starts from what is left, under a
    // number of its own, and none is added once they reach the invoice's value.
    data::Query existentes;
    existentes.SQL.SetText(QStringLiteral("SELECT /*PRG# 6774*/ COUNT(*) QTDE, NVL(SUM(VALOR), 0) TOTAL FROM NORVA_FIN.TITULO_PAGAR "
                                          "WHERE SEQUENCIAL_NOTA_ENTRADA = :nota"));
    existentes.ParamByName(QStringLiteral("nota")).SetAsFloat(numero(nota.FieldByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"))));
    existentes.Open();
    const int jaHa = existentes.Fields(0).AsInteger();
    // Both sides are rounded to whole cents before subtracting, so binary fractions cannot leave a
    // false remainder. An invoice of 1000.00 with titles adding up to 600.00 gives 100000 - 60000
    // = 40000.
    const std::int64_t resto = std::llround(numero(nota.FieldByName(QStringLiteral("VALOR_TOTAL"))) * 100.0)
                               - std::llround(existentes.Fields(1).AsFloat() * 100.0);
    // The count is tested too, so an invoice of zero value can still receive its first due date;
    // only from the second one on must something be left.
    if (jaHa > 0 && resto <= 0) {
        ui::MessageDlg(QStringLiteral("Os vencimentos desta nota já somam o seu valor total ( ")
                           + data::formatFloat(QString::fromLatin1(kFormatoValor), existentes.Fields(1).AsFloat())
                           + QStringLiteral(" ) !"),
                       ui::MsgDlgType::Warning, ui::mbOK);
        // The exception ends the handler before the titles list exists, so there is nothing to
        // release yet.
        throw data::Abort();
    }

    CriaTituloPagar();
    // Releases the list on the exits by exception: the supplier check, a failed store or an error
    // in the modal detail would otherwise leave the unseen form behind.
    struct Libera {
        TF_NotasEntradaDetalhe* f;
        ~Libera() { f->LiberaTituloPagar(); }
    } libera{this};
    payables::TF_Titulo_Pagar& lista = *F_Titulo_Pagar;
    // The query has to be open before Insert. The new title takes its values from the poe calls
    // below, not from a row this key may load.
    AbreTituloPagar(1);
    lista.titulo = true;
    data::Query& t = lista.Q_TituloPagar;
    t.Insert();

    auto campo = [&nota](const char* c) -> data::Field& { return nota.FieldByName(QString::fromLatin1(c)); };
    // A column the titles query does not have is skipped silently, so a mistyped name here shows
    // up as an unfilled field and not as an error.
    auto poe = [&t](const char* c, const QVariant& v) {
        if (data::Field* f = t.FindField(QString::fromLatin1(c))) f->SetAsVariant(v);
    };
    const double empresa = numero(campo("CODIGO_EMPRESA"));
    // This is the link the whole screen relies on: the due-date list, the totals and the cost
    // query all select titles by it.
    poe("SEQUENCIAL_NOTA_ENTRADA", campo("SEQUENCIAL_NOTA_ENTRADA").AsVariant());
    poe("NOTA_ENTRADA", campo("NOTA_ENTRADA").AsVariant());
    poe("CODIGO_EMPRESA", qint64(empresa));
    poe("CODIGO_EMPRESA_LOCAL", U_NORVA::RetornaEmpresa());

    // Without a supplier the invoice's customer is paid, when it is registered as a supplier.
    double fornecedor = numero(campo("CODIGO_FORNECEDOR"));
    if (fornecedor == 0) {
        data::Query e;
        e.SQL.SetText(QStringLiteral(R"(SELECT /*PRG# 6774*/ E.CODIGO_ENTIDADE
  FROM NORVA_VEN.ENTIDADE E
  JOIN NORVA_VEN.RELACIONAMENTO_ENTIDADE R ON R.ID_ENTIDADE = E.ID_ENTIDADE
  JOIN NORVA_VEN.TIPO_ENTIDADE TE ON TE.ID_TIPO_ENTIDADE = R.ID_TIPO_ENTIDADE
 WHERE E.CODIGO_ENTIDADE = :codigo_cliente
   AND TE.CODIGO_TIPO_ENTIDADE = 3)"));
        e.ParamByName(QStringLiteral("codigo_cliente")).SetAsFloat(numero(campo("CODIGO_CLIENTE")));
        e.Open();
        // The customer's code is accepted as the supplier's only after this query finds the
        // relation. Aborting here also drops the row being inserted, since the guard frees the
        // list that holds it.
        if (e.IsEmpty()) {
            ui::MessageDlg(QStringLiteral("Atenção! Este cliente não é um fornecedor!"), ui::MsgDlgType::Warning, ui::mbOK);
            throw data::Abort();
        }
        fornecedor = numero(campo("CODIGO_CLIENTE"));
    }
    poe("CODIGO_FORNECEDOR", fornecedor);
    for (const char* d : {"DATA_EMISSAO", "DATA_VENCIMENTO_ORIGINAL", "DATA_VENCIMENTO"}) poe(d, campo("DATA_ENTRADA").AsVariant());
    poe("CODIGO_INDICE", 1);
    poe("ORIGEM", QStringLiteral("M"));
    // The first title takes the whole invoice and later ones take what is left: with 600.00 of
    // 1000.00 already covered, this one starts at 400.00.
    poe("VALOR", jaHa > 0 ? double(resto) / 100.0 : numero(campo("VALOR_TOTAL")));
    poe("NUMERO_TITULO_BANCO", QStringLiteral("."));
    poe("CODIGO_EMPENHO", Q_Empenho.IsEmpty() ? 0.0 : numero(Q_Empenho.FieldByName(QStringLiteral("CODIGO_EMPENHO"))));

    data::Query p;
    p.SQL.SetText(QStringLiteral("SELECT /*PRG# 6774*/ COMPLEMENTO_TITULO, NVL(SEQUENCIAL_ESPECIE_DEFAULT, 0) ESPECIE "
                                 "FROM NORVA_MAT.PARAMETRO_MATERIAIS WHERE CODIGO_EMPRESA = :empresa"));
    p.ParamByName(QStringLiteral("empresa")).SetAsFloat(empresa);
    p.Open();
    // Built in pieces: invoice 1234 with NUMERO_COMPLEMENTO 1236, no COMPLEMENTO_TITULO and two
    // titles already stored becomes "1234 a 1236-3". The first title carries no suffix.
    QString numeroTitulo = QString::number(campo("NOTA_ENTRADA").AsInteger());
    if (!p.IsEmpty()) numeroTitulo += p.FieldByName(QStringLiteral("COMPLEMENTO_TITULO")).AsString();
    if (!campo("NUMERO_COMPLEMENTO").IsNull()) numeroTitulo += QStringLiteral(" a ") + campo("NUMERO_COMPLEMENTO").AsString();
    if (jaHa > 0) numeroTitulo += QStringLiteral("-") + QString::number(jaHa + 1);
    poe("NUMERO_TITULO", numeroTitulo);

    double especie = p.IsEmpty() ? 0.0 : numero(p.FieldByName(QStringLiteral("ESPECIE")));
    // Without a default for the company, the lowest DUP kind granted to the user is taken. MIN
    // over no rows gives null, which leaves the kind at 0.
    if (especie == 0) {
        const QVariant dup = payables::ValorConsulta(
            QStringLiteral("SELECT /*PRG# 6774*/ MIN(ET.SEQUENCIAL_ESPECIE_TITULO) FROM NORVA_FIN.ESPECIE_TITULO ET "
                           "JOIN NORVA_FIN.ESPECIE_TITULO_USUARIO EU ON EU.ID_ESPECIE_TITULO = ET.SEQUENCIAL_ESPECIE_TITULO "
                           "WHERE ET.CODIGO_ESPECIE = 'DUP' AND EU.USUARIO = :usuario"),
            {{QStringLiteral("usuario"), data::Value(usuarioSessao())}});
        especie = dup.isNull() ? 0.0 : dup.toDouble();
    }
    poe("SEQUENCIAL_ESPECIE_TITULO", especie);
    // The description is read with the user's grant as a condition, so a company default the user
    // has no grant for keeps its key but shows empty texts.
    data::Query es;
    es.SQL.SetText(QStringLiteral(
        "SELECT /*PRG# 6774*/ ET.DESCRICAO, ET.CODIGO_ESPECIE FROM NORVA_FIN.ESPECIE_TITULO ET "
        "JOIN NORVA_FIN.ESPECIE_TITULO_USUARIO EU ON EU.ID_ESPECIE_TITULO = ET.SEQUENCIAL_ESPECIE_TITULO "
        "WHERE ET.SEQUENCIAL_ESPECIE_TITULO = :especie AND EU.USUARIO = :usuario"));
    es.ParamByName(QStringLiteral("especie")).SetAsFloat(especie);
    es.ParamByName(QStringLiteral("usuario")).SetAsString(usuarioSessao());
    es.Open();
    poe("DESCRICAO_ESPECIE_TITULO", es.IsEmpty() ? QString() : es.FieldByName(QStringLiteral("DESCRICAO")).AsString());
    poe("CODIGO_ESPECIE", es.IsEmpty() ? QString() : es.FieldByName(QStringLiteral("CODIGO_ESPECIE")).AsString());
    poe("RAZAO_SOCIAL_FORNECEDOR", U_NORVA::BuscaValor(QStringLiteral("NORVA_MAT.Fornecedor"), QStringLiteral("Razao_Social"),
                                                       QStringLiteral("Codigo_Fornecedor"), QString(), fornecedor));

    payables::TF_Titulo_Pagar_Detalhe& detalhe = *lista.F_Titulo_Pagar_Detalhe;
    // Without the shortcut the keyboard cannot start another title from this detail, and the
    // read-only origin keeps the M set above, which b_exclui_vencimentoClick later uses to choose
    // between unlinking and deleting.
    detalhe.Novo1->SetShortCut(QString());
    detalhe.RG_Origem->SetReadOnly(true);

    // With another setting, or text that is not a number (toInt gives 0), the title stays a
    // pending insert and nothing is stored before the detail opens.
    if (U_NORVA::RetornaConfiguracao(QStringLiteral("insere_titulo_automatico_nf")).toInt() == 1) {
        // The title and its cost rows are one unit: stored together or not at all.
        data::Database* db = t.database();
        // A transaction is started only if none is running; inside an outer one, commit and
        // rollback are left to whoever opened it.
        const bool propria = db && !db->InTransaction();
        if (propria) db->StartTransaction();
        try {
            // Both calls must precede InsereCustoTitulo: Post ends the edit in the dataset and
            // ApplyUpdates sends the row to the database, where the cost query joins to it.
            t.Post();
            t.ApplyUpdates();
            if (numero(campo("valor_total")) > 0) InsereCustoTitulo(numero(t.FieldByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR"))));
            if (propria) db->Commit();
        } catch (...) {
            // InTransaction is asked again because the failure may already have ended the
            // transaction. The rethrow keeps the detail from opening on a title that was not
            // stored.
            if (propria && db->InTransaction()) db->Rollback();
            throw;
        }
        // The pending changes are cleared only after the database commit, and Edit then reopens
        // the stored row so the user can go on adjusting it.
        t.CommitUpdates();
        t.Edit();
    }

    detalhe.AtivaOuDesativa = true;
    detalhe.ShowModal();

    // From here on lista, t and detalhe refer to a freed form and must not be used. The release
    // waits for ShowModal to return, so the reload below sees what the user did.
    LiberaTituloPagar();
    if (F_NotasEntrada) MainTable = &F_NotasEntrada->Q_Nota_Entrada;
    ReabreNota(Q_Titulo_Pagar, QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"));
}

// Opens no transaction of its own, so a failure halfway through the rows is undone only by the
// caller's. The title must already be in the database, linked to the invoice.
void TF_NotasEntradaDetalhe::InsereCustoTitulo(double SequencialTitulo)
{
    data::Query o;
    o.SQL.SetText(SqlOrdensCompraCusto());
    o.ParamByName(QStringLiteral("sequencial_nota_entrada")).SetAsFloat(numero(Nota().FieldByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"))));
    o.ParamByName(QStringLiteral("sequencial_titulo_pagar")).SetAsFloat(SequencialTitulo);
    o.Open();
    if (o.IsEmpty()) return;
    struct Linha { QVariant objeto, empenho; double peso; };
    std::vector<Linha> linhas;
    std::vector<double> pesos;
    double somaPesos = 0, valorNota = 0, valorTitulo = 0;
    for (o.First(); !o.Eof(); o.Next()) {
        // A negative or null weight counts as 0, so it cannot lower the sum or produce a negative
        // share.
        const double peso = std::max(0.0, numero(o.FieldByName(QStringLiteral("PESO"))));
        linhas.push_back({o.FieldByName(QStringLiteral("CODIGO_OBJETO_CUSTO")).AsVariant(),
                          o.FieldByName(QStringLiteral("CODIGO_EMPENHO")).AsVariant(), peso});
        pesos.push_back(peso);
        somaPesos += peso;
        valorNota = numero(o.FieldByName(QStringLiteral("VALOR_NOTA")));
        valorTitulo = numero(o.FieldByName(QStringLiteral("VALOR_TITULO")));
    }
    // Guards the division below and leaves the title without cost rows when there is nothing to
    // share by.
    if (valorNota == 0 || somaPesos <= 0) return;
    // The orders' share of the invoice, of the title's value; in cents over the orders. Orders
    // delivered only in part can be worth more than the invoice: their rows never pass the title.
    const double parte = std::min(somaPesos / valorNota, 1.0);
    // With an invoice of 1000.00, orders of 600.00 and 200.00 and a title of 500.00, parte is 0.8
    // and total 40000 cents, split into 300.00 and 100.00. Orders worth 1500.00 would be capped at
    // the full 500.00.
    const std::int64_t total = std::llround(parte * valorTitulo * 100.0);
    const std::vector<std::int64_t> partes = rateiaCentavos(total, pesos);
    for (std::size_t i = 0; i < linhas.size(); ++i) {
        // Shares that round to nothing get no row and use up no sequence number.
        if (partes[i] == 0) continue;
        data::Query ins;
        ins.SQL.SetText(QStringLiteral(
            "INSERT /*PRG# 6774*/ INTO NORVA_FIN.CUSTO_TITULO_PAGAR (ID_CUSTO_TITULO_PAGAR, SEQUENCIAL_TITULO_PAGAR, "
            "CODIGO_OBJETO_CUSTO, CODIGO_EMPENHO, VALOR) VALUES (:id, :sequencial_titulo_pagar, :codigo_objeto_custo, "
            ":codigo_empenho, :valor)"));
        ins.ParamByName(QStringLiteral("id")).SetAsFloat(U_NORVA::ProximoValorSequencia(QStringLiteral("NORVA_FIN.SQ_CUSTO_TITULO_PAGAR")));
        ins.ParamByName(QStringLiteral("sequencial_titulo_pagar")).SetAsFloat(SequencialTitulo);
        ins.ParamByName(QStringLiteral("codigo_objeto_custo")).SetAsVariant(linhas[i].objeto);
        ins.ParamByName(QStringLiteral("codigo_empenho")).SetAsVariant(linhas[i].empenho);
        ins.ParamByName(QStringLiteral("valor")).SetAsFloat(double(partes[i]) / 100.0);
        ins.ExecSQL();
    }
}

// ---- changing and deleting a due date ---------------------------------------------------------

void TF_NotasEntradaDetalhe::b_modifica_vencimentoClick(QObject*)
{
    if (!Q_Titulo_Pagar.Active() || Q_Titulo_Pagar.IsEmpty()) return;
    CriaTituloPagar();
    struct Libera {
        TF_NotasEntradaDetalhe* f;
        ~Libera() { f->LiberaTituloPagar(); }
    } libera{this};
    // Loads the title selected in the due-date grid, by its key, into the unseen list.
    AbreTituloPagar(numero(Q_Titulo_Pagar.FieldByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR"))));
    payables::TF_Titulo_Pagar& lista = *F_Titulo_Pagar;
    if (!lista.Q_TituloPagar.IsEmpty()) {
        payables::TF_Titulo_Pagar_Detalhe& detalhe = *lista.F_Titulo_Pagar_Detalhe;
        // Hiding the button and the menu item is not enough, as a shortcut can work without being
        // seen; the item is also disabled and loses its key, so the detail stays on this title.
        detalhe.B_Novo->setVisible(false);
        detalhe.Novo1->SetVisible(false);
        detalhe.Novo1->SetEnabled(false);
        detalhe.Novo1->SetShortCut(QString());
        detalhe.RG_Origem->SetReadOnly(true);
        // Goes through the list's own button, so its handler runs just as when a user changes the
        // title from that list.
        lista.B_Altera->Click();
    } else {
        ui::MessageDlg(QStringLiteral("Usuário não possui direitos para alterar este vencimento !"), ui::MsgDlgType::Information,
                       ui::mbOK);
    }
    LiberaTituloPagar();
    if (F_NotasEntrada) MainTable = &F_NotasEntrada->Q_Nota_Entrada;
    ReabreNota(Q_Titulo_Pagar, QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"));
}

void TF_NotasEntradaDetalhe::b_exclui_vencimentoClick(QObject*)
{
    if (!Q_Titulo_Pagar.Active() || Q_Titulo_Pagar.IsEmpty()) return;
    const QString origem = Q_Titulo_Pagar.FieldByName(QStringLiteral("Origem")).AsString();
    const double chave = numero(Q_Titulo_Pagar.FieldByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")));
    // Titles of these two origins are only detached and survive without the invoice; others, such
    // as the M titles added here, are deleted through the list.
    if (origem == QLatin1String("A") || origem == QLatin1String("T")) {
        // Unlinking changes the title: it takes the right to change titles and the user's yes.
        U_NORVA::ExigeDireito(U_NORVA::LeDireitosSessao().NO_Update, QStringLiteral("alterar"));
        if (ui::MessageDlg(QStringLiteral("Deseja desvincular este vencimento da nota?"), ui::MsgDlgType::Confirmation,
                           ui::mbYes | ui::mbNo) != ui::mrYes)
            return;
        data::Query q;
        // Clearing the link is enough to remove the title from this invoice's due dates, since the
        // grid and the totals filter on that column.
        q.SQL.Add(QStringLiteral("Update /*PRG# 6774*/ Norva_Fin.Titulo_Pagar set sequencial_nota_entrada = null "));
        q.SQL.Add(QStringLiteral(" where Sequencial_titulo_pagar = :titulo"));
        q.ParamByName(QStringLiteral("titulo")).SetAsFloat(chave);
        q.ExecSQL();
        ReabreNota(Q_Titulo_Pagar, QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"));
        return;
    }
    CriaTituloPagar();
    struct Libera {
        TF_NotasEntradaDetalhe* f;
        ~Libera() { f->LiberaTituloPagar(); }
    } libera{this};
    AbreTituloPagar(chave);
    payables::TF_Titulo_Pagar& lista = *F_Titulo_Pagar;
    // Deleted as the titles list deletes it: its right, its approval rules and its audit.
    if (!lista.Q_TituloPagar.IsEmpty())
        lista.B_ExcluiClick(lista.B_Exclui);
    else
        ui::MessageDlg(QStringLiteral("Usuário não possui direitos para excluir este vencimento !"), ui::MsgDlgType::Information,
                       ui::mbOK);
    // Released before the reload, so the unseen list is gone by the time the grid shows the
    // result; the guard's later call then finds null.
    LiberaTituloPagar();
    if (F_NotasEntrada) MainTable = &F_NotasEntrada->Q_Nota_Entrada;
    ReabreNota(Q_Titulo_Pagar, QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"));
}

// ---- checks and handlers ----------------------------------------------------------------------

void TF_NotasEntradaDetalhe::Verifica_Vencimento()
{
    data::Query& nota = Nota();
    const double total = numero(nota.FieldByName(QStringLiteral("VALOR_TOTAL")));
    // An invoice without value passes unchecked, whatever titles it has and whatever its category
    // asks for.
    if (total == 0) return;
    const QVariant obrigatorio =
        U_NORVA::BuscaValor(QStringLiteral("NORVA_MAT.Categoria_Nota_Entrada"), QStringLiteral("obrigatorio_titulo_pagar"),
                            QStringLiteral("Sequencial_Categoria_Entrada"), QString(),
                            nota.FieldByName(QStringLiteral("Sequencial_Categoria_Entrada")).AsVariant());
    // A category that is not found or has no setting counts as not requiring titles.
    const bool exigeTitulos = !obrigatorio.isNull() && obrigatorio.toInt() == 1;
    data::Query q;
    q.SQL.Add(QStringLiteral("SELECT /*PRG# 6774*/ SUM(VALOR) TOTAL FROM NORVA_FIN.TITULO_PAGAR "));
    q.SQL.Add(QStringLiteral(" WHERE SEQUENCIAL_NOTA_ENTRADA = :sequencial_nota"));
    q.ParamByName(QStringLiteral("sequencial_nota")).SetAsFloat(numero(nota.FieldByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"))));
    q.Open();
    // SUM over no titles still returns one row, holding null, which reads as 0; an invoice with no
    // due dates thus fails where the category requires them.
    const double titulos = numero(q.FieldByName(QStringLiteral("TOTAL")));
    // To the cent: due dates may fall short only where the category does not ask for them,
    // and never add up to more than the invoice.
    const std::int64_t centavosNota = std::llround(total * 100.0), centavosTitulos = std::llround(titulos * 100.0);
    // For an invoice of 1000.00, titles of 1000.00 pass, 900.00 pass only where the category does
    // not require them, and 1100.00 fail in either case.
    if (centavosTitulos == centavosNota || (!exigeTitulos && centavosTitulos < centavosNota)) return;
    const QString textoNota = data::formatFloat(QString::fromLatin1(kFormatoValor), total);
    const QString textoTitulos = data::formatFloat(QString::fromLatin1(kFormatoValor), titulos);
    ui::MessageDlg(QStringLiteral("O total dos vencimentos ( ") + textoTitulos + QStringLiteral(" ) não confere com o ")
                       + QStringLiteral("\r\n") + QStringLiteral("valor total da nota ( ") + textoNota + QStringLiteral(" ) !"),
                   ui::MsgDlgType::Error, ui::mbOK);
    // The invoice returns to editing before the exception stops the caller, so the user can
    // correct the value or the due dates.
    EditaNota();
    throw data::Abort();
}

void TF_NotasEntradaDetalhe::Q_Titulo_PagarAfterOpen(data::DataSet& DataSet)
{
    if (data::Field* valor = DataSet.FindField(QStringLiteral("VALOR"))) {
        data::Field* mascara = DataSet.FindField(QStringLiteral("MASCARA"));
        // The format belongs to the field and not to a row, so the mask of the row current at
        // opening applies to the whole column; with no rows or no MASCARA column it is blank.
        valor->DisplayFormat = mascara && !DataSet.IsEmpty() ? mascara->AsString() : QString();
    }
    for (const char* c : {"VALOR_PAGO", "DESPESAS", "ABATIMENTO", "DESCONTO", "MULTA", "MORA_DIARIA"})
        if (data::Field* f = DataSet.FindField(QString::fromLatin1(c))) f->DisplayFormat = QStringLiteral("##,###,##0.00");
}

void TF_NotasEntradaDetalhe::Q_Titulo_PagarBeforePost(data::DataSet& DataSet)
{
    data::Field& empresa = DataSet.FieldByName(QStringLiteral("Codigo_Empresa"));
    // The code is looked up by itself under the permission condition: a company the user may use
    // comes back unchanged, while for another the field takes whatever the lookup returns for no
    // match.
    empresa.SetAsVariant(U_NORVA::BuscaValor(QStringLiteral("NORVA_FIS.EMPRESA"), QStringLiteral("Codigo_Empresa"),
                                             QStringLiteral("Codigo_Empresa"),
                                             QStringLiteral("norva.permissao_empresa(codigo_empresa) = 1"), empresa.AsVariant()));
}

void TF_NotasEntradaDetalhe::DS_Titulo_PagarStateChange(QObject*)
{
    // The state can change while no invoice table is attached, and the query below needs the
    // current invoice's key.
    if (!MainTable) return;
    data::Query& nota = Nota();
    data::Query q;
    q.SQL.Add(QStringLiteral("SELECT /*PRG# 6774*/ 1 FROM NORVA_MAT.ITEM_ENTRADA "));
    q.SQL.Add(QStringLiteral(" WHERE CODIGO_MATERIAL IS NOT NULL AND SEQUENCIAL_NOTA_ENTRADA = :sequencial_nota_entrada"));
    q.ParamByName(QStringLiteral("sequencial_nota_entrada")).SetAsFloat(numero(nota.FieldByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"))));
    q.Open();
    const bool temMaterial = !q.IsEmpty();
    // There is no else: for returns, and for invoices with status A, the date control keeps the
    // state it had. Otherwise it is enabled only while the invoice has neither due dates in
    // Q_Vencimentos_Nota nor an item with a material code.
    if (Q_Vencimentos_Nota.Active() && nota.FieldByName(QStringLiteral("DESC_ORIGEM")).AsString() != QLatin1String("DEVOLUCAO")
        && nota.FieldByName(QStringLiteral("SITUACAO_NFE")).AsString() != QLatin1String("A"))
        DBDateEdit3->setEnabled(Q_Vencimentos_Nota.IsEmpty() && !temMaterial);
}

}  // namespace invoices
