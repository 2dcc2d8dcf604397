/*
 * Runs the boleto registration and print code against a fake HTTP service and a test database, and
 * checks the rows, log lines, dialogs and requests that result. The fixture points the module at
 * the fake through environment variables and opens the titles query. Most tests set the fake's
 * reply for a title number, call IncluiBoletos, then read back the integration id and the history.
 * The print tests reopen impressao after the inclusion, since printing needs the ids stored by it.
 * Queries keep the rows they were opened with, so a test that changes titles or account flags
 * reopens them before the next run.
 */
#include "BoletoFixture.h"

#include "fakes/plugboleto/FakePlugBoleto.h"

#include "erp/PkiTeste.h"
#include "printing/FMXUtils.h"
#include "printing/U_PlugBoleto.h"
#include "printing/UDeDadosParaJSON.h"

#include "platform/json/OrderedJson.h"
#include "platform/net/HttpClient.h"

#include <QFile>

using namespace boletotest;
using fakes::plugboleto::Desfecho;
using fakes::plugboleto::FakePlugBoleto;
using printing::TFMXUtils;

namespace {

// The fake is built with this same pair, and the constructor puts it in the environment, so both
// sides agree on the credentials. The token is also the text the tests search for in the history.
constexpr const char* kCnpjSh = "11222333000181";
constexpr const char* kTokenSh = "0123456789abcdef0123456789abcdef";

// Variables the destructor clears. One that a test sets but this list lacks would stay in the
// process and change the tests that run after it.
const char* const kAjustes[] = {"NORVA_PLUGBOLETO_API_PRODUCAO", "NORVA_PLUGBOLETO_API_HOMOLOGACAO",
                                "NORVA_PLUGBOLETO_IMPRESSAO_PRODUCAO", "NORVA_PLUGBOLETO_IMPRESSAO_HOMOLOGACAO",
                                "NORVA_PLUGBOLETO_CNPJ_SH", "NORVA_PLUGBOLETO_TOKEN_SH", "NORVA_PLUGBOLETO_CA_BUNDLE",
                                "NORVA_PLUGBOLETO_TEMPO_LIMITE", "NORVA_PLUGBOLETO_PAUSA_IMPRESSAO", "NORVA_PLUGBOLETO_TENTATIVAS_PDF"};

// Shared state for the tests that need the database: three titles, 900101 to 900103, numbered 1101
// to 1103 and all marked as not homologated, with one fake service behind the homologation
// addresses.
class Registro : public BoletoFixture {
protected:
    // The fake is a member with an initializer, so it already exists here and its address can be
    // used. The environment is filled before any inclusion or print can read it.
    Registro()
    {
        aponta(fake->url(), QStringLiteral("http://127.0.0.1:9"));
        qputenv("NORVA_PLUGBOLETO_CNPJ_SH", kCnpjSh);
        qputenv("NORVA_PLUGBOLETO_TOKEN_SH", kTokenSh);
        qputenv("NORVA_PLUGBOLETO_TEMPO_LIMITE", "5000");
        qputenv("NORVA_PLUGBOLETO_PAUSA_IMPRESSAO", "1");
        // The titles of the romaneio's note, numbered as the manager numbers them first.
        terceiroTitulo();
        // Turns the key into a short title number: 900101 - 899000 = 1101. The fake's outcomes are
        // set by these numbers, while the database checks use the keys. An UPDATE touches only
        // rows already present, so it follows the call that prepares the third title.
        exec("UPDATE NORVA_FIN.TITULO_RECEBER SET NUMERO_TITULO_BANCO = TO_CHAR(SEQUENCIAL_TITULO_RECEBER - 899000) "
             "WHERE SEQUENCIAL_TITULO_RECEBER IN (900101, 900102, 900103)");
        notaDoRomaneio();
        // The pairs are still in homologation: the service's homologation addresses.
        exec("UPDATE NORVA_FIN.HOMOLOGACAO_BOLETO SET HOMOLOGADO = 0");
        // Both queries are prepared with titulos before it is opened at the end of the
        // constructor.
        printing::preparaObservacaoRegistro(observacao, titulos);
        printing::preparaImpressaoRegistro(impressao, titulos);
        abreTitulos();
    }
    // Environment variables belong to the process, not to the object, so they have to be removed
    // explicitly.
    ~Registro() override
    {
        for (const char* a : kAjustes) qunsetenv(a);
    }
    // The homologation API at api; production at a port nothing listens on.
    void aponta(const QString& api, const QString& producao)
    {
        // The API and print addresses of an environment share one base, so a single fake sees both
        // the inclusions and the prints. Calling this again moves both environments at once.
        qputenv("NORVA_PLUGBOLETO_API_HOMOLOGACAO", api.toUtf8());
        qputenv("NORVA_PLUGBOLETO_IMPRESSAO_HOMOLOGACAO", api.toUtf8());
        qputenv("NORVA_PLUGBOLETO_API_PRODUCAO", producao.toUtf8());
        qputenv("NORVA_PLUGBOLETO_IMPRESSAO_PRODUCAO", producao.toUtf8());
    }
    // Reopens the titles so that the next run sees ids, numbers and homologation flags written
    // since the last opening. The text is set before the parameters it names; the base date is
    // today at midnight.
    void abreTitulos()
    {
        titulos.Close();
        titulos.SQL.SetText(printing::textoTitulosRegistro());
        titulos.ParamByName(QStringLiteral("OPCAO_VALOR")).SetAsInteger(0);
        titulos.ParamByName(QStringLiteral("DATA_BASE")).SetAsDateTime(QDate::currentDate().startOfDay());
        titulos.Open();
    }
    // An empty result is how the tests recognise a title that has not been registered.
    QString id(int titulo)
    {
        return texto("SELECT ID_INTEGRACAO_PLUGBOLETO FROM NORVA_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = :1",
                     {data::Value(titulo)});
    }
    // Gives one "title:result" entry per history row, such as "900101:Sucesso", in order of the
    // history key. A comparison with the whole list therefore checks the order of the attempts as
    // well as their results.
    QStringList historico()
    {
        data::Query q;
        q.SQL.SetText(QStringLiteral("SELECT SEQUENCIAL_TITULO_RECEBER, RESULTADO FROM NORVA_FIN.HISTORICO_PLUGBOLETO "
                                     "ORDER BY ID_HISTORICO_PLUGBOLETO"));
        q.Open();
        QStringList l;
        for (; !q.Eof(); q.Next()) l << q.Fields(0).AsString() + ":" + q.Fields(1).AsString();
        return l;
    }
    // Builds the log callback that stands for the progress box. Each line gets a prefix for its
    // colour: R for red, G for green, B for any other. The callback holds this, so it must not
    // outlive the fixture.
    printing::LogBoleto registra()
    {
        return [this](const QString& t, ui::Color c) { linhas << (c == ui::clRed ? "R:" : c == ui::clGreen ? "G:" : "B:") + t; };
    }
    // Counts the inclusion requests that reached the current fake, refused ones included. Requests
    // sent to another service are not counted, and replacing the fake starts again from zero.
    int inclusoes() const
    {
        int n = 0;
        for (const auto& r : fake->requisicoes()) n += r.caminho == "/api/v1/boletos/lote";
        return n;
    }

    std::unique_ptr<FakePlugBoleto> fake = std::make_unique<FakePlugBoleto>(kCnpjSh, kTokenSh);
    data::Query titulos, observacao, impressao;
    // Grows across runs; a test that checks a second run by position or as a whole list clears it
    // first.
    QStringList linhas;
};

// The escapes of JSON text back into characters, any code point and any length; what is no
// escape, or would break the JSON string it stands in, stays as written.
TEST(TextosPlugBoleto, EscapesAccentsAndHex)
{
    const QString longo = QString(120, QLatin1Char('x'));
    const struct {
        QString entrada, saida;
    } casos[] = {
        {QStringLiteral("Servi\\u00e7o e \\u00e7"), QStringLiteral("Serviço e ç")},
        {QStringLiteral("sem escapes"), QStringLiteral("sem escapes")},
        {QStringLiteral("\\u0141\\u00f3d\\u017a!"), QStringLiteral("Łódź!")},
        {QStringLiteral("\\u20AC \\ud83d\\ude00"), QStringLiteral("€ \U0001F600")},
        {QStringLiteral("\\ud83d sozinho"), QStringLiteral("\\ud83d sozinho")},
        {QStringLiteral("fim\\u00"), QStringLiteral("fim\\u00")},
        {QStringLiteral("C:\\users\\uzz12"), QStringLiteral("C:\\users\\uzz12")},
        {QStringLiteral("\\\\u00e7"), QStringLiteral("\\\\u00e7")},
        {QStringLiteral("\\\\\\u00e7"), QStringLiteral("\\\\ç")},
        {QStringLiteral("\\u0022 \\u005C \\u000a"), QStringLiteral("\\u0022 \\u005C \\u000a")},
        {longo + QStringLiteral("\\u00e7") + longo + QStringLiteral("\\u00e3"), longo + QStringLiteral("ç") + longo + QStringLiteral("ã")},
    };
    for (const auto& c : casos) EXPECT_EQ(TFMXUtils::ReplaceHexToString(c.entrada), c.saida) << c.entrada.toStdString();
    EXPECT_EQ(TFMXUtils::StringToHex(QStringLiteral("A\n")), QStringLiteral("410A"));
    // Digits are read in pairs: 00 adds nothing to the result, 41 is A, 42 is B, and the unpaired
    // last 4 is dropped.
    EXPECT_EQ(TFMXUtils::HexToString(QStringLiteral("0041424")), QStringLiteral("AB"));
    // A character with no plain equivalent, here the euro sign, comes out as a question mark.
    EXPECT_EQ(TFMXUtils::RemoveAcento(QStringLiteral("ÁÇãé€x")), QStringLiteral("ACae?x"));
    EXPECT_EQ(TFMXUtils::ReplaceCommaText(QStringLiteral("\"a\",\"b\"")), QStringLiteral("a,b"));
}

TEST_F(Registro, EachTypeOfTheTableWritesItsMember)
{
    data::Query q;
    // One row with a column for each kind of value. SIM, NAO and UM give three spellings of a
    // boolean, and NADA is a null for the date types.
    q.SQL.SetText(QStringLiteral(
        "SELECT 'Água \"dita\" Árvore á' TEXTO, 1234.5 VALOR, 7 INTEIRO, 'Yes' SIM, 'no' NAO, 1 UM, "
        "TO_DATE('05/03/2026', 'DD/MM/YYYY') DIA, TO_DATE('05/03/2026 13:04:05', 'DD/MM/YYYY HH24:MI:SS') MOMENTO, "
        "CAST(NULL AS VARCHAR2(10)) NADA FROM DUAL"));
    q.Open();
    using T = printing::TJSONTipoCampo;
    // Pairs a dataset column with the JSON member it fills and the type that decides the format.
    const auto item = [](const char* coluna, const char* api, T tipo) {
        return printing::ItemTabelaJSON{QString::fromLatin1(coluna),
                                        printing::TDeDadosParaJSON(QString::fromLatin1(coluna), QString::fromLatin1(api), tipo)};
    };
    // The same column appears under several types, so that the type, not the column, is seen to
    // choose the format: 1234.5 becomes "1234,5" as string or numeric and "1.234,50" as money.
    // FALTA and the empty name match no column of the query.
    const printing::TabelaJSON tabela{
        item("TEXTO", "s", T::tpString),       item("VALOR", "sn", T::tpString),     item("DIA", "sd", T::tpString),
        item("VALOR", "n", T::tpNumeric),      item("INTEIRO", "ni", T::tpNumeric),  item("TEXTO", "nt", T::tpNumeric),
        item("INTEIRO", "i", T::tpInteger),    item("SIM", "b1", T::tpBoolean),      item("NAO", "b2", T::tpBoolean),
        item("UM", "b3", T::tpBoolean),        item("DIA", "d", T::tpDate),          item("NADA", "d0", T::tpDate),
        item("MOMENTO", "dt", T::tpDateTime),  item("NADA", "dt0", T::tpDateTime),   item("VALOR", "m", T::tpMoney),
        item("INTEIRO", "mi", T::tpMoney),     item("TEXTO", "mt", T::tpMoney),      item("FALTA", "fs", T::tpString),     item("FALTA", "fb", T::tpBoolean),
        item("FALTA", "fd", T::tpDate),        item("", "fn", T::tpNumeric),         item("FALTA", "fm", T::tpMoney),
    };
    // The database's numbers are all floating-point columns; a text column gives no number.
    platform::json::Object o;
    printing::EscreveTabelaJSON(tabela, q, o);
    // The whole text is compared, so the members must keep the order of the table. TEXTO as a
    // number or as money leaves no member at all: nt and mt are absent. A column that does not
    // exist still writes its member, with "", false, null or 0 according to the type.
    EXPECT_EQ(o.toJson().toStdString(),
              QStringLiteral("{\"s\":\"Agua \\\"dita\\\" Arvore á\",\"sn\":\"1234,5\",\"sd\":\"05/03/2026\",\"n\":\"1234,5\","
                             "\"ni\":\"7\",\"i\":7,\"b1\":true,\"b2\":false,\"b3\":true,\"d\":\"05-03-2026\",\"d0\":null,"
                             "\"dt\":\"05-03-2026T13:04:05.000\",\"dt0\":null,\"m\":\"1.234,50\",\"mi\":\"7,00\",\"fs\":\"\",\"fb\":false,"
                             "\"fd\":null,\"fn\":0,\"fm\":0}").toStdString());
}

TEST_F(Registro, InclusionBodyOfTheManagersTitles)
{
    // The observation holds the three markers to be replaced, a sentence longer than seventy
    // characters once they are filled in, and a tail without a full stop.
    exec("UPDATE NORVA_FIN.BANCO SET OBSERVACAO_BOLETO = 'Não receber após <dias protesto>. Título da NF <numero nota> do "
         "cliente <codigo cliente> com um texto que passa bem dos setenta caracteres permitidos. Sem ponto final' "
         "WHERE CODIGO_BANCO = 237");
    exec("UPDATE NORVA_FIN.BANCO SET OBSERVACAO_BOLETO = '   ' WHERE CODIGO_BANCO = 104");
    const auto lido = platform::json::parse(printing::MontaJsonBoleto(titulos, observacao).toUtf8());
    ASSERT_TRUE(lido && lido->isArray());
    const auto& itens = lido->array().items();
    ASSERT_EQ(itens.size(), 3u);
    const platform::json::Object& b = itens[0].object();
    // 59 members that are there for any title, plus the two message fields that this bank's
    // observation produces.
    EXPECT_EQ(int(b.pairs().size()), 59 + 2);
    EXPECT_EQ(b.value("TituloNossoNumero").toText(), QStringLiteral("1101"));
    EXPECT_EQ(b.value("CedenteContaCodigoBanco").toText(), QStringLiteral("237"));
    EXPECT_EQ(b.value("CedenteContaNumero").toText(), QStringLiteral("0012345"));
    EXPECT_EQ(b.value("TituloValor").toText(), QStringLiteral("120,00"));
    EXPECT_EQ(b.value("SacadoTelefone").toText(), QString());
    // An absent phone must still be sent as a JSON string, not as null or a missing member.
    EXPECT_TRUE(b.value("SacadoTelefone").scalar().isString());
    EXPECT_TRUE(b.value("hibrido").scalar().toBool());
    EXPECT_EQ(b.value("SacadoEnderecoPais").toText(), QStringLiteral("BRASIL"));
    EXPECT_EQ(b.value("TituloDataVencimento").toText(), QDate::currentDate().addDays(30).toString(QStringLiteral("dd/MM/yyyy")));
    // The observation is split into one message per sentence and loses its accents. The <dias
    // protesto> marker expands to a whole phrase, not just to the number 5.
    EXPECT_EQ(b.value("TituloMensagem01").toText(), QStringLiteral("Nao receber apos Sujeito a Protesto apos 5 dias do Vencimento."));
    // Cut at exactly 70 characters, counted after the markers are replaced, which is why it ends
    // in the middle of "setenta".
    EXPECT_EQ(b.value("TituloMensagem02").toText().toStdString(),
              "Titulo da NF 10901 do cliente 995001 com um texto que passa bem dos se");
    // "Sem ponto final" has no closing full stop and yields no message.
    EXPECT_FALSE(b.contains("TituloMensagem03"));
    // A blank observation gives no message fields.
    EXPECT_FALSE(itens[1].object().contains("TituloMensagem01"));
    EXPECT_EQ(int(itens[1].object().pairs().size()), 59);
}

TEST_F(Registro, EachReplyOfTheServiceIsApplied)
{
    // 1101 keeps the fake's default reply and is accepted; 1102 is refused without an id and 1103
    // is refused with one.
    fake->desfecho(QStringLiteral("1102"), Desfecho::Recusa);
    fake->desfecho(QStringLiteral("1103"), Desfecho::RecusaComId);
    printing::IncluiBoletos(titulos, observacao, registra());
    EXPECT_TRUE(id(900101).startsWith(QStringLiteral("PB-")));
    EXPECT_TRUE(id(900102).isEmpty());
    EXPECT_TRUE(id(900103).startsWith(QStringLiteral("PB-")));   // the failure named an id
    EXPECT_EQ(texto("SELECT TIPO_REMESSA FROM NORVA_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = 900101"),
              QStringLiteral("SM"));
    // History follows the service's verdict, not the presence of an id: 900103 has an id stored
    // and is still recorded as Erro.
    EXPECT_EQ(historico(), (QStringList{"900101:Sucesso", "900102:Erro", "900103:Erro"}));
    // Two lines for three titles: the refusal text comes first, although 1101 was accepted before
    // the other titles were tried.
    ASSERT_EQ(linhas.size(), 2);
    EXPECT_EQ(linhas[0], QStringLiteral("R:Ocorreu um erro:\"SacadoCPFCNPJ\":\"CPF/CNPJ inválido\""));
    EXPECT_EQ(linhas[1], QStringLiteral("G:Boleto com título nosso número 1101 foi incluído."));
    // The credentials went in the headers and nowhere in the history.
    const auto req = fake->requisicoes();
    ASSERT_FALSE(req.empty());
    EXPECT_EQ(req[0].cabecalho("cnpj-cedente"), QByteArray(texto("SELECT CGC FROM NORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1").toLatin1()));
    EXPECT_EQ(numero("SELECT COUNT(*) FROM NORVA_FIN.HISTORICO_PLUGBOLETO WHERE JSON_ENVIO LIKE '%' || :1 || '%' OR "
                     "JSON_RETORNO LIKE '%' || :1 || '%' OR MENSAGEM LIKE '%' || :1 || '%'",
                     {data::Value(kTokenSh)}),
              0);

    // Only the title without an id goes again.
    fake->desfecho(QStringLiteral("1102"), Desfecho::Aceita);
    // Without this the query would still show the ids as they were before the first run.
    abreTitulos();
    linhas.clear();
    printing::IncluiBoletos(titulos, observacao, registra());
    // Three requests from the first run and one from this one. 900103 is not sent again, because
    // its refusal left an id.
    EXPECT_EQ(inclusoes(), 4);
    EXPECT_TRUE(id(900102).startsWith(QStringLiteral("PB-")));
    EXPECT_EQ(linhas, QStringList{QStringLiteral("G:Boleto com título nosso número 1102 foi incluído.")});

    // Every title registered: nothing is sent, no history written.
    abreTitulos();
    printing::IncluiBoletos(titulos, observacao, registra());
    EXPECT_EQ(inclusoes(), 4);
    EXPECT_EQ(historico().size(), 4);
}

TEST_F(Registro, StatusErrorsWithAndWithoutAProgressBox)
{
    fake->desfecho(QStringLiteral("1101"), Desfecho::Status400);
    fake->desfecho(QStringLiteral("1102"), Desfecho::Status403);
    printing::IncluiBoletos(titulos, observacao, registra());
    ASSERT_EQ(linhas.size(), 2);
    // Both refusals share one red line, 1101 and 1102 together, and the remaining line belongs to
    // the title that was accepted.
    EXPECT_TRUE(linhas[0].startsWith(QStringLiteral("R:Boleto com o título nosso número 1101 não foi incluído. \nVerifique")));
    EXPECT_TRUE(linhas[0].contains(QStringLiteral("Boleto com título nosso número 1102 não foi incluído. \nNúmero do Banco")));
    // An error status on one title does not end the run: 900103 is still sent and registered.
    EXPECT_EQ(historico(), (QStringList{"900101:Erro", "900102:Erro", "900103:Sucesso"}));

    // Without a progress box the refusals are raised together at the end, after every title
    // was tried and recorded.
    abreTitulos();
    // Emptied so that the check after the run sees only dialogs opened by the run without a
    // callback.
    dialogs.Clear();
    try {
        // The empty callback means no progress box. 900103 got its id in the first run, so only
        // the two refused titles are sent here.
        printing::IncluiBoletos(titulos, observacao, {});
        FAIL() << "the refusals must reach the caller";
    } catch (const data::DataError& e) {
        const QString m = QString::fromUtf8(e.what());
        EXPECT_TRUE(m.contains(QStringLiteral("Boleto com o título nosso número 1101 não foi incluído."))) << e.what();
        EXPECT_TRUE(m.contains(QStringLiteral("Boleto com título nosso número 1102 não foi incluído."))) << e.what();
    }
    EXPECT_TRUE(dialogs.Texts().isEmpty()) << dialogs.Texts().join('|').toStdString();

    // A refusal in the failure list, without a progress box, is raised at the end.
    fake->desfecho(QStringLiteral("1101"), Desfecho::Recusa);
    abreTitulos();
    EXPECT_THROW(printing::IncluiBoletos(titulos, observacao, {}), data::DataError);
}

// Any other refusal of the service (401, 429, 500) is told to the user with its status, and a
// reply that repeats the token keeps it out of the history.
TEST_F(Registro, OtherRefusalsAreToldAndTheTokenIsMaskedInTheHistory)
{
    for (const auto& [desfecho, status] : {std::pair{Desfecho::Status401, 401}, std::pair{Desfecho::Status429, 429},
                                          std::pair{Desfecho::Status500, 500}}) {
        // A title that has an id is not sent, so the ids stored by the previous pass are cleared
        // to make all three go out again.
        exec("UPDATE NORVA_FIN.TITULO_RECEBER SET ID_INTEGRACAO_PLUGBOLETO = NULL");
        fake->desfecho(QStringLiteral("1101"), desfecho);
        abreTitulos();
        linhas.clear();
        printing::IncluiBoletos(titulos, observacao, registra());
        ASSERT_FALSE(linhas.isEmpty()) << status;
        EXPECT_TRUE(linhas[0].startsWith(QStringLiteral("R:Boleto com título nosso número 1101 não foi incluído.")))
            << linhas[0].toStdString();
        EXPECT_TRUE(linhas[0].contains(QStringLiteral("HTTP %1").arg(status))) << linhas[0].toStdString();
        // An error status leaves the title without an id, so a later run can send it again.
        EXPECT_TRUE(id(900101).isEmpty());
    }
    exec("UPDATE NORVA_FIN.TITULO_RECEBER SET ID_INTEGRACAO_PLUGBOLETO = NULL");
    fake->desfecho(QStringLiteral("1101"), Desfecho::EcoaToken);
    abreTitulos();
    printing::IncluiBoletos(titulos, observacao, registra());
    // Shows that the echoed reply was recorded, with asterisks in it. Without this, the zero count
    // below would also hold if nothing had been written.
    EXPECT_GT(numero("SELECT COUNT(*) FROM NORVA_FIN.HISTORICO_PLUGBOLETO WHERE JSON_RETORNO LIKE '%****%'"), 0);
    EXPECT_EQ(numero("SELECT COUNT(*) FROM NORVA_FIN.HISTORICO_PLUGBOLETO WHERE JSON_ENVIO LIKE '%' || :1 || '%' OR "
                     "JSON_RETORNO LIKE '%' || :1 || '%' OR MENSAGEM LIKE '%' || :1 || '%'",
                     {data::Value(kTokenSh)}),
              0);
}

// A dataset without the beneficiary's CNPJ is refused before anything is sent: no fixed CNPJ
// stands in for it.
TEST_F(Registro, NoBeneficiaryCnpjNoRequest)
{
    data::Query semCnpj;
    // The row has an integration id, so it cannot be passed over as unregistered; the missing CNPJ
    // column is what makes the print refuse it.
    semCnpj.SQL.SetText(QStringLiteral("SELECT 900101 SEQUENCIAL_TITULO_RECEBER, 'PB-1' ID_INTEGRACAO_PLUGBOLETO, 120 VALOR FROM DUAL"));
    semCnpj.Open();
    EXPECT_THROW(printing::ImprimeBoletos(semCnpj, QStringLiteral("GESTAO_VENDAS"), QStringLiteral("E-DOC"), QString()),
                 data::DataError);
    EXPECT_TRUE(fake->requisicoes().empty());
}

TEST_F(Registro, ATimeOutStopsTheRunAfterTheTitlesHistory)
{
    // The limit is lowered below the delay of 3000, so the held reply to 1102 cannot arrive in
    // time.
    qputenv("NORVA_PLUGBOLETO_TEMPO_LIMITE", "300");
    fake->atraso(3000);
    fake->desfecho(QStringLiteral("1102"), Desfecho::Atrasa);
    EXPECT_THROW(printing::IncluiBoletos(titulos, observacao, registra()), platform::net::NetError);
    EXPECT_FALSE(id(900101).isEmpty());
    EXPECT_TRUE(id(900102).isEmpty());
    // The failed attempt is recorded before the exception leaves the run. There is no row for
    // 900103, which was never tried.
    EXPECT_EQ(historico(), (QStringList{"900101:Sucesso", "900102:Erro"}));
    // The request for 1102 counts because it reached the fake, even though its reply came too
    // late.
    EXPECT_EQ(inclusoes(), 2);
}

TEST_F(Registro, PrintStoresTheServicesPdfOncePerTitle)
{
    fake->desfecho(QStringLiteral("1102"), Desfecho::Recusa);
    printing::IncluiBoletos(titulos, observacao, registra());
    // Read again after the inclusion so that the rows carry the new ids.
    impressao.Close();
    impressao.Open();
    // The unregistered title is still in the dataset; it is the print that passes over it.
    ASSERT_EQ(impressao.RecordCount(), 3);
    printing::ImprimeBoletos(impressao, QStringLiteral("GESTAO_VENDAS"), QStringLiteral("E-DOC"), QStringLiteral("ignorada"));
    EXPECT_EQ(boletos(900101), 1);
    EXPECT_EQ(boletos(900102), 0);   // never registered: not printed
    EXPECT_EQ(boletos(900103), 1);
    const QString id1 = id(900101);
    // The file name joins the print date and the integration id, in the form pb_dd-MM-yyyy_id.pdf.
    EXPECT_EQ(texto("SELECT NOME_ARQUIVO FROM NORVA_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER = 900101"),
              QStringLiteral("pb_%1_%2.pdf").arg(QDate::currentDate().toString(QStringLiteral("dd-MM-yyyy")), id1));
    // The justification argument is stored as given, whatever its wording here suggests. ORIGEM is
    // A and the value comes from the title.
    EXPECT_EQ(texto("SELECT ORIGEM || '/' || JUSTIFICATIVA || '/' || VALOR_BOLETO FROM NORVA_FIN.TITULO_RECEBER_BOLETO "
                    "WHERE SEQUENCIAL_TITULO_RECEBER = 900101"),
              QStringLiteral("A/ignorada/120"));
    EXPECT_EQ(scalar("SELECT BOLETO_IMPRESSO FROM NORVA_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER = 900101")
                  .toBytes(),
              FakePlugBoleto::pdf(id1));
    // The boleto form opens what was stored.
    EXPECT_TRUE(criar().ImprimeBoletoGerado(900101, true));

    // Printed again from the manager: fetched, but no second record.
    impressao.Close();
    impressao.Open();
    printing::ImprimeBoletos(impressao, QStringLiteral("GESTAO_VENDAS"), QStringLiteral("E-DOC"), QString());
    EXPECT_EQ(boletos(900101), 1);
    // From the receivables module every print is recorded.
    impressao.Close();
    impressao.Open();
    // The two names passed as the caller decide whether a repeated print adds a record: this pair
    // takes the count from 1 to 2, while the earlier pair left it at 1.
    printing::ImprimeBoletos(impressao, QStringLiteral("FINANCEIRO"), QStringLiteral("TITULOS_RECEBER"), QStringLiteral("j"));
    EXPECT_EQ(boletos(900101), 2);
}

TEST_F(Registro, AFailedBoletoIsDiscardedAndStopsThePrint)
{
    // The inclusion itself succeeds and stores an id; the failure appears only when the boleto is
    // printed.
    fake->desfecho(QStringLiteral("1101"), Desfecho::FalhaImpressao);
    printing::IncluiBoletos(titulos, observacao, registra());
    // Taken before the print, so the comparison with the discarded ids does not depend on what the
    // run leaves in the row.
    const QString id1 = id(900101);
    impressao.Close();
    impressao.Open();
    EXPECT_THROW(printing::ImprimeBoletos(impressao, QStringLiteral("GESTAO_VENDAS"), QStringLiteral("E-DOC"), QString()),
                 data::DataError);
    EXPECT_EQ(fake->descartados(), QStringList{id1});
    EXPECT_TRUE(dialogs.Texts().contains(
        QStringLiteral("Atenção! Boleto em situação de Falha, por favor, verifique os dados do título.")));
    EXPECT_EQ(boletos(900101), 0);
    EXPECT_EQ(boletos(900103), 0);   // the run stopped at the first title
    // A failed print adds its own history row after the rows of the inclusion.
    EXPECT_EQ(historico().last(), QStringLiteral("900101:Erro"));
}

// What the print meets at the service, each a title registered first: the PDF ready only on
// the third fetch is stored; a protocol that would name another path is sent as one encoded
// segment of the print path (the service answers it as its own protocol); a fetch that
// answers no PDF and a consultation without "_dados" stop the print with nothing stored. No
// request leaves the service's own paths.
TEST_F(Registro, ThePrintStoresOnlyAPdfFetchedByItsOwnProtocol)
{
    // A service behaviour and whether a PDF must be stored at the end of it.
    struct Caso {
        Desfecho desfecho;
        bool guardado;
    };
    const Caso casos[] = {
        {Desfecho::PdfDemora, true},
        {Desfecho::ProtocoloHostil, true},
        {Desfecho::ImpressaoNaoPdf, false},
        {Desfecho::ConsultaSemDados, false},
    };
    for (const Caso& c : casos) {
        // Both resets are needed for each case: a PDF left from the last one would stop a new
        // record from being written, and an old id would keep the title from being registered
        // under the new outcome.
        exec("DELETE FROM NORVA_FIN.TITULO_RECEBER_BOLETO");
        exec("UPDATE NORVA_FIN.TITULO_RECEBER SET ID_INTEGRACAO_PLUGBOLETO = NULL");
        fake->desfecho(QStringLiteral("1101"), c.desfecho);
        abreTitulos();
        printing::IncluiBoletos(titulos, observacao, registra());
        // In all four cases the inclusion must succeed, so that what follows is decided by the
        // print alone.
        ASSERT_FALSE(id(900101).isEmpty());
        impressao.Close();
        impressao.Open();
        if (c.guardado) {
            printing::ImprimeBoletos(impressao, QStringLiteral("GESTAO_VENDAS"), QStringLiteral("E-DOC"), QString());
            EXPECT_EQ(scalar("SELECT BOLETO_IMPRESSO FROM NORVA_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER = 900101")
                          .toBytes(),
                      FakePlugBoleto::pdf(id(900101)));
        } else {
            EXPECT_THROW(printing::ImprimeBoletos(impressao, QStringLiteral("GESTAO_VENDAS"), QStringLiteral("E-DOC"), QString()),
                         data::DataError)
                << int(c.desfecho);
            EXPECT_EQ(boletos(900101), 0) << int(c.desfecho);
            EXPECT_EQ(historico().last(), QStringLiteral("900101:Erro")) << int(c.desfecho);
        }
    }
    // Shows that the request with the odd protocol was really made; the path checks in the loop
    // would also pass if it had never been sent.
    bool hostil = false;
    for (const auto& r : fake->requisicoes()) {
        EXPECT_TRUE(r.alvo.startsWith("/api/v1/boletos/") || r.alvo.startsWith("/api/v1/boletos?")) << r.alvo.toStdString();
        EXPECT_FALSE(r.alvo.contains("../") || r.alvo.contains("segredo?")) << r.alvo.toStdString();
        // The protocol ../../../../segredo?token=1 with its slashes, question mark and equals sign
        // percent-encoded, so it stays a single path segment and starts no query.
        hostil = hostil || r.alvo == "/api/v1/boletos/impressao/lote/..%2F..%2F..%2F..%2Fsegredo%3Ftoken%3D1";
    }
    EXPECT_TRUE(hostil);
}

// Each title goes to its own account's environment: the Bradesco pairs are homologated (the
// production service), CAIXA's are not (the homologation one), for inclusion and print alike.
TEST_F(Registro, EachTitleGoesToItsOwnAccountsEnvironment)
{
    auto producao = std::make_unique<FakePlugBoleto>(kCnpjSh, kTokenSh);
    aponta(fake->url(), producao->url());
    // Account 101 holds titles 900101 and 900103; 900102 belongs to the other account and keeps
    // its flag at 0.
    exec("UPDATE NORVA_FIN.HOMOLOGACAO_BOLETO SET HOMOLOGADO = 1 WHERE SEQUENCIAL_CONTA_CORRENTE = 101");
    abreTitulos();
    printing::IncluiBoletos(titulos, observacao, registra());
    EXPECT_EQ(QStringList(producao->registrados().values()), (QStringList{QStringLiteral("1101"), QStringLiteral("1103")}));
    EXPECT_EQ(QStringList(fake->registrados().values()), QStringList{QStringLiteral("1102")});
    impressao.Close();
    impressao.Open();
    // The titles are now registered at two different services, so this one print run has to
    // address both.
    printing::ImprimeBoletos(impressao, QStringLiteral("GESTAO_VENDAS"), QStringLiteral("E-DOC"), QString());
    EXPECT_EQ(boletos(900101), 1);
    EXPECT_EQ(boletos(900102), 1);
    EXPECT_EQ(boletos(900103), 1);
}

TEST_F(Registro, TheServicesCertificateIsVerified)
{
    const erp::ParPem ac = erp::criaAutoridadeTeste(QStringLiteral("Autoridade de teste dos boletos"));
    const erp::ParPem servidor = erp::emiteCertificadoTeste(ac, QStringLiteral("127.0.0.1"), erp::UsoCertificado::Servidor);
    const fakes::rest::CertificadoServidor tls{servidor.certificado, servidor.chave};
    // The new fake has its own address, so the settings have to be pointed at it again.
    fake = std::make_unique<FakePlugBoleto>(kCnpjSh, kTokenSh, &tls);
    aponta(fake->url(), QStringLiteral("https://127.0.0.1:9"));
    // An authority the module does not trust: refused before anything is sent.
    EXPECT_THROW(printing::IncluiBoletos(titulos, observacao, registra()), platform::net::NetError);
    EXPECT_TRUE(id(900101).isEmpty());

    const QString bundle = temp.filePath(QStringLiteral("ca.pem"));
    QFile f(bundle);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(ac.certificado);
    // Closing writes out the buffered text before the module reads the bundle.
    f.close();
    // Set between two runs of the same process: the second run must pick up the new authority
    // without a restart.
    qputenv("NORVA_PLUGBOLETO_CA_BUNDLE", QFile::encodeName(bundle));
    abreTitulos();
    printing::IncluiBoletos(titulos, observacao, registra());
    EXPECT_TRUE(id(900101).startsWith(QStringLiteral("PB-")));
}

TEST_F(Registro, ProductionAddressesOnlyForAHomologatedAccount)
{
    exec("UPDATE NORVA_FIN.HOMOLOGACAO_BOLETO SET HOMOLOGADO = 1");
    abreTitulos();
    // Production points at a closed port: the run fails there.
    EXPECT_THROW(printing::IncluiBoletos(titulos, observacao, registra()), platform::net::NetError);
    // No title was sent to the homologation service instead, even though that one was listening.
    EXPECT_EQ(inclusoes(), 0);
    exec("UPDATE NORVA_FIN.HOMOLOGACAO_BOLETO SET HOMOLOGADO = 0");
    abreTitulos();
    printing::IncluiBoletos(titulos, observacao, registra());
    // The failed run left no ids behind, so all three titles are sent once the flags are back to
    // 0.
    EXPECT_EQ(inclusoes(), 3);
}

}  // namespace
