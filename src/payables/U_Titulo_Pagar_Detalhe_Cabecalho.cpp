// The title detail's header, "Documento" and "Favorecido" rules: look-ups and checks of the
// edits as the user leaves them, their searches, and the amounts computed for a title.

#include "payables/U_Titulo_Pagar.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"

#include "framework/C_PesquisaGlobal.h"
#include "framework/C_PesquisaGlobal5.h"
#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "platform/ui/Application.h"
#include "platform/ui/Color.h"
#include "platform/ui/Dialogs.h"

#include <algorithm>
#include <cmath>

namespace payables {

namespace data = platform::data;
namespace ui = platform::ui;

namespace {

// Accented literals go through here because their bytes in this source are UTF-8; QStringLiteral
// serves for the plain ones.
QString L(const char* s) { return QString::fromUtf8(s); }
// A null result counts as zero, so callers can compare it at once: a missing configuration value
// becomes 0 and a COUNT is tested with n > 0.
double numero(const QVariant& v) { return v.isNull() ? 0.0 : v.toDouble(); }

QVariant valor(const QString& sql, const ParametrosConsulta& params = {}) { return ValorConsulta(sql, params); }

void aviso(const QString& texto, ui::MsgDlgType tipo) { ui::MessageDlg(texto, tipo, ui::mbOK); }

}  // namespace

// ---- computed amounts -----------------------------------------------------------------------

double ArredondaValor(int Decimais, double Valor)
{
    // Scales, rounds to a whole number and scales back. nearbyint follows the current rounding
    // mode, by default halves to the even neighbour: with 2 decimals, 0.125 becomes 12.5, then 12,
    // then 0.12, while 0.375 becomes 37.5, then 38, then 0.38.
    const double escala = std::pow(10.0, Decimais);
    return std::nearbyint(Valor * escala) / escala;
}

// Depends only on the values and the date passed in, so a result can be worked out for whatever
// day the caller gives. The order is base less abatement, plus charges, less discounts, plus the
// slip fee.
double CalculaValorLiquido(const TValoresTitulo& t, const QDate& hoje)
{
    // A title with a settlement date has nothing left to pay, whatever its charges or discounts
    // hold.
    if (t.dataBaixa.isValid()) return 0;
    double base = t.valor;
    // The abatement lowers the base only. A percentage discount further down is still taken from
    // the full t.valor.
    if (t.abatimento > 0) base -= t.abatimento;
    double multa = 0, moraDias = 0, juros = 0, desconto = 0, descontoDiario = 0;
    if (t.vencimentoOriginal.isValid()) {
        QDate referencia = t.vencimentoOriginal;
        // A title due on a weekend may be paid on the following Monday without charges. Due
        // Saturday the 6th and paid Monday the 8th, the reference moves to the 8th and no day is
        // late. On Tuesday the 9th the shift no longer applies, so three days are charged, counted
        // from Saturday.
        if (hoje.dayOfWeek() == Qt::Monday) {
            if (referencia.dayOfWeek() == Qt::Saturday) referencia = referencia.addDays(2);
            else if (referencia.dayOfWeek() == Qt::Sunday) referencia = referencia.addDays(1);
        }
        // The fine is a single amount once the title is late, while the daily charge grows: 4 days
        // late at 2.50 a day adds 10.00. On the reference day itself neither applies.
        if (hoje > referencia) {
            if (t.multa > 0) multa = t.multa;
            if (t.moraDiaria > 0) moraDias = double(referencia.daysTo(hoje)) * t.moraDiaria;
        }
        // Early payment is measured against the original due date, not the shifted reference: 5
        // days early at 2.00 a day gives 10.00.
        if (hoje < t.vencimentoOriginal && t.descontoDiario > 0) descontoDiario = t.descontoDiario * double(hoje.daysTo(t.vencimentoOriginal));
    }
    if (t.valorJuros > 0) juros = t.valorJuros;
    // The limit date is inclusive, and without a valid one the discount is not granted. With valor
    // 1000, abatimento 100 and a discount of 10 %, the result is 100, not 90. A type other than
    // "%" makes the discount a plain amount.
    if (t.dataDesconto.isValid() && hoje <= t.dataDesconto && t.desconto > 0)
        desconto = t.descTipoDesconto == "%" ? t.desconto / 100.0 * t.valor : t.desconto;
    const double bruto = base + multa + moraDias + juros;
    double liquido;
    // Without an abatement both discounts are subtracted; with one, the dated discount displaces
    // the daily one. For valor 1000, dated discount 50 and daily discount 10, the result is 940
    // with no abatement and 850 with an abatement of 100.
    if (t.abatimento <= 0) liquido = bruto - desconto - descontoDiario;
    else liquido = desconto > 0 ? bruto - desconto : bruto - descontoDiario;
    // The slip fee is added last, so no discount or charge is computed on it.
    return liquido + t.taxaBoleto;
}

// Replaces characters one for one, so the length and positions stay the same: "Nº 12/É" becomes
// "N. 12/E". Characters outside the two tables, such as "ç", pass through unchanged.
QString LimpaNumeroTitulo(const QString& Numero)
{
    static const QString ponto = QStringLiteral("$@^`~ª´º");
    static const std::pair<QString, QChar> vogais[] = {
        {L("ÀÁÂÃÄ"), 'A'}, {L("ÈÉÊË"), 'E'}, {L("ÌÍÎÏ"), 'I'}, {L("ÒÓÔÕÖ"), 'O'}, {L("ÙÚÛÜ"), 'U'},
        {L("àáâãä"), 'a'}, {L("èéêë"), 'e'}, {L("ìíîï"), 'i'}, {L("òóôõö"), 'o'}, {L("ùúûü"), 'u'}};
    QString s = Numero;
    for (QChar& c : s) {
        if (ponto.contains(c)) {
            c = '.';
            // A character turned into a dot needs no vowel look-up.
            continue;
        }
        // The loop may run on after a match, because the plain letter just written is in none of
        // the accented sets.
        for (const auto& [de, para] : vogais)
            if (de.contains(c)) c = para;
    }
    return s;
}

// Takes a snapshot of the current record's fields, unsaved edits included, so that
// CalculaValorLiquido needs no access to the form or its dataset. A field added to the calculation
// must be copied here too.
TValoresTitulo TF_Titulo_Pagar_Detalhe::valores() const
{
    TValoresTitulo t;
    t.valor = campo("VALOR").AsFloat();
    t.abatimento = campo("ABATIMENTO").AsFloat();
    t.multa = campo("MULTA").AsFloat();
    t.moraDiaria = campo("MORA_DIARIA").AsFloat();
    t.valorJuros = campo("VALOR_JUROS").AsFloat();
    t.desconto = campo("DESCONTO").AsFloat();
    t.descontoDiario = campo("DESCONTO_DIARIO").AsFloat();
    t.taxaBoleto = campo("TAXA_BOLETO").AsFloat();
    t.descTipoDesconto = campo("DESC_TIPO_DESCONTO").AsString();
    t.vencimentoOriginal = campo("DATA_VENCIMENTO_ORIGINAL").AsDate();
    t.dataDesconto = campo("DATA_DESCONTO").AsDate();
    t.dataBaixa = campo("DATA_BAIXA").AsDate();
    return t;
}

double TF_Titulo_Pagar_Detalhe::CalculaValorLiquidoTitulo() { return CalculaValorLiquido(valores(), TF_Titulo_Pagar::Hoje()); }

// Called by the exit handlers of the amounts after they have settled which fields hold a value.
// Any zeroing of a competing field must come before this call, or the net amount would count both.
void TF_Titulo_Pagar_Detalhe::Calcula_Valor_Liquido()
{
    // The query is closed before its key is set so that Open runs it again for the current title.
    Q_ValorAtualizado.Close();
    Q_ValorAtualizado.ParamByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).SetAsFloat(campo("SEQUENCIAL_TITULO_PAGAR").AsFloat());
    Q_ValorAtualizado.Open();
    // While the record is only being viewed the query is still refreshed, but no field is written.
    if (!emEdicao()) return;
    // The updated amount comes from the database query, whereas the net amount is computed here
    // from the field values as they stand on the form.
    campo("VALOR_ATUALIZADO").SetAsFloat(Q_ValorAtualizado.Fields(0).AsFloat());
    campo("VALOR_LIQUIDO").SetAsFloat(CalculaValorLiquidoTitulo());
}

// Adds up the gross value of the payments that have no modality linked, counting reversals as
// negative.
double TF_Titulo_Pagar_Detalhe::TotalBaixadoSemModalidade()
{
    // The history stays open on the row it was on: the payments tab shows it.
    const int linha = Q_Baixa.Active() ? Q_Baixa.RecNo() : 0;
    Q_Baixa.Close();
    Q_Baixa.SQL.SetText(sql_baixa);
    U_NORVA::SubstituiTextoSQL(Q_Baixa, QStringLiteral("/*FILTRO*/"),
                               QStringLiteral("AND pagamento_titulo.id_titulo_pagar_modalidade is null"));
    Q_Baixa.ParamByName(QStringLiteral("SEQUENCIAL")).SetAsFloat(campo("SEQUENCIAL_TITULO_PAGAR").AsFloat());
    Q_Baixa.ParamByName(QStringLiteral("HOJE")).SetAsDate(U_NORVA::RetornaDataServidor().date());
    Q_Baixa.Open();
    Q_Baixa.DisableControls();
    // Bound controls stay detached during the scan and are attached again when the function ends,
    // even if reading a row throws. The guard also outlives the repositioning below, so the
    // controls do not follow the cursor from row to row.
    struct Reabilita {
        data::Query& q;
        ~Reabilita() { q.EnableControls(); }
    } reabilita{Q_Baixa};
    double total = 0;
    for (Q_Baixa.First(); !Q_Baixa.Eof(); Q_Baixa.Next()) {
        const double v = Q_Baixa.FieldByName(QStringLiteral("VALOR_BRUTO")).AsFloat();
        // A reversal cancels the payment it undoes: rows of 100, 40 and a reversed 40 give a total
        // of 100.
        total += Q_Baixa.FieldByName(QStringLiteral("ESTORNO")).AsFloat() != 0 ? -v : v;
    }
    // The filter can leave fewer rows than before, so the old position is clamped: row 7 of a
    // result that now has 3 rows becomes row 3. A query that was closed starts at its first row.
    if (linha > 0 && !Q_Baixa.IsEmpty()) Q_Baixa.SetRecNo(std::min(linha, Q_Baixa.RecordCount()));
    else Q_Baixa.First();
    return total;
}

double TF_Titulo_Pagar_Detalhe::RetornaCotacaoIndice(const QVariant& Indice)
{
    const QVariant v = valor(QStringLiteral("SELECT /*PRG #4044*/ NORVA_FIN.VALOR_INDICE(:INDICE, :HOJE) FROM DUAL"),
                             {{QStringLiteral("INDICE"), data::Value::fromVariant(Indice)},
                              {QStringLiteral("HOJE"), data::Value(U_NORVA::RetornaDataServidor().date())}});
    // With no quotation for the day, the rate is 1, so multiplying by it leaves the amount as it
    // was.
    return v.isNull() ? 1.0 : v.toDouble();
}

// ---- companies and species ------------------------------------------------------------------

void TF_Titulo_Pagar_Detalhe::VerificaEmpresaPermitida(double Empresa, QWidget* Controle)
{
    // COUNT(*) returns a row even when nothing matches, so a company that is not permitted shows
    // up as 0, not as null.
    const double n = numero(valor(QStringLiteral("SELECT /*PRG #4044*/ COUNT(*) FROM NORVA.EMPRESAS_PERMITIDAS WHERE CODIGO_EMPRESA = :E"),
                                  {{QStringLiteral("E"), data::Value(Empresa)}}));
    if (n > 0) return;
    // Focus has to move before the throw, since nothing after it runs. Controle may be null; then
    // the caller only gets the exception.
    if (Controle && ui::canFocus(Controle)) SetActiveControl(Controle);
    throw data::DataError(L("Empresa não permitida!"));
}

// Applies the collection location fixed for this user and company. It reads CODIGO_EMPRESA, so the
// company must be settled first, and it writes fields, so the dataset must be in edit, which
// DBEdit20Exit checks before calling.
void TF_Titulo_Pagar_Detalhe::AplicaLocalCobrancaUsuario()
{
    if (!MainTable || campo("ORIGEM").AsString() != "M") return;
    const QVariant local = valor(QStringLiteral("SELECT /*PRG #4044*/ CODIGO_EMPRESA_LOCAL FROM NORVA_FIN.PARAMETRO_LOCAL_COBRANCA "
                                                "WHERE CODIGO_EMPRESA = :E AND UPPER(USUARIO) = UPPER(:U)"),
                                 {{QStringLiteral("E"), data::Value(campo("CODIGO_EMPRESA").AsFloat())},
                                  {QStringLiteral("U"), data::Value(U_NORVA::RetornaUsuario())}});
    // No fixed location, so the edit and its search button are open to the user. This also undoes
    // a lock left by a previous company.
    if (local.isNull()) {
        DBEdit13->setEnabled(true);
        ui::setColor(DBEdit13, ui::clWindow);
        B_Local->setEnabled(true);
        return;
    }
    // The fixed location is filled in on a new title or where none is set (0). An existing title
    // keeps the location it has, though the edit is locked below in either case.
    if (MainTable->State() == data::DataSetState::Insert || campo("CODIGO_EMPRESA_LOCAL").AsFloat() == 0) {
        campo("CODIGO_EMPRESA_LOCAL").SetAsFloat(local.toDouble());
        campo("RAZAO_SOCIAL_LOCAL").SetAsVariant(U_NORVA::BuscaValor(QStringLiteral("NORVA_FIS.EMPRESA"), QStringLiteral("Razao_social"),
                                                                     QStringLiteral("Codigo_Empresa"), QString(), local));
    }
    DBEdit13->setEnabled(false);
    ui::setColor(DBEdit13, ui::clMenu);
    B_Local->setEnabled(false);
}

void TF_Titulo_Pagar_Detalhe::DBEdit20Exit(QObject*)
{
    if (DBEdit20->Text().trimmed().isEmpty() || !emEdicao()) return;
    // This throws for a company that is not permitted, so the location and the name are looked up
    // only for an accepted one.
    VerificaEmpresaPermitida(campo("CODIGO_EMPRESA").AsFloat(), DBEdit20);
    AplicaLocalCobrancaUsuario();
    campo("Razao_Social_Empresa").SetAsVariant(U_NORVA::BuscaValor(QStringLiteral("NORVA_FIS.EMPRESA"), QStringLiteral("Razao_social"),
                                                                   QStringLiteral("Codigo_Empresa"), QString(), campo("CODIGO_EMPRESA").AsFloat()));
}

void TF_Titulo_Pagar_Detalhe::DBEdit13Exit(QObject*)
{
    if (DBEdit13->Text().trimmed().isEmpty() || !emEdicao()) return;
    VerificaEmpresaPermitida(campo("CODIGO_EMPRESA_LOCAL").AsFloat(), DBEdit13);
    campo("Razao_Social_Local").SetAsVariant(U_NORVA::BuscaValor(QStringLiteral("NORVA_FIS.EMPRESA"), QStringLiteral("Razao_social"),
                                                                 QStringLiteral("Codigo_Empresa"), QString(),
                                                                 campo("CODIGO_EMPRESA_LOCAL").AsFloat()));
}

void TF_Titulo_Pagar_Detalhe::DBEdit15Exit(QObject*)
{
    // Stays null for a blank edit as well as for a species with no row for this user, so both end
    // in the refusal below.
    QVariant descricao;
    if (!DBEdit15->Text().trimmed().isEmpty() && emEdicao())
        // The look-up takes no subquery in its condition: the user's row is joined instead.
        descricao = U_NORVA::BuscaValor(
            QStringLiteral("NORVA_FIN.ESPECIE_TITULO E, norva_fin.especie_titulo_usuario U"), QStringLiteral("E.Descricao"),
            QStringLiteral("E.Codigo_Especie"),
            QStringLiteral("U.id_especie_titulo = E.sequencial_especie_titulo AND U.usuario = :USUARIO"),
            campo("CODIGO_ESPECIE").AsString(), {{QStringLiteral("USUARIO"), U_NORVA::RetornaUsuario().trimmed().toUpper()}});
    // The code and its description are cleared together so that no stale description is left
    // beside an empty code. Abort then stops the exit after the message has been shown.
    if (descricao.isNull()) {
        aviso(QString::fromUtf8(msg::EspecieNaoPermitida), ui::MsgDlgType::Information);
        DBEdit15->SetText(QString());
        if (emEdicao()) {
            campo("CODIGO_ESPECIE").Clear();
            campo("DESCRICAO_ESPECIE_TITULO").Clear();
        }
        throw data::Abort();
    }
    campo("Descricao_Especie_Titulo").SetAsVariant(descricao);
}

// ---- supplier, number, contract, bank, currency ---------------------------------------------

void TF_Titulo_Pagar_Detalhe::DBEdit2Exit(QObject*)
{
    // A blank code is accepted here without a message; only a code that was typed is looked up.
    if (DBEdit2->Text().trimmed().isEmpty() || !emEdicao()) return;
    data::Query q;
    // In the WHERE clause SITUACAO is the table's own column, since a select alias is not visible
    // there. The function's result, under the same alias, is read as Fields(4) and tells whether
    // the supplier is blocked.
    q.SQL.SetText(QStringLiteral("SELECT /*PRG #4044*/ RAZAO_SOCIAL, CGC, TIPO_PESSOA, ID_ENTIDADE, "
                                 "NORVA_MAT.SITUACAO_FORNECEDOR(CODIGO_FORNECEDOR) SITUACAO FROM NORVA_MAT.FORNECEDOR "
                                 "WHERE CODIGO_FORNECEDOR = :CODIGO AND SITUACAO = 'A'"));
    q.ParamByName(QStringLiteral("CODIGO")).SetAsFloat(campo("CODIGO_FORNECEDOR").AsFloat());
    q.Open();
    // A supplier that is missing or not in situation 'A' only blanks the name; neither a message
    // nor an exception comes from here.
    if (q.IsEmpty()) {
        campo("Razao_Social_Fornecedor").Clear();
        return;
    }
    campo("Razao_Social_Fornecedor").setValue(q.Fields(0).value());
    campo("CGC_FORNECEDOR").setValue(q.Fields(1).value());
    campo("TIPO_PESSOA_FORNECEDOR").setValue(q.Fields(2).value());
    // A supplier with no entity linked skips this check. One whose entity is inactive is refused
    // with an error.
    if (!q.Fields(3).IsNull() && U_NORVA::EntidadeAtiva(q.Fields(3).AsFloat()) == 0) {
        aviso(QString::fromUtf8(msg::EntidadeInativa), ui::MsgDlgType::Error);
        throw data::Abort();
    }
    if (q.Fields(4).AsString() == "B") {
        ui::application().MessageBox(L("Não é possível realizar esta operação com um fornecedor bloqueado"), L("Fornecedor bloqueado"),
                                     ui::MB_OK | ui::MB_ICONWARNING);
        if (ui::canFocus(DBEdit2)) SetActiveControl(DBEdit2);
        throw data::Abort();
    }
}

void TF_Titulo_Pagar_Detalhe::DBEdit1Exit(QObject*)
{
    if (!emEdicao()) return;
    // The field is written only when the cleaned text differs from it, so leaving an edit that is
    // already clean changes nothing in the record.
    const QString limpo = LimpaNumeroTitulo(DBEdit1->Text());
    if (limpo != campo("NUMERO_TITULO").AsString()) campo("NUMERO_TITULO").SetAsString(limpo);
}

void TF_Titulo_Pagar_Detalhe::DBEdit18Exit(QObject*)
{
    // The contract is checked only for titles whose origin is "T".
    if (DBEdit18->Text().trimmed().isEmpty() || !emEdicao() || RG_Origem->Value() != "T") return;
    // Accepts a contract of the three listed types that belongs to the title's supplier or to no
    // supplier. The IS NULL test is needed because a comparison with null is never true in SQL. Of
    // the two brackets at the end of the text, the first belongs to the SQL and the second closes
    // the raw string.
    const double n = numero(valor(QStringLiteral(R"(SELECT /*PRG #4044*/ COUNT(*) FROM norva_fin.contrato C
  JOIN norva_fin.tipo_contrato TC ON TC.id_tipo_contrato = C.id_tipo_contrato
 WHERE C.id_contrato = :CONTRATO AND TC.tipo IN ('FO', 'DP', 'CG')
   AND (C.codigo_fornecedor = :FORNECEDOR OR C.codigo_fornecedor IS NULL))"),
                                  {{QStringLiteral("CONTRATO"), data::Value(campo("ID_CONTRATO").AsFloat())},
                                   {QStringLiteral("FORNECEDOR"), data::Value(campo("CODIGO_FORNECEDOR").AsFloat())}}));
    if (n > 0) return;
    aviso(QString::fromUtf8(msg::ContratoOutroFornecedor), ui::MsgDlgType::Warning);
    if (ui::canFocus(DBEdit18)) SetActiveControl(DBEdit18);
    throw data::Abort();
}

void TF_Titulo_Pagar_Detalhe::DBEdit10Exit(QObject*)
{
    if (DBEdit10->Text().trimmed().isEmpty() || !emEdicao()) return;
    campo("Nome_Banco").SetAsVariant(U_NORVA::BuscaValor(QStringLiteral("NORVA_FIN.Banco"), QStringLiteral("Nome"),
                                                         QStringLiteral("Codigo_Banco"), QString(), campo("CODIGO_BANCO").AsFloat()));
}

// Leaving the currency refreshes its description, the day's quotation and the exchange panel. The
// part after the first block also runs outside edit, so the labels and the panel match the record
// shown.
void TF_Titulo_Pagar_Detalhe::DBEdit4Exit(QObject*)
{
    if (emEdicao()) {
        if (!DBEdit4->Text().trimmed().isEmpty()) {
            campo("DESCRICAO_INDICE").SetAsVariant(U_NORVA::BuscaValor(QStringLiteral("NORVA_FIN.indice"), QStringLiteral("Descricao"),
                                                                       QStringLiteral("Codigo_Indice"), QString(),
                                                                       campo("CODIGO_INDICE").AsFloat()));
        } else {
            // An empty currency is warned about and focus returns to the edit, but there is no
            // Abort: the code below still runs and hides the quotation.
            aviso(QStringLiteral("Moeda Inválida"), ui::MsgDlgType::Warning);
            if (ui::canFocus(DBEdit4)) SetActiveControl(DBEdit4);
        }
        // The other amounts take over the display format of VALOR so that they all show it the
        // same way.
        const QString formato = campo("VALOR").DisplayFormat;
        for (const char* c : {"MULTA", "MORA_DIARIA", "DESPESAS", "ABATIMENTO"}) campo(c).DisplayFormat = formato;
    }
    const QVariant nacional = U_NORVA::RetornaConfiguracao(QStringLiteral("MOEDA_NACIONAL"));
    const QVariant estrangeira = U_NORVA::RetornaConfiguracao(QStringLiteral("MOEDA_ESTRANGEIRA1"));
    // True for a currency that is neither the national nor the first foreign one. With those set
    // to 1 and 2, index 5 gives true, while 2 or an empty index gives false.
    const bool terceira = !campo("CODIGO_INDICE").IsNull() && campo("CODIGO_INDICE").AsFloat() != numero(nacional)
                          && campo("CODIGO_INDICE").AsFloat() != numero(estrangeira);
    if (terceira && emEdicao()) {
        // Builds the date, a dash and the rate with three decimals, such as 5.250, using the
        // session's decimal separator. Oracle joins a null as empty text, so a missing rate leaves
        // only the date and the dash.
        const QVariant cotacao = valor(QStringLiteral("SELECT /*PRG #4044*/ TO_CHAR(TRUNC(SYSDATE), 'DD/MM/YYYY') || ' - ' || "
                                                      "TO_CHAR(NORVA_FIN.VALOR_INDICE(:INDICE, TRUNC(SYSDATE)), 'FM9990D000') FROM DUAL"),
                                       {{QStringLiteral("INDICE"), data::Value(campo("CODIGO_INDICE").AsFloat())}});
        campo("COTACAO_DIA").SetAsVariant(cotacao);
    }
    Label45->setVisible(terceira);
    DBText28->setVisible(terceira);
    AjustaFechamentoCambio();
}

// Shows the exchange panel for currencies other than the national one. When the panel is hidden,
// its two fields are emptied so that a title in national currency does not keep values the user
// cannot see.
void TF_Titulo_Pagar_Detalhe::AjustaFechamentoCambio()
{
    bool visivel = false;
    try {
        const double nacional = numero(valor(QStringLiteral("SELECT /*PRG #4044*/ moeda_nacional FROM NORVA.CONFIG_NORVA")));
        visivel = campo("CODIGO_INDICE").AsFloat() != nacional;
    } catch (const std::exception&) {
        visivel = false;
    }
    pnlFechamentoCambio->setVisible(visivel);
    // With no open dataset or no record there is nothing to empty.
    if (visivel || !MainTable || !MainTable->Active() || MainTable->IsEmpty()) return;
    // Leaves when both fields are already empty. Without this test, merely viewing a title in
    // national currency would put the record into edit at the next line.
    if (campo("DATA_FECHAMENTO_CAMBIO").IsNull() && campo("VALOR_FECHAMENTO_CAMBIO").AsFloat() == 0) return;
    if (!emEdicao()) MainTable->Edit();
    campo("DATA_FECHAMENTO_CAMBIO").Clear();
    campo("VALOR_FECHAMENTO_CAMBIO").SetAsFloat(0);
}

// ---- dates ----------------------------------------------------------------------------------

void TF_Titulo_Pagar_Detalhe::DBDateEdit2Exit(QObject*)
{
    // The original due date is only a first suggestion: it is copied while the due date is still
    // empty and never replaces one already given.
    if (!emEdicao() || !ui::canFocus(DBDateEdit3) || !campo("Data_Vencimento").IsNull()) return;
    if (campo("DATA_VENCIMENTO_ORIGINAL").IsNull()) return;
    campo("Data_Vencimento").setValue(campo("DATA_VENCIMENTO_ORIGINAL").value());
}

void TF_Titulo_Pagar_Detalhe::DBDateEdit3Exit(QObject*)
{
    // The due date is mandatory, so this case aborts. The discount check further down only warns,
    // clears the limit and moves the focus.
    if (campo("Data_Vencimento").IsNull()) {
        aviso(L("Atenção! Informe a data de vencimento! "), ui::MsgDlgType::Information);
        if (ui::canFocus(DBDateEdit3)) SetActiveControl(DBDateEdit3);
        throw data::Abort();
    }
    const QDate desconto = campo("DATA_DESCONTO").AsDate();
    // A limit equal to the due date is allowed; only a later one is cleared.
    if (desconto.isValid() && desconto > campo("Data_Vencimento").AsDate()) {
        aviso(L("ATENÇÃO: A Data Limite para o Desconto não pode ser maior que a Data de Vencimento do Título!"),
              ui::MsgDlgType::Information);
        if (emEdicao()) campo("DATA_DESCONTO").Clear();
        if (ui::canFocus(DBDateEdit4)) SetActiveControl(DBDateEdit4);
    }
}

void TF_Titulo_Pagar_Detalhe::DBEdit8Exit(QObject*)
{
    const QDate desconto = campo("DATA_DESCONTO").AsDate();
    // The null test matters because an invalid QDate sorts before every valid one, so a title with
    // no due date would otherwise trigger the warning. DBDateEdit3Exit needs no such test, having
    // already aborted in that case.
    if (desconto.isValid() && !campo("Data_Vencimento").IsNull() && desconto > campo("Data_Vencimento").AsDate()) {
        aviso(L("ATENÇÃO: A Data Limite para o Desconto não pode ser maior que a Data de Vencimento do Título!"),
              ui::MsgDlgType::Information);
        if (emEdicao()) campo("DATA_DESCONTO").Clear();
        if (ui::canFocus(DBDateEdit4)) SetActiveControl(DBDateEdit4);
    }
    // Comes after the check above so that a limit date just cleared no longer grants the discount
    // in the net amount.
    Calcula_Valor_Liquido();
}

void TF_Titulo_Pagar_Detalhe::AjustaDataEmissao()
{
    // The list form decides from the current record whether the issue date may be changed; the
    // colour then follows the same answer.
    const bool on = lista_->habilitarDataEmissao(*MainTable);
    DBDateEdit1->setEnabled(on);
    ui::setColor(DBDateEdit1, on ? ui::clWindow : ui::clBtnFace);
}

// ---- charges and discounts ------------------------------------------------------------------

void TF_Titulo_Pagar_Detalhe::dbMultaPercExit(QObject*)
{
    // A percentage above zero overwrites the fine with an amount derived from VALOR. At zero, a
    // fine typed in directly is left alone.
    if (emEdicao() && campo("JUROS_MULTA").AsFloat() > 0)
        campo("MULTA").SetAsFloat(ValorPercentual(campo("JUROS_MULTA").AsFloat(), campo("VALOR").AsFloat()));
    Calcula_Valor_Liquido();
}

void TF_Titulo_Pagar_Detalhe::dbMoraPercExit(QObject*)
{
    if (!emEdicao()) return;
    if (campo("JUROS_MORA").AsFloat() > 0)
        campo("MORA_DIARIA").SetAsFloat(ValorPercentual(campo("JUROS_MORA").AsFloat(), campo("VALOR").AsFloat()));
    // Daily interest and a fixed interest amount exclude each other, since the calculation would
    // add both. Leaving this edit favours the daily one; DBEdit12Exit does the reverse.
    if (campo("Mora_Diaria").AsFloat() != 0 && campo("Valor_Juros").AsFloat() != 0) campo("Valor_Juros").SetAsFloat(0);
    Calcula_Valor_Liquido();
}

void TF_Titulo_Pagar_Detalhe::DBEdit12Exit(QObject*)
{
    if (!emEdicao()) return;
    // The percentage is cleared along with the daily amount. If it stayed, the next run of
    // dbMoraPercExit, which DBEdit7Exit also starts, would rebuild the daily interest from it and
    // wipe the fixed amount.
    if (campo("Valor_Juros").AsFloat() != 0 && campo("Mora_Diaria").AsFloat() != 0) {
        campo("Mora_Diaria").SetAsFloat(0);
        campo("Juros_Mora").SetAsFloat(0);
    }
    Calcula_Valor_Liquido();
}

void TF_Titulo_Pagar_Detalhe::DBEdit9Exit(QObject*) { Calcula_Valor_Liquido(); }

void TF_Titulo_Pagar_Detalhe::DBEdit16Exit(QObject*)
{
    if (!emEdicao()) return;
    // The daily and the dated discount exclude each other, and the one entered last wins. Here the
    // daily one stays, so the dated discount goes together with its limit date.
    if (campo("Desconto_Diario").AsFloat() > 0 && campo("Desconto").AsFloat() > 0) {
        campo("Desconto").SetAsFloat(0);
        campo("Data_Desconto").Clear();
    }
    Calcula_Valor_Liquido();
}

void TF_Titulo_Pagar_Detalhe::VelmarDBCalcEdit4Exit(QObject*)
{
    if (!emEdicao()) return;
    // A dated discount opens its type and limit date and removes the daily discount. Without one,
    // the limit date is cleared and focus goes to the daily discount instead.
    if (campo("DESCONTO").AsFloat() != 0) {
        // The controls are enabled before the focus is moved, because a disabled control cannot
        // take it.
        habilita({DBDateEdit4, DBComboBox1}, true);
        ui::setColor(DBComboBox1, ui::clWindow);
        if (campo("Desconto_Diario").AsFloat() != 0) campo("Desconto_Diario").SetAsFloat(0);
        Calcula_Valor_Liquido();
        if (ui::canFocus(DBComboBox1)) SetActiveControl(DBComboBox1);
    } else {
        campo("DATA_DESCONTO").Clear();
        habilita({DBDateEdit4, DBComboBox1}, false);
        ui::setColor(DBComboBox1, ui::clMenu);
        Calcula_Valor_Liquido();
        if (ui::canFocus(DBEdit16)) SetActiveControl(DBEdit16);
    }
}

void TF_Titulo_Pagar_Detalhe::DBComboBox1Exit(QObject*)
{
    if (!emEdicao()) return;
    // Repeats the rule of VelmarDBCalcEdit4Exit after the discount type has been chosen, as
    // switching between "%" and an amount changes the net value. Focus then goes on to the limit
    // date.
    if (campo("DESCONTO").AsFloat() != 0) {
        DBDateEdit4->setEnabled(true);
        if (campo("Desconto_Diario").AsFloat() != 0) campo("Desconto_Diario").SetAsFloat(0);
        Calcula_Valor_Liquido();
        if (ui::canFocus(DBDateEdit4)) SetActiveControl(DBDateEdit4);
    } else {
        campo("DATA_DESCONTO").Clear();
        DBDateEdit4->setEnabled(false);
        Calcula_Valor_Liquido();
        if (ui::canFocus(DBEdit16)) SetActiveControl(DBEdit16);
    }
}

void TF_Titulo_Pagar_Detalhe::dbEdtTaxaBoletoExit(QObject*)
{
    if (emEdicao() && campo("TAXA_BOLETO").AsFloat() != 0) Calcula_Valor_Liquido();
}

// Runs when the title's value changes. The percentage charges are worked out again for every title
// in edit; the exchange amounts are filled in only while a title is being inserted.
void TF_Titulo_Pagar_Detalhe::DBEdit7Exit(QObject*)
{
    if (!emEdicao()) return;
    GeraCustoTituloPagar();
    // The fine and the daily interest derive from VALOR, so their own exit handlers are run again.
    // Each of them ends by recomputing the net amount.
    dbMultaPercExit(DBEdit7);
    dbMoraPercExit(DBEdit7);
    if (MainTable->State() != data::DataSetState::Insert) return;
    Q_Cotacao.Close();
    Q_Cotacao.ParamByName(QStringLiteral("ORIGEM")).SetAsString(RG_Origem->Value());
    // VALOR_CAMBIO goes in as a parameter here and is overwritten by the query's first column at
    // the end, so the query has to be opened before that assignment.
    Q_Cotacao.ParamByName(QStringLiteral("VALOR")).SetAsFloat(campo("VALOR_CAMBIO").AsFloat());
    // The HOJE parameter receives the issue date, while RetornaCotacaoIndice takes its rate at the
    // server's current date.
    Q_Cotacao.ParamByName(QStringLiteral("HOJE")).SetAsDate(campo("DATA_EMISSAO").AsDate());
    Q_Cotacao.ParamByName(QStringLiteral("CODIGO_INDICE")).SetAsFloat(campo("CODIGO_INDICE").AsFloat());
    Q_Cotacao.Open();
    const double r = RetornaCotacaoIndice(campo("CODIGO_INDICE").AsVariant());
    const double v = campo("VALOR").AsFloat();
    // The rate goes to one field or the other depending on the index. With v = 100 and r = 5, an
    // index other than 1 gives valor_total 100 and valor_titulo 500; index 1 gives 500 and 100.
    if (campo("CODIGO_INDICE").AsFloat() != 1) {
        campo("valor_total").SetAsFloat(v);
        campo("valor_titulo").SetAsFloat(v * r);
    } else {
        campo("valor_total").SetAsFloat(v * r);
        campo("valor_titulo").SetAsFloat(v);
    }
    // Replaces the updated amount that Calcula_Valor_Liquido wrote a moment ago through the two
    // handlers above, so this assignment must stay after them.
    campo("valor_atualizado").SetAsFloat(v * r);
    campo("valor_aberto").SetAsFloat(v);
    campo("valor_cambio").setValue(Q_Cotacao.Fields(0).value());
    campo("cotacao_hoje").setValue(Q_Cotacao.Fields(1).value());
}

// ---- favoured party and sales order ---------------------------------------------------------

void TF_Titulo_Pagar_Detalhe::edtFavorecidoExit(QObject*)
{
    // No favoured party entered, so there is nothing to look up and no message.
    if (campo("CODIGO_FAVORECIDO").AsFloat() == 0) return;
    // T is the title's supplier and F the favoured party. A row exists only if the supplier's
    // entity has an account registered in favour of F's entity, so a supplier that exists but has
    // no such account is refused as well.
    const auto registro = U_NORVA::BuscaRegistro(
        QStringLiteral("NORVA_FIN.CONTA_CORRENTE_ENTIDADE CCE, NORVA_MAT.FORNECEDOR F, NORVA_MAT.FORNECEDOR T, NORVA_FIN.BANCO B"),
        QStringLiteral("F.ID_ENTIDADE, F.RAZAO_SOCIAL, F.CGC, F.TIPO_PESSOA, CCE.CODIGO_BANCO, CCE.AGENCIA, CCE.DIGITO_AGENCIA, "
                       "CCE.CONTA, CCE.DIGITO_CONTA, B.NOME, CCE.TIPO_PESSOA_FAVORECIDO"),
        QStringLiteral("F.CODIGO_FORNECEDOR"),
        QStringLiteral("CCE.ID_ENTIDADE = T.ID_ENTIDADE AND CCE.ID_ENTIDADE_FAVORECIDO = F.ID_ENTIDADE AND "
                       "B.CODIGO_BANCO = CCE.CODIGO_BANCO AND T.CODIGO_FORNECEDOR = :FORNECEDOR"),
        campo("CODIGO_FAVORECIDO").AsFloat(), {{QStringLiteral("FORNECEDOR"), campo("CODIGO_FORNECEDOR").AsFloat()}});
    const bool edita = emEdicao();
    if (!registro) {
        // The exception below follows in any case; the fields are blanked only when the record can
        // be written.
        if (edita)
            for (const char* c : {"RAZAO_FAVORECIDO", "CGC_FAVORECIDO", "BANCO_FAV", "CODIGO_AGENCIA_FAV", "CONTA_CORRENTE_FAV"})
                campo(c).Clear();
        aviso(L("Favorecido inválido, ou não ativo no Sistema!"), ui::MsgDlgType::Warning);
        throw data::Abort();
    }
    auto t = [&](const char* n) { return registro->ParamByName(QString::fromLatin1(n)).AsString(); };
    if (edita) {
        campo("RAZAO_FAVORECIDO").SetAsString(t("RAZAO_SOCIAL"));
        campo("CGC_FAVORECIDO").SetAsString(t("CGC"));
        // These texts are joined for display, such as agency 1234 with digit 5 as "1234-5". The
        // _CCE fields below keep the same parts separately, so nobody has to split them again.
        campo("BANCO_FAV").SetAsString(t("CODIGO_BANCO") + "-" + t("NOME"));
        campo("CODIGO_AGENCIA_FAV").SetAsString(t("AGENCIA") + "-" + t("DIGITO_AGENCIA"));
        campo("CONTA_CORRENTE_FAV").SetAsString(t("CONTA") + "-" + t("DIGITO_CONTA"));
        campo("CODIGO_BANCO_FAVORECIDO_CCE").SetAsString(t("CODIGO_BANCO"));
        campo("TIPO_PESSOA_FAVORECIDO_CCE").SetAsString(t("TIPO_PESSOA_FAVORECIDO"));
        campo("CONTA_FAVORECIDO_CCE").SetAsString(t("CONTA"));
        campo("DIGITO_CONTA_FAVORECIDO_CCE").SetAsString(t("DIGITO_CONTA"));
        campo("AGENCIA_FAVORECIDO_CCE").SetAsString(t("AGENCIA"));
        campo("DIGITO_AGENCIA_CCE").SetAsString(t("DIGITO_AGENCIA"));
    }
    // The caption and the mask follow the type of person even outside edit, because they only
    // affect how the number is shown. Every type other than "J" is treated as "F".
    const QString tipo = t("TIPO_PESSOA");
    lblCNPJ->SetCaption(tipo == "J" ? QStringLiteral("CNPJ") : QStringLiteral("CPF"));
    Q_Aux.Close();
    Q_Aux.ParamByName(QStringLiteral("TIPO_ENTIDADE")).SetAsString(tipo == "J" ? QStringLiteral("J") : QStringLiteral("F"));
    Q_Aux.Open();
    // With no mask registered the field gets an empty one, so a mask from the previous favoured
    // party does not remain.
    campo("CGC_FAVORECIDO").EditMask = Q_Aux.IsEmpty() ? QString() : Q_Aux.Fields(0).AsString();
}

// Works only on the form's text and label, not on the dataset, so it needs no edit check. A blank
// or unknown order leaves the caption empty.
void TF_Titulo_Pagar_Detalhe::edtOrdemExpExit(QObject*)
{
    lblOrdemVenda->SetCaption(edtOrdemExp->Text().trimmed().isEmpty()
                                  ? QString()
                                  : U_NORVA::BuscaValor(QStringLiteral("norva_ven.ordem_venda"), QStringLiteral("Descricao"),
                                                        QStringLiteral("id_ordem_Venda"), QString(), edtOrdemExp->Text().trimmed())
                                        .toString());
}

void TF_Titulo_Pagar_Detalhe::ExibeOrdemVenda()
{
    // Only a title settled against receivables carries a sales order.
    const double n = numero(valor(QStringLiteral(R"(SELECT /*PRG #4044*/ COUNT(*)
  FROM norva_fin.transacao_titulo_pagar TTP
  JOIN norva_fin.transacao_receber_pagar TRP ON TRP.id_transacao_titulo_pagar = TTP.id_transacao_titulo_pagar
  JOIN norva_fin.recebimento_fatura RF ON RF.id_recebimento_fatura = TRP.id_recebimento_fatura
  JOIN norva_fin.TRANSACAO_TIPO_BAIXA TTB ON TTB.id_transacao_liquidacao = RF.id_transacao_liquidacao
  JOIN norva_fin.transacao_liquidacao TL ON TL.id_transacao_liquidacao = TTB.id_transacao_liquidacao
  JOIN norva_fin.tipo_baixa TB ON TB.id_tipo_baixa = TTB.id_tipo_baixa
 WHERE TTP.sequencial_titulo_pagar = :CHAVE
   AND TB.tipo = 'CD')"),
                                  {{QStringLiteral("CHAVE"), data::Value(campo("SEQUENCIAL_TITULO_PAGAR").AsFloat())}}));
    pnlOrdemVenda->setVisible(n > 0);
}

// ---- searches -------------------------------------------------------------------------------

namespace {

// A generation-5 search; null when the user gave up.
QVariant pesquisa5(const QString& sql, int resultado, int coluna, int operador)
{
    // The module's start-up makes the dialogs; a host that skipped it gets them here.
    if (!framework::F_PesquisaGlobal5)
        framework::F_PesquisaGlobal5 = ui::CreateForm<framework::TF_PesquisaGlobal5>(&ui::application());
    // The resultado argument is the position, counted from 1, of the column whose value is
    // returned: callers that list the description first and the code second pass 2. Changing the
    // column order of a query means changing this number.
    return framework::F_PesquisaGlobal5->Open(sql, resultado, coluna, operador, framework::pgWordSearch, QString());
}

QVariant pesquisa1(const QString& sql, int resultado, bool palavra)
{
    if (!framework::F_PesquisaGlobal) framework::F_PesquisaGlobal = ui::CreateForm<framework::TF_PesquisaGlobal>(&ui::application());
    // The form is shared by all these searches and keeps its settings, so text, result column and
    // word search are each set again before it opens.
    framework::F_PesquisaGlobal->Query.SQL.Clear();
    framework::F_PesquisaGlobal->Query.SQL.SetText(sql);
    framework::F_PesquisaGlobal->ResultField = resultado;
    // True goes with a text that contains :WordSearch, as in b_BancoClick; the searches without
    // that parameter pass false.
    framework::F_PesquisaGlobal->WordSearch = palavra;
    return framework::F_PesquisaGlobal->Open();
}

// Limited to the same table that VerificaEmpresaPermitida counts in, so a company chosen from this
// list also passes that check. The code comes first, hence result column 1.
const char* const kEmpresas = "SELECT /*PRG #4044*/ E.CODIGO_EMPRESA \"Código Empresa\", E.RAZAO_SOCIAL \"Razão Social\" "
                              "FROM norva_fis.empresa E WHERE E.CODIGO_EMPRESA IN (SELECT P.CODIGO_EMPRESA FROM norva.empresas_permitidas P)";

}  // namespace

void TF_Titulo_Pagar_Detalhe::b_EmpresaClick(QObject*)
{
    SetActiveControl(DBEdit20);
    const QVariant v = pesquisa5(QString::fromUtf8(kEmpresas), 1, 2, 1);
    // A cancelled search returns null. Outside edit the list can still be consulted, but the
    // choice is dropped.
    if (v.isNull() || !emEdicao()) return;
    campo("codigo_empresa").SetAsVariant(v);
    // The exit handler is called directly so that a company picked from the list goes through the
    // same permission check, location rule and name look-up as a typed one.
    DBEdit20Exit(DBEdit20);
}

void TF_Titulo_Pagar_Detalhe::B_LocalClick(QObject*)
{
    SetActiveControl(DBEdit13);
    const QVariant v = pesquisa5(QString::fromUtf8(kEmpresas), 1, 2, 1);
    if (v.isNull() || !emEdicao()) return;
    campo("codigo_empresa_local").SetAsVariant(v);
    DBEdit13Exit(DBEdit13);
}

void TF_Titulo_Pagar_Detalhe::B_EspecieClick(QObject*)
{
    SetActiveControl(DBEdit15);
    // The search takes finished SQL text with no parameters, so the name is put in as a literal
    // and its quotes are doubled: O'NEIL becomes O''NEIL. Trimming and upper case match the
    // comparison made in DBEdit15Exit.
    const QString usuario = U_NORVA::RetornaUsuario().trimmed().toUpper().replace('\'', QStringLiteral("''"));
    const QVariant v = pesquisa1(L("SELECT /*PRG #4044*/ E.DESCRICAO \"Descrição\", E.CODIGO_ESPECIE \"Código\" "
                                   "FROM NORVA_FIN.ESPECIE_TITULO E WHERE EXISTS (SELECT 1 FROM norva_fin.especie_titulo_usuario U "
                                   "WHERE U.id_especie_titulo = E.sequencial_especie_titulo AND U.usuario = '")
                                     + usuario + "') ORDER BY E.DESCRICAO",
                                 2, false);
    if (v.isNull() || !emEdicao()) return;
    campo("CODIGO_ESPECIE").SetAsVariant(v);
    DBEdit15Exit(DBEdit15);
}

void TF_Titulo_Pagar_Detalhe::b_FornecedorClick(QObject*)
{
    SetActiveControl(DBEdit2);
    // Uses the same situation 'A' as DBEdit2Exit, and additionally leaves out suppliers with no
    // entity linked.
    const QVariant v = pesquisa5(L("SELECT /*PRG #4044*/ F.RAZAO_SOCIAL \"Nome\", F.CODIGO_FORNECEDOR \"Código\", F.CGC \"CNPJ\", "
                                   "F.NOME_FANTASIA \"Nome Fantasia\" FROM NORVA_MAT.Fornecedor F WHERE F.situacao = 'A' "
                                   "AND F.ID_ENTIDADE IS NOT NULL"),
                                 2, 1, 1);
    if (v.isNull() || !emEdicao()) return;
    campo("CODIGO_FORNECEDOR").SetAsVariant(v);
    DBEdit2Exit(DBEdit2);
}

void TF_Titulo_Pagar_Detalhe::B_ContratoClick(QObject*)
{
    SetActiveControl(DBEdit18);
    // Fixed notation with no decimals keeps the number usable in the SQL text; the default format
    // would turn 1234567 into 1.23457e+06.
    const QString fornecedor = QString::number(campo("CODIGO_FORNECEDOR").AsFloat(), 'f', 0);
    // The type and supplier conditions are the same as in DBEdit18Exit and should change together
    // with them. NVL only affects the column shown: a contract with no supplier displays the one
    // set on its type.
    const QVariant v = pesquisa5(L("SELECT /*PRG #4044*/ C.CODIGO_EMPRESA \"Empresa\", C.ID_CONTRATO \"Contrato\", "
                                   "NVL(C.CODIGO_FORNECEDOR, TC.CODIGO_FORNECEDOR_TIT) \"Fornecedor\", C.DATA_EMISSAO \"Emissão\", "
                                   "C.DATA_VENCIMENTO \"Vencimento\", C.VALOR \"Valor\" FROM norva_fin.contrato C "
                                   "JOIN norva_fin.tipo_contrato TC ON TC.id_tipo_contrato = C.id_tipo_contrato "
                                   "WHERE TC.tipo IN ('FO', 'DP', 'CG') AND (C.codigo_fornecedor = ")
                                     + fornecedor + " OR C.codigo_fornecedor IS NULL) ORDER BY C.ID_CONTRATO",
                                 2, 1, 1);
    if (v.isNull() || !emEdicao()) return;
    // No exit handler is called from here and no description has to be loaded, as the field holds
    // only the contract's number.
    campo("ID_CONTRATO").SetAsVariant(v);
}

void TF_Titulo_Pagar_Detalhe::b_indiceClick(QObject*)
{
    SetActiveControl(DBEdit4);
    const QVariant v = pesquisa1(L("SELECT /*PRG #4044*/ I.DESCRICAO \"Descricao\", I.CODIGO_INDICE \"Código\" FROM NORVA_FIN.Indice I"),
                                 2, false);
    if (v.isNull() || !emEdicao()) return;
    campo("CODIGO_INDICE").SetAsVariant(v);
    // Brings the description, the quotation and the exchange panel into line with the currency
    // just chosen.
    DBEdit4Exit(DBEdit4);
}

void TF_Titulo_Pagar_Detalhe::b_BancoClick(QObject*)
{
    SetActiveControl(DBEdit10);
    const QVariant v = pesquisa1(L("SELECT /*PRG #4044*/ B.NOME \"Banco\", B.CODIGO_BANCO \"Código\" FROM NORVA_FIN.Banco B "
                                   "WHERE UPPER(B.NOME) LIKE UPPER(:WordSearch)"),
                                 2, true);
    if (v.isNull() || !emEdicao()) return;
    campo("CODIGO_BANCO").SetAsVariant(v);
    DBEdit10Exit(DBEdit10);
}

void TF_Titulo_Pagar_Detalhe::btnFavorecidoClick(QObject*)
{
    SetActiveControl(edtFavorecido);
    // The search lists only accounts registered for the title's supplier, so it cannot be built
    // without one.
    if (campo("CODIGO_FORNECEDOR").IsNull()) {
        aviso(QStringLiteral("Informe o Fornecedor!"), ui::MsgDlgType::Error);
        throw data::Abort();
    }
    const QString fornecedor = QString::number(campo("CODIGO_FORNECEDOR").AsFloat(), 'f', 0);
    const QVariant v = pesquisa5(L("SELECT /*PRG #4044*/ F.CODIGO_FORNECEDOR \"Código\", F.RAZAO_SOCIAL \"Razão Social\", "
                                   "CCE.CONTA || '-' || CCE.DIGITO_CONTA \"Conta\", CCE.AGENCIA || '-' || CCE.DIGITO_AGENCIA \"Agência\", "
                                   "F.CGC \"CNPJ\" FROM NORVA_FIN.CONTA_CORRENTE_ENTIDADE CCE "
                                   "JOIN NORVA_MAT.FORNECEDOR F ON F.ID_ENTIDADE = CCE.ID_ENTIDADE_FAVORECIDO "
                                   "JOIN NORVA_MAT.FORNECEDOR T ON T.ID_ENTIDADE = CCE.ID_ENTIDADE "
                                   "WHERE T.CODIGO_FORNECEDOR = ")
                                     + fornecedor,
                                 1, 2, 3);
    if (v.isNull() || !emEdicao()) return;
    campo("CODIGO_FAVORECIDO").SetAsVariant(v);
    // Loads the name, bank and account of the chosen party; the search itself returns only the
    // supplier code.
    edtFavorecidoExit(edtFavorecido);
}

void TF_Titulo_Pagar_Detalhe::b_MatriculaClick(QObject*)
{
    SetActiveControl(dbdtDocumento);
    const QString empresa = QString::number(campo("CODIGO_EMPRESA").AsFloat(), 'f', 0);
    // An enrolment has no company of its own in this query, so the restriction to the title's
    // company goes through its grade and course.
    const QVariant v = pesquisa5(L("SELECT /*PRG #4044*/ M.ID_MATRICULA \"Matricula\", M.ANO \"Ano\", P.ID_PESSOA \"Código\", "
                                   "P.NOME \"Aluno\", M.SITUACAO \"Situação\" FROM norva_acad.matricula M "
                                   "JOIN norva_acad.pessoa P ON P.ID_PESSOA = M.ID_PESSOA "
                                   "JOIN norva_acad.serie S ON S.ID_SERIE = M.ID_SERIE "
                                   "JOIN norva_acad.curso C ON C.ID_CURSO = S.ID_CURSO WHERE C.CODIGO_EMPRESA = ")
                                     + empresa + " ORDER BY P.NOME, M.ANO",
                                 1, 1, 1);
    if (v.isNull() || !emEdicao()) return;
    // DOCUMENTO is a text field, so the number is written out in full without decimals or an
    // exponent.
    campo("DOCUMENTO").SetAsString(QString::number(v.toDouble(), 'f', 0));
}

void TF_Titulo_Pagar_Detalhe::btnOrdemVendaClick(QObject*)
{
    SetActiveControl(edtOrdemExp);
    const QVariant v = pesquisa5(L("SELECT /*PRG #4044*/ OV.DESCRICAO \"Descrição\", OV.ID_ORDEM_VENDA \"Nº Orden de Venda\", "
                                   "OV.NUMERO_REFERENCIA_FRIGORIFICO \"N° Ref. Frigorífico\", "
                                   "OV.NUMERO_REFERENCIA_CLIENTE \"N° Ref. Cliente\" FROM norva_ven.ordem_venda OV"),
                                 2, 1, 1);
    // Only a cancelled search is tested: the order number goes into a plain edit, not into a
    // field, so the dataset need not be in edit.
    if (v.isNull()) return;
    edtOrdemExp->SetText(v.toString());
    edtOrdemExpExit(edtOrdemExp);
}

}  // namespace payables
