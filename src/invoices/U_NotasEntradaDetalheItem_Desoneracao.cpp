// The item's ICMS exemption: the exempted value, motive and fiscal-ledger adjustment code by
// the company's billing method, when the exemption edits may be typed in, and the two look-ups
// it reads (the company's ICMS benefit, the adjustment code of an exempted ICMS).

#include "invoices/U_NotasEntradaDetalheItem.h"

#include "invoices/U_NotasEntrada.h"
#include "invoices/U_NotasEntradaDetalhe.h"

#include "framework/U_NORVA.h"

#include "platform/ui/Color.h"

namespace invoices {

namespace data = platform::data;
namespace ui = platform::ui;

// Answers by whether any row exists for the pair of company and tax situation; the selected column
// is never read. CalculaValorDesoneracao puts this call last in an && chain, so the database is
// queried only when the invoice demands the benefit and the exemption rate is positive.
bool TF_NotasEntradaDetalheItem::EmpresaPossuiBeneficioIcms(const QString& Situacao, double Empresa)
{
    data::Query q;
    q.SQL.Add(QStringLiteral("SELECT codigo_beneficio   "));
    q.SQL.Add(QStringLiteral("FROM norva_fis.empresa_beneficio_icms   "));
    q.SQL.Add(QStringLiteral("WHERE codigo_empresa               = :codigo_empresa  "));
    q.SQL.Add(QStringLiteral("AND codigo_situacao_tributaria = :codigo_situacao_tributaria  "));
    q.ParamByName(QStringLiteral("codigo_empresa")).SetAsFloat(Empresa);
    q.ParamByName(QStringLiteral("codigo_situacao_tributaria")).SetAsString(Situacao);
    q.Open();
    return !q.IsEmpty();
}

// Overwrites Codigo on every call: it becomes empty when no adjustment of purpose 'ID' matches the
// state and entry category. A caller that wants to keep an existing code must test it first, as
// CalculaValorDesoneracao does.
void TF_NotasEntradaDetalheItem::RetornaAjusteIcmsDesonerado(const QString& UF, QString& Codigo, double Categoria)
{
    data::Query q;
    q.SQL.Add(QStringLiteral("  select codigo_ajuste cod_ajuste_icms_desonerado "));
    q.SQL.Add(QStringLiteral("          ,  id_historico_icms   "));
    q.SQL.Add(QStringLiteral("        from norva_mat.categoria_ajustes_efd "));
    q.SQL.Add(QStringLiteral("       where uf                           = :uf  "));
    q.SQL.Add(QStringLiteral("         and finalidade                   = 'ID' "));
    q.SQL.Add(QStringLiteral("         and sequencial_categoria_entrada = :sequencial_categoria_entrada"));
    q.ParamByName(QStringLiteral("uf")).SetAsString(UF);
    q.ParamByName(QStringLiteral("sequencial_categoria_entrada")).SetAsFloat(Categoria);
    q.Open();
    Codigo = q.IsEmpty() ? QString() : q.FieldByName(QStringLiteral("cod_ajuste_icms_desonerado")).AsString();
}

// Works in two stages: it first picks an action (leave, set, set with the ledger code, clear) from
// the billing method and the tax data, then the switch at the end writes the fields. A billing
// method not named here leaves value, motive and code untouched, though LIBERA_VALOR_DESONERACAO
// is still reset.
void TF_NotasEntradaDetalheItem::CalculaValorDesoneracao()
{
    const double a = num("ALIQUOTA_DESONERACAO");
    const QString metodo = U_NORVA::RetornaConfiguracao(QStringLiteral("calculo_faturamento")).toString();
    QString J = str("COD_AJUSTE_ICMS_DESONERADO");
    // A code already on the item wins over the table. The one found here stays in J and reaches
    // the item only through DefineComCodigo with a positive value.
    if (J.isEmpty()) RetornaAjusteIcmsDesonerado(strNota("UF_EMPRESA"), J, numNota("SEQUENCIAL_CATEGORIA_ENTRADA"));
    PoeValor("LIBERA_VALOR_DESONERACAO", 0);

    const bool beneficio = numNota("EXIGE_BENEFICIO_FISCAL_ICMS") == 1 && a > 0 &&
                           EmpresaPossuiBeneficioIcms(V_CodigoSituacaoTributaria, numNota("CODIGO_EMPRESA"));
    const double R = num("POSSUI_RESOLUCAO_ICMS_SEFAZ");
    const data::DataSet* nota = Nota();
    // Gives a null date when the invoice, the field or its content is absent, so the validity test
    // below needs no separate checks.
    const auto data = [nota](const char* f) {
        const data::Field* x = nota ? nota->FindField(QString::fromLatin1(f)) : nullptr;
        return x && !x->IsNull() ? x->AsDate() : QDate();
    };
    const QString suframa = strNota("SUFRAMA").trimmed();
    const bool orgaoPublico = numNota("ORGAO_PUBLICO") == 1;
    const QDate validade = data("DATA_VALIDADE_SUFRAMA");
    // The last day of validity still counts. A registration without a validity date does not
    // qualify, while a missing entry date compares as earlier than any valid one and passes.
    const bool suframaValida = !suframa.isEmpty() && validade.isValid() && !(data("DATA_ENTRADA") > validade);
    const bool casoSuframa = suframaValida || orgaoPublico;

    const double M = num("VALOR_MERCADORIA"), Bs = num("BASE_CALCULO_ICMS"), Rd = num("REDUCAO_ICMS");
    // Plain percentage of the ICMS base: 18 % of 1000 gives 180.
    const double F1 = a / 100 * Bs;
    // F2 and F3 gross up by 1 - a / 100, which has no meaning from a rate of 100 %.
    const bool semDivisor = a >= 100;
    // Takes the goods value as net of the tax and grosses it up: 820 at 18 % is 820 / 0.82 = 1000,
    // of which 180 is the exempted part.
    const double F2 = semDivisor ? 0.0 : M / (1 - a / 100) * (a / 100);
    // Same gross-up with the base reduction discounted from the rate: for 820, 18 % and a 50 %
    // reduction, 0.91 * 820 / 0.82 = 910, less 820 leaves 90.
    const double F3 = semDivisor ? 0.0 : (1 - a / 100 * (1 - Rd / 100)) * M / (1 - a / 100) - M;
    const int T = V_CodigoTipoTributacao, Df = V_Diferimento, Tr = V_CodigoTipoReducao;

    enum class Acao { Nada, Define, DefineComCodigo, Limpa };
    Acao acao = Acao::Nada;
    double F = 0, motivo = 0;
    const auto define = [&](double f, double m, bool codigo) {
        // Only F1 is set without the code; a gross-up that cannot be computed leaves the fields.
        if (codigo && semDivisor) {
            acao = Acao::Nada;
            return;
        }
        acao = codigo ? Acao::DefineComCodigo : Acao::Define;
        F = f;
        motivo = m;
    };
    const auto porSuframa = [&]() {
        if (!casoSuframa) return false;
        // Motive 8 needs a public body with no SUFRAMA number at all; a public body that has one,
        // even expired, gets 7.
        define(F1, orgaoPublico && suframa.isEmpty() ? 8 : 7, false);
        return true;
    };
    // Taxation type 1 with resolution: by the deferral and the reduction.
    const auto tributada = [&]() {
        // Deferral is tested first, so a deferred item takes the full gross-up even when it also
        // has a reduction. With neither, any earlier exemption is cleared.
        if (Df == 1) define(F2, 9, true);
        else if (Df == 0 && Tr >= 1 && Rd > 0) define(F3, 9, true);
        else acao = Acao::Limpa;
    };

    if (metodo == QLatin1String("METODO_M")) {
        // The SUFRAMA or public-body case comes before the benefit test, so it applies even to a
        // company without the benefit. In this method an item without resolution still gets a
        // value, straight from the base.
        if (!porSuframa()) {
            if (!beneficio) acao = Acao::Limpa;
            else if (R == 0) define(F1, 9, false);
            else if (T == 1) tributada();
            else define(F2, 9, true);
        }
    } else if (metodo == QLatin1String("METODO_H") || metodo == QLatin1String("METODO_E") ||
               metodo == QLatin1String("METODO_O") || metodo == QLatin1String("METODO_P")) {
        const bool comSuframa = !suframa.isEmpty();
        // METODO_O and METODO_P do nothing once the invoice has a SUFRAMA number, valid or not.
        // METODO_H tries the SUFRAMA case first, and METODO_E ignores it. Unlike METODO_M, an item
        // without resolution keeps its fields as they are.
        const bool roda = !((metodo == QLatin1String("METODO_O") || metodo == QLatin1String("METODO_P")) && comSuframa);
        if (roda && !(metodo == QLatin1String("METODO_H") && porSuframa())) {
            if (!beneficio) acao = Acao::Limpa;
            else if (R != 1) acao = Acao::Nada;
            else if (T == 1) tributada();
            else define(F2, 9, true);
        }
    }

    switch (acao) {
    case Acao::Nada:
        break;
    case Acao::Define:
    case Acao::DefineComCodigo:
        PoeValor("VALOR_DESONERACAO", F);
        // The value is written even when it is zero, but motive and code change only along with a
        // positive one.
        if (F > 0) {
            PoeValor("MOTIVO_DESONERACAO_ICMS", motivo);
            if (acao == Acao::DefineComCodigo) PoeTexto("COD_AJUSTE_ICMS_DESONERADO", J);
        }
        break;
    case Acao::Limpa:
        // Clears only after a positive value, so a motive or code standing beside a zero value
        // survives.
        if (num("VALOR_DESONERACAO") > 0) {
            PoeValor("VALOR_DESONERACAO", 0);
            PoeTexto("MOTIVO_DESONERACAO_ICMS", QString());
            PoeTexto("COD_AJUSTE_ICMS_DESONERADO", QString());
        }
        break;
    }
}

// With the occurrence bulletin on, a motive or a required benefit opens the rate, and the release
// checkbox decides about the value. Otherwise both edits follow the special regime together.
void TF_NotasEntradaDetalheItem::HabilitaDesoneracao(ui::DBEdit* Aliquota, ui::DBEdit* Valor, double PossuiRegimeEspecial)
{
    const double boletim = numNota("SOLICITAR_BOLETIM_OCORRENCIA");
    const bool comMotivo = !str("MOTIVO_DESONERACAO_ICMS").trimmed().isEmpty();
    if (boletim == 1 && (comMotivo || numNota("EXIGE_BENEFICIO_FISCAL_ICMS") == 1)) {
        Aliquota->setEnabled(true);
        Valor->setEnabled(chkLiberadaValorDesoneracao->Checked());
    } else {
        Aliquota->setEnabled(PossuiRegimeEspecial == 1);
        Valor->setEnabled(Aliquota->isEnabled());
    }
    for (ui::DBEdit* e : {Aliquota, Valor}) ui::setColor(e, e->isEnabled() ? ui::clWindow : ui::clMenu);
    // Here both edits are already disabled, so leftovers could not be corrected by hand and are
    // zeroed. The field names come from the edits passed in, so the caller decides which fields
    // are reset.
    if (boletim == 0 && !comMotivo && PossuiRegimeEspecial == 0) {
        PoeValor(Valor->DataField().toLatin1().constData(), 0);
        PoeValor(Aliquota->DataField().toLatin1().constData(), 0);
    }
}

}  // namespace invoices
