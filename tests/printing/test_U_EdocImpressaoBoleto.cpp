#include "BoletoFixture.h"

#include "framework/Rotinas.h"
#include "platform/files/PastaTrabalho.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

using namespace boletotest;
using printing::TOperacaoBoleto;
using platform::boleto::TEspecieDocumento;
using platform::boleto::TgbTitulo;

namespace {

QString digitos(const QString& t) { return QString(t).remove(QRegularExpression(QStringLiteral("[^0-9]"))); }

// The typed line's digits as the bar code they stand for.
QString codigoDaLinha(const QString& linha)
{
    const QString d = digitos(linha);
    return d.mid(0, 4) + d.mid(32, 1) + d.mid(33, 14) + d.mid(4, 5) + d.mid(10, 10) + d.mid(21, 10);
}

class Instrucoes : public BoletoFixture {
protected:
    // The title selection standing on one title, as a run leaves it.
    printing::TF_eDocImpressaoBoleto& naLinhaDoTitulo(int titulo)
    {
        printing::TF_eDocImpressaoBoleto& f = criar();
        data::Query& q = f.Q_Impressao_Boleto_Laser;
        U_NORVA::LimpaClausulaIn(10);
        U_NORVA::InsereClausulaIn(10, double(titulo));
        U_NORVA::AlternaSecoesSQL(q, {QStringLiteral("CRITERIO-00"), QStringLiteral("CRITERIO-01")}, false);
        U_NORVA::AlternaSecoesSQL(q, {QStringLiteral("CRITERIO-00")}, true);
        q.ParamByName(QStringLiteral("DATA_BASE")).SetAsDateTime(QDate::currentDate().startOfDay());
        q.ParamByName(QStringLiteral("OPCAO_VALOR")).SetAsInteger(0);
        q.Open();
        EXPECT_FALSE(q.IsEmpty());
        return f;
    }
};

TEST_F(Instrucoes, EachPlaceholderBecomesTheTitlesValue)
{
    printing::TF_eDocImpressaoBoleto& f = naLinhaDoTitulo(erp::kBoletoTitulo237);
    const QString protesto = QDate::currentDate().addDays(35).toString(QStringLiteral("dd/MM/yyyy"));
    struct Caso {
        const char* texto;
        int padrao;
        QString esperado;
    };
    const Caso casos[] = {
        {"NF <numero nota>", 0, QStringLiteral("NF 10901")},
        {"Pedido <numero pedido>", 0, QStringLiteral("Pedido 9601")},
        {"<codigo cliente>/<codigo agente>", 0, QStringLiteral("995001/12")},
        {"Abatimento <valor abatimento>", 0, QStringLiteral("Abatimento 0,00")},
        {"Abatimento <valor abatimento>", 1, QStringLiteral("Abatimento ")},
        {"<valor_multa>|<valor multa>", 0, QStringLiteral("2,40|2,40")},
        {"<multa>% = <percentual multa>%", 0, QStringLiteral("2,00% = 2,00%")},
        {"<dias protesto>", 0, QStringLiteral("5")},
        {"<dias protesto>", 1, QStringLiteral("Sujeito a Protesto após 5 dias do Vencimento")},
        {"mora <valor mora diaria> (<percentual mora diaria>%)", 0, QStringLiteral("mora 0,15 (0,20%)")},
        {"desconto <valor desconto> (<percentual desconto>%)", 0, QStringLiteral("desconto 0,00 (0,00%)")},
        {"até <data desconto>.", 0, QStringLiteral("até .")},
        {"protesto em <data protesto>", 0, QStringLiteral("protesto em ") + protesto},
        {"<placeholder desconhecido> fica", 0, QStringLiteral("<placeholder desconhecido> fica")},
        {"<numero nota> e <numero nota>", 0, QStringLiteral("10901 e 10901")},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(f.SubstituiObservacao(QString::fromUtf8(c.texto), c.padrao, 0), c.esperado) << c.texto;
    // The flags tell whether the text held the placeholder.
    f.SubstituiObservacao(QStringLiteral("<dias protesto>"), 0, 0);
    EXPECT_EQ(f.ObservacaoDiasProtesto, 1);
    f.SubstituiObservacao(QStringLiteral("nada"), 0, 0);
    EXPECT_EQ(f.ObservacaoDiasProtesto, 0);
    EXPECT_EQ(f.ObservacaoValorAbatimento, 0);
}

TEST_F(Instrucoes, PositiveAbatementSentenceOnlyForTheTitleValue)
{
    printing::TF_eDocImpressaoBoleto& f = criar();
    EXPECT_EQ(f.SubstituiValorAbatimento(QStringLiteral("<valor abatimento>"), 1, 1234.5, 0),
              QStringLiteral(" Conceder Abatimento de R$1.234,50 sobre o Valor do Título"));
    EXPECT_EQ(f.SubstituiValorAbatimento(QStringLiteral("<valor abatimento>"), 1, 1234.5, 1), QString());
    EXPECT_EQ(f.ObservacaoValorAbatimento, 1);
    EXPECT_EQ(f.SubstituiDiasProtesto(QStringLiteral("<dias protesto>"), 0, 2.5), QStringLiteral("2,5"));
    EXPECT_EQ(f.SubstituiDataProtesto(QStringLiteral("31/02/2025"), QStringLiteral("em <data protesto>")),
              QStringLiteral("em <data protesto>"));
}

TEST_F(Instrucoes, LongObservationIsCutIntoEightLinesOfSeventyCharacters)
{
    // The bank's observation: nine sentences, one longer than a line, the last unterminated.
    const QString longa = QString(90, QLatin1Char('x'));
    exec("UPDATE NORVA_FIN.BANCO SET OBSERVACAO_BOLETO = :1 WHERE CODIGO_BANCO = 237",
         {data::Value(QStringLiteral("Um <numero nota>.\r\nDois. ") + longa +
                      QStringLiteral(". Quatro. Cinco. Seis. Sete. Oito. Nove. sem ponto"))});
    printing::TF_eDocImpressaoBoleto& f = naLinhaDoTitulo(erp::kBoletoTitulo237);
    f.Codigo_Banco = 237;
    f.MontaInstrucoesBoleto(0);
    ASSERT_EQ(f.gbBoleto.Instrucoes.size(), 2);
    EXPECT_EQ(f.gbBoleto.Instrucoes.at(0), QStringLiteral("  "));
    EXPECT_TRUE(f.gbBoleto.Instrucoes.at(1).startsWith(QStringLiteral("Um 10901.\r\nDois.")));
    const auto cortadas = f.CortaLinhasInstrucao();
    const QStringList esperadas{QStringLiteral("Um 10901."), QStringLiteral("Dois."), longa.left(70), QStringLiteral("Quatro."),
                                QStringLiteral("Cinco."), QStringLiteral("Seis."), QStringLiteral("Sete."), QStringLiteral("Oito.")};
    EXPECT_EQ(cortadas.Linhas, esperadas);

    // Without an observation the title's own lines are stored, and the updated value adds
    // its two fixed lines.
    exec("UPDATE NORVA_FIN.BANCO SET OBSERVACAO_BOLETO = NULL WHERE CODIGO_BANCO = 237");
    f.MontaInstrucoesBoleto(2);
    const auto proprias = f.CortaLinhasInstrucao();
    ASSERT_EQ(proprias.Linhas.size(), 8);
    EXPECT_EQ(proprias.Linhas.at(0),
              QStringLiteral("ESTE BOLETO DESTINA-SE A PAGAMENTO EXCLUSIVO ATÉ A DATA EXPRESSA NO CAMPO VENCIMENTO.").left(70));
    EXPECT_EQ(proprias.Linhas.at(1), QStringLiteral("VALOR COBRADO ATUALIZADO COM JUROS, MULTA E DEDUÇÕES DEVIDOS."));
    EXPECT_TRUE(proprias.Linhas.at(2).isEmpty());
}

// The fine's amount is the printed percentage of the title's value, also where the title
// carries no fine of its own: 2,00% of 1.500,00 is 30,00.
TEST_F(Instrucoes, FineAmountFollowsThePrintedPercentage)
{
    exec("UPDATE NORVA_FIN.TITULO_RECEBER SET MULTA = NULL, VALOR = 1500 WHERE SEQUENCIAL_TITULO_RECEBER = :1",
         {data::Value(erp::kBoletoTitulo237)});
    printing::TF_eDocImpressaoBoleto& f = naLinhaDoTitulo(erp::kBoletoTitulo237);
    f.Codigo_Banco = 237;
    f.MontaInstrucoesBoleto(0);
    ASSERT_EQ(f.gbBoleto.Instrucoes.size(), 2);
    EXPECT_TRUE(f.gbBoleto.Instrucoes.at(1).startsWith(QStringLiteral("Após o vencimento cobrar multa de 2,00% (R$ 30,00)")))
        << f.gbBoleto.Instrucoes.at(1).toStdString();
}

// Method H of bank 107: the daily amount is MULTA % of the value (2 % of 120,00 is 2,40).
TEST_F(Instrucoes, MethodHOfBank107ChargesThePercentageOfTheValue)
{
    exec("UPDATE NORVA_FIN.BANCO SET OBSERVACAO_BOLETO = NULL WHERE CODIGO_BANCO = 237");
    printing::TF_eDocImpressaoBoleto& f = naLinhaDoTitulo(erp::kBoletoTitulo237);
    f.Codigo_Banco = 107;
    f.Metodo_Faturamento = QStringLiteral("METODO_H");
    f.MontaInstrucoesBoleto(0);
    EXPECT_TRUE(f.gbBoleto.Instrucoes.contains(QStringLiteral("Após o vencimento cobrar R$2,40 diários, referentes a mora.")))
        << f.gbBoleto.Instrucoes.join('|').toStdString();
}

// A title starts from the form's settings: what the previous title set (its species, CAIXA's
// 7-digit code, the beneficiary's address, an abatement, a guarantor, the flags its
// observation left) is not on the next one.
TEST_F(Instrucoes, NothingOfThePreviousTitleCarriesOver)
{
    exec("UPDATE NORVA_FIN.BANCO SET OBSERVACAO_BOLETO = NULL WHERE CODIGO_BANCO = 237");
    exec("UPDATE NORVA_VEN.PARAMETROS SET DESCONTO_ABATIMENTO_BOLETO = 1");
    printing::TF_eDocImpressaoBoleto& f = naLinhaDoTitulo(erp::kBoletoTitulo237);
    for (auto [consulta, parametro] : {std::pair{&f.Q_Parametros, "codigo_empresa"}, std::pair{&f.Q_DadosCedente, "EMPRESA"},
                                       std::pair{&f.Q_ParametrosFinanceiro, "CODIGO_EMPRESA"}}) {
        consulta->ParamByName(QLatin1String(parametro)).SetAsFloat(1);
        consulta->Open();
    }
    f.Codigo_Banco = 237;
    f.NumeroBoletoTitulo = QStringLiteral("1000");
    for (bool laser : {false, true}) {
        TgbTitulo& t = f.gbBoleto;
        t.EspecieDocumento = TEspecieDocumento::edFatura;
        t.Cedente.Cedente7posicoes = true;
        t.Cedente.EnderecoCedente = QStringLiteral("Endereço do título anterior");
        t.ValorAbatimento = 5;
        t.DataAbatimento = QDate(2026, 1, 1);
        t.SacadoAvalista.Nome = QStringLiteral("Avalista anterior");
        t.Instrucoes = QStringList{QStringLiteral("Sujeito a protesto do título anterior")};
        f.ObservacaoValorAbatimento = 1;
        f.ObservacaoDiasProtesto = 1;
        f.PreencheTituloBoleto(0, laser);
        EXPECT_EQ(t.EspecieDocumento, TEspecieDocumento::edDuplicataMercantil) << laser;   // the portfolio's "DM"
        EXPECT_FALSE(t.Cedente.Cedente7posicoes) << laser;
        EXPECT_TRUE(t.Cedente.EnderecoCedente.isEmpty()) << laser;
        EXPECT_EQ(t.ValorAbatimento, 0) << laser;
        EXPECT_FALSE(t.DataAbatimento.isValid()) << laser;
        EXPECT_TRUE(t.SacadoAvalista.Nome.isEmpty()) << laser;
        EXPECT_FALSE(t.Instrucoes.join(QLatin1Char('|')).contains(QStringLiteral("anterior"))) << laser;
        EXPECT_EQ(f.ObservacaoValorAbatimento, 0) << laser;
        EXPECT_EQ(f.ObservacaoDiasProtesto, 0) << laser;
        EXPECT_EQ(t.NossoNumero, QStringLiteral("1000")) << laser;
    }
}

// Each bank's own filling and instructions, for every bank the bank table carries, worked by
// hand from the banks' rules: the code the form prints (107 and 741 print as Bradesco), the
// beneficiary's code (Santander keeps seven digits, Daycoval its own code, Fibra and Daycoval
// the operation as agreement, ABC and Pine the payment agreement), CAIXA's seven positions,
// Rural's contract (positions 5-6, 7-13 and 14 of the identification) and portfolio, HSBC's
// CSB, Safra's method-H portfolio, 741's portfolio 19, Itaú's payment place, the beneficiary's
// own name for 604, the correspondent 320's company name and no general lines, and the
// method lines of Rural (E), BBM (H: 2 % of 120,00 a day) and Banco do Brasil (E: none).
TEST_F(Instrucoes, EachBankOfTheTableFillsTheTitleByItsOwnRules)
{
    exec("UPDATE NORVA_FIN.BANCO SET OBSERVACAO_BOLETO = NULL, LOCAL_PAGAMENTO = NULL WHERE CODIGO_BANCO = 237");
    exec("UPDATE NORVA_FIN.CARTEIRA SET CARTEIRA_IMPRESSAO = NULL WHERE CODIGO_CARTEIRA = '09'");
    exec("UPDATE NORVA_FIN.CONTA_CORRENTE SET CODIGO_CEDENTE = '1234567', IDENTIFICACAO_EMPRESA_COBRANCA = '00010203456789', "
         "CODIGO_CONVENIO_PAGAMENTO = '777', NOME_BENEFICIARIO = 'BENEFICIARIO PROPRIO', CODIGO_OPERACAO = '55', "
         "CODIGO_EMPRESA_BANCO = '4321' WHERE SEQUENCIAL_CONTA_CORRENTE = 101");
    // The title names the account itself: the payment agreement and the operation are the
    // title's account's.
    exec("UPDATE NORVA_FIN.TITULO_RECEBER SET SEQUENCIAL_CONTA_CORRENTE = 101 WHERE SEQUENCIAL_TITULO_RECEBER = :1",
         {data::Value(erp::kBoletoTitulo237)});
    const QString empresa = texto("SELECT RAZAO_SOCIAL FROM NORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1");
    const QString geral = QStringLiteral("PAGÁVEL EM QUALQUER BANCO ATÉ O VENCIMENTO");
    const QString metodoE = QStringLiteral("Apos o vencimento cobrar 2%|***Ordem de pagamento nao quita o boleto***|"
                                           "Sujeito a protesto apos 03 dias do vencimento");
    const struct Caso {
        int banco;
        const char* metodo;
        int correspondente;       // 0: none
        const char* codigo;       // printed bank code
        const char* cedente;      // beneficiary code|digit|agreement
        const char* carteira;
        QString local;
        const char* nome;         // null: the account's own name
        QString razao;            // the beneficiary's registered name on the form
        bool seteposicoes;
        const char* contrato;     // type|number|digit
        QString instrucoes;
        bool fatura;
    } casos[] = {
        {1, "METODO_E", 0, "001", "001234567|6|4321", "09", geral, nullptr, QString(), false, "||", QString(), true},
        {21, "", 0, "021", "001234567|6|4321", "09", geral, nullptr, QString(), false, "||", QString(), false},
        {33, "", 0, "033", "1234567|6|4321", "09", geral, nullptr, QString(), false, "||", QString(), false},
        {104, "", 0, "104", "001234567|6|4321", "09", geral, nullptr, QString(), true, "||", QString(), false},
        {107, "METODO_H", 0, "237", "001234567|6|4321", "09", geral, nullptr, QString(), false, "||",
         QStringLiteral("Após o vencimento cobrar R$2,40 diários, referentes a mora.|Crédito empenhado ao banco BBM o pagamento "
                        "somente pode ser feito por este boleto."),
         true},
        {224, "", 0, "224", "001234567|6|55", "09", geral, nullptr, QString(), false, "||", QString(), false},
        {237, "METODO_E", 0, "237", "001234567|6|4321", "09", geral, nullptr, QString(), false, "||", metodoE, true},
        {246, "", 0, "246", "001234567|6|777", "09", geral, nullptr, QString(), false, "||", QString(), false},
        {237, "METODO_E", 320, "237", "001234567|6|4321", "09", geral, nullptr, empresa, false, "||", QString(), false},
        {341, "", 0, "341", "001234567|6|4321", "09", QStringLiteral("APÓS O VENCIMENTO PAGUE SOMENTE NO ITAÚ"), nullptr, QString(),
         false, "||", QString(), false},
        {399, "", 0, "399", "001234567|6|4321", "CSB", geral, nullptr, QString(), false, "||", QString(), false},
        {422, "METODO_H", 0, "422", "001234567|6|4321", "02", geral, nullptr, QString(), false, "||", QString(), false},
        {453, "METODO_E", 0, "453", "001234567|6|4321", "CS-46", geral, nullptr, QString(), false, "02|0345678|9",
         QStringLiteral("Apos o vencimento cobrar 2%|Sujeito a protesto apos 05 dias do vencimento"), true},
        {604, "", 0, "604", "001234567|6|4321", "09", geral, "BENEFICIARIO PROPRIO", QString(), false, "||", QString(), false},
        {643, "", 0, "643", "001234567|6|777", "09", geral, nullptr, QString(), false, "||", QString(), false},
        {707, "", 0, "707", "001234567|6|55", "09", geral, nullptr, QString(), false, "||", QString(), false},
        {741, "", 0, "237", "001234567|6|4321", "19", geral, nullptr, QString(), false, "||", QString(), false},
    };
    // Every bank the table carries has its case here.
    QList<int> comCaso;
    for (const Caso& c : casos) comCaso << (c.correspondente ? c.correspondente : c.banco);
    for (int banco : platform::boleto::BancosConhecidos()) EXPECT_TRUE(comCaso.contains(banco)) << "banco sem caso: " << banco;

    printing::TF_eDocImpressaoBoleto& f = naLinhaDoTitulo(erp::kBoletoTitulo237);
    for (auto [consulta, parametro] : {std::pair{&f.Q_Parametros, "codigo_empresa"}, std::pair{&f.Q_DadosCedente, "EMPRESA"},
                                       std::pair{&f.Q_ParametrosFinanceiro, "CODIGO_EMPRESA"}}) {
        consulta->ParamByName(QLatin1String(parametro)).SetAsFloat(1);
        consulta->Open();
    }
    // The account names no beneficiary: the company's registered name.
    ASSERT_TRUE(f.Q_Impressao_Boleto_Laser.FieldByName(QStringLiteral("NOME_CEDENTE")).AsString().isEmpty());
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.banco);
        SCOPED_TRACE(c.correspondente);
        f.Codigo_Banco = c.banco;
        f.Metodo_Faturamento = QString::fromLatin1(c.metodo);
        f.Banco_Correspondente = c.correspondente ? QVariant(double(c.correspondente)) : QVariant();
        f.NumeroBoletoTitulo = QStringLiteral("1000");
        f.PreencheTituloBoleto(0);
        const TgbTitulo& t = f.gbBoleto;
        const auto& conta = t.Cedente.ContaBancaria;
        EXPECT_EQ(conta.Banco.Codigo(), QLatin1String(c.codigo));
        EXPECT_EQ(t.Cedente.CodigoCedente + '|' + t.Cedente.DigitoCodigoCedente + '|' + t.Cedente.CodigoConvenio, QLatin1String(c.cedente));
        EXPECT_EQ(t.Carteira, QLatin1String(c.carteira));
        EXPECT_EQ(t.LocalPagamento, c.local);
        EXPECT_EQ(t.Cedente.Nome, c.nome ? QString::fromLatin1(c.nome) : empresa);
        EXPECT_EQ(t.Cedente.RazaoSocial, c.razao);
        EXPECT_EQ(t.Cedente.Cedente7posicoes, c.seteposicoes);
        EXPECT_EQ(conta.TipoContrato + '|' + conta.NumeroContrato + '|' + conta.DigitoContrato, QLatin1String(c.contrato));
        EXPECT_EQ(t.Instrucoes.join('|'), c.instrucoes);
        EXPECT_EQ(t.EspecieDocumento == TEspecieDocumento::edFatura, c.fatura);
    }
}

// The nosso número is drawn in a savepoint of its own: a caller's transaction stays open with
// its writes, on success and on failure, and only what the draw wrote is undone when it fails.
TEST_F(Instrucoes, NossoNumeroLeavesTheCallersTransactionAsItFoundIt)
{
    printing::TF_eDocImpressaoBoleto& f = naLinhaDoTitulo(erp::kBoletoTitulo237);
    const auto numeroBanco = [this] {
        return texto("SELECT NUMERO_TITULO_BANCO FROM NORVA_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = :1",
                     {data::Value(erp::kBoletoTitulo237)});
    };
    const auto marca = [this] {
        return texto("SELECT NUMERO_TITULO FROM NORVA_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = :1",
                     {data::Value(erp::kBoletoTitulo104)});
    };
    const QString marcaAntes = marca();

    db.StartTransaction();
    db.Execute(QStringLiteral("UPDATE NORVA_FIN.TITULO_RECEBER SET NUMERO_TITULO = 'MARCA' WHERE SEQUENCIAL_TITULO_RECEBER = :1"),
               {data::Value(erp::kBoletoTitulo104)});
    EXPECT_EQ(f.GeraNossoNumero(), QStringLiteral("1000"));
    EXPECT_TRUE(db.InTransaction());
    EXPECT_EQ(marca(), QStringLiteral("MARCA"));
    db.Rollback();
    // Nothing was committed behind the caller: its rollback takes the number back too.
    EXPECT_EQ(marca(), marcaAntes);
    EXPECT_TRUE(numeroBanco().isEmpty()) << numeroBanco().toStdString();

    // A draw that fails undoes its own writes and leaves the caller's in place.
    replaceRoutine("NORVA_FIN.PKG_TITULO_RECEBER.GERANOSSONUMERO", [](data::RoutineCall& c) {
        erp::exec(c.connection, "UPDATE NORVA_FIN.CONTA_CORRENTE SET ULTIMO_NOSSO_NUMERO = 4242 WHERE SEQUENCIAL_CONTA_CORRENTE = 101");
        throw data::DataError(std::string("ORA-20002: falha no meio do sorteio"));
    });
    db.StartTransaction();
    db.Execute(QStringLiteral("UPDATE NORVA_FIN.TITULO_RECEBER SET NUMERO_TITULO = 'MARCA' WHERE SEQUENCIAL_TITULO_RECEBER = :1"),
               {data::Value(erp::kBoletoTitulo104)});
    EXPECT_THROW(f.GeraNossoNumero(), data::DataError);
    EXPECT_TRUE(db.InTransaction());
    EXPECT_EQ(marca(), QStringLiteral("MARCA"));
    EXPECT_NE(numero("SELECT NVL(ULTIMO_NOSSO_NUMERO, 0) FROM NORVA_FIN.CONTA_CORRENTE WHERE SEQUENCIAL_CONTA_CORRENTE = 101"), 4242);
    db.Rollback();

    // Without a transaction of the caller's the draw commits on its own.
    replaceRoutine("NORVA_FIN.PKG_TITULO_RECEBER.GERANOSSONUMERO", [](data::RoutineCall& c) {
        erp::exec(c.connection, "UPDATE NORVA_FIN.TITULO_RECEBER SET NUMERO_TITULO_BANCO = '77' WHERE SEQUENCIAL_TITULO_RECEBER = :1",
                  {c.arg(0)});
    });
    EXPECT_EQ(f.GeraNossoNumero(), QStringLiteral("77"));
    EXPECT_FALSE(db.InTransaction());
}

// ---- the run ----

class Geracao : public BoletoFixture {};

TEST_F(Geracao, ThreeTitlesOneReusedAreMergedAndTheStoredOneIsNotRedrawn)
{
    terceiroTitulo();
    // The CAIXA title got its boleto before, given directly (key 10).
    U_NORVA::LimpaClausulaIn(10);
    U_NORVA::InsereClausulaIn(10, double(erp::kBoletoTitulo104));
    ASSERT_TRUE(criar().GerarBoleto(QStringLiteral("M"), QStringLiteral("I"), 0, QDate::currentDate(), QString(), false, false,
                                    false));
    ASSERT_EQ(boletos(erp::kBoletoTitulo104), 1);
    const QString numero104 =
        texto("SELECT NUMERO_TITULO_BANCO FROM NORVA_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = :1",
              {data::Value(erp::kBoletoTitulo104)});
    ASSERT_FALSE(numero104.isEmpty());
    form->Free();
    form = nullptr;
    abertos.arquivos.clear();

    notaDoRomaneio();
    const double notificacoes = numero("SELECT COUNT(*) FROM NORVA.NOTIFICACAO");
    EXPECT_TRUE(criar().GerenciarGeracaoBoleto(TOperacaoBoleto::opVisualizar, true, false)) << dialogs.Texts().join("|").toStdString();
    EXPECT_EQ(boletos(erp::kBoletoTitulo237), 1);
    EXPECT_EQ(boletos(900103), 1);
    EXPECT_EQ(boletos(erp::kBoletoTitulo104), 1);   // reused, not generated again
    EXPECT_EQ(texto("SELECT NUMERO_TITULO_BANCO FROM NORVA_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = :1",
                    {data::Value(erp::kBoletoTitulo104)}),
              numero104);
    // Bradesco's numbers come one after the other from the account's range.
    EXPECT_EQ(texto("SELECT NUMERO_TITULO_BANCO FROM NORVA_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = :1",
                    {data::Value(erp::kBoletoTitulo237)}),
              QStringLiteral("1000"));
    EXPECT_EQ(texto("SELECT NUMERO_TITULO_BANCO FROM NORVA_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = 900103"),
              QStringLiteral("1001"));
    // The two new boletos notified the payer, with the PDF attached.
    EXPECT_EQ(numero("SELECT COUNT(*) FROM NORVA.NOTIFICACAO") - notificacoes, 2);
    EXPECT_EQ(texto("SELECT MAX(DESTINATARIO) FROM NORVA.NOTIFICACAO WHERE TABELA = 'NORVA_FIN.TITULO_RECEBER'"),
              QStringLiteral("financeiro@mercadoboavista.com.br"));
    EXPECT_GE(numero("SELECT COUNT(*) FROM NORVA.NOTIFICACAO_ANEXO"), 2);

    // One merged file, opened (the user previews), with a page per title in run order.
    ASSERT_EQ(abertos.arquivos.size(), 1);
    const QString merged = abertos.arquivos.front();
    // A file of its own in the module's private folder; each title's file, stored and merged,
    // is gone.
    EXPECT_EQ(QFileInfo(merged).absolutePath(), platform::files::PastaTrabalho());
    EXPECT_TRUE(QFileInfo(merged).fileName().startsWith(QStringLiteral("Boletos-"))) << merged.toStdString();
    EXPECT_EQ(QDir(platform::files::PastaTrabalho()).entryList({QStringLiteral("Tit*")}, QDir::Files), QStringList{});
    const QString info = executa(QStringLiteral("pdfinfo"), {merged});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+3")))) << info.toStdString();
    const QStringList ordem{QString::number(erp::kBoletoTitulo237), QString::number(erp::kBoletoTitulo104), QStringLiteral("900103")};
    for (int pagina = 1; pagina <= 3; ++pagina) {
        const QString linha = texto("SELECT LINHA_DIGITAVEL_BOLETO FROM NORVA_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = :1",
                                    {data::Value(ordem.at(pagina - 1).toDouble())});
        ASSERT_TRUE(Rotinas::ValidaLinhaDigitavel(digitos(linha))) << linha.toStdString();
        const QString n = QString::number(pagina);
        const QString textoPagina = executa(QStringLiteral("pdftotext"), {QStringLiteral("-f"), n, QStringLiteral("-l"), n,
                                                                           QStringLiteral("-enc"), QStringLiteral("UTF-8"), merged,
                                                                           QStringLiteral("-")});
        EXPECT_TRUE(textoPagina.contains(linha)) << pagina << ": " << linha.toStdString();
        EXPECT_EQ(codigosDaPagina(merged, pagina, temp.path()), QStringList{codigoDaLinha(linha)}) << pagina;
    }
    // The CAIXA page has its own form; Bradesco's pages do not.
    EXPECT_TRUE(executa(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QStringLiteral("2"), QStringLiteral("-l"),
                                                      QStringLiteral("2"), merged, QStringLiteral("-")})
                    .contains(QStringLiteral("SAC CAIXA")));
    EXPECT_FALSE(executa(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                       QStringLiteral("1"), merged, QStringLiteral("-")})
                     .contains(QStringLiteral("SAC CAIXA")));
    // The stored record keeps its eight cut lines and the payment place.
    EXPECT_EQ(texto("SELECT LINHA_INSTRUCAO_1 FROM NORVA_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER = :1",
                    {data::Value(erp::kBoletoTitulo237)}).toStdString(),
              QStringLiteral("Após o vencimento cobrar multa de 2,00% (R$ 2,40) e mora de R$ 0,15 ao dia.").left(70).toStdString());
}

TEST_F(Geracao, HsbcUnregisteredAndRegisteredAndBanestesTitlesGetTheirOwnForms)
{
    struct Caso {
        int titulo;
        const char* banco;
        const char* nossoNumero;   // the account's first number
        const char* marca;         // what only that bank's form prints
        const char* livre;         // the free field, when checked here
    };
    // The registered HSBC title: nosso número 1234500001 with its digit 0 (remainder 1),
    // agency 0123, account 34567-89, portfolio 00, application 1.
    const Caso casos[] = {
        {erp::kBoletoTitulo399, "399", "5000", "CNR", nullptr},
        {erp::kBoletoTitulo399Registrado, "399", "1234500001", "CSB", "1234500001001233456789001"},
        {erp::kBoletoTitulo021, "021", "2000", "Chave ASBACE: ", nullptr},
    };
    for (const Caso& c : casos) {
        U_NORVA::LimpaClausulaIn(10);
        U_NORVA::InsereClausulaIn(10, double(c.titulo));
        printing::TF_eDocImpressaoBoleto& f = criar();
        ASSERT_TRUE(f.GerarBoleto(QStringLiteral("M"), QStringLiteral("I"), 0, QDate::currentDate(), QString(), false, false, false))
            << c.banco << ": " << dialogs.Texts().join("|").toStdString();
        ASSERT_EQ(boletos(c.titulo), 1) << c.banco;
        EXPECT_EQ(texto("SELECT NUMERO_TITULO_BANCO FROM NORVA_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = :1",
                        {data::Value(c.titulo)}),
                  QString::fromLatin1(c.nossoNumero));
        const platform::boleto::TgbCodigoBarra codigo = f.gbBoleto.CodigoBarra();
        const QString linha = texto("SELECT LINHA_DIGITAVEL_BOLETO FROM NORVA_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = :1",
                                    {data::Value(c.titulo)});
        EXPECT_EQ(linha, codigo.LinhaDigitavel) << c.banco;
        EXPECT_TRUE(Rotinas::ValidaLinhaDigitavel(digitos(linha))) << linha.toStdString();
        EXPECT_TRUE(codigo.Codigo.startsWith(QLatin1String(c.banco))) << codigo.Codigo.toStdString();
        if (c.livre) {
            EXPECT_EQ(codigo.Codigo.mid(19), QString::fromLatin1(c.livre)) << c.banco;
        }

        // The stored PDF: its bar code is the title's 44 digits, its typed line the routine's.
        const QString pdf = temp.filePath(QStringLiteral("boleto%1.pdf").arg(c.banco));
        QFile arquivo(pdf);
        ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
        arquivo.write(scalar("SELECT BOLETO_IMPRESSO FROM NORVA_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER = :1",
                             {data::Value(c.titulo)})
                          .toBytes());
        arquivo.close();
        EXPECT_EQ(codigosDaPagina(pdf, 1, temp.path()), QStringList{codigo.Codigo}) << c.banco;
        const QString pagina =
            executa(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
        // On the slip, and on the payer's receipt where the account asks for it (Banestes').
        EXPECT_EQ(pagina.count(codigo.LinhaDigitavel), f.gbBoleto.Cedente.LinhaDigitavelRecibPagador == 1 ? 2 : 1) << c.banco;
        EXPECT_TRUE(pagina.contains(f.gbBoleto.NossoNumeroImpresso())) << c.banco;
        EXPECT_TRUE(pagina.contains(QString::fromUtf8(c.marca))) << c.banco << pagina.toStdString();
        EXPECT_FALSE(pagina.contains(QStringLiteral("SAC CAIXA"))) << c.banco;
        if (QLatin1String(c.banco) == QLatin1String("021")) {
            EXPECT_TRUE(pagina.contains(QStringLiteral("Chave ASBACE: ") + codigo.Codigo.mid(19)));
        } else if (c.livre) {
            EXPECT_EQ(f.gbBoleto.Carteira, QStringLiteral("CSB"));
            EXPECT_TRUE(pagina.contains(QStringLiteral("0123/34567-89"))) << pagina.toStdString();
            EXPECT_FALSE(pagina.contains(QStringLiteral("Chave ASBACE")));
        } else {
            // The unregistered HSBC title prints the company's address under the beneficiary.
            const QString complemento = f.gbBoleto.Cedente.Endereco.Complemento;
            EXPECT_FALSE(complemento.trimmed().isEmpty());
            EXPECT_TRUE(pagina.contains(complemento)) << complemento.toStdString();
            EXPECT_FALSE(pagina.contains(QStringLiteral("Chave ASBACE")));
        }
        form->Free();
        form = nullptr;
    }
}

TEST_F(Geracao, TitleWithoutBankOrAccountIsRefusedAndTheOthersGoOn)
{
    terceiroTitulo();
    exec("UPDATE NORVA_FIN.TITULO_RECEBER SET CODIGO_BANCO = NULL WHERE SEQUENCIAL_TITULO_RECEBER = :1",
         {data::Value(erp::kBoletoTitulo237)});
    // Bank 104 loses its default account and the title has none of its own.
    exec("UPDATE NORVA_FIN.BANCO SET SEQUENCIAL_CONTA_CORRENTE = NULL WHERE CODIGO_BANCO = 104");
    notaDoRomaneio();
    EXPECT_FALSE(criar().GerenciarGeracaoBoleto(TOperacaoBoleto::opVisualizar, false, false));
    EXPECT_TRUE(dialogs.Texts().contains(QStringLiteral("O título referente a nota 10901 não esta relacionado a nenhum banco!")))
        << dialogs.Texts().join("|").toStdString();
    EXPECT_TRUE(dialogs.Texts().contains(
        QStringLiteral("Não existe Conta Corrente cadastrada no título e nenhuma conta default neste banco!")));
    EXPECT_EQ(boletos(erp::kBoletoTitulo237), 0);
    EXPECT_EQ(boletos(erp::kBoletoTitulo104), 0);
    EXPECT_EQ(boletos(900103), 1);
    EXPECT_EQ(abertos.arquivos.size(), 1);
}

TEST_F(Geracao, NothingIsStoredForATitleWhosePdfFailed)
{
    terceiroTitulo();
    // The third title's bank has no boleto layout here: its PDF cannot be written.
    exec("UPDATE NORVA_FIN.TITULO_RECEBER SET CODIGO_BANCO = 756, SEQUENCIAL_CONTA_CORRENTE = 101 "
         "WHERE SEQUENCIAL_TITULO_RECEBER = 900103");
    notaDoRomaneio();
    printing::TF_eDocImpressaoBoleto& f = criar();
    try {
        f.GerenciarGeracaoBoleto(TOperacaoBoleto::opVisualizar, false, false);
        FAIL() << "the run should end with the engine's error";
    } catch (const platform::data::DataError& e) {
        EXPECT_STREQ(e.what(), "O banco 756 não está disponível");
    }
    EXPECT_EQ(boletos(900103), 0);
    EXPECT_TRUE(scalar("SELECT LINHA_DIGITAVEL_BOLETO FROM NORVA_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = 900103").isNull());
    // The titles before it keep what they produced; nothing was merged.
    EXPECT_EQ(boletos(erp::kBoletoTitulo237), 1);
    EXPECT_EQ(boletos(erp::kBoletoTitulo104), 1);
    EXPECT_TRUE(abertos.arquivos.isEmpty());
}

TEST_F(Geracao, EmptySelectionIsAValidationError)
{
    U_NORVA::LimpaClausulaIn(9);
    EXPECT_THROW(criar().GerenciarGeracaoBoleto(TOperacaoBoleto::opVisualizar, false, false), platform::data::Abort);
    EXPECT_EQ(dialogs.Texts(), QStringList{QStringLiteral("Não há boletos a serem impressos!")});
}

TEST_F(Geracao, SendPathDoesNotMergeATitleAlreadyStored)
{
    notaDoRomaneio();
    ASSERT_TRUE(criar(1).GerenciarGeracaoBoleto(TOperacaoBoleto::opEnviar, true, false));
    EXPECT_EQ(abertos.arquivos.size(), 1);
    form->Free();
    form = nullptr;
    abertos.arquivos.clear();
    const double notificacoes = numero("SELECT COUNT(*) FROM NORVA.NOTIFICACAO");
    // Sent again: both stored, so nothing new is drawn, stored or merged; each is e-mailed again.
    EXPECT_TRUE(criar(1).GerenciarGeracaoBoleto(TOperacaoBoleto::opReenviar, true, false));
    EXPECT_EQ(boletos(erp::kBoletoTitulo237), 1);
    EXPECT_EQ(boletos(erp::kBoletoTitulo104), 1);
    EXPECT_TRUE(abertos.arquivos.isEmpty());
    EXPECT_EQ(numero("SELECT COUNT(*) FROM NORVA.NOTIFICACAO") - notificacoes, 2);
}

// A title of an account flagged for the COM engine is refused before a number is drawn for
// it; the run goes on and merges the others.
TEST_F(Geracao, ComEngineAccountIsRefusedBeforeItsNumberAndTheOthersGoOn)
{
    terceiroTitulo();
    exec("UPDATE NORVA_FIN.CONTA_CORRENTE SET UTILIZA_COBREBEMX = 1 WHERE SEQUENCIAL_CONTA_CORRENTE = 102");
    notaDoRomaneio();
    EXPECT_FALSE(criar().GerenciarGeracaoBoleto(TOperacaoBoleto::opVisualizar, false, false));
    EXPECT_TRUE(dialogs.Texts().contains(
        QStringLiteral("A impressão de boletos pelo componente CobreBemX não está disponível neste módulo.")))
        << dialogs.Texts().join("|").toStdString();
    EXPECT_TRUE(texto("SELECT NUMERO_TITULO_BANCO FROM NORVA_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = :1",
                      {data::Value(erp::kBoletoTitulo104)})
                    .isEmpty());
    EXPECT_EQ(boletos(erp::kBoletoTitulo104), 0);
    EXPECT_EQ(boletos(erp::kBoletoTitulo237), 1);
    EXPECT_EQ(boletos(900103), 1);
    ASSERT_EQ(abertos.arquivos.size(), 1);
    EXPECT_TRUE(executa(QStringLiteral("pdfinfo"), {abertos.arquivos.front()}).contains(QRegularExpression(QStringLiteral("Pages:\\s+2"))));
}

// The final merge follows every title: on the send path the last title's boleto is stored
// already and stays out, and the two generated before it are still merged.
TEST_F(Geracao, TheFinalPrintFollowsEveryTitleNotTheLastOne)
{
    terceiroTitulo();
    U_NORVA::LimpaClausulaIn(10);
    U_NORVA::InsereClausulaIn(10, 900103.0);
    ASSERT_TRUE(criar().GerarBoleto(QStringLiteral("M"), QStringLiteral("X"), 0, QDate::currentDate(), QString(), false, false, false));
    form->Free();
    form = nullptr;
    abertos.arquivos.clear();

    notaDoRomaneio();
    EXPECT_TRUE(criar(1).GerenciarGeracaoBoleto(TOperacaoBoleto::opEnviar, true, false)) << dialogs.Texts().join("|").toStdString();
    EXPECT_EQ(boletos(900103), 1);
    EXPECT_EQ(boletos(erp::kBoletoTitulo237), 1);
    ASSERT_EQ(abertos.arquivos.size(), 1);
    EXPECT_TRUE(executa(QStringLiteral("pdfinfo"), {abertos.arquivos.front()}).contains(QRegularExpression(QStringLiteral("Pages:\\s+2"))));
}

// The compensation slip shows the beneficiary's CNPJ and address, and "Local de Pagamento"
// an instruction: the account's own, else the general one, never a city.
TEST_F(Geracao, TheSlipShowsTheBeneficiarysCnpjAndAddressAndWhereToPay)
{
    exec("UPDATE NORVA_FIN.BANCO SET LOCAL_PAGAMENTO = NULL WHERE CODIGO_BANCO = 237");
    exec("UPDATE NORVA_FIS.EMPRESA SET CGC = '12345678000195', LOGRADOURO = 'Rua das Palmeiras', NUMERO_ENDERECO = '77' "
         "WHERE CODIGO_EMPRESA = 1");
    // The beneficiary's address is part of every account's homologated configuration: the
    // accounts are kept out of the homologation check, which would otherwise stop them.
    exec("DELETE FROM NORVA_FIN.HOMOLOGACAO_BOLETO");
    U_NORVA::LimpaClausulaIn(10);
    U_NORVA::InsereClausulaIn(10, double(erp::kBoletoTitulo237));
    U_NORVA::InsereClausulaIn(10, double(erp::kBoletoTitulo104));
    ASSERT_TRUE(criar().GerarBoleto(QStringLiteral("M"), QStringLiteral("I"), 0, QDate::currentDate(), QString(), false, false,
                                    false))
        << dialogs.Texts().join("|").toStdString();
    ASSERT_EQ(abertos.arquivos.size(), 1);
    const QString pdf = abertos.arquivos.front();
    const auto pagina = [&pdf](int n) {
        return executa(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(n), QStringLiteral("-l"), QString::number(n),
                                                     QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")})
            .simplified();
    };
    for (int n = 1; n <= 2; ++n) {
        const QString t = pagina(n);
        EXPECT_TRUE(t.contains(QStringLiteral("CNPJ: 12.345.678/0001-95"))) << n << t.toStdString();
        EXPECT_TRUE(t.contains(QStringLiteral("Rua das Palmeiras, 77"))) << n << t.toStdString();
    }
    // Bradesco's account has no instruction of its own: the general one.
    const QString bradesco = pagina(1);
    EXPECT_TRUE(bradesco.contains(QStringLiteral("PAGÁVEL EM QUALQUER BANCO ATÉ O VENCIMENTO"))) << bradesco.toStdString();
    // CAIXA's account has its own.
    EXPECT_TRUE(pagina(2).contains(QStringLiteral("PREFERENCIALMENTE NAS CASAS LOTÉRICAS ATÉ O VALOR LIMITE")));
}

TEST(FormataCPFCNPJ, DigitsAsAtLeastFourteen)
{
    EXPECT_EQ(printing::FormataCPFCNPJ(QString()), QStringLiteral("000000000000000"));
    EXPECT_EQ(printing::FormataCPFCNPJ(QStringLiteral("abc")), QStringLiteral("000000000000000"));
    EXPECT_EQ(printing::FormataCPFCNPJ(QStringLiteral("61.585.865/0001-51")), QStringLiteral("61585865000151"));
    EXPECT_EQ(printing::FormataCPFCNPJ(QStringLiteral("123.456.789-09")), QStringLiteral("00012345678909"));
    EXPECT_EQ(printing::FormataCPFCNPJ(QStringLiteral("1234567890123456")), QStringLiteral("1234567890123456"));
}

}  // namespace
