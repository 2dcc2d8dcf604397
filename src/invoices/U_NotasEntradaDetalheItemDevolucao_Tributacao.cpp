// The return item's taxes: which tax edits a situation opens and what it zeroes, and the
// recomputation of the item total with its ICMS, ICMS-ST, IPI, PIS and COFINS as the sale
// being returned had them (sale to a public body, Suframa registration, PIS/COFINS benefit,
// the CFOP's tax notes, the reference price of slaughtering and soap companies). Nothing is
// rounded here; the save rounds what it writes.

#include "invoices/U_NotasEntradaDetalheItemDevolucao.h"

#include "invoices/U_NotaEntradaRotinas.h"

#include "framework/U_NORVA.h"

#include "platform/ui/Color.h"

namespace invoices {

namespace data = platform::data;
namespace ui = platform::ui;
namespace rotinas = U_NotaEntradaRotinas;

namespace {

// Builds the one-column lookup by key that the IPI and PIS situations share. The names become part
// of the SQL text, so they have to be identifiers written in the code; the situation itself is
// bound later through the named parameter.
QString sqlSituacao(const char* colunas, const char* tabela, const char* chave, const char* parametro)
{
    return QStringLiteral(" select /*PRG# 8732*/ %1\n   from %2 st \n where st.%3 = :%4 ")
        .arg(QLatin1String(colunas), QLatin1String(tabela), QLatin1String(chave), QLatin1String(parametro));
}

}  // namespace

// Brings the tax edits and fields into line with the situations' tax types. What it zeroes for
// ICMS, ICMS-ST and the IPI rate does not depend on ReescreveBases. The IPI base and value and
// everything about PIS and COFINS do, so a call with false leaves those amounts as the item holds
// them.
void TF_NotasEntradaDetalheItemDevolucao::AplicaSituacaoTributaria(const QString& SituacaoICMS, const QString& SituacaoIPI,
                                                                   const QString& SituacaoPIS, const QString& SituacaoCOFINS,
                                                                   bool ReescreveBases)
{
    // The last argument equals the number of columns selected: 4 here, 1 in the two lookups below.
    const rotinas::SituacaoTributaria icms = rotinas::LeSituacaoTributaria(
        QStringLiteral(" select /*PRG# 8732*/ st.codigo_tipo_tributacao tipo_tributacao_icms , \n"
                       "        st.substituicao_tributaria, \n"
                       "        st.codigo_tipo_reducao tipo_reducao_icms, \n"
                       "        st.diferimento \n"
                       "   from norva_fis.situacao_tributaria st \n"
                       " where st.codigo_situacao_tributaria = :situacao_icms "),
        QStringLiteral("situacao_icms"), SituacaoICMS, 4);
    const rotinas::SituacaoTributaria ipi = rotinas::LeSituacaoTributaria(
        sqlSituacao("st.codigo_tipo_tributacao tipo_tributacao_ipi", "norva_fis.situacao_tributaria_ipi", "codigo_situacao_ipi",
                    "situacao_ipi"),
        QStringLiteral("situacao_ipi"), SituacaoIPI, 1);
    const rotinas::SituacaoTributaria pis = rotinas::LeSituacaoTributaria(
        sqlSituacao("st.codigo_tipo_tributacao tipo_tributacao_pis", "norva_fis.situacao_tributaria_pis_cofins",
                    "codigo_situacao_pis_cofins", "situacao_pis"),
        QStringLiteral("situacao_pis"), SituacaoPIS, 1);
    // COFINS follows the PIS situation's type below; its own type decides nothing.
    (void)SituacaoCOFINS;
    // CalculaImpostos reads this type back in its step 7: type 1 keeps the ICMS value, type 2
    // gives the exemption discount.
    poe("codigo_tipo_tributacao_icms", icms.tipo);

    U_NORVA::HabilitaDiferimento(str("SITUACAO_TRIBUTARIA_ICMS"), edtIcmsDiferido, static_cast<int>(icms.diferimento));

    if (icms.tipo == 1) {
        rotinas::HabilitaCampoTributo(DBEdtReducaoICMS, icms.reducao != 0);
        // Without a reduction type a leftover percentage has to go, or CalculaImpostos would still
        // take it off the operation's value.
        if (icms.reducao == 0) poe("REDUCAO_BASE_ICMS", 0.0);
        rotinas::HabilitaCampoTributo(DBEdtBCICMS, true);
    } else {
        rotinas::HabilitaCampoTributo(DBEdtReducaoICMS, false);
        poe("ALIQUOTA_ICMS_NFE", 0.0);
        poe("REDUCAO_BASE_ICMS", 0.0);
        poe("VALOR_ICMS_NFE", 0.0);
    }

    const bool substituicao = icms.st == 1;
    for (ui::DBEdit* e : {DBEdtBCICMSST, DBEdtAliquotaICMSST, DBEdtReducaoICMSST, DBEdtValorICMSST})
        rotinas::HabilitaCampoTributo(e, substituicao);
    if (substituicao) {
        // Step 9 of CalculaImpostos tests this flag before it works out ICMS-ST. The branch below
        // clears it together with the amounts, so no old ST value stays on an item without
        // substitution.
        poe("substituicao_tributaria", 1.0);
    } else {
        for (const char* f : {"base_calculo_icms_st", "substituicao_tributaria", "aliquota_icms_st", "ALIQUOTA_REDUCAO_ICMS_ST",
                              "VALOR_ICMS_ST"})
            poe(f, 0.0);
    }

    if (ipi.tipo == 1) {
        if (ReescreveBases) {
            // The base goes in first because the value is computed from the field: a total of 1000
            // at 5% gives a base of 1000 and an IPI of 50.
            poe("BASE_CALCULO_IPI", num("VALOR_TOTAL"));
            poe("VALOR_IPI_NFE", num("ALIQUOTA_IPI_NFE") * num("BASE_CALCULO_IPI") / 100);
        }
    } else {
        poe("ALIQUOTA_IPI_NFE", 0.0);
        if (ReescreveBases) {
            poe("BASE_CALCULO_IPI", num("VALOR_TOTAL"));
            poe("VALOR_IPI_NFE", 0.0);
        }
    }

    if (!ReescreveBases) return;
    poe("BASE_CALCULO_PIS", num("VALOR_TOTAL"));
    // Both values come from the PIS base just written: a total of 1000 with rates of 1.65 and 7.6
    // gives 16.50 and 76. For types other than 1 and 3 the rates are zeroed along with the values,
    // so a later calculation from the rates gives 0 too.
    if (pis.tipo == 1 || pis.tipo == 3) {
        poe("VALOR_PIS_NFE", num("ALIQUOTA_PERCENTUAL_PIS") * num("BASE_CALCULO_PIS") / 100);
        poe("VALOR_COFINS_NFE", num("ALIQUOTA_PERCENTUAL_COFINS") * num("BASE_CALCULO_PIS") / 100);
    } else {
        for (const char* f : {"ALIQUOTA_PERCENTUAL_PIS", "ALIQUOTA_PERCENTUAL_COFINS", "VALOR_PIS_NFE", "VALOR_COFINS_NFE"})
            poe(f, 0.0);
    }
}

// The order of the steps matters, because later ones read back fields that earlier ones wrote,
// such as the IPI value that enters the ICMS-ST base. The flags choose which taxes are written.
// The ICMS base is worked out even when ICMS is false, since PIS and COFINS start from it.
void TF_NotasEntradaDetalheItemDevolucao::CalculaImpostos(bool ICMS, bool ICMSST, bool IPI, bool PIS, bool COFINS)
{
    // A missing field and a null one both give an invalid QDate, which Qt orders before any valid
    // date. A registration without an expiry date therefore counts as expired against a filled
    // issue date.
    const auto dia = [](const data::Field* f) { return !f || f->IsNull() ? QDate() : f->AsDateTime().date(); };
    data::Query& nota = Nota();
    const bool semSuframa = nota.FieldByName(QStringLiteral("Suframa")).IsNull();
    const QDate validadeSuframa = dia(nota.FindField(QStringLiteral("data_validade_suframa")));
    const QDate emissaoNota = dia(nota.FindField(QStringLiteral("data_emissao")));
    const QDate emissaoItem = dia(Item().FindField(QStringLiteral("data_emissao")));

    // 1-2. the total of the returned quantity
    const double quantidade = str("codigo_unidade_medida") == QLatin1String("KG") && num("peso") > 0 ? num("peso") : num("quantidade");
    // Items in KG with a weight above 0 are priced by weight, the others by quantity: 12 units
    // weighing 300 KG at a price of 5 give 1500, not 60.
    poe("VALOR_TOTAL", num("VALOR_UNITARIO") * quantidade);
    const double total = num("VALOR_TOTAL");

    // 3. the operation's value
    const bool orgaoPublico = num("venda_orgao_publico") == 1;
    // The percentages come off one after the other: a total of 1000 with a 10% reduction is 900, a
    // promotional discount of 5% makes it 855, and insurance of 20 is then added in full, giving
    // 875.
    double operacao = num("venda_orgao_publico") == 0 && num("aliquota_icms_nfe") > 0 && num("REDUCAO_BASE_ICMS") > 0
                          ? total * (1 - num("REDUCAO_BASE_ICMS") / 100)
                          : total;
    operacao = operacao - operacao * num("desconto_promocional") / 100;
    operacao += num("valor_seguro");

    // 4. without a Suframa registration valid on the item's date an untaxed IPI is zeroed
    if (IPI && (semSuframa || validadeSuframa < emissaoItem) && num("codigo_tipo_tributacao_ipi") != 1) {
        poe("VALOR_IPI_NFE", 0.0);
        // The rate goes as well as the value, because steps 5 and 6 derive the IPI from it.
        poe("ALIQUOTA_IPI_NFE", 0.0);
    }

    // In the branch without ICMS the rate, the ICMS value and the reduction keep this 0, which is
    // what step 7 then works with.
    double aliquotaIcms = 0, baseIcms = 0, baseIpi = 0, valorIcms = 0, valorIpi = 0, reducao = 0;
    if (num("aliquota_icms_nfe") != 0 && !orgaoPublico) {
        // 5. ICMS
        aliquotaIcms = num("ALIQUOTA_ICMS_NFE");
        baseIcms = operacao;
        baseIpi = operacao;
        valorIcms = baseIcms * aliquotaIcms / 100;
        valorIpi = num("ALIQUOTA_IPI_NFE") * baseIpi / 100;
        if (ramoAtividade == QLatin1String("FRIG") || ramoAtividade == QLatin1String("SOAP")) {
            // The returned invoices' freight per unit and the company's freight flag are read as
            // the sale read them; neither enters the computation.
            Q_RateioFrete.Close();
            Q_RateioFrete.ParamByName(QStringLiteral("p_Id_devolucao_cliente")).SetAsFloat(numNota("id_devolucao_cliente"));
            Q_RateioFrete.Open();
            Q_parametros_empresa.Close();
            Q_parametros_empresa.ParamByName(QStringLiteral("p_codigo_empresa")).SetAsFloat(U_NORVA::RetornaEmpresa().toDouble());
            Q_parametros_empresa.Open();

            // This branch starts again from the unit price and replaces the bases above. It also
            // takes off desconto_concedido, which operacao does not include.
            const double descontos = (1 - num("desconto_promocional") / 100) * (1 - num("desconto_concedido") / 100);
            const double unitarioLiquido = num("valor_unitario") * descontos;
            const double liquido = num("valor_unitario") * quantidade * descontos;
            const double pauta = num("valor_unitario_pauta");
            double valorOperacao = 0;
            // The reference price is a floor for ICMS but not for IPI. With a net unit price of 9,
            // a reference of 9.50 and 100 units, the IPI base is 900 while ICMS starts from 950
            // plus insurance.
            if (unitarioLiquido >= pauta) {
                valorOperacao = liquido + num("valor_seguro");
                baseIpi = valorOperacao;
                poe("modalidade_icms", 3.0);
            } else {
                baseIpi = liquido;
                valorOperacao = pauta * quantidade + num("valor_seguro");
                poe("modalidade_icms", 1.0);
            }
            valorIpi = num("ALIQUOTA_IPI_NFE") / 100 * baseIpi;
            const double ipiAgregado = num("AGREGAR_IPI_ICMS") == 1 ? valorIpi : 0.0;
            // The reduction is taken before the IPI is added: an operation of 1000 with 20%
            // reduction and 50 of aggregated IPI gives a base of 1000 + 50 - 200 = 850.
            reducao = num("REDUCAO_BASE_ICMS") * valorOperacao / 100;
            baseIcms = valorOperacao + ipiAgregado - reducao;
            valorIcms = aliquotaIcms / 100 * baseIcms;
        }
    } else {
        // 6. no ICMS: a rate of 0, or a sale to a public body
        baseIcms = numNota("beneficio_pis_cofins") == 1
                       ? operacao * (1 - num("aliquota_percentual_pis") / 100 - num("aliquota_percentual_cofins") / 100)
                       : operacao;
        // This reads the item's own rate, so it must run before step 7 overwrites it with 0. A
        // sale to a public body at 12% has 12% taken off its base here.
        if (!semSuframa && emissaoNota <= validadeSuframa) baseIcms -= baseIcms * num("ALIQUOTA_ICMS_NFE") / 100;
        baseIpi = baseIcms;
        valorIpi = num("ALIQUOTA_IPI_NFE") / 100 * baseIpi;
    }

    // 7.
    if (ICMS) {
        poe("ALIQUOTA_ICMS_NFE", aliquotaIcms);
        poe("BASE_CALCULO_ICMS", baseIcms);
        poe("VALOR_ICMS_NFE", num("codigo_tipo_tributacao_icms") == 1 ? valorIcms : 0.0);
        // The deferral works on the value just written: 180 with 30% deferred leaves 126.
        poe("VALOR_ICMS_NFE", num("VALOR_ICMS_NFE") * (1 - num("ICMS_DIFERIDO") / 100));
        poe("BASE_ICMS_ISENTAS_OUTRAS", baseIcms);
        // Only the FRIG and SOAP branch fills reducao; other companies keep the BASE_REDUCAO they
        // had.
        if (num("venda_orgao_publico") == 0 && reducao > 0) poe("BASE_REDUCAO", reducao);
        poe("VALOR_DESCONTO_ICMS_ISENTO", num("codigo_tipo_tributacao_icms") == 2
                                              ? num("BASE_ICMS_ISENTAS_OUTRAS") * num("ALIQUOTA_DESCONTO_ICMS_ISENTO") / 100
                                              : 0.0);
    }

    // 8. a Suframa registration valid on the invoice's date leaves the IPI as it is
    if (IPI && (semSuframa || validadeSuframa < emissaoNota)) {
        if (num("codigo_tipo_tributacao_ipi") == 1) poe("VALOR_IPI_NFE", valorIpi);
        poe("BASE_CALCULO_IPI", baseIpi);
    }

    // 9.
    if (ICMSST && num("substituicao_tributaria") == 1) {
        const double operacaoSt = num("valor_unitario") * quantidade * (1 - num("desconto_promocional") / 100)
                                      * (1 - num("desconto_concedido") / 100)
                                  + num("valor_seguro");
        // VALOR_IPI_NFE is read after step 8 has settled it. An operation of 1000 with freight 50,
        // IPI 50 and a margin of 40% gives 1540 before the two reductions.
        const double baseSt = (operacaoSt + num("valor_frete") + num("valor_Ipi_nfe")) * (1 + num("margem_lucro") / 100)
                              * (1 - num("aliquota_reducao_icms_st") / 100) * (1 - num("anulacao_proporcional") / 100);
        if (baseSt > 0 && num("ALIQUOTA_ICMS_ST") > 0) {
            poe("BASE_CALCULO_ICMS_ST", baseSt);
            // The operation's own ICMS comes off the ST amount. With a base of 1540 at 18% and
            // 1000 at 12%, no reduction, the result is 277.20 - 120 = 157.20.
            poe("VALOR_ICMS_ST", num("ALIQUOTA_ICMS_ST") / 100 * baseSt
                                     - num("ALIQUOTA_ICMS_NFE") / 100
                                           * (operacaoSt - operacaoSt * num("ALIQUOTA_REDUCAO_ICMS_ST") / 100));
        }
    }

    // 10. PIS and COFINS where the CFOP's tax notes levy them
    Q_AliquotaPisCofins.Close();
    Q_AliquotaPisCofins.ParamByName(QStringLiteral("sequencial_natureza_operacao")).SetAsFloat(num("CODIGO_NATUREZA_OPERACAO"));
    Q_AliquotaPisCofins.ParamByName(QStringLiteral("codigo_empresa")).SetAsFloat(U_NORVA::RetornaEmpresa().toDouble());
    Q_AliquotaPisCofins.ParamByName(QStringLiteral("codigo_cliente")).SetAsFloat(numNota("codigo_cliente"));
    Q_AliquotaPisCofins.ParamByName(QStringLiteral("id_classificacao_fiscal")).SetAsFloat(num("id_classificacao_fiscal"));
    Q_AliquotaPisCofins.Open();
    for (Q_AliquotaPisCofins.First(); !Q_AliquotaPisCofins.Eof(); Q_AliquotaPisCofins.Next()) {
        // Type 3 is handled as PIS and any other type as COFINS. If the query returns no row,
        // neither tax is touched.
        if (Q_AliquotaPisCofins.FieldByName(QStringLiteral("codigo_tipo_imposto")).AsFloat() == 3) {
            if (!PIS) continue;
            // The ICMS deducted is the amount worked out before deferral: a base of 1000 with ICMS
            // of 180 gives 820, and at 1.65% a PIS of 13.53.
            poe("base_calculo_pis", numNota("deduz_icms_pis") == 1 ? baseIcms - valorIcms : baseIcms);
            poe("valor_pis_nfe", num("base_calculo_pis") * num("aliquota_percentual_pis") / 100);
        } else if (COFINS) {
            poe("base_calculo_cofins", numNota("deduz_icms_cofins") == 1 ? baseIcms - valorIcms : baseIcms);
            poe("valor_cofins_nfe", num("base_calculo_cofins") * num("aliquota_percentual_cofins") / 100);
        }
    }
}

}  // namespace invoices
