// Fiscal checks and lookups of the global library: the NF-e access key against the typed
// invoice, boleto certification, the tax facts of products and tax situations, a few
// registry lookups, the CT-e billing right, and the text scrambler.

#include "framework/Rotinas.h"
#include "framework/U_NORVA.h"

#include "platform/data/Errors.h"
#include "platform/data/Query.h"
#include "platform/seguranca/Segredos.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"

#include <QFile>

#include <cctype>
#include <cmath>

namespace U_NORVA {

using platform::data::ConversionError;
using platform::data::DataError;
using platform::data::Query;

namespace {

// Answers small questions for invoice, boleto and CT-e screens, partly by pure text work on the
// access key and mostly by short database queries. Each database function builds its own Query,
// binds the parameters, opens it and turns the result into a plain value, so no state passes from
// one call to the next. The lookups that test for an empty result give an empty text, zero or
// false for it instead of raising. Refusals take three forms: a returned message text, a false
// result with an optional warning box, or an exception that stops the caller.
const QString kCrLf = QStringLiteral("\r\n");

// A part of the key read as a number: digits only.
int keyNumber(const QString& chave, qsizetype from, qsizetype count)
{
    const QString part = chave.mid(from, count);
    // Built digit by digit, so "035" goes 0, 3, 35. The longest part requested here has nine
    // digits, and 999999999 still fits an int; a part of ten digits could overflow.
    int value = 0;
    for (const QChar c : part) {
        // Only ASCII digits pass; a blank, a sign or a letter raises instead of counting as zero.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            throw ConversionError(QStringLiteral("'%1' is not a valid integer value").arg(part));
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

// "00000" as a number mask: at least five digits, rounded.
QString mask00000(double value)
{
    // llround takes halves away from zero. The sign is put on after padding and is not counted in
    // the five digits: 12 gives "00012", -7 gives "-00007", and 123456 keeps its six digits.
    const long long n = std::llround(value);
    const QString digits = QString::number(n < 0 ? -n : n).rightJustified(5, QLatin1Char('0'));
    return n < 0 ? QLatin1Char('-') + digits : digits;
}

}  // namespace

// An empty result means the key is accepted; otherwise the text is ready to show. A wrong length
// or check digit returns at once, since the fields can't be trusted by position then, while the
// later mismatches are gathered so the user sees them together. Positions count from 0: state 0-1,
// year 2-3, month 4-5, issuer 6-19, model 20-21, series 22-24, number 25-33, check digit 43.
QString ValidaChaveAcesso(const QString& Chave, int UF, const QString& CNPJ, const QDateTime& Emissao, int Modelo,
                          int Serie, int Numero, const QString& CNPJAlternativo)
{
    if (Chave.size() != 44) return QStringLiteral("Chave de Acesso deve possuir 44 dígitos") + kCrLf;
    // The last character is compared as text with the digit computed over the 43 before it. The
    // length test must come first so that both cuts are complete.
    if (Chave.mid(43, 1) != Rotinas::Modulo11(Chave.left(43), 9, false))
        return QStringLiteral("Chave de Acesso Inválida!") + kCrLf;
    // Without a typed CNPJ there is no invoice to compare with, so the key passes on length and
    // check digit alone.
    if (CNPJ.trimmed().isEmpty()) return {};

    QString lines;
    if (keyNumber(Chave, 0, 2) != UF) lines += QStringLiteral("   Estado inválido") + kCrLf;
    // Month and year are compared as two-character texts, so March must be "03" in the key. An
    // invalid Emissao formats as empty text and is therefore reported under both.
    if (Chave.mid(4, 2) != Emissao.date().toString(QStringLiteral("MM")))
        lines += QStringLiteral("   Mês Inválido") + kCrLf;
    if (Chave.mid(2, 2) != Emissao.date().toString(QStringLiteral("yy")))
        lines += QStringLiteral("   Ano Inválido") + kCrLf;

    // The issuer must be the one typed, or the alternative one when the caller gives it.
    // Series 890 to 899 are issued by the tax authority under its own CNPJ.
    const QString emitente = Chave.mid(6, 14);
    const QString alternativo = CNPJAlternativo.trimmed();
    // Read once because it serves twice: it may waive the issuer test below, and it is then
    // compared with the typed series.
    const int serieChave = keyNumber(Chave, 22, 3);
    // The error needs all three conditions: the typed CNPJ differs, the alternative is missing or
    // differs, and the series lies outside 890 to 899. With series 891 any issuer is accepted,
    // with series 1 it must match. The alternative is only trimmed, not filled with zeros, so it
    // must come with its full 14 characters.
    if (emitente != Rotinas::CompletaZeros(Rotinas::RetiraEspacos(CNPJ), 14)
        && (alternativo.isEmpty() || alternativo != emitente) && !(serieChave >= 890 && serieChave <= 899))
        lines += QStringLiteral("   CNPJ/CPF inválido") + kCrLf;

    if (keyNumber(Chave, 20, 2) != Modelo) lines += QStringLiteral("   Modelo inválido") + kCrLf;
    if (serieChave != Serie) lines += QStringLiteral("   Série inválida") + kCrLf;
    if (keyNumber(Chave, 25, 9) != Numero) lines += QStringLiteral("   Número inválido") + kCrLf;

    if (lines.isEmpty()) return {};
    return QStringLiteral("Divergencia entre Chave de Acesso e Informação Digitada na Nota: ") + kCrLf + lines
           + QStringLiteral("Por Favor Corrija a Informação e Tente Novamente!");
}

// ContaCorrente and EspecieCobranca select the record; Conta only appears in the warning. With
// Avisa false the refusal is silent and the caller must act on the result.
bool VerificaHomologacaoBoleto(const QString& Conta, bool Avisa, double ContaCorrente, double EspecieCobranca)
{
    Query q;
    q.SQL.Add("select hb.versao_patch, nvl(hb.homologado,0) homologado, hb.chave_boleto");
    q.SQL.Add("  from norva_fin.homologacao_boleto hb");
    q.SQL.Add(" where hb.id_especie_cobranca = :id_especie_cobranca");
    q.SQL.Add("   and hb.sequencial_conta_corrente = :sequencial_conta_corrente");
    q.ParamByName("id_especie_cobranca").SetAsFloat(EspecieCobranca);
    q.ParamByName("sequencial_conta_corrente").SetAsFloat(ContaCorrente);
    q.Open();
    if (!q.IsEmpty()) return true;
    if (Avisa)
        platform::ui::dialogs().MessageBox(
            "ATENÇÃO: Não está homologada a impressão de boleto para a conta " + Conta + ", espécie de cobrança "
                + mask00000(EspecieCobranca) + " "
                + " e não será possível a emissão do boleto, por favor, contacte o administrador do sistema!",
            QStringLiteral(".:: Advertência ::."), platform::ui::MB_OK | platform::ui::MB_ICONWARNING);
    return false;
}

bool TributacaoMonofasica(const QString& CST)
{
    // The last two digits act as a filter that saves a query: "060" ends here, while "061" goes on
    // to the database, where the flag of the whole code decides. An ending that isn't a number
    // becomes 0, which is not in the list.
    if (CST.size() < 3) return false;
    bool ok = false;
    int final = CST.right(2).toInt(&ok);
    if (!ok) final = 0;
    if (final != 2 && final != 15 && final != 53 && final != 61) return false;
    Query q;
    q.SQL.Add("select st.codigo_situacao_tributaria from norva_fis.situacao_tributaria st");
    q.SQL.Add(" where st.codigo_situacao_tributaria = :cst");
    q.SQL.Add("   and nvl(st.tributacao_monofasica,0) = 1");
    q.ParamByName("cst").SetAsString(CST);
    q.Open();
    return !q.IsEmpty();
}

// The rule lives in the server function; its integer is passed on unchanged.
int ProdutoTributacaoMonofasica(const QString& Tipo, double Produto)
{
    Query q;
    q.SQL.Add("select norva_ven.pkg_produto_origem_combustivel.produto_tributacao_monofasica(:sequencial_produto, :tipo) resultado");
    q.SQL.Add("  from norva.dual");
    q.ParamByName("sequencial_produto").SetAsFloat(Produto);
    q.ParamByName("tipo").SetAsString(Tipo);
    q.Open();
    return q.FieldByName("resultado").AsInteger();
}

QString RetornaUnidadeTributavel(double Produto)
{
    Query q;
    q.SQL.Add("select cf.unidade_tributavel");
    q.SQL.Add("  from norva_ven.produto p");
    // Being an inner join, a product without a matching classification gives no row and so the
    // same empty text as an unknown product.
    q.SQL.Add("  join norva_fis.classificacao_fiscal cf on cf.id_classificacao_fiscal = p.id_classificacao_fiscal");
    q.SQL.Add(" where p.sequencial_produto = :sequencial_produto");
    q.ParamByName("sequencial_produto").SetAsFloat(Produto);
    q.Open();
    return q.IsEmpty() ? QString() : q.FieldByName("unidade_tributavel").AsString();
}

void RetornaAdRemCombustivel(double& AdRem, double& IndiceMistura, double Material, const QDateTime& DataEntrada)
{
    // Cleared before the query so that the early return leaves zeros, not the caller's old values.
    AdRem = 0;
    IndiceMistura = 0;
    Query q;
    q.SQL.Add("select c.adrem_icms, p.indice_mistura");
    q.SQL.Add("  from norva_ven.produto p");
    q.SQL.Add("  join norva_mat.material m on m.codigo_material = p.codigo_material");
    // The product must share the material's own unit of measure; one registered in another unit is
    // ignored.
    q.SQL.Add("                           and m.codigo_unidade_medida = p.codigo_unidade_medida");
    q.SQL.Add("  join norva_fis.combustiveis_trib_monofasic c on c.codigo_produto_anp = p.codigo_produto_anp");
    // Both ends of the validity count and a null end is open. A rate valid from 1 to 31 May
    // applies to an entry on 31 May at any hour, because only the date is bound.
    q.SQL.Add(" where (c.inicio_vigencia is null or trunc(:data_entrada) >= c.inicio_vigencia)");
    q.SQL.Add("   and (c.fim_vigencia is null or trunc(:data_entrada) <= c.fim_vigencia)");
    q.SQL.Add("   and m.codigo_material = :codigo_material");
    q.ParamByName("data_entrada").SetAsDate(DataEntrada.date());
    q.ParamByName("codigo_material").SetAsFloat(Material);
    q.Open();
    if (q.IsEmpty()) return;
    AdRem = q.FieldByName("ADREM_ICMS").AsFloat();
    IndiceMistura = q.FieldByName("INDICE_MISTURA").AsFloat();
}

// Goes from customer to state and from state to region. An unknown customer, a blank state and a
// state without a record all give an empty text.
QString RetornaRegiaoCliente(double Cliente)
{
    QString uf;
    {
        Query q;
        q.SQL.Add("Select uf from Norva_Fin.Cliente where codigo_cliente = :codigo_cliente");
        q.ParamByName("codigo_cliente").SetAsFloat(Cliente);
        q.Open();
        if (!q.IsEmpty()) uf = q.FieldByName("uf").AsString();
    }
    if (uf.trimmed().isEmpty()) return {};
    Query q;
    q.SQL.Add("select codigo_regiao_uf from norva_mat.estado where uf = :uf");
    q.ParamByName("uf").SetAsString(uf);
    q.Open();
    return q.IsEmpty() ? QString() : q.FieldByName("codigo_regiao_uf").AsString();
}

QString RetornaRamoAtividade(double Empresa)
{
    Query q;
    q.SQL.Add("SELECT RAMO_ATIVIDADE FROM NORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :Empresa");
    q.ParamByName("Empresa").SetAsFloat(Empresa);
    q.Open();
    return q.IsEmpty() ? QString() : q.FieldByName("RAMO_ATIVIDADE").AsString();
}

int EntidadeAtiva(double IdEntidade)
{
    Query q;
    q.SQL.Add("select ativa from norva_ven.entidade where id_entidade = :id_entidade");
    q.ParamByName("id_entidade").SetAsFloat(IdEntidade);
    q.Open();
    // An unknown entity counts as inactive.
    return q.IsEmpty() ? 0 : q.FieldByName("ativa").AsInteger();
}

int VerificaLiberacaoVencimento(const QString& NumeroTitulo, const QString& UsuarioLiberado, double Empresa,
                                double Fornecedor, const QDateTime& Vencimento)
{
    Query q;
    q.SQL.Add("select norva_fin.pkg_titulo_pagar.LiberacaoVencimentoPagar(:codigo_empresa, :codigo_fornecedor,");
    q.SQL.Add("         :numero_titulo, :usuario_liberado, :data_vencimento) liberacao");
    q.SQL.Add("  from norva.dual");
    q.ParamByName("codigo_empresa").SetAsFloat(Empresa);
    q.ParamByName("codigo_fornecedor").SetAsFloat(Fornecedor);
    q.ParamByName("numero_titulo").SetAsString(NumeroTitulo);
    q.ParamByName("usuario_liberado").SetAsString(UsuarioLiberado);
    // Bound with its time of day, unlike the entry date in RetornaAdRemCombustivel.
    q.ParamByName("data_vencimento").SetAsDateTime(Vencimento);
    q.Open();
    return q.FieldByName("liberacao").AsInteger();
}

bool IntegracaoConfigurada(const QString& NomeApi, const QString& NomeRecurso)
{
    Query q;
    q.SQL.Add("select ir.nome_recurso");
    q.SQL.Add("  from norva_mat.integracao_recurso ir");
    q.SQL.Add("  join norva_mat.integracao_api ia on ia.id_integracao_api = ir.id_integracao_api");
    q.SQL.Add(" where upper(ir.nome_recurso) = upper(:NomeRecurso)");
    // The API name may be just a part of the registered one, in any case: "cte" finds "Api CTe".
    // The resource name must match in full, and an API without a URL doesn't count as configured.
    q.SQL.Add("   and upper(ia.nome) like ('%'||upper(:nomeApi)||'%')");
    q.SQL.Add("   and ia.url is not null");
    q.ParamByName("NomeRecurso").SetAsString(NomeRecurso);
    q.ParamByName("nomeApi").SetAsString(NomeApi);
    q.Open();
    return !q.IsEmpty();
}

// Returning normally is the permission, so call it before the work it guards.
void VerificaPermissaoFaturarCTe()
{
    // Starts as refused, so a database user without an employee record is turned away, whereas a
    // record with a null flag is allowed through nvl's 1.
    int permitido = 0;
    {
        Query q;
        q.SQL.Add("select nvl(cte_permitir_faturar,1) permitir from norva_rh.funcionario where username = TRIM(User)");
        q.Open();
        if (!q.IsEmpty()) permitido = q.FieldByName("permitir").AsInteger();
    }
    if (permitido != 0) return;
    platform::ui::MessageDlg(QStringLiteral("O seu Usuário não tem Permissão para Manifestar um CTe (Cadastro de "
                                            "Funcionário aba \"Permissões\" sub-aba \"CTe\". Por Favor Verifique!"),
                             platform::ui::MsgDlgType::Warning, platform::ui::mbOK);
    // The warning alone wouldn't stop the caller; the exception does, after the user has been told
    // why.
    throw platform::data::Abort();
}

// ---- the text scrambler ----

QString CriptografaTexto(const QString& Modo, const QString& Texto, const QString& Chave)
{
    return platform::seguranca::Embaralha(Modo, Texto, Chave);
}

}  // namespace U_NORVA
