// The boleto title filled from the current row of the title selection, and the title's
// nosso número drawn by the database package.

#include "printing/U_EdocImpressaoBoleto.h"

#include "framework/Rotinas.h"
#include "framework/U_NORVA.h"
#include "platform/data/Database.h"

namespace printing {

namespace data = platform::data;

// Has the database package draw the number for the title on the current row of
// Q_Impressao_Boleto_Laser, then reads it back from the title's row. That query must therefore be
// open and standing on the right title.
QString TF_eDocImpressaoBoleto::GeraNossoNumero()
{
    data::Database* db = Q_Impressao_Boleto_Laser.database();
    // The number is drawn in a savepoint of its own: a caller's open transaction stays open
    // with its writes, and a failure undoes only what the draw wrote. Without one, the draw
    // is its own committed unit.
    const bool propria = db && !db->InTransaction();
    // The savepoint below needs a transaction around it. One is started only when the caller has
    // none, and propria remembers who must end it.
    if (propria) db->StartTransaction();
    data::Connection* conn = db ? &db->connection() : nullptr;
    const std::string ponto = "GERA_NOSSO_NUMERO";
    // Set before the block runs, so that the rollback in the handler has a point to return to.
    if (conn) conn->savepoint(ponto);
    try {
        data::Query bloco;
        bloco.SQL.Add(QStringLiteral("begin"));
        bloco.SQL.Add(QStringLiteral("  norva_fin.pkg_titulo_receber.geranossonumero(:p_sequencial_titulo_receber);"));
        bloco.SQL.Add(QStringLiteral("end;"));
        bloco.ParamByName(QStringLiteral("p_sequencial_titulo_receber"))
            .SetAsFloat(Q_Impressao_Boleto_Laser.FieldByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).AsFloat());
        bloco.ExecSQL();
        // Released as soon as the draw succeeds. In a caller's transaction the name is then free
        // for the next title, and the commit stays with the caller.
        if (conn) conn->releaseSavepoint(ponto);
        if (propria) db->Commit();
    } catch (...) {
        // The cleanup has its own try because the connection may be what failed. Once the inner
        // handler ends, the last throw passes on the exception that started it all, not the one
        // from the cleanup.
        try {
            if (conn) {
                // Going back to a savepoint does not remove it, hence the release that follows.
                conn->rollbackToSavepoint(ponto);
                conn->releaseSavepoint(ponto);
            }
            if (propria && db->InTransaction()) db->Rollback();
        } catch (...) {
            // The draw's own failure is what the caller needs to see.
        }
        throw;
    }
    // The block has no output parameter: the number is found only by reading NUMERO_TITULO_BANCO
    // again. This comes after the commit or the release, so a failed draw never gets here.
    const QVariant numero = U_NORVA::BuscaValor(
        QStringLiteral("NORVA_FIN.TITULO_RECEBER"), QStringLiteral("NUMERO_TITULO_BANCO"), QStringLiteral("SEQUENCIAL_TITULO_RECEBER"),
        QString(), Q_Impressao_Boleto_Laser.FieldByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).AsFloat());
    // A title still without a number gives an empty string, not an error.
    return numero.isNull() ? QString() : numero.toString();
}

// Copies the current selection row into gbBoleto in a fixed order: beneficiary and account,
// agency, the bank's own rules, values, instructions, payer. The rows of Q_DadosCedente and
// Q_AgenciaBoleto have to be open already, and NumeroBoletoTitulo set. OpcaoValor 2 leaves
// discount, rebate and interest out of the title.
void TF_eDocImpressaoBoleto::PreencheTituloBoleto(int OpcaoValor, bool Laser)
{
    // Laser ignores the option given: with 0 the values are filled in full.
    if (Laser) OpcaoValor = 0;
    data::Query& q = Q_Impressao_Boleto_Laser;
    const auto f = [&q](const char* c) -> data::Field& { return q.FieldByName(QLatin1String(c)); };
    const auto texto = [&f](const char* c) { return f(c).AsString(); };
    // Null reads as 0, so the sums below need no test of their own.
    const auto numero = [&f](const char* c) { return f(c).IsNull() ? 0.0 : f(c).AsFloat(); };
    // Each title starts from the form's settings: nothing of the previous title carries over.
    gbBoleto = TgbTitulo();
    // A reference, not a copy: what is written through t is the form's own title.
    TgbTitulo& t = gbBoleto;
    const int banco = int(Codigo_Banco);

    // Where the slip may be paid: an instruction, never a city.
    t.LocalPagamento = f("LOCAL_PAGAMENTO").IsNull() ? LocalPagamentoBanco(banco) : texto("LOCAL_PAGAMENTO");
    t.Cedente.LinhaDigitavelRecibPagador = f("LINHA_DIGITAVEL_RECIB_PAGADOR").AsInteger();
    t.DataVencimento = f("DATA_VENCIMENTO").AsDate();
    t.DataJuliana = texto("VENCIMENTO_JULIANO");
    t.Parcela = texto("PARCELA");
    // The defaults 4 here and 1 on the next line replace only null; a stored 0 is kept as 0.
    t.TipoIdentificadorBoleto = f("TIPO_IDENTIFICADOR_BOLETO").IsNull() ? 4 : f("TIPO_IDENTIFICADOR_BOLETO").AsInteger();
    t.CobrancaRegistrada = f("COBRANCA_REGISTRADA").IsNull() ? 1 : f("COBRANCA_REGISTRADA").AsInteger();

    TgbContaBancaria& conta = t.Cedente.ContaBancaria;
    // The name on the title's row wins, and the registered beneficiary is used when that name is
    // empty.
    t.Cedente.Nome = texto("NOME_CEDENTE").isEmpty() ? Q_DadosCedente.FieldByName(QStringLiteral("CEDENTE")).AsString()
                                                    : texto("NOME_CEDENTE");
    if (f("IMPRIME_ENDERECO_CEDENTE").AsInteger() == 1) t.Cedente.EnderecoCedente = texto("ENDERECO_CEDENTE");
    t.Cedente.IdentificacaoEmpresa = texto("IDENTIFICACAO_EMPRESA_COBRANCA");
    t.Cedente.CodigoEmpresaBanco = texto("CODIGO_EMPRESA_BANCO");

    // Passing through qint64 drops decimals and avoids an exponent in the text before it is
    // completed to 9 places.
    t.Cedente.CodigoCedente = Rotinas::CompletaZeros(QString::number(qint64(numero("CODIGO_CEDENTE"))), 9);
    t.Cedente.DigitoCodigoCedente = texto("DIGITO_CEDENTE");
    // The same column fills CodigoEmpresaBanco and CodigoConvenio, so a change to one source has
    // to consider both fields.
    t.Cedente.CodigoConvenio = texto("CODIGO_EMPRESA_BANCO");

    conta.NumeroConta = texto("CONTA_CORRENTE_DEFAULT");
    conta.DigitoConta = texto("DIGITO_CONTA_CORRENTE_DEFAULT");
    conta.TipoConta = texto("TIPO_CONTA");
    // Banco_Correspondente is a variant whose null means no correspondent: the text is then empty
    // rather than "0".
    conta.BancoCorrespondente = Banco_Correspondente.isNull() ? QString() : QString::number(Banco_Correspondente.toDouble(), 'g', 15);
    conta.UsoBanco = texto("USO_BANCO_COBRANCA");
    conta.ImprimirDigitoBoleto = f("IMPRIME_DIGITO_VERIFICADOR").AsInteger();
    conta.CIP = f("CIP").IsNull() ? QStringLiteral("000") : texto("CIP");
    conta.NossoNumeroRegraPadrao = f("NOSSO_NUMERO_REGRA_PADRAO").AsInteger();
    conta.BoletoResponsabilidade = f("BOLETO_RESPONSABILIDADE").IsNull() ? QStringLiteral("B") : texto("BOLETO_RESPONSABILIDADE");
    // Only the exact text "S" counts as accepted; an empty or different value gives adNao.
    t.AceiteDocumento = texto("ACEITE_COBRANCA") == QLatin1String("S") ? TAceiteDocumento::adSim : TAceiteDocumento::adNao;
    data::Query& cedente = Q_DadosCedente;
    // The slip shows the beneficiary's CNPJ and address, whatever the bank.
    if (!cedente.IsEmpty()) {
        t.Cedente.NumeroCPFCGC = Rotinas::FormataNumero15(cedente.FieldByName(QStringLiteral("CGC")).AsString());
        t.Cedente.Endereco.Rua = cedente.FieldByName(QStringLiteral("ENDERECO")).AsString();
        t.Cedente.Endereco.CEP = cedente.FieldByName(QStringLiteral("CEP")).AsString().left(8);
        t.Cedente.Endereco.Bairro = cedente.FieldByName(QStringLiteral("BAIRRO")).AsString();
        t.Cedente.Endereco.Cidade = cedente.FieldByName(QStringLiteral("CIDADE")).AsString();
        t.Cedente.Endereco.Estado = cedente.FieldByName(QStringLiteral("UF")).AsString().left(2);
    }

    data::Query& ag = Q_AgenciaBoleto;
    // Without an agency row each field comes back empty, so the account is filled with blanks and
    // the run goes on.
    const auto a = [&ag](const char* c) { return ag.IsEmpty() ? QString() : ag.FieldByName(QLatin1String(c)).AsString(); };
    conta.CodigoAgencia = a("CODIGO_AGENCIA_DEFAULT");
    conta.DigitoAgencia = a("DIGITO_AGENCIA_DEFAULT");
    conta.CodigoAgenciaCorrespondente = a("CODIGO_AGENCIA_CORRESPONDENTE");
    conta.DigitoAgenciaCorrespondente = a("DIGITO_AGENCIA_CORRESPONDENTE");
    conta.NumeroContaCorrespondente = a("NUMERO_CONTA_CORRESPONDENTE");
    conta.DigitoContaCorrespondente = a("DIGITO_CONTA_CORRESPONDENTE");
    conta.PostoAgencia = a("POSTO_AGENCIA");
    // The agency data is kept in members for use after the query closes. The six parts hold their
    // places even when empty: agency 1234 with digit 5 and nothing else gives "1234|5||||".
    if (!Laser) {
        V_PostoAgencia = a("POSTO_AGENCIA");
        V_DadosAgenciaBoleto = QStringList{a("CODIGO_AGENCIA_DEFAULT"), a("DIGITO_AGENCIA_DEFAULT"),
                                           a("CODIGO_AGENCIA_CORRESPONDENTE"), a("DIGITO_AGENCIA_CORRESPONDENTE"),
                                           a("NUMERO_CONTA_CORRESPONDENTE"), a("DIGITO_CONTA_CORRESPONDENTE")}
                                   .join(QLatin1Char('|'));
    }
    // Closed after its last use; the next title needs it opened again by the caller.
    ag.Close();

    t.DataDocumento = f("DATA_EMISSAO").AsDate();
    t.NumeroDocumento = U_NORVA::LimpaNomeArquivo(texto("NUMERO_TITULO"));
    t.DataProcessamento = QDateTime::currentDateTime();
    // The number is taken from the member as it stands and is not drawn here, so it must belong to
    // this row before the call.
    t.NossoNumero = NumeroBoletoTitulo;

    // The printing portfolio replaces the registered one when it is not null. The bank rules below
    // get the registered one and a flag for the null, so they can tell the two cases apart.
    t.Carteira = f("CARTEIRA_IMPRESSAO").IsNull() ? texto("CARTEIRA") : texto("CARTEIRA_IMPRESSAO");

    // What the title's bank (and its correspondent) does its own way: the bank table's row.
    TgbDadosBanco dados;
    // From here the row's values are gathered as they were read, apart from what was already
    // adapted in t, so that PreencheBanco needs no access to the query.
    dados.Laser = Laser;
    dados.MetodoFaturamento = Metodo_Faturamento;
    dados.OpcaoValor = OpcaoValor;
    dados.CedenteEmpresa = cedente.FieldByName(QStringLiteral("CEDENTE")).AsString();
    dados.CodigoCedente = texto("CODIGO_CEDENTE");
    // The same column goes in twice, as text and as a number, for rules that need one form or the
    // other.
    dados.CodigoCedenteNumero = numero("CODIGO_CEDENTE");
    dados.DigitoCedente = texto("DIGITO_CEDENTE");
    dados.CodigoCedenteDaycoval = numero("CODIGO_CEDENTE_DAYCOVAL");
    dados.DigitoCedenteDaycoval = texto("DIGITO_CEDENTE_DAYCOVAL");
    dados.OperacaoDaycoval = texto("OPERACAO_DAYCOVAL");
    dados.NomeBeneficiario = texto("NOME_BENEFICIARIO");
    dados.CodigoConvenioPagamento = texto("CODIGO_CONVENIO_PAGAMENTO");
    dados.IdentificacaoEmpresa = texto("IDENTIFICACAO_EMPRESA_COBRANCA");
    dados.Carteira = texto("CARTEIRA");
    dados.CarteiraImpressaoNula = f("CARTEIRA_IMPRESSAO").IsNull();
    dados.CobrancaRegistrada = f("COBRANCA_REGISTRADA").AsInteger();
    dados.SemTipoCobranca = f("TIPO_COBRANCA_CARTEIRA").AsInteger() == 0;
    dados.EnderecoCedente = texto("ENDERECO_CEDENTE");
    dados.ComplementoCedente = texto("COMPLEMENTO_CEDENTE");
    // Runs after the common fields, so a bank's rule can replace them. The values and the payer
    // are assigned later and would overwrite anything it wrote there.
    PreencheBanco(banco, t, dados);

    t.ValorDocumento = numero("VALOR");
    // With option 2 these fields keep what a fresh TgbTitulo holds; only the document's value is
    // filled.
    if (OpcaoValor != 2) {
        // VALOR_DESCONTO is one column with two readings. Methods C, H and E take it as a rebate,
        // and E alone gives the rebate a date; the other methods take it as a discount with its
        // date.
        const bool abatimento = Metodo_Faturamento == QLatin1String("METODO_C") || Metodo_Faturamento == QLatin1String("METODO_H") ||
                                Metodo_Faturamento == QLatin1String("METODO_E");
        if (abatimento) {
            t.ValorAbatimento = numero("VALOR_DESCONTO");
            if (Metodo_Faturamento == QLatin1String("METODO_E")) t.DataAbatimento = f("DATA_DESCONTO").AsDate();
        } else {
            t.DataDesconto = f("DATA_DESCONTO").AsDate();
            t.ValorDesconto = numero("VALOR_DESCONTO");
        }
        // Under METODO_C the column is a daily percentage of the title: 0.05 on a value of 1000
        // gives 0.05 / 100 * 1000 = 0.50 a day. Otherwise it is already an amount.
        t.ValorMoraJuros = Calculo_Mora == QLatin1String("METODO_C") ? numero("MORA_DIARIA") / 100 * numero("VALOR")
                                                                      : numero("MORA_DIARIA");
    }

    // Called when the bank's fields and the values are in place, but before the payer's are: at
    // this point gbBoleto has no payer data yet.
    MontaInstrucoesBoleto(OpcaoValor, Laser);

    t.Sacado.Nome = texto("NOME_CLIENTE");
    // Only "F" makes a natural person, whose number is copied as it is. Any other value is handled
    // as a company and its number is formatted.
    if (texto("TIPO_INSCRICAO") == QLatin1String("F")) {
        t.Sacado.TipoInscricao = TTipoInscricao::tiPessoaFisica;
        t.Sacado.NumeroCPFCGC = texto("CNPJ_CLIENTE");
    } else {
        t.Sacado.TipoInscricao = TTipoInscricao::tiPessoaJuridica;
        t.Sacado.NumeroCPFCGC = Rotinas::FormataNumero15(texto("CNPJ_CLIENTE"));
    }
    t.Sacado.Endereco.Rua = texto("ENDERECO");
    t.Sacado.Endereco.CEP = texto("CEP").left(8);
    t.Sacado.Endereco.Bairro = texto("BAIRRO");
    t.Sacado.Endereco.Cidade = texto("CIDADE");
    t.Sacado.Endereco.Estado = texto("UF").left(2);

    // The rebate needs three things: a parameters row, its option at 1, and
    // ObservacaoValorAbatimento at 0. If one fails the amount is 0, whatever the title's row says.
    const bool abatimentoBoleto = !Q_Parametros.IsEmpty() &&
                                  Q_Parametros.FieldByName(QStringLiteral("DESCONTO_ABATIMENTO_BOLETO")).AsInteger() == 1;
    t.DescontoAbatimento = abatimentoBoleto && ObservacaoValorAbatimento == 0 ? numero("DESCONTO_ABATIMENTO") : 0;

    // The guarantor is filled when there is a correspondent bank, even with the row's option off;
    // otherwise that option has to be 1.
    if (!Banco_Correspondente.isNull() || f("IMPRIME_SACADOR_AVALISTA").AsInteger() == 1) {
        t.SacadoAvalista.Nome = texto("SACADOR_AVALISTA");
        t.SacadoAvalista.TipoInscricao = TTipoInscricao::tiPessoaJuridica;
        t.SacadoAvalista.NumeroCPFCGC = FormataCPFCNPJ(texto("SACADOR_AVALISTA_CNPJ"));
    }
    // Laser reads the parameters of this row's company again for each title. Without it the query
    // is used as the caller left it.
    if (Laser) {
        Q_ParametrosFinanceiro.Close();
        Q_ParametrosFinanceiro.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(f("CODIGO_EMPRESA").AsFloat());
        Q_ParametrosFinanceiro.Open();
    }
    // With no parameters row, the delivery receipt keeps the setting a new title starts with.
    if (!Q_ParametrosFinanceiro.IsEmpty())
        t.ImprimeComprovanteEntrega = Q_ParametrosFinanceiro.FieldByName(QStringLiteral("IMPRIME_COMPROVANTE_ENTREGA")).AsInteger() == 1
                                          ? TImprimeComprovanteEntrega::aSim
                                          : TImprimeComprovanteEntrega::aNao;
}

}  // namespace printing
