/*
 * Decides, for the title being printed, whether the boleto configuration is stored as a new key or
 * compared with the stored one. A check starts in ValidaHomologacaoBoleto, which clears the
 * session user's old divergence rows, loads the account and species pair into HomologacaoAtual and
 * builds the current key from the form's queries and texts. A pair still in homologation gets the
 * key sealed and saved with a history row; a pair past it has the stored key unsealed, split and
 * compared part by part. The functions that write take the pair and the title from
 * HomologacaoAtual, so it must be filled before they run. Differences stay in the table after the
 * check, where ExisteDivergenciaHomologacao counts them.
 */
#include "printing/U_ValidacaoHomologacaoBoleto.h"

#include "printing/U_EdocImpressaoBoleto.h"

#include "framework/U_NORVA.h"
#include "platform/data/Errors.h"
#include "platform/data/Query.h"
#include "platform/seguranca/Segredos.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"


#include <optional>

namespace printing {

namespace data = platform::data;
namespace ui = platform::ui;

// Works as a hidden argument of GravaChaveHomologacao, RegistraDivergenciaHomologacao and
// ConfereChaveHomologacao: called outside a check, they would work with ids of 0.
THomologacaoBoleto HomologacaoAtual;

namespace {

// Where a part's value comes from: Titulo, ParametrosFinanceiro and Parametros are datasets read
// by column, while the other three are texts the caller hands over ready made.
enum class Origem { Titulo, ParametrosFinanceiro, Parametros, Observacao, PostoAgencia, DadosAgencia };

// One entry of the key. Stored keys are compared by position, so inserting, removing or moving an
// entry puts the parts of every key already stored under the wrong caption or changes their count.
struct ParteChave {
    Origem origem;
    // Null for the entries whose value is passed in as text; montarChaveHomologacaoBoleto does not
    // read it for them.
    const char* coluna;
    const char* legenda;   // the caption of each part it gives (the agency data give six)
};

// The version-1 key: 53 values, the agency data standing for six parts.
const ParteChave kChave[] = {
    {Origem::Titulo, "NUMERO_DOCUMENTO_BOLETO", "Número Documento"},
    {Origem::Titulo, "IMPRESSAO_VENCIMENTO_FAT", "Impressão Vencimento"},
    {Origem::Titulo, "COMPLEMENTO_CEDENTE", "Complemento Cedente"},
    {Origem::Titulo, "VALOR_MINIMO_BOLETO", "Valor Mínimo Boleto"},
    {Origem::Titulo, "NAO_EMITE_BOLETO_FATURAMENTO", "Não Imprimir/Enviar Boleto no Faturamento"},
    {Origem::Titulo, "TAXA_ADICIONAL", "Taxa Adicional"},
    {Origem::Titulo, "PERCENTUAL_MORA_DIARIA", "Mora Diária"},
    {Origem::Titulo, "LOCAL_PAGAMENTO", "Local Pagamento"},
    {Origem::Titulo, "CARTEIRA", "Carteira"},
    {Origem::Titulo, "CARTEIRA_IMPRESSAO", "Carteira Boleto"},
    {Origem::Titulo, "ESPECIE_BOLETO", "Espécie Boleto"},
    {Origem::Titulo, "NOME_CEDENTE", "Nome Cedente"},
    {Origem::Titulo, "IMPRIME_ENDERECO_CEDENTE", "Imprime Endereço Cedente"},
    {Origem::Titulo, "ENDERECO_CEDENTE", "Endereço Cedente"},
    {Origem::Titulo, "IMPRIME_SACADOR_AVALISTA", "Imprime Sacador Avalista"},
    {Origem::Titulo, "USO_BANCO_COBRANCA", "Uso Banco"},
    {Origem::Titulo, "IMPRIME_DIGITO_VERIFICADOR", "Imprime Dígito Verificador"},
    {Origem::Titulo, "NOSSO_NUMERO_REGRA_PADRAO", "Seguir Regra Padrão para o Nosso Número"},
    {Origem::Titulo, "ACEITE_COBRANCA", "Aceite"},
    {Origem::Titulo, "CODIGO_CEDENTE_FORMATADO", "Código Cedente Formatado"},
    {Origem::Titulo, "CODIGO_CEDENTE", "Código Cedente"},
    {Origem::Titulo, "DIGITO_CEDENTE", "Dígito Cedente"},
    {Origem::Titulo, "CODIGO_EMPRESA_BANCO", "Código Empresa Banco"},
    {Origem::Titulo, "IDENTIFICACAO_EMPRESA_COBRANCA", "Identificação Empresa"},
    {Origem::Titulo, "SEQ_CONTA_CORRENTE_DEFAULT", "Sequencial Conta Corrente Default"},
    {Origem::Titulo, "CONTA_CORRENTE_DEFAULT", "Conta Corrente Default"},
    {Origem::Titulo, "DIGITO_CONTA_CORRENTE_DEFAULT", "Dígito Conta Corrente Default"},
    {Origem::Titulo, "TIPO_CONTA", "Tipo Conta"},
    {Origem::Titulo, "MULTA", "Multa"},
    {Origem::Titulo, "TIPO_IDENTIFICADOR_BOLETO", "Tipo Identificador Boleto"},
    {Origem::Titulo, "COBRANCA_REGISTRADA", "Cobrança Registrada"},
    {Origem::Titulo, "TIPO_COBRANCA_CARTEIRA", "Tipo Cobrança"},
    {Origem::Titulo, "CIP", "CIP"},
    {Origem::Titulo, "BOLETO_RESPONSABILIDADE", "Responsabilidade Boleto"},
    {Origem::Titulo, "DIAS_PROTESTO", "Dias Protesto"},
    {Origem::Titulo, "CODIGO_CONVENIO_PAGAMENTO", "Convênio Pagamento"},
    {Origem::Titulo, "LINHA_DIGITAVEL_RECIB_PAGADOR", "Imprime Linha Digitável no Recibo do Pagador"},
    {Origem::Titulo, "OPERACAO_DAYCOVAL", "Operação DAYCOVAL"},
    {Origem::Titulo, "CODIGO_CEDENTE_DAYCOVAL", "Código Cedente DAYCOVAL"},
    {Origem::Titulo, "DIGITO_CEDENTE_DAYCOVAL", "Dígito Cedente DAYCOVAL"},
    {Origem::Titulo, "NOME_BENEFICIARIO", "Nome Beneficiário"},
    {Origem::ParametrosFinanceiro, "IMPRIME_COMPROVANTE_ENTREGA", "Imprime Comprovante Entrega"},
    {Origem::Observacao, nullptr, "Observação"},
    {Origem::PostoAgencia, nullptr, "Posto Agência"},
    {Origem::Titulo, "SEQ_CONTA_CORRESPONDENTE", "Conta Correspondente"},
    {Origem::Titulo, "BANCO_CORRESPONDENTE", "Banco Correspondente"},
    {Origem::DadosAgencia, nullptr, nullptr},
    {Origem::Parametros, "DESCONTO_ABATIMENTO_BOLETO", "Desconto Abatimento Boleto"},
    {Origem::Titulo, "NOSSO_NUMERO_INI", "Início Faixa"},
    {Origem::Titulo, "NOSSO_NUMERO_FIM", "Fim Faixa"},
    {Origem::Titulo, "PREFIXO_BOLETO", "Prefixo/Código Convenio"},
    {Origem::Titulo, "QUANTIDADE_RESTA_MSG", "Quantidade para Aviso"},
    {Origem::Titulo, "FLAG_MENSAGEM", "Exibir Aviso de Término da Faixa"},
};

// These take the place of the one agency entry in the caption list, so their order has to be the
// order of the parts inside the DadosAgencia text.
const char* const kLegendasAgencia[] = {"Agencia Default",        "Dígito Agência Default",
                                        "Agência Correspondente", "Dígito Agência Correspondente",
                                        "Conta Correspondente",   "Dígito Conta Correspondente"};

// A column of the row as text; a column the statement does not carry counts as null.
QString texto(data::DataSet& ds, const char* coluna)
{
    // FindField gives null for a missing column, and the empty text returned then still fills its
    // place in the key. Leaving the part out instead would shift all the parts after it.
    const data::Field* f = ds.FindField(QString::fromLatin1(coluna));
    return f ? f->AsString() : QString();
}

}  // namespace

// The stored key is scrambled so that it does not read as plain configuration in the table;
// what keeps it from being forged is its seal under the homologation secret, a setting no
// user reads (platform::seguranca::Sela).
QString EmbaralhaChaveHomologacao(const QString& chave) { return platform::seguranca::Sela(chave); }

// Expands kChave into one caption per part: 52 entries give one each and the agency entry gives
// six, 58 in all. The agency captions take indexes 46 to 51, so "Desconto Abatimento Boleto" is at
// 52.
const QStringList& CamposChaveHomologacao()
{
    // Built on the first call and kept for the life of the program, so the reference returned
    // stays valid.
    static const QStringList campos = [] {
        QStringList l;
        for (const ParteChave& p : kChave) {
            // The agency entry has a null legenda, so it must be caught here before the other
            // branch reads it.
            if (p.origem == Origem::DadosAgencia)
                for (const char* a : kLegendasAgencia) l << QString::fromUtf8(a);
            else
                l << QString::fromUtf8(p.legenda);
        }
        return l;
    }();
    return campos;
}

// Puts every field back to its default; the id of 0 this leaves is what ValidaHomologacaoBoleto
// reads as "no homologation row".
void LimpaHomologacaoAtual() { HomologacaoAtual = THomologacaoBoleto{}; }

// Walks kChave in order and joins the 53 values with 52 separators. DadosAgencia goes in as one
// value that brings its own separators: with six parts it adds five, so splitting the key gives 58
// parts, matching CamposChaveHomologacao.
QString montarChaveHomologacaoBoleto(data::DataSet& Titulo, data::DataSet& ParametrosFinanceiro, data::DataSet& Parametros,
                                     const QString& Observacao, const QString& PostoAgencia, const QString& DadosAgencia)
{
    // Every entry adds exactly one value, even an empty one, which keeps the positions fixed.
    QStringList valores;
    for (const ParteChave& p : kChave) {
        switch (p.origem) {
        case Origem::Titulo: valores << texto(Titulo, p.coluna); break;
        case Origem::ParametrosFinanceiro: valores << texto(ParametrosFinanceiro, p.coluna); break;
        case Origem::Parametros: valores << texto(Parametros, p.coluna); break;
        case Origem::Observacao: valores << Observacao; break;
        case Origem::PostoAgencia: valores << PostoAgencia; break;
        case Origem::DadosAgencia: valores << DadosAgencia; break;
        }
    }
    return valores.join(QLatin1Char('|'));
}

// Reads the homologation row of one account and species pair into a new struct and leaves the
// assignment to HomologacaoAtual to the caller. Without a row the struct comes back with its
// defaults, id 0 included. Sequencial_titulo_receber is not in this table and is filled in by
// ValidaHomologacaoBoleto.
THomologacaoBoleto LeHomologacaoBoleto(double IdEspecieCobranca, double SequencialContaCorrente)
{
    // Done before the query, so that a failure in it cannot leave the previous pair in place.
    LimpaHomologacaoAtual();
    data::Query q;
    q.SQL.Add(QStringLiteral("SELECT ID_HOMOLOGACAO_BOLETO, HOMOLOGADO, CHAVE_BOLETO, DATA_CHAVE_BOLETO, USUARIO_CHAVE_BOLETO,"));
    q.SQL.Add(QStringLiteral("       VERSAO_CHAVE_BOLETO, ID_ESPECIE_COBRANCA, SEQUENCIAL_CONTA_CORRENTE"));
    q.SQL.Add(QStringLiteral("  FROM NORVA_FIN.HOMOLOGACAO_BOLETO"));
    q.SQL.Add(QStringLiteral(" WHERE ID_ESPECIE_COBRANCA = :id_especie_cobranca"));
    q.SQL.Add(QStringLiteral("   AND SEQUENCIAL_CONTA_CORRENTE = :sequencial_conta_corrente"));
    q.ParamByName(QStringLiteral("id_especie_cobranca")).SetAsFloat(IdEspecieCobranca);
    q.ParamByName(QStringLiteral("sequencial_conta_corrente")).SetAsFloat(SequencialContaCorrente);
    q.Open();
    THomologacaoBoleto h;
    if (q.IsEmpty()) return h;
    const auto campo = [&q](const char* c) -> data::Field& { return q.FieldByName(QLatin1String(c)); };
    h.Id_homologacao_boleto = campo("ID_HOMOLOGACAO_BOLETO").AsFloat();
    // A null column stays a null QVariant; GravaChaveHomologacao treats it like an empty text and
    // writes a 0 in its place.
    h.Homologado = campo("HOMOLOGADO").IsNull() ? QVariant() : QVariant(campo("HOMOLOGADO").AsString());
    h.Chave_boleto = campo("CHAVE_BOLETO").AsString();
    h.Data_chave_boleto = campo("DATA_CHAVE_BOLETO").AsString();
    h.Usuario_chave_boleto = campo("USUARIO_CHAVE_BOLETO").AsString();
    h.Versao_chave_boleto = campo("VERSAO_CHAVE_BOLETO").AsString();
    h.Id_especie_cobranca = campo("ID_ESPECIE_COBRANCA").AsFloat();
    h.sequencial_conta_corrente = campo("SEQUENCIAL_CONTA_CORRENTE").AsFloat();
    return h;
}

// Saves the key, already sealed by the caller, on the row HomologacaoAtual names, then adds a
// history row for the title. Each run replaces the key of the run before, so the row holds the
// configuration of the last boleto checked while in homologation, and the history gains one row
// per run.
void GravaChaveHomologacao(const QString& Chave)
{
    // Read once so that the key and its history row carry the same moment.
    const QDateTime hoje = U_NORVA::RetornaDataServidor();
    const QString usuario = U_NORVA::RetornaUsuario();
    bool ok = false;
    // A version that is not a whole number is saved as 1: "2" gives 2, an empty text gives 1.
    int versao = HomologacaoAtual.Versao_chave_boleto.toInt(&ok);
    if (!ok) versao = 1;
    // The same flag decides both the SET line and its parameter below; the two must change
    // together, or the statement and its bound values no longer match.
    const bool semSituacao = HomologacaoAtual.Homologado.isNull() || HomologacaoAtual.Homologado.toString().isEmpty();

    data::Query q;
    q.SQL.Add(QStringLiteral("UPDATE NORVA_FIN.HOMOLOGACAO_BOLETO"));
    q.SQL.Add(QStringLiteral("   SET CHAVE_BOLETO = :chave_boleto,"));
    if (semSituacao) q.SQL.Add(QStringLiteral("       HOMOLOGADO = :homologado,"));
    q.SQL.Add(QStringLiteral("       DATA_CHAVE_BOLETO = :data_chave_boleto,"));
    q.SQL.Add(QStringLiteral("       USUARIO_CHAVE_BOLETO = :usuario_chave_boleto,"));
    q.SQL.Add(QStringLiteral("       VERSAO_CHAVE_BOLETO = :versao_chave_boleto"));
    q.SQL.Add(QStringLiteral(" WHERE ID_HOMOLOGACAO_BOLETO = :id_homologacao_boleto"));
    q.ParamByName(QStringLiteral("chave_boleto")).SetAsString(Chave);
    if (semSituacao) q.ParamByName(QStringLiteral("homologado")).SetAsInteger(0);
    q.ParamByName(QStringLiteral("data_chave_boleto")).SetAsDateTime(hoje);
    q.ParamByName(QStringLiteral("usuario_chave_boleto")).SetAsString(usuario);
    q.ParamByName(QStringLiteral("versao_chave_boleto")).SetAsInteger(versao);
    q.ParamByName(QStringLiteral("id_homologacao_boleto")).SetAsFloat(HomologacaoAtual.Id_homologacao_boleto);
    q.ExecSQL();

    data::Query h;
    h.SQL.Add(QStringLiteral("INSERT INTO NORVA_FIN.HISTORICO_HOMOLOGACAO (ID_HISTORICO_HOMOLOGACAO, SEQUENCIAL_CONTA_CORRENTE,"));
    h.SQL.Add(QStringLiteral("       ID_ESPECIE_COBRANCA, TIPO, SEQUENCIAL_TITULO_RECEBER, USUARIO, DATA)"));
    h.SQL.Add(QStringLiteral("VALUES (NORVA_FIN.SQ_HISTORICO_HOMOLOGACAO.NEXTVAL, :sequencial_conta_corrente, :id_especie_cobranca,"));
    h.SQL.Add(QStringLiteral("       'B', :sequencial_titulo_receber, :usuario, :data)"));
    h.ParamByName(QStringLiteral("sequencial_conta_corrente")).SetAsFloat(HomologacaoAtual.sequencial_conta_corrente);
    h.ParamByName(QStringLiteral("id_especie_cobranca")).SetAsFloat(HomologacaoAtual.Id_especie_cobranca);
    // This title comes from the form's row, set by ValidaHomologacaoBoleto after the homologation
    // row was loaded.
    h.ParamByName(QStringLiteral("sequencial_titulo_receber")).SetAsFloat(HomologacaoAtual.Sequencial_titulo_receber);
    h.ParamByName(QStringLiteral("usuario")).SetAsString(usuario);
    h.ParamByName(QStringLiteral("data")).SetAsDateTime(hoje);
    h.ExecSQL();
}

// Adds one divergence row for the pair and title in HomologacaoAtual. The user is the database's
// USER and not the name from U_NORVA, because the count and the delete below filter by USER; a
// different name here would hide the rows from both.
void RegistraDivergenciaHomologacao(const QString& Campo, const QString& ValorAntigo, const QString& ValorNovo)
{
    data::Query q;
    q.SQL.Add(QStringLiteral("INSERT INTO NORVA_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO (SEQUENCIAL_CONTA_CORRENTE, ID_ESPECIE_COBRANCA,"));
    q.SQL.Add(QStringLiteral("       SEQUENCIAL_TITULO_RECEBER, CAMPO_ALTERADO, VALOR_ANTIGO, VALOR_NOVO, USUARIO)"));
    q.SQL.Add(QStringLiteral("VALUES (:sequencial_conta_corrente, :id_especie_cobranca, :sequencial_titulo_receber, :campo_alterado,"));
    q.SQL.Add(QStringLiteral("       :valor_antigo, :valor_novo, USER)"));
    q.ParamByName(QStringLiteral("sequencial_conta_corrente")).SetAsFloat(HomologacaoAtual.sequencial_conta_corrente);
    q.ParamByName(QStringLiteral("id_especie_cobranca")).SetAsFloat(HomologacaoAtual.Id_especie_cobranca);
    q.ParamByName(QStringLiteral("sequencial_titulo_receber")).SetAsFloat(HomologacaoAtual.Sequencial_titulo_receber);
    q.ParamByName(QStringLiteral("campo_alterado")).SetAsString(Campo);
    q.ParamByName(QStringLiteral("valor_antigo")).SetAsString(ValorAntigo);
    q.ParamByName(QStringLiteral("valor_novo")).SetAsString(ValorNovo);
    q.ExecSQL();
}

// Compares two split keys by position and records one row per part that differs. Parts are
// compared as text, so "1" and "1,00" count as a change.
void compararChaveHomologacaoBoleto(const QStringList& Homologada, const QStringList& Atual)
{
    // With different sizes the positions no longer mean the same fields, so one row about the
    // sizes replaces the part by part comparison. Each size is recorded less one: lists of 58 and
    // 60 parts give "57" and "59".
    if (Homologada.size() != Atual.size()) {
        RegistraDivergenciaHomologacao(QStringLiteral("ALTERAÇÃO NA QUANTIDADE DE REGISTRO QUE COMPÕEM A CHAVE"),
                                       QString::number(Homologada.size() - 1), QString::number(Atual.size() - 1));
        ui::dialogs().MessageBox(QStringLiteral("Houve Alteração na quantidade de registro que compõem a chave de homologação!"),
                                 QStringLiteral(".:: Erro ::."), ui::MB_OK | ui::MB_ICONWARNING);
        return;
    }
    const QStringList& campos = CamposChaveHomologacao();
    // The sizes are equal from here on, so i is valid in both lists; the second bound protects the
    // caption lookup when the keys have more parts than there are captions.
    for (int i = 0; i < Atual.size() && i < campos.size(); ++i)
        if (Homologada.at(i) != Atual.at(i)) RegistraDivergenciaHomologacao(campos.at(i), Homologada.at(i), Atual.at(i));
}

// Opens the stored key and compares it with the current one, which arrives as plain text. The
// result is left as divergence rows; nothing is returned.
void ConfereChaveHomologacao(const QString& ChaveAtual)
{
    QString guardada;
    // An empty stored key is not unsealed: it goes on as an empty text and is split and compared
    // like any other.
    if (!HomologacaoAtual.Chave_boleto.isEmpty()) {
        const std::optional<QString> lida = platform::seguranca::AbreSelado(HomologacaoAtual.Chave_boleto);
        if (!lida) {
            // A key without its seal is no homologated configuration: nothing to compare with.
            RegistraDivergenciaHomologacao(QStringLiteral("CHAVE DE HOMOLOGAÇÃO SEM SELO VÁLIDO"), QString(), QString());
            return;
        }
        guardada = *lida;
    }
    const QStringList homologada = U_NORVA::SeparaTexto(guardada, QStringLiteral("|"));
    const QStringList atual = U_NORVA::SeparaTexto(ChaveAtual, QStringLiteral("|"));
    // The captions and positions belong to version 1, so a key of another version is not compared.
    if (HomologacaoAtual.Versao_chave_boleto == QLatin1String("1")) compararChaveHomologacaoBoleto(homologada, atual);
}

bool ExisteDivergenciaHomologacao()
{
    data::Query q;
    // The table is shared by every user: each counts and clears only his own check's rows.
    q.SQL.Add(QStringLiteral("SELECT COUNT(*) qtde FROM NORVA_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO WHERE USUARIO = USER"));
    // COUNT returns one row even when nothing matches, so the field can be read without testing
    // for an empty result.
    q.Open();
    return q.FieldByName(QStringLiteral("qtde")).AsInteger() > 0;
}

// Must run before a new check records anything; otherwise rows of an earlier title would be
// counted as differences of the current one.
void ApagaDivergenciasHomologacao()
{
    data::Query q;
    q.SQL.Add(QStringLiteral("delete norva_fin.divergencia_homologacao_boleto where usuario = user"));
    q.ExecSQL();
}

// Runs one whole check and leaves HomologacaoAtual empty on each way out. Title data is read from
// the form's current row, and a pair without a homologation row passes with nothing stored or
// compared.
void ValidaHomologacaoBoleto(TF_eDocImpressaoBoleto& Form)
{
    data::Query& t = Form.Q_Impressao_Boleto_Laser;
    if (!t.Active() || t.IsEmpty()) {
        LimpaHomologacaoAtual();
        return;
    }
    try {
        ApagaDivergenciasHomologacao();
        LimpaHomologacaoAtual();
        const data::Field& correspondente = t.FieldByName(QStringLiteral("SEQ_CONTA_CORRESPONDENTE"));
        // The correspondent account, when filled in, takes the place of the default one. With
        // default 12 and correspondent 40 the pair is looked up under 40; with a null
        // correspondent, under 12.
        const double conta = correspondente.IsNull() ? t.FieldByName(QStringLiteral("SEQ_CONTA_CORRENTE_DEFAULT")).AsFloat()
                                                     : correspondente.AsFloat();
        HomologacaoAtual = LeHomologacaoBoleto(t.FieldByName(QStringLiteral("ID_ESPECIE_COBRANCA")).AsFloat(), conta);
        if (HomologacaoAtual.Id_homologacao_boleto != 0) {
            // Has to follow the assignment above, which replaces the whole struct and would reset
            // the title to 0.
            HomologacaoAtual.Sequencial_titulo_receber = t.FieldByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).AsFloat();
            // A reference, so the default version is written into HomologacaoAtual, where
            // GravaChaveHomologacao and ConfereChaveHomologacao read it later.
            QString& versao = HomologacaoAtual.Versao_chave_boleto;
            if (versao.isEmpty() || versao == QLatin1String("0")) versao = QStringLiteral("1");
            // Stays empty for versions other than 1, since no other key layout exists here.
            QString chave;
            if (versao == QLatin1String("1"))
                chave = montarChaveHomologacaoBoleto(t, Form.Q_ParametrosFinanceiro, Form.Q_Parametros, Form.V_ObservacaoBoleto,
                                                     Form.V_PostoAgencia, Form.V_DadosAgenciaBoleto);
            const QString homologado = HomologacaoAtual.Homologado.toString();
            // Null, empty and "0" all mean still in homologation; any other value leads to the
            // comparison.
            if (homologado.isEmpty() || homologado == QLatin1String("0")) {
                // An empty key is stored as it is, so that ConfereChaveHomologacao finds an empty
                // column and skips the unsealing.
                GravaChaveHomologacao(chave.isEmpty() ? chave : EmbaralhaChaveHomologacao(chave));
                ui::dialogs().MessageBox(QStringLiteral("ATENÇÃO! Conta Corrente em Homologação!"),
                                         QStringLiteral(".:: Advertência ::."), ui::MB_OK | ui::MB_ICONWARNING);
            } else {
                ConfereChaveHomologacao(chave);
            }
        }
    } catch (...) {
        // Clears the shared state before passing the error on, so that a failed check cannot lend
        // its pair to a later call.
        LimpaHomologacaoAtual();
        throw;
    }
    LimpaHomologacaoAtual();
}

}  // namespace printing
