/*
 * Checks the tax codes, CFOP and PIS/COFINS credits of an entry invoice, arranges the edits and
 * liberation boxes that depend on them, and computes the ICMS relief and the DIFAL. The validators
 * look a code up with a local query, report a refusal in a dialog and mostly answer with a bool;
 * those that receive edits also enable, lock, colour or zero them. No state is kept between calls:
 * everything lives in the arguments, the bound rows and the database. For the DIFAL, the
 * calculation form and the rate difference are inputs to CalculaDifal, which computes the base
 * first and the value from it.
 */
#include "invoices/U_NotaEntradaRotinas.h"

#include "platform/data/Errors.h"
#include "platform/data/Query.h"
#include "platform/ui/Application.h"
#include "platform/ui/Color.h"
#include "platform/ui/Dialogs.h"

#include <cmath>
#include <cstring>

namespace U_NotaEntradaRotinas {

namespace data = platform::data;
namespace ui = platform::ui;
using data::Field;
using data::Query;

namespace {

constexpr ui::Color kCorLiberada{0xAEFFFF};   // "$AEFFFF"
constexpr ui::Color kFonteBloqueada{0x808080};

// With the transfer or special regime indicator at 1, this CST keeps the ICMS rate editable and
// the liberation box available even when its type is untaxed.
const QString kCST090 = QStringLiteral("090");

void erro(const QString& texto)
{
    ui::MessageDlg(texto, ui::MsgDlgType::Error, ui::mbOK);
}

// Insert counts as well as Edit, since a new row accepts values too. The helpers below ask this
// before writing to a field, so a row that is only browsed stays as it is.
bool editando(const Field& f)
{
    const auto s = f.dataSet().State();
    return s == data::DataSetState::Edit || s == data::DataSetState::Insert;
}

// A null field is not greater than 0.
bool maiorQueZero(const DBEdit* e)
{
    // A missing edit, or one bound to no field, gives false like a null value. The validators can
    // thus receive null edits, but they then treat the rate or value as not filled in.
    const Field* f = e ? e->Field() : nullptr;
    return f && !f->IsNull() && f->AsFloat() > 0;
}

// Zeroes the edit's field. A row that is only being browsed is not put into edit for it:
// arranging the controls must not start an edit by itself.
void zeraCampo(const DBEdit* e)
{
    Field* f = e ? e->Field() : nullptr;
    // A field already at 0 is left alone, so the row gets no needless write. A null field does not
    // count as 0 and is overwritten: null becomes 0, 5 becomes 0, 0 stays untouched.
    if (!f || (!f->IsNull() && f->AsFloat() == 0) || !editando(*f))
        return;
    f->SetAsFloat(0);
}

// Changes the colours only. The lock itself is set by somenteLeitura, and the two have to be
// called with matching states or an edit would look locked while still accepting text, or the
// reverse.
void coresLiberadas(DBEdit* e, bool liberada)
{
    if (!e)
        return;
    ui::setColor(e, liberada ? kCorLiberada : ui::clBtnFace);
    ui::setFontColor(e, liberada ? ui::clBlack : kFonteBloqueada);
}

void somenteLeitura(DBEdit* e, bool r)
{
    if (e)
        e->SetReadOnly(r);
}

// Typed by hand (editable, pale yellow, black) or locked (read-only, button face, grey).
void liberaDigitacao(DBEdit* e, bool liberada)
{
    coresLiberadas(e, liberada);
    somenteLeitura(e, !liberada);
}

// A rate a CST does not use: disabled, menu colour, rate and value zeroed.
void desabilitaAliquota(DBEdit* aliquota, DBEdit* valor)
{
    if (aliquota) {
        aliquota->setEnabled(false);
        ui::setColor(aliquota, ui::clMenu);
    }
    // Both fields are zeroed, but only the rate edit was disabled above; the value edit keeps its
    // enabled state. A caller that wants the value disabled too has to do that itself, as the
    // PIS/COFINS validation does.
    zeraCampo(aliquota);
    zeraCampo(valor);
}

// Restores the control only. A rate that desabilitaAliquota set to zero stays zero until someone
// types it or the row is reloaded.
void habilitaAliquota(DBEdit* aliquota)
{
    if (!aliquota)
        return;
    aliquota->setEnabled(true);
    ui::setColor(aliquota, ui::clWindow);
}

// Unchecks a liberation box. Its flag lives in the row, so it is cleared there too when
// the row is being edited; otherwise the box would come back checked on the next refresh
// and the value would stay out of the recomputation.
void desmarca(DBCheckBox* c)
{
    // The field is written only while the box is still checked, so this has to come before
    // setChecked below. ValueUnchecked may list several accepted values separated by semicolons;
    // the first is the one stored, so "N;0" writes "N". A Boolean field takes false directly and
    // ignores that list.
    if (Field* f = c->Field(); f && editando(*f) && c->isChecked()) {
        const QString v = c->ValueUnchecked.section(QLatin1Char(';'), 0, 0);
        if (f->DataType() == data::FieldType::Boolean)
            f->SetAsBoolean(false);
        else
            f->SetAsString(v);
    }
    c->setChecked(false);
}

// Enabled, or disabled and unchecked.
void habilitaCheck(DBCheckBox* c, bool habilitado)
{
    // Unchecking happens here, so after this call a disabled box is also an unchecked one. Callers
    // rely on that order and read isChecked only afterwards. The box must not be null; they test
    // it first.
    if (!habilitado)
        desmarca(c);
    c->setEnabled(habilitado);
}

QString numeroTexto(double n)
{
    // Fifteen significant digits keep a whole code in plain notation, so 1102 gives "1102" with no
    // decimals or exponent. The default of six digits would turn 1234567 into "1.23457e+06".
    return QString::number(n, 'g', 15);
}

// Halves to even, on the double value, through units of 0.01.
double duasCasas(double v)
{
    // With the default rounding mode, 0.125 becomes 12.5 units, then 12, and gives 0.12, while
    // 0.375 becomes 37.5, then 38, and gives 0.38. Changing the thread's floating-point rounding
    // mode would change these results.
    return std::nearbyint(v / 0.01) * 0.01;
}

void exigeFinito(double v, const char* oQue)
{
    // Catches NaN as well as both infinities. The text in oQue completes the sentence of the
    // message, so it has to carry its own preposition, as in "do ICMS desonerado".
    if (!std::isfinite(v))
        throw data::DataError(QStringLiteral("Valor inválido no cálculo %1.").arg(QString::fromUtf8(oQue)));
}

// Shared by the credit type and credit base checks. The credit is accepted when the link table
// pairs its code with the CFOP; the description field then receives the text found, or is cleared
// on refusal. The answer does not depend on that field: without one, or with a row not being
// edited, only the copy is skipped.
bool validaCreditoCFOP(DBText* descricao, double cfop, double codigo, const QString& tabela,
                       const QString& tabelaCfop, const QString& coluna, const QString& recusa)
{
    Query q;
    q.SQL.Add(QStringLiteral("/*PRG #1757*/"));
    q.SQL.Add(QStringLiteral("select t.codigo_credito \"Código\", t.descricao \"Descrição\""));
    // Table and column names cannot be bound as parameters, so they are pasted into the SQL. They
    // must come from constants in the code, as in the two callers, and never from typed text; the
    // CFOP and the credit code are bound.
    q.SQL.Add(QStringLiteral("  from %1 t").arg(tabela));
    q.SQL.Add(QStringLiteral("  join %1 c on c.%2 = t.codigo_credito").arg(tabelaCfop, coluna));
    q.SQL.Add(QStringLiteral(" where c.codigo_natureza_operacao = :cfop"));
    q.SQL.Add(QStringLiteral("   and t.codigo_credito = :codigo"));
    q.SQL.Add(QStringLiteral(" order by t.codigo_credito"));
    q.ParamByName("cfop").SetAsFloat(cfop);
    q.ParamByName("codigo").SetAsFloat(codigo);
    q.Open();
    Field* campo = descricao ? descricao->Field() : nullptr;
    if (!q.IsEmpty()) {
        if (campo && editando(*campo))
            campo->SetAsString(q.FieldByName(QStringLiteral("Descrição")).AsString());
        return true;
    }
    // Clearing keeps the description of a previously accepted code from standing beside the
    // refused one.
    if (campo && editando(*campo))
        campo->Clear();
    erro(recusa + numeroTexto(cfop) + QStringLiteral("! "));
    return false;
}

}  // namespace

// Touches only the enabled state and the background; the field's content stays, unlike in
// desabilitaAliquota, which also zeroes it.
void HabilitaCampoTributo(QWidget* Campo, bool Habilita)
{
    if (!Campo) return;
    Campo->setEnabled(Habilita);
    ui::setColor(Campo, Habilita ? ui::clWindow : ui::clInactiveBorder);
}

// Runs the caller's SQL with one text parameter and reads the result by position, not by name: the
// first column goes to tipo, then st, reducao and diferimento. The select list must keep that
// order. If no row matches, the structure is returned as it was constructed.
SituacaoTributaria LeSituacaoTributaria(const QString& Sql, const QString& Parametro, const QString& Codigo, int Colunas)
{
    SituacaoTributaria s;
    data::Query q;
    q.SQL.SetText(Sql);
    q.ParamByName(Parametro).SetAsString(Codigo);
    q.Open();
    if (q.IsEmpty()) return s;
    double* destino[] = {&s.tipo, &s.st, &s.reducao, &s.diferimento};
    // Three limits apply: the count asked for, the four destinations and the columns the query
    // really returned. With Colunas at 2 only tipo and st are filled. A null column is stored as
    // 0.
    for (int i = 0; i < Colunas && i < 4 && i < q.FieldCount(); ++i) {
        const data::Field& f = q.Fields(i);
        *destino[i] = f.IsNull() ? 0 : f.AsFloat();
    }
    return s;
}

// Call this when the box changes: checked opens the value for typing, unchecked locks it. Without
// a box the edit is left as it is. The result is true on every path, so it says nothing about the
// box.
bool AtualizaCampoLiberacao(DBEdit* Campo, DBCheckBox* CheckLiberacao)
{
    if (!CheckLiberacao)
        return true;
    liberaDigitacao(Campo, CheckLiberacao->isChecked());
    return true;
}

bool AtualizaCheckLiberacao(DBEdit* Base, DBEdit* Aliquota, DBEdit* Valor, DBCheckBox* CheckLiberacao)
{
    if (!CheckLiberacao)
        return true;
    // A tax value can be typed by hand only where there is tax to compute. With a base of 100 and
    // a rate of 0 the box is disabled and unchecked, and the value is locked; with a rate of 18
    // the box becomes available and its check decides.
    const bool comImposto = maiorQueZero(Base) && maiorQueZero(Aliquota);
    habilitaCheck(CheckLiberacao, comImposto);
    liberaDigitacao(Valor, CheckLiberacao->isChecked() && comImposto);
    return true;
}

// Only an unregistered CST makes this return false. A missing rate or value is reported but the
// result stays true, and the controls are still arranged. The CST's type and the two indicators
// then decide whether the rate is open, and the type or CST 090 decides whether the value may be
// liberated.
bool ValidaSituacaoTributariaICMS(const QString& CST, bool Validar, DBEdit* AliquotaICMS, double IndicadorTransferencia,
                                  DBEdit* ValorICMS, DBCheckBox* CheckLiberacao, const QString& Categoria,
                                  double IndicadorRegimeEspecial)
{
    double ressarcimentoST = 0;
    {
        bool numero = false;
        const double categoria = Categoria.trimmed().toDouble(&numero);
        Query q;
        q.SQL.Add(QStringLiteral("select nvl(c.ressarcimento_st,0) ressarcimento_st"));
        q.SQL.Add(QStringLiteral("  from norva_mat.categoria_nota_entrada c"));
        q.SQL.Add(QStringLiteral(" where c.sequencial_categoria_entrada = :categoria"));
        // A category that is empty or not a number is searched as 0. When no row is found,
        // ressarcimentoST stays 0, which leaves the rate and value messages below active.
        q.ParamByName("categoria").SetAsFloat(numero ? categoria : 0);
        q.Open();
        if (!q.IsEmpty())
            ressarcimentoST = q.FieldByName("RESSARCIMENTO_ST").AsFloat();
    }

    Query q;
    q.SQL.Add(QStringLiteral("select st.codigo_tipo_tributacao, st.diferimento, st.codigo_tipo_diferimento"));
    q.SQL.Add(QStringLiteral("  from norva_fis.situacao_tributaria st"));
    q.SQL.Add(QStringLiteral(" where st.codigo_situacao_tributaria = :cst"));
    q.ParamByName("cst").SetAsString(CST);
    q.Open();
    if (q.IsEmpty()) {
        erro(QStringLiteral("Código Situação Tributária de ICMS não cadastrado. Por Favor verifique!"));
        return false;
    }
    const bool tributado = q.FieldByName("CODIGO_TIPO_TRIBUTACAO").AsFloat() == 1;
    const double diferimento = q.FieldByName("DIFERIMENTO").AsFloat();

    // The rate and value are asked for, never refused: deferred ICMS may carry no value.
    if (ressarcimentoST == 0 && tributado && Validar) {
        // At most one message appears: the value is looked at only once the rate is above zero. A
        // rate of 18 with no value is reported when DIFERIMENTO is 0 and accepted silently when it
        // is not.
        if (!maiorQueZero(AliquotaICMS))
            erro(QStringLiteral("A alíquota de ICMS deve ser maior que zero. Por favor verifique!"));
        else if (!maiorQueZero(ValorICMS) && diferimento == 0)
            erro(QStringLiteral("O valor de ICMS deve ser maior que zero. Por favor verifique!"));
    }

    const bool indicador = IndicadorTransferencia == 1 || IndicadorRegimeEspecial == 1;
    const bool semIndicador = IndicadorTransferencia == 0 && IndicadorRegimeEspecial == 0;
    // Only an untaxed CST can lose its rate. Without indicators this happens when Validar is
    // false; with an indicator at 1 it happens whatever Validar says, except for CST 090. So an
    // untaxed 041 on a transfer is disabled and zeroed, while 090 on the same transfer stays open.
    if (!tributado && ((!Validar && semIndicador) || (indicador && CST != kCST090)))
        desabilitaAliquota(AliquotaICMS, ValorICMS);
    else
        habilitaAliquota(AliquotaICMS);

    if (CheckLiberacao) {
        const bool liberavel = tributado || (indicador && CST == kCST090);
        // Must precede the next call: it unchecks a box that may no longer be used, so the value
        // is locked according to the new state and not the old check.
        habilitaCheck(CheckLiberacao, liberavel);
        // Read-only exactly when the colours say locked.
        liberaDigitacao(ValorICMS, CheckLiberacao->isChecked() && liberavel);
    }
    return true;
}

// Unlike the ICMS check, a missing rate or value is a refusal here. Every refusal returns before
// the controls are arranged, so the edits and the box change only for a CST that passed.
bool ValidaSituacaoTributariaIPI(const QString& CST, bool Validar, DBEdit* AliquotaIPI, DBEdit* ValorIPI,
                                 DBCheckBox* CheckLiberacao)
{
    Query q;
    q.SQL.Add(QStringLiteral("select st.operacao, st.codigo_tipo_tributacao, st.tributado_aliquota_zero"));
    q.SQL.Add(QStringLiteral("  from norva_fis.situacao_tributaria_ipi st"));
    q.SQL.Add(QStringLiteral(" where st.codigo_situacao_ipi = :cst"));
    q.ParamByName("cst").SetAsString(CST);
    q.Open();
    if (q.IsEmpty()) {
        erro(QStringLiteral("Código Situação Tributária de IPI não cadastrado. Por Favor verifique!"));
        return false;
    }
    // An existing code is not enough; it has to be registered for entry operations, marked "E".
    if (q.FieldByName("OPERACAO").AsString() != QLatin1String("E")) {
        erro(QStringLiteral("Código Situação Tributária de IPI informado não é de operações de entrada. Por Favor verifique!"));
        return false;
    }
    const bool tributado = q.FieldByName("CODIGO_TIPO_TRIBUTACAO").AsFloat() == 1;
    const double aliquotaZero = q.FieldByName("TRIBUTADO_ALIQUOTA_ZERO").AsFloat();

    // Rate and value are demanded only from a taxed CST that is not flagged as taxed at zero rate,
    // and only when Validar is set. With the flag at 1 an empty rate passes.
    if (tributado && aliquotaZero == 0 && Validar) {
        if (!maiorQueZero(AliquotaIPI)) {
            erro(QStringLiteral("A alíquota de IPI deve ser maior que zero. Por favor verifique!"));
            return false;
        }
        if (!maiorQueZero(ValorIPI)) {
            erro(QStringLiteral("O valor de IPI deve ser maior que zero. Por favor verifique!"));
            return false;
        }
    }

    // Validar keeps the rate open whatever the CST. Without it, a taxed CST flagged as zero rate,
    // or an untaxed one, has its rate disabled and both rate and value set to 0.
    if ((tributado && aliquotaZero != 1) || Validar)
        habilitaAliquota(AliquotaIPI);
    else
        desabilitaAliquota(AliquotaIPI, ValorIPI);

    if (CheckLiberacao) {
        habilitaCheck(CheckLiberacao, tributado);
        liberaDigitacao(ValorIPI, CheckLiberacao->isChecked() && tributado);
    }
    return true;
}

// PIS and COFINS share one CST, so both are judged together: one missing rate or value refuses the
// pair. Apart from an unregistered CST, which returns at once, every outcome passes through the
// box handling at the end, refusals included.
bool ValidaSituacaoTributariaPisCofins(const QString& CST, bool Validar, DBEdit* AliquotaPIS, DBEdit* ValorPIS,
                                       DBEdit* AliquotaCOFINS, DBEdit* ValorCOFINS, DBCheckBox* CheckLiberacaoPIS,
                                       DBCheckBox* CheckLiberacaoCOFINS)
{
    Query q;
    q.SQL.Add(QStringLiteral("select st.operacao, st.codigo_tipo_tributacao, st.tributado_aliquota_zero"));
    q.SQL.Add(QStringLiteral("  from norva_fis.situacao_tributaria_pis_cofins st"));
    q.SQL.Add(QStringLiteral(" where st.codigo_situacao_pis_cofins = :cst"));
    q.ParamByName("cst").SetAsString(CST);
    q.Open();
    if (q.IsEmpty()) {
        erro(QStringLiteral("Código Situação Tributária de PIS/Cofins não cadastrado. Por Favor verifique!"));
        return false;
    }
    const int tipo = int(q.FieldByName("CODIGO_TIPO_TRIBUTACAO").AsFloat());
    const double aliquotaZero = q.FieldByName("TRIBUTADO_ALIQUOTA_ZERO").AsFloat();
    // Types 1 and 3 both open the edits and the boxes, but only type 1 is required below to have
    // rates and values above zero. A type 3 with an empty rate is therefore accepted.
    const bool tipoComAliquota = tipo == 1 || tipo == 3;

    const auto checks = [&] {
        const std::pair<DBCheckBox*, DBEdit*> pares[] = {{CheckLiberacaoPIS, ValorPIS}, {CheckLiberacaoCOFINS, ValorCOFINS}};
        for (const auto& [check, valor] : pares) {
            if (!check)
                continue;
            habilitaCheck(check, tipoComAliquota);
            coresLiberadas(valor, check->isChecked() && tipoComAliquota);
            // habilitaCheck has already unchecked the box if the type has no rate, so the check
            // alone gives the same answer here as the condition used for the colours.
            somenteLeitura(valor, !check->isChecked());
        }
    };

    bool resultado = true;
    // The first matching branch decides, so at most one message is shown: operation first, then
    // the rates, then the values. The edits are enabled or disabled only in the last two branches,
    // which a refused operation, rate or value does not reach.
    if (q.FieldByName("OPERACAO").AsString() != QLatin1String("E")) {
        erro(QStringLiteral("Código Situação Tributária de PIS/Cofins informado não é de operações de entrada. Por Favor verifique!"));
        resultado = false;
    } else if (tipo == 1 && aliquotaZero == 0 && Validar
               && (!maiorQueZero(AliquotaPIS) || !maiorQueZero(AliquotaCOFINS))) {
        erro(QStringLiteral("A alíquota de PIS/Cofins deve ser maior que zero. Por favor verifique!"));
        resultado = false;
    } else if (tipo == 1 && aliquotaZero == 0 && Validar && (!maiorQueZero(ValorPIS) || !maiorQueZero(ValorCOFINS))) {
        erro(QStringLiteral("O valor de PIS/Cofins deve ser maior que zero. Por favor verifique!"));
        resultado = false;
    } else if (tipo != 2 && aliquotaZero != 1) {
        if (tipoComAliquota) {
            for (DBEdit* e : {AliquotaPIS, ValorPIS, AliquotaCOFINS, ValorCOFINS})
                habilitaAliquota(e);
        } else {
            // A type other than 1, 2 or 3 is refused without a message when the zero-rate flag is
            // not 1; the caller sees only the false result.
            resultado = false;
        }
    } else {
        // Reached by type 2 and by any type whose zero-rate flag is 1. All four amounts become 0
        // in an edited row, and the loop below disables the two value edits as well, which
        // desabilitaAliquota does not do.
        desabilitaAliquota(AliquotaPIS, ValorPIS);
        desabilitaAliquota(AliquotaCOFINS, ValorCOFINS);
        for (DBEdit* e : {ValorPIS, ValorCOFINS}) {
            if (e) {
                e->setEnabled(false);
                ui::setColor(e, ui::clMenu);
            }
        }
    }
    // Has to come after the branches: they paint the value edits as open or disabled, and this
    // repaints those that have a box according to whether it is checked.
    checks();
    return resultado;
}

// Refuses a CFOP that is not registered and one that is registered for something other than entry,
// each with its own message.
bool ValidaCFOPEntrada(double CFOP)
{
    Query q;
    q.SQL.Add(QStringLiteral("select n.codigo_natureza_operacao, n.operacao"));
    q.SQL.Add(QStringLiteral("  from norva_mat.natureza_operacao n"));
    q.SQL.Add(QStringLiteral(" where n.codigo_natureza_operacao = :cfop"));
    q.ParamByName("cfop").SetAsFloat(CFOP);
    q.Open();
    if (q.IsEmpty()) {
        erro(QStringLiteral("É necessário informar um CFOP válido! Por favor verifique!"));
        return false;
    }
    if (q.FieldByName("OPERACAO").AsString() != QLatin1String("E")) {
        erro(QStringLiteral("O CFOP informado não é de Entrada! Por favor, verifique! "));
        return false;
    }
    return true;
}

bool ValidaTipoCreditoCFOP(DBText* Descricao, double CFOP, double TipoCredito)
{
    return validaCreditoCFOP(Descricao, CFOP, TipoCredito, QStringLiteral("norva_fis.tipo_credito_pis_cofins"),
                             QStringLiteral("norva_fis.tipo_credito_cfop"), QStringLiteral("codigo_tipo_credito"),
                             QStringLiteral("Tipo de Crédito não permitido para o CFOP "));
}

bool ValidaBaseCreditoCFOP(DBText* Descricao, double CFOP, double BaseCredito)
{
    return validaCreditoCFOP(Descricao, CFOP, BaseCredito, QStringLiteral("norva_fis.base_credito_pis_cofins"),
                             QStringLiteral("norva_fis.base_credito_cfop"), QStringLiteral("codigo_base_credito"),
                             QStringLiteral("Base de Crédito não permitido para o CFOP "));
}

// Refuses a PIS/COFINS CST for a supplier who is a natural person, type "F", unless the CST's own
// parameter permits it. Supplier and CST are not joined to each other, only picked by the two
// parameters, so an unknown supplier or CST gives no row and passes here; the CST's existence is
// checked by ValidaSituacaoTributariaPisCofins.
bool ValidaPisCofinsPessoaFisica(const QString& CST, double Fornecedor)
{
    Query q;
    q.SQL.Add(QStringLiteral("select e.tipo_entidade, stpc.permite_pessoa_fisica"));
    q.SQL.Add(QStringLiteral("  from norva_ven.entidade e, norva_mat.fornecedor f,"));
    q.SQL.Add(QStringLiteral("       norva_fis.situacao_tributaria_pis_cofins stpc"));
    q.SQL.Add(QStringLiteral(" where f.id_entidade = e.id_entidade"));
    q.SQL.Add(QStringLiteral("   and f.codigo_fornecedor = :fornecedor"));
    q.SQL.Add(QStringLiteral("   and stpc.codigo_situacao_pis_cofins = :cst"));
    q.ParamByName("fornecedor").SetAsFloat(Fornecedor);
    q.ParamByName("cst").SetAsString(CST);
    q.Open();
    if (q.IsEmpty() || q.FieldByName("TIPO_ENTIDADE").AsString() != QLatin1String("F"))
        return true;
    if (q.FieldByName("PERMITE_PESSOA_FISICA").AsFloat() != 0)
        return true;
    ui::application().MessageBox(
        QStringLiteral("Situação Tributária ") + CST + QStringLiteral(" de Pis/Cofins não permitida para pessoa física!")
            + QLatin1Char('\r')
            + QStringLiteral("Verifique o parâmetro \"Permite Lançamento para Pessoa Fisica\" no cadastro de Situação "
                             "Tributária de Pis/Cofins."),
        QStringLiteral("..:: Atenção ::.."), ui::MB_OK | ui::MB_ICONWARNING);
    return false;
}

// Splits the full tax into the part due and the part relieved. With a base of 1000, a rate of 18
// and a relief of 40 percent, the base falls to 600, the tax due is 108 and the relieved part is
// 180 - 108 = 72.
void CalculaDesoneracaoIcms(double& ValorIcms, double& ValorDesonerado, double Base, double AliquotaIcms,
                            double AliquotaDesoneracao)
{
    // Only constant divisors here; a value too large to compute is refused rather than
    // stored as an infinity.
    const double devido = (Base - Base * AliquotaDesoneracao / 100) * AliquotaIcms / 100;
    const double desonerado = Base * AliquotaIcms / 100 - devido;
    // Both results are tested before either is assigned, so an exception leaves the caller's two
    // variables as they were.
    exigeFinito(devido, "do ICMS desonerado");
    exigeFinito(desonerado, "do ICMS desonerado");
    ValorIcms = duasCasas(devido);
    ValorDesonerado = duasCasas(desonerado);
}

// Finds the DIFAL calculation form by asking three sources at once and taking the row with the
// lowest ordem: the entry tax parameters (0 to 7), then the material's fiscal classification if it
// is an exception to the rule (9), then the supplier (10). If none names a form, the answer is
// "U".
QString BuscaFormaCalculoDifal(const QString& CST, const QString& UFOrigem, const QString& UFDestino,
                               double Fornecedor, double Material, double Categoria, double NaturezaEstabelecimento,
                               double EnquadramentoEstabelecimento, double IdClassificacaoFiscal, double CFOP,
                               const QDateTime& DataEntrada)
{
    QString automatico = QStringLiteral("N");
    {
        Query c;
        c.SQL.Add(QStringLiteral("select c.ativa_nota_entrada_unificada, c.inicio_imposto_entrada_auto"));
        c.SQL.Add(QStringLiteral("  from norva.config_norva c"));
        c.Open();
        // The parameter table takes part only if the unified entry invoice is active and a start
        // for automatic entry tax is filled in. Otherwise the "N" bound below empties that branch
        // of the union, and the material and the supplier decide.
        if (!c.IsEmpty() && !c.FieldByName("INICIO_IMPOSTO_ENTRADA_AUTO").AsString().trimmed().isEmpty()
            && c.FieldByName("ATIVA_NOTA_ENTRADA_UNIFICADA").AsFloat() > 0)
            automatico = QStringLiteral("S");
    }

    Query q;
    q.SQL.Add(QStringLiteral("select x.difal_forma_calculo, x.ordem from ("));
    q.SQL.Add(QStringLiteral("select p.difal_forma_calculo,"));
    // The more specific rule wins. One that fixes both natureza and enquadramento ranks 1 and
    // beats one that fixes only natureza, ranked 4. CFOP and CST filter the rules below but do not
    // raise their rank.
    q.SQL.Add(QStringLiteral("       case when nvl(p.natureza_estabelecimento,0) <> 0 and nvl(p.enquadramento_estabelecimento,0) <> 0"));
    q.SQL.Add(QStringLiteral("                 and nvl(p.id_classificacao_fiscal,0) <> 0 then 0"));
    q.SQL.Add(QStringLiteral("            when nvl(p.natureza_estabelecimento,0) <> 0 and nvl(p.enquadramento_estabelecimento,0) <> 0 then 1"));
    q.SQL.Add(QStringLiteral("            when nvl(p.natureza_estabelecimento,0) <> 0 and nvl(p.id_classificacao_fiscal,0) <> 0 then 2"));
    q.SQL.Add(QStringLiteral("            when nvl(p.enquadramento_estabelecimento,0) <> 0 and nvl(p.id_classificacao_fiscal,0) <> 0 then 3"));
    q.SQL.Add(QStringLiteral("            when nvl(p.natureza_estabelecimento,0) <> 0 then 4"));
    q.SQL.Add(QStringLiteral("            when nvl(p.id_classificacao_fiscal,0) <> 0 then 5"));
    q.SQL.Add(QStringLiteral("            when nvl(p.enquadramento_estabelecimento,0) <> 0 then 6"));
    q.SQL.Add(QStringLiteral("            else 7 end ordem"));
    q.SQL.Add(QStringLiteral("  from norva_fis.parametro_imp_ent_icms p"));
    // A criterion left null or 0 in the rule accepts any value, and a value passed as 0 accepts
    // any rule. The states and the category have no such wildcard and must match exactly.
    q.SQL.Add(QStringLiteral(" where (nvl(p.natureza_estabelecimento,0) = 0 or p.natureza_estabelecimento = :natureza or nvl(:natureza,0) = 0)"));
    q.SQL.Add(QStringLiteral("   and (nvl(p.enquadramento_estabelecimento,0) = 0 or p.enquadramento_estabelecimento = :enquadramento"));
    q.SQL.Add(QStringLiteral("        or nvl(:enquadramento,0) = 0)"));
    q.SQL.Add(QStringLiteral("   and (nvl(p.id_classificacao_fiscal,0) = 0 or p.id_classificacao_fiscal = :classificacao"));
    q.SQL.Add(QStringLiteral("        or nvl(:classificacao,0) = 0)"));
    q.SQL.Add(QStringLiteral("   and (nvl(p.codigo_natureza_operacao,0) = 0 or p.codigo_natureza_operacao = :cfop or nvl(:cfop,0) = 0)"));
    q.SQL.Add(QStringLiteral("   and (nvl(p.codigo_situacao_tributaria,'0') = '0' or p.codigo_situacao_tributaria = :cst"));
    q.SQL.Add(QStringLiteral("        or nvl(:cst,'0') = '0')"));
    // Dropping the time of day keeps an entry at 15:30 on the final day inside a period whose
    // data_final holds midnight. A null limit leaves that side open.
    q.SQL.Add(QStringLiteral("   and (p.data_inicial is null or trunc(:data_entrada) >= p.data_inicial)"));
    q.SQL.Add(QStringLiteral("   and (p.data_final is null or trunc(:data_entrada) <= p.data_final)"));
    q.SQL.Add(QStringLiteral("   and p.uf_origem = :uf_origem"));
    q.SQL.Add(QStringLiteral("   and p.uf_destino = :uf_destino"));
    q.SQL.Add(QStringLiteral("   and p.sequencial_categoria_entrada = :categoria"));
    q.SQL.Add(QStringLiteral("   and :imposto_entrada_auto = 'S'"));
    q.SQL.Add(QStringLiteral("union"));
    q.SQL.Add(QStringLiteral("select cf.forma_calculo_difal difal_forma_calculo, 9 ordem"));
    q.SQL.Add(QStringLiteral("  from norva_mat.material m"));
    q.SQL.Add(QStringLiteral("  join norva_fis.classificacao_fiscal cf on cf.id_classificacao_fiscal = m.id_classificacao_fiscal"));
    q.SQL.Add(QStringLiteral(" where m.codigo_material = :material"));
    q.SQL.Add(QStringLiteral("   and cf.possui_excecao_regra_difal = 1"));
    q.SQL.Add(QStringLiteral("union"));
    q.SQL.Add(QStringLiteral("select f.forma_calculo_difal difal_forma_calculo, 10 ordem"));
    q.SQL.Add(QStringLiteral("  from norva_mat.fornecedor f"));
    q.SQL.Add(QStringLiteral(" where f.codigo_fornecedor = :fornecedor"));
    q.SQL.Add(QStringLiteral(") x"));
    // A source that names no form gives way to the next one.
    q.SQL.Add(QStringLiteral(" where x.difal_forma_calculo is not null"));
    q.SQL.Add(QStringLiteral(" order by x.ordem"));
    q.ParamByName("natureza").SetAsFloat(NaturezaEstabelecimento);
    q.ParamByName("enquadramento").SetAsFloat(EnquadramentoEstabelecimento);
    q.ParamByName("classificacao").SetAsFloat(IdClassificacaoFiscal);
    q.ParamByName("cfop").SetAsFloat(CFOP);
    q.ParamByName("cst").SetAsString(CST);
    q.ParamByName("data_entrada").SetAsDateTime(DataEntrada);
    q.ParamByName("uf_origem").SetAsString(UFOrigem);
    q.ParamByName("uf_destino").SetAsString(UFDestino);
    q.ParamByName("categoria").SetAsFloat(Categoria);
    q.ParamByName("imposto_entrada_auto").SetAsString(automatico);
    q.ParamByName("material").SetAsFloat(Material);
    q.ParamByName("fornecedor").SetAsFloat(Fornecedor);
    q.Open();
    if (q.IsEmpty())
        return QStringLiteral("U");
    return q.FieldByName("DIFAL_FORMA_CALCULO").AsString();
}

// The absolute value makes the order of the two rates irrelevant: 18 and 12 give 6, and so do 12
// and 18.
double CalculaDiferencialAliquota(double AliquotaIcms, double AliquotaIcmsOrigem)
{
    Query q;
    q.SQL.Add(QStringLiteral("SELECT  ABS(NVL(:ALIQUOTA_ICMS,0) - NVL(:ALIQUOTA_ICMS_ORIGEM,0))DIFERENCIAL_ALIQUOTA "));
    q.SQL.Add(QStringLiteral("FROM NORVA.DUAL"));
    q.ParamByName("ALIQUOTA_ICMS").SetAsFloat(AliquotaIcms);
    q.ParamByName("ALIQUOTA_ICMS_ORIGEM").SetAsFloat(AliquotaIcmsOrigem);
    q.Open();
    return q.IsEmpty() ? 0 : q.FieldByName("DIFERENCIAL_ALIQUOTA").AsFloat();
}

// The formula lives in the database package; this only binds its arguments and checks the result.
// Parameters are passed by name, so their order in the SQL is free but the names must match the
// package. No row gives 0, and a result that is not finite raises an error.
double CalculaBaseDifAliquota(const QString& FormaCalculo, double ValorMercadoria, double DiferencialAliquota,
                              double AliquotaEstadoOrigem, double AliquotaIcmsInterno, double LiberaBase,
                              double BaseDigitada)
{
    Query q;
    q.SQL.Add(QStringLiteral("select norva_mat.pkg_item_entrada.calcula_base_dif_aliquota("));
    q.SQL.Add(QStringLiteral("         p_forma_calculo_difal => :p_forma_calculo_difal,"));
    q.SQL.Add(QStringLiteral("         p_valor_mercadoria => :p_valor_mercadoria,"));
    q.SQL.Add(QStringLiteral("         p_diferencial_aliquota => :p_diferencial_aliquota,"));
    q.SQL.Add(QStringLiteral("         p_aliquota_estado_origem => :p_aliquota_estado_origem,"));
    q.SQL.Add(QStringLiteral("         p_aliquota_icms_interno => :p_aliquota_icms_interno,"));
    q.SQL.Add(QStringLiteral("         p_libera_base_dif_aliquota => :p_libera_base_dif_aliquota,"));
    q.SQL.Add(QStringLiteral("         p_base_diferencial_aliquota => :p_base_diferencial_aliquota) base_diferencial_aliquota"));
    q.SQL.Add(QStringLiteral("  from norva.dual"));
    q.ParamByName("p_forma_calculo_difal").SetAsString(FormaCalculo);
    q.ParamByName("p_valor_mercadoria").SetAsFloat(ValorMercadoria);
    q.ParamByName("p_diferencial_aliquota").SetAsFloat(DiferencialAliquota);
    q.ParamByName("p_aliquota_estado_origem").SetAsFloat(AliquotaEstadoOrigem);
    q.ParamByName("p_aliquota_icms_interno").SetAsFloat(AliquotaIcmsInterno);
    q.ParamByName("p_libera_base_dif_aliquota").SetAsFloat(LiberaBase);
    q.ParamByName("p_base_diferencial_aliquota").SetAsFloat(BaseDigitada);
    q.Open();
    const double base = q.IsEmpty() ? 0 : q.FieldByName("BASE_DIFERENCIAL_ALIQUOTA").AsFloat();
    exigeFinito(base, "da base do DIFAL");
    return base;
}

// Takes the base already computed, so BaseDifal has to be the result of CalculaBaseDifAliquota for
// the same form and rates, as CalculaDifal arranges.
double CalculaValorDifAliquota(const QString& FormaCalculo, double ValorMercadoria, double DiferencialAliquota,
                               double AliquotaEstadoOrigem, double AliquotaIcmsInterno, double BaseDifal)
{
    Query q;
    q.SQL.Add(QStringLiteral("select norva_mat.pkg_item_entrada.calcula_valor_dif_aliquota("));
    q.SQL.Add(QStringLiteral("         p_forma_calculo_difal => :p_forma_calculo_difal,"));
    q.SQL.Add(QStringLiteral("         p_valor_mercadoria => :p_valor_mercadoria,"));
    q.SQL.Add(QStringLiteral("         p_base_diferencial_aliquota => :p_base_diferencial_aliquota,"));
    q.SQL.Add(QStringLiteral("         p_diferencial_aliquota => :p_diferencial_aliquota,"));
    q.SQL.Add(QStringLiteral("         p_aliquota_icms_interno => :p_aliquota_icms_interno,"));
    q.SQL.Add(QStringLiteral("         p_aliquota_estado_origem => :p_aliquota_estado_origem) Valor_Diferencial_Aliquota"));
    q.SQL.Add(QStringLiteral("  from norva.dual"));
    q.ParamByName("p_forma_calculo_difal").SetAsString(FormaCalculo);
    q.ParamByName("p_valor_mercadoria").SetAsFloat(ValorMercadoria);
    q.ParamByName("p_base_diferencial_aliquota").SetAsFloat(BaseDifal);
    q.ParamByName("p_diferencial_aliquota").SetAsFloat(DiferencialAliquota);
    q.ParamByName("p_aliquota_icms_interno").SetAsFloat(AliquotaIcmsInterno);
    q.ParamByName("p_aliquota_estado_origem").SetAsFloat(AliquotaEstadoOrigem);
    q.Open();
    const double valor = q.IsEmpty() ? 0 : q.FieldByName("VALOR_DIFERENCIAL_ALIQUOTA").AsFloat();
    exigeFinito(valor, "do valor do DIFAL");
    return valor;
}

void CalculaDifal(const QString& FormaCalculo, double& ValorDifal, double& BaseDifal, double ValorMercadoria,
                  double DiferencialAliquota, double AliquotaEstadoOrigem, double AliquotaIcmsInterno,
                  double LiberaBase, double BaseDigitada)
{
    // Both outputs start at 0 and are filled only after the two calculations have succeeded. If
    // either throws, the caller is left with 0 and 0, not with a new base beside an old value.
    // BaseDigitada is passed by value, so this zeroing cannot erase it even if it came from the
    // same variable.
    ValorDifal = 0;
    BaseDifal = 0;
    const double base = CalculaBaseDifAliquota(FormaCalculo, ValorMercadoria, DiferencialAliquota, AliquotaEstadoOrigem,
                                               AliquotaIcmsInterno, LiberaBase, BaseDigitada);
    const double valor = CalculaValorDifAliquota(FormaCalculo, ValorMercadoria, DiferencialAliquota,
                                                 AliquotaEstadoOrigem, AliquotaIcmsInterno, base);
    BaseDifal = base;
    ValorDifal = valor;
}

// Encodes text for a query string from its UTF-8 bytes, so an accented letter yields two escapes:
// "ação 1" becomes "a%C3%A7%C3%A3o+1". A space turns into a plus sign, and a real plus is escaped
// as %2B so the two stay distinct.
QString CodificaURL(const QString& Texto)
{
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray bytes = Texto.toUtf8();
    QString out;
    out.reserve(bytes.size() * 3);
    for (const char ch : bytes) {
        // The unsigned byte matters where char is signed: an accented letter's byte would be
        // negative and index outside the hex table.
        const auto b = static_cast<unsigned char>(ch);
        // strchr also matches the terminating zero of its list, so a zero byte has to be excluded
        // first or it would pass through unescaped.
        const bool passa = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9')
                           || (b != 0 && std::strchr("!$'()*-.@_", b) != nullptr);
        if (passa)
            out += QChar(b);
        else if (b == ' ')
            out += QLatin1Char('+');
        else {
            out += QLatin1Char('%');
            out += QLatin1Char(hex[b >> 4]);
            out += QLatin1Char(hex[b & 0x0F]);
        }
    }
    return out;
}

}  // namespace U_NotaEntradaRotinas
