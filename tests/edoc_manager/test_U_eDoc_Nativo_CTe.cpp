// "Envia" and "Resolve" on the CT-e tab against the fake tax authority, the manager and its CT-e
// component set up as the program does (the company's parameters and cteConfig.ini): what
// each CT-e holds after an authorisation, a rejection, a denial and a reply lost on the way,
// resolved by the protocol query without a second send; the checks before an action; the
// cancellation by event, accepted, refused and stopped by its checks; the cargo-insurance
// endorsement at the fake insurer after a send, resolve or cancellation and from its button.

#include "invoices/FormFixture.h"

#include "AutoridadeTeste.h"

#include "U_eDoc_Nativo.h"
#include "erp/CertificadoTeste.h"
#include "erp/packages/pkg_rpl.h"
#include "erp/seed/SeedCTe.h"
#include "erp/seed/SeedMDFe.h"
#include "fakes/averbacao/FakeAverbacao.h"
#include "fakes/sefaz/FakeSefaz.h"
#include "fakes/sefaz/FakeSefazCTe.h"
#include "framework/U_NORVA.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <functional>
#include <cstdlib>
#include <optional>
#include <set>

using namespace invoicetest;
using namespace edoc_manager;

#include <map>

namespace {

// Fixture for the CT-e tab. It owns the seeded database, a fake authority, a fake insurer,
// scripted dialogs and the real form. A test lists CT-e through manager(), which clicks while the
// form is shown and snapshots the progress box and the list. estado() then reads the stored row,
// and pedidos() tells what reached the authority. The snapshots describe the last run alone, so a
// test has to check them before it runs the manager again.
class EnvioCTe : public SeededFixture {
protected:
    // The order matters here: the program folder is set first, then the certificate, the server
    // table and cteConfig.ini are written into it, and last the form is created and its component
    // configured from them. The fakes are members, so they are already running when the body asks
    // for their port and url.
    EnvioCTe() : SeededFixture(30)
    {
        edoc_control::DefinePastaProgramaHospedeiro(host.path());
        // What a button's handler throws ends in this hook instead of in the test, so tests check
        // that errors is empty. The lambda holds this, which is why the destructor has to clear
        // the hook.
        ui::application().OnException = [this](const std::exception& e) { errors << QString::fromUtf8(e.what()); };
        // The company's certificate, where its parameters name it.
        EXPECT_TRUE(certificadoNaAutoridade(*conn, host.filePath("empresa1.pfx"), QStringLiteral("senha-cte-empresa-1"), sefaz));
        // The program's own table, its hosts the fake authority's.
        QFile f(host.filePath("servidores_cte.txt"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // The fake's port is known only at run time, so the program's own table is rewritten on
        // each construction rather than kept as a test file.
        f.write(tabelaDoProgramaNaAutoridade(platform::fiscal::kServidoresCTe, QStringLiteral("https://127.0.0.1:%1").arg(sefaz.porta())));
        f.close();
        // form is still null at this point, so this call writes the ini file and configures
        // nothing. The component gets its settings at the end of the constructor.
        configura(60000);
        // The insurer's service, where the module's setting names it.
        qputenv("NORVA_AVERBACAO_URL", seguradora->url().toUtf8());
        form = ui::CreateForm<TF_eDoc_Nativo>(nullptr);
        edoc_control::CarregarParametrosEdoc(1);
        edoc_control::ConfigurarComponenteCTe(form->spdCTe());
    }
    // The folder, the environment variable and the exception hook belong to the whole process and
    // would reach the next test if left set. The form goes first, while the settings it was built
    // with still stand; the fakes follow as members once the body has ended.
    ~EnvioCTe() override
    {
        delete form;
        qunsetenv("NORVA_AVERBACAO_URL");
        edoc_control::DefinePastaProgramaHospedeiro({});
        ui::application().OnException = nullptr;
    }
    // cteConfig.ini as the host program keeps it, with the exchange's time limit.
    void configura(int tempoLimiteMs, int tempoLimiteRespostaMs = 60000)
    {
        // Only the keys set below are touched; others already in the file stay. Calling this again
        // in the middle of a test therefore changes the limits, but also puts CaBundle back to the
        // authority's own bundle.
        QSettings ini(host.filePath("cteConfig.ini"), QSettings::IniFormat);
        ini.setValue("CTe/Ambiente", 2);
        ini.setValue("CTe/CaBundle", sefaz.caBundle());
        ini.setValue("CTe/ArquivoServidores", host.filePath("servidores_cte.txt"));
        ini.setValue("CTe/DiretorioXml", host.filePath("xml"));
        // Two separate limits: this one for the exchange, the next for the wait for the reply. A
        // test can shorten the second alone, so that a withheld reply runs out while the sending
        // still has ample time.
        ini.setValue("CTe/TempoLimite", tempoLimiteMs);
        ini.setValue("CTe/TempoLimiteResposta", tempoLimiteRespostaMs);
        // QSettings may hold its changes back for a while. Writing them now makes sure that the
        // configuration below, which reads from disk, finds the new values.
        ini.sync();
        // From the second call on the form exists, and its live component takes the new limits
        // without the form being built again.
        if (form) edoc_control::ConfigurarComponenteCTe(form->spdCTe());
    }

    // The manager on the CT-e `lista` (key 15); while it is shown, only `ticados` are ticked and
    // `acao` runs.
    void manager(const std::vector<int>& lista, const std::vector<int>& ticados, const std::function<void()>& acao)
    {
        // The rows of an earlier run in the same test would otherwise stay under key 15 and the
        // manager would list those CT-e too.
        exec("DELETE FROM NORVA.CLAUSULA_IN WHERE CHAVE = 15");
        for (int id : lista) exec("INSERT INTO NORVA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (15, :1)", {data::Value(id)});
        // If the manager refuses to open, the modal callback does not run and the snapshots keep
        // the values of the run before. This flag turns that into a failure instead of a check on
        // old data.
        bool shown = false;
        // The callback runs inside gerenciarCTe() below, while the form counts as shown. It
        // captures locals by reference, which holds because that call returns before they go out
        // of scope.
        dialogs.OnModal("F_eDoc_Nativo", [&](ui::Form&) {
            shown = true;
            marcaSomente(form->Q_Cte, "ID_CTE", std::set<int>(ticados.begin(), ticados.end()));
            acao();
            // Text and HTML are both taken before the form closes: the plain lines serve the
            // comparisons of wording, the HTML is what cor() looks the colours up in.
            progresso = form->RichProgresso->Lines();
            html = form->RichProgresso->toHtml();
            // What the list shows once the action is over.
            listada.clear();
            // Reading the list moves its cursor to the end, so a test that wants a field of one
            // CT-e afterwards has to call Locate first. A closed query leaves listada empty.
            data::Query& q = form->Q_Cte;
            for (q.First(); q.Active() && !q.Eof(); q.Next())
                listada[q.FieldByName("ID_CTE").AsInteger()] = {q.FieldByName("SITUACAO").AsString(),
                                                                q.FieldByName("SEL").AsInteger() == 1};
        });
        form->gerenciarCTe();
        // A failed ASSERT in a helper returns from the helper only. The calling test goes on,
        // which is why tests assert the CT-e's situation themselves before they rely on it.
        ASSERT_TRUE(shown);
    }
    void envia(const std::vector<int>& ids)
    {
        // The same ids serve as the list and as the ticks, so everything shown is sent. Tests that
        // need an unticked CT-e in the list call manager() directly.
        manager(ids, ids, [&] { form->btnEnvia->Click(); });
    }
    void resolve(const std::vector<int>& ids)
    {
        manager(ids, ids, [&] { form->btnResolve->Click(); });
    }

    // A copy of the stored row, read from the database and not from the form. The two dates are
    // kept only as set or not set; the test of the time zone reads the authorisation's value on
    // its own.
    struct Estado {
        QString situacao, protocolo, xml, tx2, usuario;
        bool autorizadoEm = false, canceladoEm = false;
        int forma = 0;
    };
    Estado estado(int id)
    {
        // A column name cannot be a bind variable, so it is joined into the statement; the id is
        // bound. The names passed are the literals just below.
        const auto texto = [&](const char* coluna) {
            return scalar("SELECT " + std::string(coluna) + " FROM NORVA_FIS.CTE WHERE ID_CTE = :1", {data::Value(id)});
        };
        Estado e;
        e.situacao = texto("SITUACAO").toString();
        e.protocolo = texto("NUMERO_PROTOCOLO").toString();
        e.xml = texto("ARQUIVO_CTE").toString();
        e.tx2 = texto("ARQUIVO_TX2").toString();
        e.usuario = texto("USUARIO_TRANSMISSAO").toString();
        e.autorizadoEm = !texto("DATA_AUTORIZACAO").isNull();
        e.canceladoEm = !texto("DATA_CANCELAMENTO").isNull();
        e.forma = int(texto("FORMA_EMISSAO").toDouble());
        return e;
    }
    // Counts the requests the authority got for one service. Tests use it to prove that nothing
    // was sent twice, or that a check stopped the action before any request.
    int pedidos(const char* servico) { return pedidosSefaz(sefaz, servico); }
    // The user's tick (or untick) of the CT-e `id` in the list's tick column.
    static void clica(ui::GridTableView& grade, data::Query& lista, int id, bool marca)
    {
        // Locate makes the CT-e the current record, and CurrentRow() further down takes the grid
        // row from it. Without this step the tick would land on whichever row was current.
        ASSERT_TRUE(lista.Locate("ID_CTE", {data::Value(id)}));
        ui::DataSetModel& m = grade.Table().Model();
        int coluna = -1;
        // The tick column is searched by its field name among the visible columns, so moving
        // columns in the grid does not break the tests; hiding it makes the check below fail.
        for (int i = 0; i < m.VisibleCount(); ++i)
            if (m.VisibleColumn(i).FieldName == "SEL") coluna = i;
        ASSERT_GE(coluna, 0);
        // The value goes through the grid's model with the edit role, as a user's edit does, so
        // the handlers of the tick run. Setting the field in the query would not show that the
        // grid leads to them.
        ASSERT_TRUE(m.setData(m.index(lista.CurrentRow(), coluna), marca ? "1" : "0", Qt::EditRole));
        // The edit leaves the record in edit state; posting it completes the tick before the test
        // looks at the buttons.
        lista.Post();
    }
    // The colour of the line holding `texto` in the progress box.
    QString cor(const QString& texto) { return corDaLinha(html, texto); }
    QString linhas() const { return progresso.join('\n'); }

    // One row of the list as the user sees it after the action. It can differ from the stored row
    // if the list is not refreshed, and that is what the tests comparing it look for.
    struct Linha {
        QString situacao;
        bool marcada = false;
    };
    // Keyed by ID_CTE and refilled by each manager() run. Asking for a CT-e that was not listed
    // gives an empty situation and no tick, so the comparison fails rather than crashes.
    std::map<int, Linha> listada;
    QTemporaryDir host;
    fakes::FakeSefaz sefaz;
    // Held by pointer because a derived fixture replaces the insurer in the middle of a test with
    // one that knows no endorsement.
    std::unique_ptr<fakes::averbacao::FakeAverbacao> seguradora = std::make_unique<fakes::averbacao::FakeAverbacao>(
        fakes::averbacao::Login{erp::kAverbacaoUsuario, erp::kAverbacaoSenha, erp::kAverbacaoCodigoAtm});
    // errors grows over the whole test, so one late check covers every action before it. progresso
    // is replaced at each manager() run.
    QStringList errors, progresso;
    QString html;
    ui::ScriptedDialogs dialogs;
    // Declared after dialogs and so destroyed before it: the scope must not outlive the object it
    // refers to.
    ui::DialogsScope scope{dialogs};
    // A raw pointer, since some tests delete the form and create another to have its start-up run
    // again. Whoever replaces it has to configure the new component too; the destructor deletes
    // the last one.
    TF_eDoc_Nativo* form = nullptr;
};

// The ids of the seeded CT-e are their numbers plus 4000: 4601 is CT-e 601 and 4602 is CT-e 602.
// That is why the tests pass id - 4000 where the authority or the key helper wants the number.
constexpr int kRodo = erp::kCTeRodoviario, kAereo = erp::kCTeAereo;

// The plain path from click to stored result. Each value is compared with what the fake authority
// itself recorded, so a protocol that merely looks right would not pass.
TEST_F(EnvioCTe, AnAuthorisedCTeHoldsItsProtocolDateAndCteProc)
{
    envia({kRodo});
    EXPECT_TRUE(dialogs.Texts().isEmpty()) << dialogs.Texts().join('\n').toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    const Estado e = estado(kRodo);
    // Asserted, not expected: the protocol lookup below dereferences an optional that is empty
    // when the authority did not decide the CT-e.
    ASSERT_EQ(e.situacao, "A") << linhas().toStdString() << "\n" << sefaz.cte().ultimaRecusa().toStdString();
    EXPECT_EQ(e.protocolo.size(), 15);
    EXPECT_EQ(e.protocolo, sefaz.cte().protocolo(erp::chaveCTeDemo(*conn, kRodo - 4000))->nProt);
    EXPECT_TRUE(e.autorizadoEm);
    EXPECT_TRUE(e.xml.contains("<cteProc")) << e.xml.toStdString();
    EXPECT_TRUE(e.xml.contains("<nProt>" + e.protocolo + "</nProt>"));
    EXPECT_TRUE(e.xml.contains("<Signature"));
    EXPECT_TRUE(e.tx2.startsWith("incluirCTe"));
    EXPECT_FALSE(e.usuario.isEmpty());
    EXPECT_EQ(e.forma, 1);
    ASSERT_GE(progresso.size(), 3);
    // Only the first three lines are compared, because the endorsement at the insurer writes its
    // own lines to the same box after the authorisation.
    EXPECT_EQ(progresso.mid(0, 3).join('|'),
              QStringList({"CTe 601 enviado a SEFAZ.", "CTe 601 aguardando retorno da SEFAZ",
                           "CTe: 000000601 : Resultado: 100  Autorizado o uso do CT-e"})
                  .join('|'))
        << linhas().toStdString();
    EXPECT_EQ(cor("CTe: 000000601 : Resultado: 100"), "#008000");
    // One request for one CT-e: the send does not repeat itself even though it succeeded at the
    // first try.
    EXPECT_EQ(pedidos("CTeRecepcaoSinc"), 1);
    // The list no longer says it is being typed, and the CT-e stays ticked.
    EXPECT_EQ(listada[kRodo].situacao, "A");
    EXPECT_TRUE(listada[kRodo].marcada);
}

// The CT-e names the company issuing it (as its register holds it) and the CFOP the authority's
// rule gives its states: a carrier of MS carrying from MG to SP begins outside its state, 6932.
// A CFOP against the rule is refused.
TEST_F(EnvioCTe, TheCTeNamesTheIssuingCompanyAndTheCfopOfItsStates)
{
    envia({kRodo});
    ASSERT_EQ(estado(kRodo).situacao, "A") << linhas().toStdString() << "\n" << sefaz.cte().ultimaRecusa().toStdString();
    const QString xml = estado(kRodo).xml;
    const auto empresa = [&](const char* coluna) {
        return scalar("SELECT " + std::string(coluna) + " FROM NORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1").toString();
    };
    // Cuts out the issuer's block alone. The names and tax numbers of other parties stand in the
    // same XML, and a search of the whole text could match one of theirs.
    const QString emitente = xml.section(QStringLiteral("<emit>"), 1).section(QStringLiteral("</emit>"), 0, 0);
    // startsWith fixes the order of the elements as well as their values: tax number, state
    // registration, then name, directly after the opening tag.
    EXPECT_TRUE(emitente.startsWith("<CNPJ>" + empresa("CGC") + "</CNPJ><IE>" + empresa("INSCRICAO_ESTADUAL") + "</IE><xNome>" +
                                empresa("RAZAO_SOCIAL") + "</xNome>"))
        << emitente.toStdString();
    EXPECT_TRUE(emitente.contains("<UF>MS</UF>")) << emitente.toStdString();
    // The customer's name must not turn up as the issuer's. The check above would already fail
    // then, but this one says plainly which mix-up happened.
    EXPECT_FALSE(emitente.contains("FRIGORIFICO CLIENTE")) << emitente.toStdString();
    EXPECT_TRUE(xml.contains("<CFOP>6932</CFOP>")) << xml.toStdString();

    // 6353 is stored over the seeded code. The state rule asks for 6932 here, so the refusal shows
    // that the fake authority really tests the code and that the success above was not empty.
    exec("UPDATE NORVA_FIS.CTE_DADOS SET CFOP = '6353' WHERE ID_CTE = :1", {data::Value(kAereo)});
    envia({kAereo});
    EXPECT_NE(estado(kAereo).situacao, "A");
    EXPECT_TRUE(linhas().contains("Resultado: 524")) << linhas().toStdString();
    EXPECT_TRUE(sefaz.cte().ultimaRecusa().contains("exigido 6932")) << sefaz.cte().ultimaRecusa().toStdString();
}

// The authorisation's time is the one the authority wrote, in the zone its reply carries: the
// lists show the time the XML (and so the DACTE) shows, whatever zone this machine's clock runs in.
TEST_F(EnvioCTe, TheAuthorisationTimeIsTheRepliesInItsOwnZoneNotTheMachines)
{
    // Puts the process in Tokyo's zone for the length of the test. Its destructor restores the
    // zone even when an ASSERT leaves the test early, so that later tests do not run under it.
    struct Zona {
        // Empty means that TZ was not set at all, which has to be restored by unsetting it; an
        // empty TZ would be another setting.
        std::optional<std::string> antes;
        Zona()
        {
            // The text is copied into a string at once, since the pointer getenv returns may no
            // longer be valid after the setenv that follows.
            if (const char* tz = std::getenv("TZ")) antes = tz;
            ::setenv("TZ", "Asia/Tokyo", 1);
            ::tzset();
        }
        ~Zona()
        {
            if (antes) ::setenv("TZ", antes->c_str(), 1);
            else ::unsetenv("TZ");
            ::tzset();
        }
    } zona;
    // Tokyo is twelve hours ahead of the reply's -03:00. A program converting to machine time
    // would store 16:23:18 for a reply of 04:23:18, so the error could not hide in a small
    // difference.
    envia({kRodo});
    ASSERT_EQ(estado(kRodo).situacao, "A") << linhas().toStdString();
    const QString xml = estado(kRodo).xml;
    // "2026-12-18T04:23:18-03:00" read by its digits: 18/12/2026 04:23:18.
    const QString dh = xml.section(QStringLiteral("<dhRecbto>"), 1).section(QStringLiteral("</dhRecbto>"), 0, 0);
    // The test means something only if the reply carries a zone other than the machine's, so the
    // offset is checked before the digits are used.
    ASSERT_TRUE(dh.endsWith(QStringLiteral("-03:00"))) << dh.toStdString();
    // Built by position from 2026-12-18T04:23:18-03:00: characters 8-9 give 18, 5-6 give 12, the
    // first four 2026, and the eight from 11 on 04:23:18. No date type is involved, so no
    // conversion can slip in.
    const QString esperado = dh.mid(8, 2) + '/' + dh.mid(5, 2) + '/' + dh.left(4) + ' ' + dh.mid(11, 8);
    EXPECT_EQ(scalar("SELECT TO_CHAR(DATA_AUTORIZACAO, 'DD/MM/YYYY HH24:MI:SS') FROM NORVA_FIS.CTE WHERE ID_CTE = :1",
                     {data::Value(kRodo)})
                  .toString(),
              esperado);
}

// Two denials and a rejection side by side. The denials are final: the CT-e becomes G, keeps its
// XML and is dated as cancelled. The rejection leaves it in P without XML.
TEST_F(EnvioCTe, EachReplyGivesItsSituationAndOnlyFinalOnesTheirXml)
{
    const struct {
        int id, cStat;
        const char* situacao;
        bool xml;
        bool livros;   // the CT-e package's cancellation ran
        const char* cor;
        // Default for the rows that leave it out. Only the CT-e OS names a root of its own.
        const char* proc = "<cteProc";
    } casos[] = {{erp::kCTeAquaviario, 110, "G", true, true, "#ff0000"},
                 // A CT-e OS at its own reception, filed under its own root.
                 {erp::kCTeOS, 301, "G", true, true, "#ff0000", "<cteOSProc"},
                 // A rejection stays in processing until it is resolved.
                 {kAereo, 539, "P", false, false, "#ff0000"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.cStat);
        // The authority is told its answer by the CT-e's number, so the id of the seed is reduced
        // by 4000 first.
        sefaz.cte().setResultado(c.id - 4000, c.cStat);
        // A fresh form for each case, so that nothing of the case before remains in it. The
        // component belongs to the form, hence the new configuration right after.
        delete form;
        form = ui::CreateForm<TF_eDoc_Nativo>(nullptr);
        edoc_control::ConfigurarComponenteCTe(form->spdCTe());
        envia({c.id});
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        const Estado e = estado(c.id);
        EXPECT_EQ(e.situacao, c.situacao) << linhas().toStdString() << "\n" << sefaz.cte().ultimaRecusa().toStdString();
        EXPECT_EQ(e.xml.contains(QLatin1String(c.proc)), c.xml);
        // The date of cancellation stands for the package's work here: it is set for the two
        // denials and stays empty for the rejection.
        EXPECT_EQ(e.canceladoEm, c.livros);
        EXPECT_FALSE(e.autorizadoEm);
        // The number is padded to nine digits: id 4602 gives 602 and the line reads "CTe:
        // 000000602 : Resultado: 539".
        const QString linha = QStringLiteral("CTe: %1 : Resultado: %2").arg(c.id - 4000, 9, 10, QLatin1Char('0')).arg(c.cStat);
        EXPECT_TRUE(linhas().contains(linha)) << linhas().toStdString();
        EXPECT_EQ(cor(linha), c.cor);
        // The replicated copy saw the denial, and the mode is off again.
        EXPECT_FALSE(erp::modoReplicacao(*conn));
    }
    // Two and one: the waterway and the air CT-e go to the ordinary reception, the CT-e OS to a
    // reception of its own.
    EXPECT_EQ(pedidos("CTeRecepcaoSinc"), 2);
    EXPECT_EQ(pedidos("CTeRecepcaoOS"), 1);
}

TEST_F(EnvioCTe, ARejectedCTeIsResolvedBackToTypingWithoutASecondSend)
{
    // The reason is given as well as the code, so that the test can see the authority's own
    // wording arrive in the progress box.
    sefaz.cte().setResultado(kRodo - 4000, 539, QStringLiteral("Rejeicao: CNPJ do remetente invalido"));
    envia({kRodo});
    ASSERT_EQ(estado(kRodo).situacao, "P") << linhas().toStdString();
    EXPECT_TRUE(linhas().contains("CTe: 000000601 : Resultado: 539  Rejeicao: CNPJ do remetente invalido"));
    // The emission form is set to another value on purpose. If it stayed 1, the check after the
    // resolve could not tell whether the form had been reset or just never changed.
    exec("UPDATE NORVA_FIS.CTE SET FORMA_EMISSAO = 5 WHERE ID_CTE = :1", {data::Value(kRodo)});
    resolve({kRodo});
    const Estado e = estado(kRodo);
    EXPECT_EQ(e.situacao, "D") << linhas().toStdString();
    EXPECT_EQ(e.forma, 1);
    EXPECT_TRUE(e.protocolo.isEmpty());
    EXPECT_TRUE(e.xml.isEmpty());
    // Still one send after the resolve: the situation was settled by the query alone. A second
    // send here would mean that resolving can issue a document twice.
    EXPECT_EQ(pedidos("CTeRecepcaoSinc"), 1);
    EXPECT_EQ(pedidos("CTeConsulta"), 1);
    // Not found at the authority: a final answer, nothing to interpret again.
    EXPECT_EQ(progresso.mid(0, 3).join('|'),
              QStringList({"Consultando CTe ...", "Processando retorno...",
                           "CTe: 000000601 : Resultado: 217  Rejeicao: CT-e nao consta na base de dados da SEFAZ"})
                  .join('|'))
        << linhas().toStdString();
    EXPECT_EQ(cor("CTe: 000000601 : Resultado: 217"), "#ff0000");
}

TEST_F(EnvioCTe, AReplyLostOnTheWayLeavesTheCTeInProcessingUntilTheQueryResolvesIt)
{
    // The exchange's limit covers the connection and the request: long enough for a busy machine
    // to deliver the CT-e. The reply's own limit counts from there: the status replies come at
    // once, and only the withheld one runs into it.
    configura(60000, 2000);
    // The reply is held for 60 seconds against a limit of 2, so the manager gives up while the
    // authority has the CT-e. To the user this looks like a failure although the document may
    // exist.
    sefaz.setRespostaPerdida(QStringLiteral("CTeRecepcaoSinc"), 60000);
    envia({kRodo});
    // Proves that the shortened limit reached the live component; otherwise the test would wait on
    // the long one.
    EXPECT_EQ(form->spdCTe().TempoLimiteRespostaMs, 2000);
    const QString chave = erp::chaveCTeDemo(*conn, kRodo - 4000);
    EXPECT_EQ(estado(kRodo).situacao, "P");
    EXPECT_TRUE(estado(kRodo).xml.isEmpty());
    EXPECT_FALSE(progresso.isEmpty());
    EXPECT_EQ(cor(progresso.last()), "#ff0000") << linhas().toStdString();
    // However long the authority took to read it, the CT-e is decided by now or soon.
    for (int i = 0; i < 6000 && sefaz.cte().recebidos() == 0; ++i) QThread::msleep(5);
    // The authority did authorise the CT-e while our row is still in P without XML. This gap
    // between the two sides is the state the resolve has to close.
    ASSERT_TRUE(sefaz.cte().protocolo(chave).has_value());
    sefaz.setRespostaPerdida(QStringLiteral("CTeRecepcaoSinc"), 0);
    // A resolve whose query is lost as well settles nothing: the CT-e waits, told in red.
    sefaz.setRespostaPerdida(QStringLiteral("CTeConsultaV4"), 60000);
    // With the query lost too, nothing may be decided either way: going back to typing would allow
    // a second send of an authorised CT-e.
    resolve({kRodo});
    sefaz.setRespostaPerdida(QStringLiteral("CTeConsultaV4"), 0);
    EXPECT_EQ(estado(kRodo).situacao, "P") << linhas().toStdString();
    EXPECT_TRUE(estado(kRodo).xml.isEmpty());
    // No result line may appear, since no answer was read. A result here would have been made up
    // by the program.
    EXPECT_TRUE(progresso.filter("Resultado:").isEmpty()) << linhas().toStdString();
    const int consultando = int(progresso.indexOf("Consultando CTe ..."));
    ASSERT_GE(consultando, 0) << linhas().toStdString();
    // Checked before the index is used: the line after "Consultando CTe ..." is expected to carry
    // the failure, and it must exist to have a colour.
    ASSERT_GT(progresso.size(), consultando + 1) << linhas().toStdString();
    EXPECT_EQ(cor(progresso[consultando + 1]), "#ff0000") << linhas().toStdString();
    configura(60000);
    resolve({kRodo});
    const Estado e = estado(kRodo);
    EXPECT_EQ(e.situacao, "A") << linhas().toStdString();
    EXPECT_EQ(e.protocolo, sefaz.cte().protocolo(chave)->nProt);
    EXPECT_TRUE(e.autorizadoEm);
    EXPECT_TRUE(e.xml.contains("<cteProc")) << e.xml.toStdString();
    // The authority received the document once over the whole story of a lost send, a lost query
    // and a good one.
    EXPECT_EQ(sefaz.cte().recebidos(), 1);
    EXPECT_EQ(pedidos("CTeRecepcaoSinc"), 1);
    // The resolve's list follows too.
    EXPECT_EQ(listada[kRodo].situacao, "A");
    EXPECT_TRUE(listada[kRodo].marcada);
    // Resolved to authorised, it is endorsed like one sent.
    EXPECT_EQ(scalar("SELECT SITUACAO_AVERBACAO FROM NORVA_FIS.CTE_SEGURO WHERE ID_CTE = :1", {data::Value(kRodo)}).toString(), "A");
    // The endorsement follows the authorisation, not the send button, so a CT-e settled by the
    // resolve reaches the insurer too.
    EXPECT_FALSE(seguradora->protocolo(chave).isEmpty());
}

// Each button has one situation it accepts: send takes D, resolve takes P. The cases try the wrong
// one of each, then an empty selection and a contingency mode, and the request count at the end
// covers all of them.
TEST_F(EnvioCTe, SendAndResolveRefuseASelectionInTheWrongSituationAndWriteNothing)
{
    const struct {
        const char* nome;
        const char* situacao;
        bool envia;
        const char* aviso;
    } casos[] = {
        {"send in processing", "P", true, "Atenção! Somente é permitido enviar CTe fechado e em Digitação!"},
        {"resolve in typing", "D", false, "Atenção! Somente é permitido resolver CTe em Processamento!"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        dialogs.Clear();
        // Written straight to the table, so that the CT-e is in the wrong situation without any
        // earlier exchange with the authority that would disturb the count.
        exec("UPDATE NORVA_FIS.CTE SET SITUACAO = :1 WHERE ID_CTE = :2", {data::Value(c.situacao), data::Value(kRodo)});
        if (c.envia) envia({kRodo});
        else resolve({kRodo});
        ASSERT_FALSE(dialogs.Texts().isEmpty());
        EXPECT_TRUE(dialogs.Texts().join('\n').startsWith(c.aviso)) << dialogs.Texts().join('\n').toStdString();
        EXPECT_EQ(estado(kRodo).situacao, c.situacao);
        // The text for the transmission was not built either: the check comes before the CT-e is
        // prepared, not just before it is sent.
        EXPECT_TRUE(estado(kRodo).tx2.isEmpty());
    }
    // Nothing ticked.
    dialogs.Clear();
    exec("UPDATE NORVA_FIS.CTE SET SITUACAO = 'D' WHERE ID_CTE = :1", {data::Value(kRodo)});
    // The CT-e is listed but not ticked, so the warning is about the selection and not about an
    // empty list.
    manager({kRodo}, {}, [&] { form->btnEnvia->Click(); });
    EXPECT_TRUE(dialogs.Texts().contains("Atenção! Selecione um CTe para prosseguir! ")) << dialogs.Texts().join('\n').toStdString();
    // Resolve only in the normal mode.
    dialogs.Clear();
    exec("UPDATE NORVA_FIS.CTE SET SITUACAO = 'P' WHERE ID_CTE = :1", {data::Value(kRodo)});
    manager({kRodo}, {kRodo}, [&] {
        // Index 1 is the first contingency mode in the list, FS-DA. The CT-e is in P, which
        // resolve accepts, so the mode is the only thing left to refuse.
        form->comboModo->SetItemIndex(1);
        form->btnResolve->Click();
    });
    EXPECT_EQ(dialogs.Texts(), QStringList({"Atenção! Somente é possível utilizar o Resolve no modo Normal!"}));
    // Opening the manager asks the authority for its status, so the check counts sends and
    // queries, not requests in general.
    EXPECT_EQ(pedidos("CTeRecepcaoSinc") + pedidos("CTeConsulta"), 0);
}

// The cases run on the same rows and build on each other: each statement mends the fault of the
// case before and plants the next. Moving or dropping one changes what the following ones find.
TEST_F(EnvioCTe, TheChecksOfTheVehiclesAndTheIcmsKeepARefusedCTeInTyping)
{
    // The vehicle's own fields are those of the layouts before 3.00.
    exec("UPDATE NORVA_FIS.CTE_DADOS SET VERSAO_MODAL = '2.00' WHERE ID_CTE = 4601");
    const struct {
        const char* nome;
        int id;
        const char* sql;
        const char* achado;   // empty: it passes
    } casos[] = {
        {"capacity of seven digits", kRodo, "UPDATE NORVA_FIS.CTE_VEICULO SET CAPACIDADE_KG = 1234567 WHERE ID_CTE = 4601",
         ".O campo Capacidade (KG) do Veículo ABC1D23 ultrapassou 6 caracteres."},
        {"plate state found at an even position", kRodo,
         "UPDATE NORVA_FIS.CTE_VEICULO SET CAPACIDADE_KG = 27000, UF = 'GR' WHERE ID_CTE = 4601",
         ".O campo UF Placa do Veículo ABC1D23 está incorreto."},
        {"owner's state not a state", kRodo,
         "UPDATE NORVA_FIS.CTE_VEICULO SET UF = 'MG', TIPO_PROPRIEDADE_VEICULO = 'T', PROPRIETARIO_UF = 'XX' WHERE ID_CTE = 4601",
         ".O campo UF do Proprietário do Veículo ABC1D23 está incorreto."},
        {"reduction of 0.00 for CST 20", kAereo, "UPDATE NORVA_FIS.CTE_DADOS SET ICMS_ALIQUOTA_REDUCAO = 0 WHERE ID_CTE = 4602",
         ".O campo Alíquota Redução ICMS deverá ser preenchido."},
        {"capacity of six digits", kRodo,
         "UPDATE NORVA_FIS.CTE_VEICULO SET CAPACIDADE_KG = 123456, TIPO_PROPRIEDADE_VEICULO = 'P', PROPRIETARIO_UF = NULL "
         "WHERE ID_CTE = 4601",
         ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // For example the second case puts the capacity back to 27000 while it spoils the plate's
        // state; otherwise the finding of the first case would be reported again.
        exec(c.sql);
        envia({c.id});
        const QString chave = erp::chaveCTeDemo(*conn, c.id - 4000);
        const QString achado = QString::fromUtf8(c.achado);
        // The last case passes the vehicle checks with 123456, six digits being the limit that
        // 1234567 broke. It still does not go out, because its layout was set to 2.00 at the
        // start.
        if (achado.isEmpty()) {
            // No finding of the vehicle; only the old layout's own.
            EXPECT_FALSE(linhas().contains("Veículo")) << linhas().toStdString();
            EXPECT_TRUE(linhas().contains("ERRO TAG CTe " + chave + ".O CT-e está no leiaute 2.00")) << linhas().toStdString();
            EXPECT_EQ(estado(c.id).situacao, "D");
            continue;
        }
        EXPECT_EQ(estado(c.id).situacao, "D");
        EXPECT_TRUE(estado(c.id).tx2.isEmpty());
        // indexOf on the list matches a whole line, so the finding must read exactly as given, key
        // included, with nothing before or after it.
        const qsizetype at = progresso.indexOf("ERRO TAG CTe " + chave + achado);
        ASSERT_GE(at, 0) << linhas().toStdString();
        EXPECT_EQ(cor("ERRO TAG CTe " + chave + achado), "#ff0000");
        // An empty line opens the findings (at the top of the box it is the box's first line).
        if (c.id == kAereo) {
            EXPECT_EQ(progresso.value(0), "ERRO CTE: " + chave + ". É necessário informar um veículo.");
            EXPECT_EQ(at, 2) << linhas().toStdString();
            EXPECT_EQ(progresso.value(1), QString());
        }
        EXPECT_FALSE(linhas().contains("enviado a SEFAZ"));
    }
}

// Only the 4.00 layout reaches the authority: an older CT-e is told so and stays in typing,
// untouched, for the user to move it to 4.00.
TEST_F(EnvioCTe, ACTeOfAnOlderLayoutStaysInTypingWithItsReason)
{
    // One CT-e goes through the three layouts. 4.00 has to come last: once authorised it would no
    // longer be in typing, and the refusals could not be tried on it.
    const struct {
        const char* versao;
        bool enviado;
    } casos[] = {{"3.00", false}, {"2.00", false}, {"4.00", true}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.versao);
        exec("UPDATE NORVA_FIS.CTE_DADOS SET VERSAO_MODAL = :1 WHERE ID_CTE = :2",
             {data::Value(QString::fromLatin1(c.versao)), data::Value(kAereo)});
        envia({kAereo});
        const QString linha = "ERRO TAG CTe " + erp::chaveCTeDemo(*conn, kAereo - 4000) + ".O CT-e está no leiaute " +
                              c.versao + "; a SEFAZ recebe somente o leiaute 4.00. Altere a versão do CT-e para prosseguir.";
        // One flag drives the checks in both senses: the refused layouts show the line, keep D and
        // have no transmission text, and the accepted one shows none of it and becomes A.
        EXPECT_EQ(progresso.contains(linha), !c.enviado) << linhas().toStdString();
        EXPECT_EQ(estado(kAereo).situacao, c.enviado ? "A" : "D") << linhas().toStdString();
        EXPECT_EQ(estado(kAereo).tx2.isEmpty(), !c.enviado);
    }
    // Three clicks, one request: the two older layouts were stopped before the authority was
    // asked.
    EXPECT_EQ(pedidos("CTeRecepcaoSinc"), 1);
}

// Each modal's seeded CT-e reaches the authority with its own group and comes back authorised.
TEST_F(EnvioCTe, EachModalsCTeIsAuthorisedWithItsOwnGroup)
{
    const struct {
        int id;
        const char* grupo;
    } casos[] = {{kAereo, "aereo"},
                 {erp::kCTeAquaviario, "aquav"},
                 {erp::kCTeFerroviario, "ferrov"},
                 {erp::kCTeDutoviario, "duto"},
                 {erp::kCTeMultimodal, "multimodal"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.grupo);
        envia({c.id});
        const Estado e = estado(c.id);
        EXPECT_EQ(e.situacao, "A") << linhas().toStdString() << "\n" << sefaz.cte().ultimaRecusa().toStdString();
        // The group must follow the opening tag directly and under version 4.00, so a CT-e with an
        // empty group or another modal's group first would fail.
        EXPECT_TRUE(e.xml.contains(QStringLiteral("<infModal versaoModal=\"4.00\"><%1>").arg(QLatin1String(c.grupo))))
            << e.xml.toStdString();
    }
    EXPECT_EQ(pedidos("CTeRecepcaoSinc"), 5);
}

TEST_F(EnvioCTe, ExportaXmlWritesTheStoredXmlOfAuthorisedOrCancelledCTeOnly)
{
    // The exported files land in a folder of their own, which is deleted with the test. Counting
    // its files then shows exactly what the export wrote.
    QTemporaryDir pasta;
    const auto arquivos = [&] { return QDir(pasta.path()).entryList(QDir::Files); };
    // Refused before anything is asked: a CT-e in typing among the ticked, or none ticked.
    const struct {
        // With both in typing the message has to name both numbers; with none ticked it asks for a
        // selection. The list itself is the same in both cases.
        std::vector<int> ticados;
        const char* aviso;
    } recusas[] = {
        {{kRodo, kAereo},
         "A(s) CTe(s) 601,602 selecionada(s) não podem ser exportadas! Somente é permitido exportar XML de CTes Autorizadas "
         "ou Canceladas! "},
        {{}, "Atenção! Selecione uma CTe para prosseguir! "},
    };
    for (const auto& r : recusas) {
        SCOPED_TRACE(r.aviso);
        dialogs.Clear();
        manager({kRodo, kAereo}, r.ticados, [&] { form->btnExporta->Click(); });
        // All the texts are joined and compared as one, so the confirmation question must not have
        // appeared before or after the warning.
        EXPECT_EQ(dialogs.Texts().join('|'), QString::fromUtf8(r.aviso));
        EXPECT_TRUE(arquivos().isEmpty());
    }
    // One authorised by the authority, one cancelled with the XML it keeps.
    envia({kRodo});
    ASSERT_EQ(estado(kRodo).situacao, "A") << linhas().toStdString();
    // A cancelled CT-e with a recognisable text as its XML. It shows that the file holds the
    // stored column as it is, not something built again.
    exec("UPDATE NORVA_FIS.CTE SET SITUACAO = 'C', ARQUIVO_CTE = '<cteProc>602</cteProc>' WHERE ID_CTE = :1", {data::Value(kAereo)});
    dialogs.Clear();
    dialogs.Answer(ui::mrYes);   // "Deseja realmente Exportar o XML?"
    // The answers are queued before the click because the dialogs open inside it: first the
    // question, then the folder.
    dialogs.AnswerText(pasta.path());
    manager({kRodo, kAereo}, {kRodo, kAereo}, [&] { form->btnExporta->Click(); });
    EXPECT_EQ(dialogs.Texts().filter("Deseja realmente Exportar o XML?").size(), 1) << dialogs.Texts().join('|').toStdString();
    for (int id : {kRodo, kAereo}) {
        QFile f(QDir(pasta.path()).filePath(erp::chaveCTeDemo(*conn, id - 4000) + ".xml"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << linhas().toStdString();
        // The files are named by the access key and compared whole with the column, so a change of
        // encoding or line ends on the way out would show.
        EXPECT_EQ(QString::fromUtf8(f.readAll()), estado(id).xml);
    }
    EXPECT_EQ(arquivos().size(), 2);
    EXPECT_EQ(progresso.filter("Recuperando XML").size(), 2) << linhas().toStdString();
    EXPECT_EQ(cor("Xml gerado com Sucesso no caminho: " + pasta.path()), "#008000") << linhas().toStdString();
    // A stored text that is the server's exception is not written as the CT-e's XML.
    exec("UPDATE NORVA_FIS.CTE SET ARQUIVO_CTE = 'EXCEPTION|EspdManException|XML indisponivel' WHERE ID_CTE = :1",
         {data::Value(kAereo)});
    // The folder is emptied by removing and creating it under the same path. The two files of the
    // export before would otherwise hide whether this one wrote anything.
    QDir(pasta.path()).removeRecursively();
    QDir().mkpath(pasta.path());
    dialogs.Clear();
    dialogs.Answer(ui::mrYes);
    dialogs.AnswerText(pasta.path());
    manager({kAereo}, {kAereo}, [&] { form->btnExporta->Click(); });
    EXPECT_FALSE(dialogs.Texts().filter("Problemas ao exportar XML!").isEmpty()) << dialogs.Texts().join('|').toStdString();
    EXPECT_TRUE(arquivos().isEmpty());
    EXPECT_FALSE(linhas().contains("Xml gerado com Sucesso")) << linhas().toStdString();
}

// The missing vehicle is a notice, not a fault: it is written in black and the send goes on to an
// authorisation. Faults that stop a send are written in red.
TEST_F(EnvioCTe, ACTeWithoutAVehicleIsToldInBlackAndStillSent)
{
    envia({kAereo});
    const QString chave = erp::chaveCTeDemo(*conn, kAereo - 4000);
    const QString linha = "ERRO CTE: " + chave + ". É necessário informar um veículo.";
    EXPECT_TRUE(progresso.contains(linha)) << linhas().toStdString();
    EXPECT_EQ(cor(linha), "#000000");
    EXPECT_EQ(estado(kAereo).situacao, "A");
}

// The ids are given as 602 then 601, yet 601 goes first: the order comes from the list and not
// from the order of ticking. Each CT-e has a request of its own.
TEST_F(EnvioCTe, TwoTickedCTeGoInTheListsOrderEachOnItsOwn)
{
    envia({kAereo, kRodo});
    EXPECT_EQ(estado(kRodo).situacao, "A");
    EXPECT_EQ(estado(kAereo).situacao, "A");
    EXPECT_EQ(pedidos("CTeRecepcaoSinc"), 2);
    const qsizetype primeiro = progresso.indexOf("CTe 601 enviado a SEFAZ.");
    const qsizetype segundo = progresso.indexOf("CTe 602 enviado a SEFAZ.");
    EXPECT_GE(primeiro, 0) << linhas().toStdString();
    // indexOf gives -1 for a line that is missing. As the first was checked to be at 0 or later,
    // being greater also proves that the second exists.
    EXPECT_GT(segundo, primeiro);
}

// Which contingency authority is offered depends on the company's state, so each case sets the
// state, builds the form anew and picks a mode by its name. The code, the operating mode and the
// reason box are then checked together.
TEST_F(EnvioCTe, TheModesFollowTheCompanysStateAndGiveTheirCodesAndOperatingModes)
{
    using platform::fiscal::TModoOperacao;
    const struct {
        const char* uf;
        const char* modo;
        int codigo;
        TModoOperacao operacao;
        bool motivo;   // the reason box shown
    } casos[] = {
        {"SP", "SVC-SP", 8, TModoOperacao::moSVCSP, true}, {"RS", "SVC-RS", 7, TModoOperacao::moSVCRS, true},
        {"SP", "EPEC", 4, TModoOperacao::moEPEC, true},    {"MG", "NFF", 3, TModoOperacao::moNFF, true},
        // FS-DA goes to the state's own authority and asks for its reason.
        {"SP", "FS-DA", 5, TModoOperacao::moFSDA, true}, {"SP", "Normal", 1, TModoOperacao::moNormal, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.uf) + " " + c.modo);
        // The state has to be stored before the form is created and the parameters are loaded,
        // since the list of modes is made from it.
        exec("UPDATE NORVA_FIS.EMPRESA SET UF = :1 WHERE CODIGO_EMPRESA = 1", {data::Value(c.uf)});
        delete form;
        form = ui::CreateForm<TF_eDoc_Nativo>(nullptr);
        edoc_control::CarregarParametrosEdoc(1);
        edoc_control::ConfigurarComponenteCTe(form->spdCTe());
        QStringList modos;
        edoc_manager::TFormaEmissao escolhido;
        QString legenda;
        bool motivo = false;
        manager({kRodo}, {kRodo}, [&] {
            for (int i = 0; i < form->comboModo->count(); ++i) modos << form->comboModo->itemText(i);
            // Chosen by text, because the third entry's name changes with the state. A mode that
            // is not offered gives -1, and the checks of code and name below fail.
            form->comboModo->SetItemIndex(int(modos.indexOf(QString::fromLatin1(c.modo))));
            form->retornaFormaEmissaoCTe(escolhido);
            // Drops what opening the manager may have shown, so that the single message expected
            // below is the one of the mode change.
            dialogs.Clear();
            form->alterarModoFacade();
            // Asked relative to the parent: isVisible() would also want every window above to be
            // really on screen, which says nothing about whether the mode showed the box.
            motivo = form->GroupBoxMotivoContingencia->isVisibleTo(form->GroupBoxMotivoContingencia->parentWidget());
            legenda = form->Label22->text();
        });
        // A shortcut that holds for the states in this table: RS has SVC-RS, while SP and MG have
        // SVC-SP. It is no general rule, as the company of MS in the next test uses SVC-RS.
        const QString svc = QString::fromLatin1(c.uf) == "RS" ? "SVC-RS" : "SVC-SP";
        EXPECT_EQ(modos, QStringList({"Normal", "FS-DA", svc, "EPEC", "NFF"}));
        EXPECT_EQ(legenda, "Situação " + svc);
        EXPECT_EQ(escolhido.codigo, c.codigo);
        EXPECT_EQ(escolhido.descricao, QString::fromLatin1(c.modo));
        EXPECT_EQ(form->spdCTe().ModoOperacao(), c.operacao);
        EXPECT_EQ(motivo, c.motivo);
        ASSERT_EQ(dialogs.Texts().size(), 1);
        EXPECT_EQ(dialogs.Texts().front(), c.operacao == TModoOperacao::moNormal
                                               ? QStringLiteral("Modo de Emissão alterado com sucesso para Normal")
                                               : "Modo de Emissão alterado com sucesso para Contingência " +
                                                     QString::fromLatin1(c.modo) + "\rInforme o Motivo da Contingência.");
    }
}

// In a contingency mode the CT-e goes out under a key of that emission form (a new numeric code
// and digit) and is authorised: in SVC-RS by the contingency authority the company's state uses,
// in FS-DA (issued offline, the QR code carrying the key signed) by the state's own; either
// with the moment and the reason of the contingency.
TEST_F(EnvioCTe, ACTeIsAuthorisedInSvcRsAndInFsdaUnderTheKeyOfItsForm)
{
    // One online and one offline contingency. They differ in the address reached and in the QR
    // code's signature, but both need a new key, the moment and the reason.
    const struct {
        int id;
        const char* modo;
        int forma;
        const char* caminho;   // where the fake was reached
        bool assinaQr;
    } casos[] = {
        {kRodo, "SVC-RS", 7, "/ws/CTeRecepcaoSincV4/CTeRecepcaoSincV4.asmx", false},
        {kAereo, "FS-DA", 5, "/ws/CTeRecepcaoSincV4", true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.modo);
        // Taken before the send, because the send replaces the key; the new one is read from the
        // row afterwards.
        const QString antes = erp::chaveCTeDemo(*conn, c.id - 4000);
        QString motivo;
        // The requests recorded by the case before are dropped, so the comparison of paths below
        // sees this case alone.
        sefaz.limpaRequisicoes();
        manager({c.id}, {c.id}, [&] {
            const int i = form->comboModo->findText(QString::fromLatin1(c.modo));
            ASSERT_GE(i, 0) << form->comboModo->Items().join(',').toStdString();
            form->comboModo->SetItemIndex(i);
            form->alterarModoFacade();
            // The reasons are filled in when the mode is changed, so the mode must be set before
            // one is chosen. The click comes last: the send uses both.
            ASSERT_GT(form->ComboBoxMotivoContingencia->count(), 0);
            form->ComboBoxMotivoContingencia->SetItemIndex(0);
            motivo = form->ComboBoxMotivoContingencia->Text();
            form->btnEnvia->Click();
        });
        const Estado e = estado(c.id);
        ASSERT_EQ(e.situacao, "A") << linhas().toStdString() << "\n" << sefaz.cte().ultimaRecusa().toStdString();
        EXPECT_EQ(e.forma, c.forma);
        const QString chave = scalar("SELECT CHAVE_ACESSO FROM NORVA_FIS.CTE WHERE ID_CTE = :1", {data::Value(c.id)}).toString();
        // Of the 44 digits, the first 34 name the state, month, issuer, model, series and number
        // and stay. Digit 35 is the emission form, so 7 for SVC-RS; the next eight are the numeric
        // code, which must be new, and the last is the check digit.
        EXPECT_EQ(chave.left(34), antes.left(34));
        EXPECT_EQ(chave.mid(34, 1), QString::number(c.forma));
        EXPECT_NE(chave.mid(35, 8), antes.mid(35, 8));
        EXPECT_TRUE(e.xml.contains(QStringLiteral("Id=\"CTe") + chave + "\"")) << e.xml.left(300).toStdString();
        // Any contingency carries its moment and the reason chosen.
        EXPECT_TRUE(e.xml.contains(QStringLiteral("<tpEmis>%1</tpEmis>").arg(c.forma)));
        EXPECT_TRUE(e.xml.contains(QStringLiteral("</dhCont><xJust>") + motivo + "</xJust>")) << e.xml.toStdString();
        QStringList caminhos;
        for (const auto& r : sefaz.requisicoes())
            if (r.caminho.contains(QLatin1String("CTeRecepcaoSinc"))) caminhos << r.caminho;
        // Compared as a whole list: one reception at the expected path, and none at the other
        // authority. Status requests were filtered out above.
        EXPECT_EQ(caminhos, QStringList{QString::fromLatin1(c.caminho)});
        // The QR code at the issuer's state's portal, signed only when issued offline.
        const QString qr = QStringLiteral("<qrCodCTe><![CDATA[http://www.dfe.ms.gov.br/cte/qrcode?chCTe=") + chave + "&tpAmb=2";
        EXPECT_TRUE(e.xml.contains(qr)) << e.xml.toStdString();
        // The offline form must have the signature right after the common part of the address, and
        // the online one must not have it there.
        EXPECT_EQ(e.xml.contains(qr + "&sign="), c.assinaQr);
    }
}

TEST_F(EnvioCTe, TheStatusAsksTheNormalAndTheContingencyServiceAndKeepsTheMode)
{
    using platform::fiscal::TModoOperacao;
    // Set before the manager opens. The status check has to work in two other modes for its two
    // questions, and a mode that is neither of them shows whether the old one was put back.
    form->spdCTe().SetModoOperacao(TModoOperacao::moNFF);
    QString sefazTexto, scan;
    // Nothing is clicked: opening the manager asks for both statuses by itself, and the callback
    // only reads the labels while the form is there.
    manager({kRodo}, {kRodo}, [&] {
        sefazTexto = form->lblSefaz->text();
        scan = form->lblScan->text();
    });
    EXPECT_EQ(sefazTexto, "Serviço em operação");
    EXPECT_EQ(scan, "Serviço em operação");
    EXPECT_EQ(form->spdCTe().ModoOperacao(), TModoOperacao::moNFF);
    // One request for the normal service and one for the contingency service. Two good labels from
    // a single request would mean that one of them was copied.
    EXPECT_EQ(pedidos("CTeStatusServico"), 2);
    // The authority out of reach: both labels say so, and the mode is the same.
    sefaz.stop();
    // Enabled by hand so that the last check means something: the refresh itself has to turn the
    // button off.
    form->btnAtualizaStatus->setEnabled(true);
    form->atualizarStatusCTe();
    EXPECT_EQ(form->lblSefaz->text(), "Não foi possível verificar o status do serviço");
    EXPECT_EQ(form->lblScan->text(), "Não foi possível verificar o status do serviço");
    EXPECT_EQ(form->spdCTe().ModoOperacao(), TModoOperacao::moNFF);
    EXPECT_FALSE(form->btnAtualizaStatus->isEnabled());
}

// An empty state is accepted and small letters count. GR and PM are no states, though such pairs
// turn up across the border of two codes written one after the other, as GR does in MG followed by
// RO; they must be refused.
TEST(ValidaUF, StatesAreFoundAtTheirOwnPlaces)
{
    const struct {
        const char* uf;
        bool ok;
    } casos[] = {{"", true}, {"MG", true}, {"sp", true}, {"FN", true}, {"RO", true}, {"GR", false}, {"PM", false}, {"XX", false}};
    for (const auto& c : casos) EXPECT_EQ(TF_eDoc_Nativo::validaUF(QString::fromLatin1(c.uf)), c.ok) << c.uf;
}

// ---- cancellation ----

class CancelamentoCTe : public EnvioCTe {
protected:
    // "Cancela" on the ticked CT-e, the dialog given `justificativa` and OK.
    void cancela(int id, const QString& justificativa)
    {
        // Three dialogs are nested here: the manager, the confirmation and the justification. The
        // answers for the inner two are set inside the callback, just before the click that opens
        // them.
        manager({id}, {id}, [&] {
            dialogs.Answer(ui::mrYes);   // "Deseja realmente Cancelar esta(s) CTe(s)?"
            dialogs.OnModal("F_eDocNFeCancelamento", [&](ui::Form& f) {
                // The scripted dialogs hand over the base form. The cast relies on the name the
                // handler is registered under belonging to this class.
                auto& d = static_cast<edoc_control::TF_eDocNFeCancelamento&>(f);
                d.MemoJustificativaCancelamento->setPlainText(justificativa);
                // A refused text leaves the handler through Abort. Caught here, it lets the script
                // go on and close the dialog, as a user would.
                try {
                    d.B_Sair->Click();
                } catch (const data::Abort&) {
                }
                // A refused justification leaves the dialog open: the user leaves it.
                if (justificativa.size() < 15) d.SpeedButton3->Click();
            });
            // The action may end by Abort as well when it is stopped on purpose. That is an
            // expected end and not an error of the test.
            try {
                form->btnCancela->Click();
            } catch (const data::Abort&) {
            }
        });
    }
    QString coluna(int id, const char* nome)
    {
        return scalar("SELECT " + std::string(nome) + " FROM NORVA_FIS.CTE WHERE ID_CTE = :1", {data::Value(id)}).toString();
    }
    // A CT-e authorised by the fake authority, ready to be cancelled.
    QString autorizado(int id)
    {
        envia({id});
        // EXPECT instead of ASSERT, as this function returns a value and a fatal check needs a
        // void one.
        EXPECT_EQ(estado(id).situacao, "A") << linhas().toStdString();
        // The dialogs of the send are dropped, so what a test finds later was shown by the
        // cancellation.
        dialogs.Clear();
        return erp::chaveCTeDemo(*conn, id - 4000);
    }
};

TEST_F(CancelamentoCTe, AnAcceptedCancellationHoldsTheAuthoritysProtocolAndTheSignedEvent)
{
    const QString chave = autorizado(kRodo);
    cancela(kRodo, QStringLiteral("Frete lancado em duplicidade"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    ASSERT_EQ(coluna(kRodo, "SITUACAO"), "C") << linhas().toStdString() << dialogs.Texts().join('|').toStdString()
                                              << sefaz.cte().ultimaRecusa().toStdString();
    // The authority holds a cancellation for this key. Checked first, because two empty protocols
    // would make the comparison below succeed.
    EXPECT_FALSE(sefaz.cte().cancelamento(chave).isEmpty());
    EXPECT_EQ(coluna(kRodo, "NUMERO_PROTOCOLO_CANCELAMENTO"), sefaz.cte().cancelamento(chave));
    EXPECT_EQ(coluna(kRodo, "JUSTIFICATIVA_CANCELAMENTO"), "Frete lancado em duplicidade");
    EXPECT_FALSE(coluna(kRodo, "USUARIO_CANCELAMENTO").isEmpty());
    EXPECT_FALSE(coluna(kRodo, "DATA_CANCELAMENTO").isEmpty());
    // The stored XML is the event joined with the authority's answer, not just the request that
    // was sent. The insurer later gets this same text.
    EXPECT_TRUE(coluna(kRodo, "XML_CANCELAMENTO").contains("<procEventoCTe")) << coluna(kRodo, "XML_CANCELAMENTO").toStdString();
    EXPECT_EQ(pedidos("CTeRecepcaoEvento"), 1);
    EXPECT_TRUE(progresso.contains("Evento registrado e vinculado a CT-e")) << linhas().toStdString();
    EXPECT_EQ(cor("Evento registrado e vinculado a CT-e"), "#008000");
    EXPECT_TRUE(form->btnCancela->isEnabled());
}

TEST_F(CancelamentoCTe, ARefusalOutsideTheTimeLimitRollsTheBookingBackAndLeavesTheCTeAuthorised)
{
    const QString chave = autorizado(kRodo);
    // A limit of zero hours makes any authorisation too old, so the refusal comes without moving
    // the clock or the stored dates.
    sefaz.cte().setPrazoCancelamentoHoras(0);
    cancela(kRodo, QStringLiteral("Frete lancado em duplicidade"));
    EXPECT_EQ(coluna(kRodo, "SITUACAO"), "A");
    // Each of these is filled by a cancellation that succeeds. All being empty shows that the
    // booking was undone whole, not only the situation.
    for (const char* c : {"NUMERO_PROTOCOLO_CANCELAMENTO", "JUSTIFICATIVA_CANCELAMENTO", "DATA_CANCELAMENTO", "XML_CANCELAMENTO"})
        EXPECT_TRUE(coluna(kRodo, c).isEmpty()) << c;
    EXPECT_TRUE(sefaz.cte().cancelamento(chave).isEmpty());
    const QString motivo = QStringLiteral("Rejeicao: CT-e autorizado ha mais de 7 dias (168 horas)");
    EXPECT_TRUE(progresso.contains(motivo)) << linhas().toStdString();
    EXPECT_EQ(cor(motivo), "#ff0000");
    ASSERT_FALSE(dialogs.Texts().isEmpty());
    EXPECT_TRUE(dialogs.Texts().last().startsWith("Ocorreu um erro durante o cancelamento da CTe.")) << dialogs.Texts().join('|').toStdString();
    // Resolve reads it back from the authority: still authorised.
    resolve({kRodo});
    EXPECT_EQ(coluna(kRodo, "SITUACAO"), "A") << linhas().toStdString();
}

// The authority registered the event and its answer came back empty: the CT-e may be
// cancelled, so it waits in processing with nothing booked, and the resolve finds it cancelled.
TEST_F(CancelamentoCTe, ACancellationWhoseReplyIsLostLeavesTheCTeInProcessingForTheResolve)
{
    const QString chave = autorizado(kRodo);
    // The authority handles the event as usual and only its answer is emptied. So the event counts
    // there, while the program cannot know it.
    sefaz.setAlteracaoResposta(QStringLiteral("CTeRecepcaoEvento"), [](const QByteArray&) { return QByteArray(); });
    cancela(kRodo, QStringLiteral("Frete lancado em duplicidade"));
    sefaz.setAlteracaoResposta(QStringLiteral("CTeRecepcaoEvento"), {});
    EXPECT_FALSE(sefaz.cte().cancelamento(chave).isEmpty());
    // P and not A or C: the program cannot tell which is true, and P is the situation that the
    // resolve accepts.
    EXPECT_EQ(coluna(kRodo, "SITUACAO"), "P") << linhas().toStdString();
    EXPECT_TRUE(coluna(kRodo, "NUMERO_PROTOCOLO_CANCELAMENTO").isEmpty());
    ASSERT_FALSE(dialogs.Texts().isEmpty());
    EXPECT_TRUE(dialogs.Texts().last().startsWith("Ocorreu um erro durante o cancelamento da CTe.")) << dialogs.Texts().join('|').toStdString();
    resolve({kRodo});
    EXPECT_EQ(coluna(kRodo, "SITUACAO"), "C") << linhas().toStdString();
}

TEST_F(CancelamentoCTe, AJustificationOf14CharactersIsRefusedByTheDialogAndNothingIsSent)
{
    autorizado(kRodo);
    // Fourteen characters, one below the fifteen at which the helper stops closing the dialog by
    // itself. The helper then leaves it, so the test does not hang on an open dialog.
    cancela(kRodo, QStringLiteral("Frete lancado."));   // 14
    EXPECT_TRUE(dialogs.Texts().contains("A justificativa deve conter mais de 15 caracteres!")) << dialogs.Texts().join('|').toStdString();
    EXPECT_EQ(pedidos("CTeRecepcaoEvento"), 0);
    EXPECT_EQ(coluna(kRodo, "SITUACAO"), "A");
}

TEST_F(CancelamentoCTe, TheChecksOfOneCTeStopItBeforeAnythingIsWrittenAndOneIssuedOutsideIsBookedOnly)
{
    // Put in A by hand with a protocol of its own, unknown to the fake authority. No send is
    // needed, as none of these cases should reach the authority.
    exec("UPDATE NORVA_FIS.CTE SET SITUACAO = 'A', NUMERO_PROTOCOLO = '131260000000077' WHERE ID_CTE = :1", {data::Value(kAereo)});
    // The date in DATA_BAIXA is what makes the title count as paid. It is linked to the CT-e only
    // in the second case.
    exec("INSERT INTO NORVA_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, CODIGO_CLIENTE, VALOR, DATA_BAIXA) "
         "VALUES (987001, 1, 1, 150, SYSDATE)");
    // The method is called without the button, so the dialog that would supply the justification
    // does not open and the text has to be set here.
    form->justificativaCancelamento = QStringLiteral("Frete lancado em duplicidade");
    const struct {
        const char* caso;
        // The preparations follow on each other: the second puts the CT-e back in A after the
        // first, and the third takes the paid title away again before marking the CT-e as issued
        // outside.
        std::function<void()> prepara;
        const char* aviso;   // null: no warning
        const char* situacao;
    } casos[] = {
        {"in typing", [&] { exec("UPDATE NORVA_FIS.CTE SET SITUACAO = 'D' WHERE ID_CTE = :1", {data::Value(kAereo)}); },
         "Atenção! Somente é permitido cancelar uma CTe na situação \"Autorizada\"!", "D"},
        {"a paid receivable",
         [&] {
             exec("UPDATE NORVA_FIS.CTE SET SITUACAO = 'A' WHERE ID_CTE = :1", {data::Value(kAereo)});
             exec("INSERT INTO NORVA_FIS.CTE_TITULO_RECEBER (ID_CTE, SEQUENCIAL_TITULO_RECEBER) VALUES (:1, 987001)",
                  {data::Value(kAereo)});
         },
         "Atenção! O CTe não poderá ser cancelado pois existe titulo receber baixado. Por favor cancele a baixa do Titulo se "
         "quiser continuar o Cancelamento!\"",
         "A"},
        {"issued outside the system",
         [&] {
             exec("DELETE FROM NORVA_FIS.CTE_TITULO_RECEBER");
             exec("UPDATE NORVA_FIS.CTE SET DOCUMENTO_EMITIDO_FORA_SISTEMA = 1 WHERE ID_CTE = :1", {data::Value(kAereo)});
         },
         nullptr, "C"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        c.prepara();
        dialogs.Clear();
        form->cancelarCTe(kAereo);
        EXPECT_EQ(dialogs.Texts(), c.aviso ? QStringList{QString::fromUtf8(c.aviso)} : QStringList());
        // The refused cases must leave the situation as the preparation made it. Only the CT-e
        // issued outside ends in C, without an event, since the authority was not asked.
        EXPECT_EQ(coluna(kAereo, "SITUACAO"), c.situacao);
        // The package's booking dates the cancellation.
        EXPECT_EQ(coluna(kAereo, "DATA_CANCELAMENTO").isEmpty(), c.aviso != nullptr);
    }
    EXPECT_EQ(pedidos("CTeRecepcaoEvento"), 0);
}

TEST_F(CancelamentoCTe, TheSelectionCheckRefusesCTeNotAuthorisedAndAnEmptySelection)
{
    manager({kRodo}, {kRodo}, [&] {
        // Cleared after the manager has opened, so the exact comparison covers the click alone.
        dialogs.Clear();
        try {
            form->btnCancela->Click();
        } catch (const data::Abort&) {
        }
        EXPECT_EQ(dialogs.Texts(), QStringList({"Não é permitido o cancelamento da(s) CTe(s) 601 pois somente é permitido o "
                                                "cancelamento de CTe Autorizadas! "}));
    });
    manager({kRodo}, {}, [&] {
        dialogs.Clear();
        try {
            form->btnCancela->Click();
        } catch (const data::Abort&) {
        }
        EXPECT_EQ(dialogs.Texts(), QStringList({"Atenção! Selecione uma CTe para prosseguir! "}));
    });
    EXPECT_EQ(coluna(kRodo, "SITUACAO"), "D");
}

// ---- cargo-insurance endorsement ----

class AverbacaoCTe : public CancelamentoCTe {
protected:
    // The insurance row of the road CT-e. The columns of the endorsement and of its cancellation
    // are kept apart, since a cancelled insurance still holds its first number.
    struct Seguro {
        QString situacao, origem, numero, xml, usuario, xmlCancelamento, usuarioCancelamento;
        QDateTime data, dataCancelamento;
    };
    Seguro seguro()
    {
        const auto v = [&](const char* coluna) {
            return scalar("SELECT " + std::string(coluna) + " FROM NORVA_FIS.CTE_SEGURO WHERE ID_CTE_SEGURO = :1",
                          {data::Value(erp::kSeguroCTeRodoviario)});
        };
        // Dates come as text in a fixed format and are parsed back. An empty column gives an
        // invalid QDateTime, which is how the tests see that no date was stored.
        const auto d = [&](const char* coluna) {
            return scalar("SELECT TO_CHAR(" + std::string(coluna) + ", 'DD/MM/YYYY HH24:MI:SS') FROM NORVA_FIS.CTE_SEGURO "
                          "WHERE ID_CTE_SEGURO = :1",
                          {data::Value(erp::kSeguroCTeRodoviario)})
                .toString();
        };
        // The values fill the struct by position, so a new field has to be put at the same place
        // here and in the declaration.
        return {v("SITUACAO_AVERBACAO").toString(), v("ORIGEM_AVERBACAO").toString(), v("NUMERO_AVERBACAO").toString(),
                v("XML_RETORNO_AVERBACAO").toString(), v("USUARIO_AVERBACAO").toString(),
                v("XML_RETORNO_CANCELAMENTO").toString(), v("USUARIO_CANCELAMENTO").toString(),
                QDateTime::fromString(d("DATA_AVERBACAO"), "dd/MM/yyyy HH:mm:ss"),
                QDateTime::fromString(d("DATA_CANCELAMENTO"), "dd/MM/yyyy HH:mm:ss")};
    }
    // "Averbar Seguro" on the CT-e tab with `ticados` ticked.
    void averba(const std::vector<int>& ticados)
    {
        // Both CT-e are listed whatever is ticked. A test can thus tick one and watch what happens
        // to the other.
        manager({kRodo, kAereo}, ticados, [&] { form->btnAverbarSeguro->Click(); });
    }
    // A new insurer (knowing no endorsement) at the module's setting, the insurance pending again.
    void novaSeguradora()
    {
        // The new server is made before the old one is destroyed and has a url of its own, so the
        // setting below must be written again or the program would call one that is gone.
        seguradora = std::make_unique<fakes::averbacao::FakeAverbacao>(
            fakes::averbacao::Login{erp::kAverbacaoUsuario, erp::kAverbacaoSenha, erp::kAverbacaoCodigoAtm});
        qputenv("NORVA_AVERBACAO_URL", seguradora->url().toUtf8());
        // Only the endorsement's columns are emptied. The row looks as it did before the first
        // send, and the insurer remembers nothing either, so both sides start equal.
        exec("UPDATE NORVA_FIS.CTE_SEGURO SET SITUACAO_AVERBACAO = 'P', ORIGEM_AVERBACAO = NULL, NUMERO_AVERBACAO = NULL, "
             "XML_RETORNO_AVERBACAO = NULL, USUARIO_AVERBACAO = NULL, DATA_AVERBACAO = NULL WHERE ID_CTE = :1",
             {data::Value(kRodo)});
    }
    QString xmlCTe() { return coluna(kRodo, "ARQUIVO_CTE"); }
};

TEST_F(AverbacaoCTe, TheAuthorisedCTeIsEndorsedAfterTheSendWithItsXmlAndTheInsurersLogin)
{
    const QString chave = autorizado(kRodo);
    const QString numero = seguradora->protocolo(chave);
    ASSERT_EQ(numero.size(), 40) << linhas().toStdString();
    const Seguro s = seguro();
    EXPECT_EQ(s.situacao, "A");
    EXPECT_EQ(s.origem, "A");
    EXPECT_EQ(s.numero, numero);
    EXPECT_TRUE(s.xml.contains("<AVERBADO>")) << s.xml.toStdString();
    EXPECT_FALSE(s.usuario.isEmpty());
    // Ten minutes of tolerance between the stored date and this machine's clock: the test is about
    // a date of now, not about its exact second.
    EXPECT_LT(std::abs(s.data.secsTo(QDateTime::currentDateTime())), 600) << s.data.toString().toStdString();
    const QString linha = QStringLiteral("Averbação Seguro. CTe 601 Averbado com Sucesso! Protocolo Averbação: ") + numero;
    EXPECT_TRUE(progresso.contains(linha)) << linhas().toStdString();
    EXPECT_EQ(cor(linha), "#008000");
    // What the insurer received: the stored cteProc whole, the insurer row's login, its operation.
    const std::vector<fakes::averbacao::Pedido> p = seguradora->pedidos();
    ASSERT_EQ(p.size(), 1u);
    // The stored text is trimmed before the comparison, so blanks at its ends do not matter;
    // everything between them must arrive unchanged.
    EXPECT_EQ(p[0].xmlCTe, xmlCTe().trimmed());
    EXPECT_EQ(p[0].usuario, erp::kAverbacaoUsuario);
    EXPECT_EQ(p[0].senha, erp::kAverbacaoSenha);
    EXPECT_EQ(p[0].codatm, erp::kAverbacaoCodigoAtm);
    EXPECT_EQ(p[0].contentType, "text/xml; charset=ISO-8859-1");
    EXPECT_EQ(p[0].soapAction, "\"urn:ATMWebSvr#averbaCTe20\"");
    // The list shows the endorsement number.
    ASSERT_TRUE(form->Q_Cte.Locate("ID_CTE", {data::Value(kRodo)}));
    EXPECT_EQ(form->Q_Cte.FieldByName("NUMERO_AVERBACAO").AsString(), numero);
    // The login travels in the request, but the progress box is shown to the user, so the password
    // must not get into a line there.
    EXPECT_FALSE(linhas().contains(erp::kAverbacaoSenha));
}

TEST_F(AverbacaoCTe, EachReplyOfTheInsurerIsStoredAsItSays)
{
    // Authorised once for all the cases. Each one then repeats only the endorsement, on a pending
    // insurance and with a new insurer.
    autorizado(kRodo);
    const struct {
        const char* caso;
        std::function<void()> prepara;
        const char* situacao;
        bool numero;          // the insurer's protocol stored
        const char* xml;      // in the stored reply; null: no reply stored
        const char* linha;    // the progress line, its start
        const char* cor;
    } casos[] = {
        {"accepted", [] {}, "A", true, "<AVERBADO>", "Averbação Seguro. CTe 601 Averbado com Sucesso! Protocolo Averbação: ",
         "#008000"},
        {"test mode", [&] { seguradora->modoTeste(true); }, "A", true, "<TESTE>",
         "Averbação Seguro. CTe 601 Averbado com Sucesso! Protocolo Averbação: ", "#008000"},
        {"refused with the insurer's error",
         [&] { seguradora->recusaProxima("950", QStringLiteral("Valor da mercadoria acima do limite da apólice")); }, "P",
         false, nullptr, "Averbação Seguro. CTe 601. Erro: 950 | Valor da mercadoria acima do limite da apólice", "#ff0000"},
        {"a SOAP fault", [&] { seguradora->falhaProxima(QStringLiteral("Servidor de averbação indisponível")); }, "P", false,
         nullptr, "Serviço de averbação: Servidor de averbação indisponível", "#ff0000"},
        {"a wrong login",
         [&] {
             // The password changes on our side only; the insurer still expects the old one. The
             // loop puts the right one back before the next case.
             exec("UPDATE NORVA_FIS.SEGURADORA SET SENHA_WEB_SERVICE = 'senha-antiga' WHERE ID_SEGURADORA = :1",
                  {data::Value(erp::kSeguradoraDemo)});
         },
         "P", false, nullptr, "Serviço de averbação: Usuário, senha ou código ATM inválidos.", "#ff0000"},
        // The insurer's password is in the request's body: plain http reaches only this computer.
        {"plain http to another host",
         [] { qputenv("NORVA_AVERBACAO_URL", "http://seguradora.example.com/webservice/ATMWebSvr"); }, "P", false, nullptr,
         "Serviço de averbação: O endereço \"http://seguradora.example.com/webservice/ATMWebSvr\" usa http", "#ff0000"},
        {"plain http let through by the setting",
         [] {
             // An address reserved for documentation, so no host is expected to answer. With plain
             // http allowed, the refusal becomes a notice in another colour and the call is really
             // tried, hence the short connection limit below.
             qputenv("NORVA_AVERBACAO_URL", "http://192.0.2.1/webservice/ATMWebSvr");
             qputenv("NORVA_AVERBACAO_PERMITE_HTTP", "1");
             qputenv("NORVA_AVERBACAO_TEMPO_LIMITE_CONEXAO", "200");
         },
         "P", false, nullptr, "Serviço de averbação: Atenção! O endereço \"http://192.0.2.1/webservice/ATMWebSvr\" usa http",
         "#800000"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // The order counts: the new insurer writes its url to the setting, and a case that wants
        // another address overwrites it in its preparation afterwards.
        novaSeguradora();
        exec("UPDATE NORVA_FIS.SEGURADORA SET SENHA_WEB_SERVICE = :1 WHERE ID_SEGURADORA = :2",
             {data::Value(erp::kAverbacaoSenha), data::Value(erp::kSeguradoraDemo)});
        c.prepara();
        averba({kRodo});
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        const Seguro s = seguro();
        EXPECT_EQ(s.situacao, c.situacao) << linhas().toStdString();
        const QString numero = seguradora->protocolo(erp::chaveCTeDemo(*conn, kRodo - 4000));
        // A refusal must not leave a number behind. The next check makes sure that the insurer
        // agrees, so an empty number on both sides is not mistaken for a match.
        EXPECT_EQ(s.numero, c.numero ? numero : QString());
        EXPECT_EQ(!numero.isEmpty(), c.numero);
        if (c.xml) EXPECT_TRUE(s.xml.contains(QLatin1String(c.xml))) << s.xml.toStdString();
        else EXPECT_TRUE(s.xml.isEmpty()) << s.xml.toStdString();
        EXPECT_EQ(s.data.isValid(), c.numero);
        const QString inicio = QString::fromUtf8(c.linha);
        const QStringList achadas = progresso.filter(inicio);
        // Exactly one such line, which also rules out that the same refusal is reported twice. It
        // is asserted because its text is used to find the colour.
        ASSERT_EQ(achadas.size(), 1) << linhas().toStdString();
        EXPECT_EQ(cor(achadas.first()), c.cor);
        EXPECT_EQ(progresso.first(), "Iniciando processo de Averbação Seguro CTe...");
        EXPECT_FALSE(linhas().contains(erp::kAverbacaoSenha));
        // The user's tick is back on the list.
        ASSERT_TRUE(form->Q_Cte.Locate("ID_CTE", {data::Value(kRodo)}));
        EXPECT_EQ(form->Q_Cte.FieldByName("SEL").AsInteger(), 1);
        seguradora->modoTeste(false);
        // Left set, these two would change the cases and tests that follow in this process.
        qunsetenv("NORVA_AVERBACAO_PERMITE_HTTP");
        qunsetenv("NORVA_AVERBACAO_TEMPO_LIMITE_CONEXAO");
    }
}

TEST_F(AverbacaoCTe, AnEndorsementAlreadyHeldAndAReplyWithoutDateAreStoredAsEndorsed)
{
    // This first send gives the insurer the endorsement. Our row is then set back to pending, so
    // the second send meets an endorsement already held and gets error 001 with the old number.
    const QString chave = autorizado(kRodo);
    const QString numero = seguradora->protocolo(chave);
    // The stored XML with letters beyond ISO-8859-1 reaches the insurer as it is stored.
    exec("UPDATE NORVA_FIS.CTE SET ARQUIVO_CTE = REPLACE(ARQUIVO_CTE, '</cteProc>', '<!-- Conceição – ☃ & < -->\r\n</cteProc>') "
         "WHERE ID_CTE = :1",
         {data::Value(kRodo)});
    exec("UPDATE NORVA_FIS.CTE_SEGURO SET SITUACAO_AVERBACAO = 'P', NUMERO_AVERBACAO = NULL WHERE ID_CTE = :1", {data::Value(kRodo)});
    seguradora->semDataProxima();
    // The column keeps whole seconds. A time of 10:00:05.9 is stored as 10:00:05, which would be
    // before the moment taken here, so the bounds leave a little room on both sides.
    const QDateTime antes = QDateTime::currentDateTime().addSecs(-1);
    averba({kRodo});
    const Seguro s = seguro();
    EXPECT_EQ(s.situacao, "A") << linhas().toStdString();
    // Error 001: the insurer's protocol of the endorsement it holds.
    EXPECT_EQ(s.numero, numero);
    EXPECT_TRUE(s.xml.contains("<CODIGO>001</CODIGO>"));
    // No date in the reply: the server's time.
    EXPECT_GE(s.data, antes.addSecs(-1));
    EXPECT_LE(s.data, QDateTime::currentDateTime().addSecs(1));
    // Two requests: the one after the authorisation and the one of the button.
    ASSERT_EQ(seguradora->pedidos().size(), 2u);
    EXPECT_EQ(seguradora->pedidos().back().xmlCTe, xmlCTe().trimmed());
    // Shows that the database kept the special characters. If it had lost them, the comparison
    // above would hold between two equally damaged texts.
    EXPECT_TRUE(xmlCTe().contains(QStringLiteral("Conceição – ☃")));
}

TEST_F(AverbacaoCTe, ACancelledCTeHasItsEndorsementCancelledAndTheManifestLosesTheNumber)
{
    // The seeded MDF-e in typing carries the CT-e: its first insurance gets the endorsement number.
    exec("UPDATE NORVA_FIS.MDFE SET SITUACAO_MDFE = 'D' WHERE ID_MDFE = :1", {data::Value(erp::kMDFeRodoviario)});
    ASSERT_EQ(scalar("SELECT COUNT(*) FROM NORVA_FIS.MDFE_DOCUMENTO WHERE ID_MDFE = :1 AND ID_CTE = :2",
                     {data::Value(erp::kMDFeRodoviario), data::Value(kRodo)})
                  .toDouble(),
              1);
    // Gives the manifest's endorsement numbers as "insurance:number". The list is sorted, so it
    // can be compared with one put together in the test, whatever order the rows were added in.
    const auto numerosMDFe = [&] {
        QStringList r;
        data::Query q("Data_Base");
        q.SQL.Add("SELECT A.ID_MDFE_SEGURO, A.NUMERO_AVERBACAO FROM NORVA_FIS.MDFE_SEGURO_AVERBACAO A "
                  "JOIN NORVA_FIS.MDFE_SEGURO S ON S.ID_MDFE_SEGURO = A.ID_MDFE_SEGURO WHERE S.ID_MDFE = :m "
                  "ORDER BY A.ID_MDFE_SEGURO_AVERBACAO");
        q.ParamByName("m").SetAsFloat(erp::kMDFeRodoviario);
        q.Open();
        for (q.First(); !q.Eof(); q.Next())
            r << q.FieldByName("ID_MDFE_SEGURO").AsString() + ":" + q.FieldByName("NUMERO_AVERBACAO").AsString().trimmed();
        r.sort();
        return r;
    };
    // Taken before the send. The seeded manifest may hold numbers of its own, and they must
    // survive both the endorsement and its cancellation.
    const QStringList antes = numerosMDFe();
    const QString chave = autorizado(kRodo);
    const QString numero = seguradora->protocolo(chave);
    ASSERT_FALSE(numero.isEmpty()) << linhas().toStdString();
    QStringList depois = QStringList(antes) << "58011:" + numero;
    depois.sort();
    EXPECT_EQ(numerosMDFe(), depois);
    // Once only, however often it is endorsed.
    averba({kRodo});
    // The repeated endorsement must not add the number again; comparing the whole list would show
    // a double entry.
    EXPECT_EQ(numerosMDFe(), depois);

    cancela(kRodo, QStringLiteral("Frete lancado em duplicidade"));
    ASSERT_EQ(coluna(kRodo, "SITUACAO"), "C") << linhas().toStdString();
    const Seguro s = seguro();
    EXPECT_EQ(s.situacao, "C");
    EXPECT_TRUE(s.xmlCancelamento.contains("<AVERBADO>")) << s.xmlCancelamento.toStdString();
    EXPECT_FALSE(s.usuarioCancelamento.isEmpty());
    EXPECT_TRUE(s.dataCancelamento.isValid());
    // The number stays in the CT-e's own insurance as a record, although the manifest loses it
    // below.
    EXPECT_EQ(s.numero, numero);
    EXPECT_TRUE(seguradora->cancelada(chave));
    // The cancellation sent the cancellation event the CT-e holds.
    EXPECT_EQ(seguradora->pedidos().back().xmlCTe, coluna(kRodo, "XML_CANCELAMENTO").trimmed());
    EXPECT_TRUE(seguradora->pedidos().back().xmlCTe.contains("<procEventoCTe"));
    const QString linha = QStringLiteral("Averbação Seguro. CTe 601 Cancelamento Averbação com Sucesso! Protocolo Averbação: ") + numero;
    EXPECT_TRUE(progresso.contains(linha)) << linhas().toStdString();
    // Back to the list of the start: just this CT-e's number was taken out.
    EXPECT_EQ(numerosMDFe(), antes);
}

TEST_F(AverbacaoCTe, ARefusedCancellationIsSentAgainWhileTheInsurersWindowLasts)
{
    const QString chave = autorizado(kRodo);
    // Emitted 31 days ago, the insurer resending for 30: the refusal is not tried again at once.
    exec("UPDATE NORVA_FIS.CTE SET DATA_EMISSAO = TRUNC(SYSDATE) - 31 WHERE ID_CTE = :1", {data::Value(kRodo)});
    // The refusal applies to the next request only, so a later attempt is accepted without any
    // further change to the insurer.
    seguradora->recusaProxima("970", QStringLiteral("Cancelamento fora do horário"));
    cancela(kRodo, QStringLiteral("Frete lancado em duplicidade"));
    ASSERT_EQ(coluna(kRodo, "SITUACAO"), "C") << linhas().toStdString();
    // The CT-e is cancelled at the authority, but its insurance waits in P. The refusal of the
    // insurer does not undo the cancellation.
    EXPECT_EQ(seguro().situacao, "P");
    EXPECT_FALSE(seguradora->cancelada(chave));
    const QString linha = QStringLiteral("Averbação Seguro. CTe 601. Erro: 970 | Cancelamento fora do horário");
    EXPECT_TRUE(progresso.contains(linha)) << linhas().toStdString();
    EXPECT_EQ(cor(linha), "#ff0000");
    const size_t enviados = seguradora->pedidos().size();
    // The ticked CT-e is in typing and is not sent itself, so any new request would be the pending
    // cancellation. At 31 days against a window of 30 there must be none.
    averba({kAereo});
    EXPECT_EQ(seguradora->pedidos().size(), enviados);
    EXPECT_EQ(seguro().situacao, "P");
    // Within the window any run sends it again, whatever is ticked; the tick stays the user's.
    exec("UPDATE NORVA_FIS.CTE SET DATA_EMISSAO = TRUNC(SYSDATE) - 30 WHERE ID_CTE = :1", {data::Value(kRodo)});
    averba({kAereo});
    // At exactly 30 days it goes out again: the last day still belongs to the window.
    EXPECT_EQ(seguradora->pedidos().size(), enviados + 1);
    EXPECT_EQ(seguro().situacao, "C") << linhas().toStdString();
    EXPECT_TRUE(seguradora->cancelada(chave));
    ASSERT_TRUE(form->Q_Cte.Locate("ID_CTE", {data::Value(kAereo)}));
    EXPECT_EQ(form->Q_Cte.FieldByName("SEL").AsInteger(), 1);
    ASSERT_TRUE(form->Q_Cte.Locate("ID_CTE", {data::Value(kRodo)}));
    // The cancelled CT-e was handled without being ticked, and must not look ticked afterwards.
    // Key 1, checked below, holds the user's choice alone.
    EXPECT_EQ(form->Q_Cte.FieldByName("SEL").AsInteger(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM NORVA.CLAUSULA_IN WHERE CHAVE = 1 AND NUMERO = :1", {data::Value(kAereo)}).toDouble(), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM NORVA.CLAUSULA_IN WHERE CHAVE = 1").toDouble(), 1);
}

TEST_F(AverbacaoCTe, ACTeNotAuthorisedOrWithoutAnInsurerUsingTheServiceIsNotSent)
{
    // In typing: never sent to the insurer.
    averba({kRodo});
    EXPECT_TRUE(seguradora->pedidos().empty());
    // Authorised, but its insurer does not use the service / it has no insurance of its issuer.
    exec("UPDATE NORVA_FIS.CTE SET SITUACAO = 'A', ARQUIVO_CTE = '<cteProc/>' WHERE ID_CTE = :1", {data::Value(kRodo)});
    // Each of the two conditions is broken alone: first the insurer does not use the service,
    // then, with that restored, the insurance has another party responsible.
    exec("UPDATE NORVA_FIS.SEGURADORA SET UTILIZA_WEB_SERVICE = 0");
    averba({kRodo});
    exec("UPDATE NORVA_FIS.SEGURADORA SET UTILIZA_WEB_SERVICE = 1");
    exec("UPDATE NORVA_FIS.CTE_SEGURO SET RESPONSAVEL_SEGURO = 1 WHERE ID_CTE = :1", {data::Value(kRodo)});
    averba({kRodo});
    EXPECT_TRUE(seguradora->pedidos().empty());
    EXPECT_EQ(seguro().situacao, "P");
    // Just the opening line: a CT-e that does not qualify is passed over without a notice, and the
    // empty request list shows it was not tried.
    EXPECT_EQ(progresso, QStringList{"Iniciando processo de Averbação Seguro CTe..."});
}

// ---- e-mail of CT-e ----

class EmailCTe : public EnvioCTe {
protected:
    EmailCTe()
    {
        smtp = servidorSmtpDaEmpresa(*conn, sefaz, host.filePath("cas.pem"), QStringLiteral("fretes@norva.example"), kSenhaSmtp);
        QSettings ini(host.filePath("cteConfig.ini"), QSettings::IniFormat);
        // Replaces one key of the file the base class wrote. The component must trust the mail
        // server as well as the authority, and a later configura() would undo this.
        ini.setValue("CTe/CaBundle", host.filePath("cas.pem"));
        ini.sync();
        edoc_control::ConfigurarComponenteCTe(form->spdCTe());
        // Each party of the seeded CT-e an entity of its own.
        exec("UPDATE NORVA_FIS.CTE SET REMETENTE_ID_ENTIDADE = 4810, EXPEDIDOR_ID_ENTIDADE = 4811, RECEBEDOR_ID_ENTIDADE = 4812, "
             "DESTINATARIO_ID_ENTIDADE = 4813, TOMADOR_ID_ENTIDADE = 4814, EXPEDIDOR_RAZAO_SOCIAL = 'EXPEDIDOR SA', "
             "RECEBEDOR_RAZAO_SOCIAL = 'RECEBEDOR SA'");
        // Five entities with addresses on different domains, so the address alone tells which
        // party was chosen. The fourth has two billing addresses and must give two mails.
        endereco(4810, "FA", "fretes@remetente.example");
        endereco(4810, "CO", "compras@remetente.example");   // not a billing address
        endereco(4811, "FA", "expedicao@expedidor.example");
        endereco(4812, "FA", "doca@recebedor.example");
        endereco(4813, "FA", "recebimento@destino.example");
        endereco(4813, "FA", "fiscal@destino.example");
        endereco(4814, "FA", "contas@tomador.example");
    }
    void endereco(int entidade, const char* tipo, const char* email)
    {
        // The next id is the highest one plus one, and 1 on an empty table, so the rows do not
        // clash with seeded ones.
        exec("INSERT INTO NORVA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) "
             "VALUES ((SELECT NVL(MAX(ID_ENTIDADE_EMAIL), 0) + 1 FROM NORVA_VEN.ENTIDADE_EMAIL), :1, :2, :3)",
             {data::Value(entidade), data::Value(QString::fromLatin1(tipo)), data::Value(QString::fromLatin1(email))});
    }
    QStringList destinatarios() const
    {
        QStringList r;
        for (const auto& m : smtp->mensagens()) r << m.para;
        return r;
    }
    QString coluna(int id, const char* nome)
    {
        return scalar("SELECT " + std::string(nome) + " FROM NORVA_FIS.CTE WHERE ID_CTE = :1", {data::Value(id)}).toString();
    }
    const QString kSenhaSmtp = QStringLiteral("smtp-senha-cte-4601");
    std::unique_ptr<fakes::smtp::FakeSmtp> smtp;
};

// After the send, the XML and the DACTE go to every billing address of the party that takes the
// service, and only for the CT-e the authority authorised.
TEST_F(EmailCTe, AnAuthorisedCTeIsMailedWithItsXmlAndDacteToTheTakersAddresses)
{
    // Role 3 is the recipient, the party with two billing addresses.
    exec("UPDATE NORVA_FIS.CTE SET TOMADOR_PAPEL = 3 WHERE ID_CTE = :1", {data::Value(kRodo)});
    // The second CT-e is rejected in the same run, so one send shows both the mail that goes out
    // and the one that must not.
    sefaz.cte().setResultado(kAereo - 4000, 539);
    envia({kRodo, kAereo});
    ASSERT_EQ(estado(kRodo).situacao, "A") << linhas().toStdString();
    ASSERT_EQ(estado(kAereo).situacao, "P");
    EXPECT_EQ(destinatarios(), (QStringList{"recebimento@destino.example", "fiscal@destino.example"})) << linhas().toStdString();
    // The rejected one is not even tried.
    EXPECT_FALSE(linhas().contains("CTe: 602 : ")) << linhas().toStdString();
    EXPECT_FALSE(linhas().contains("cte :602")) << linhas().toStdString();
    const auto m = smtp->mensagens();
    ASSERT_EQ(m.size(), 2u);
    const QString k = erp::chaveCTeDemo(*conn, kRodo - 4000);
    EXPECT_TRUE(m[0].tls);
    EXPECT_EQ(m[0].usuario, "fretes@norva.example");
    EXPECT_EQ(m[0].anexos(), (QStringList{k + ".xml", k + ".pdf"}));
    // The file type is checked by its first bytes, since a PDF starts with %PDF. The XML is
    // compared whole with the stored column.
    EXPECT_TRUE(m[0].anexo(k + ".pdf").startsWith("%PDF"));
    EXPECT_EQ(QString::fromUtf8(m[0].anexo(k + ".xml")), coluna(kRodo, "ARQUIVO_CTE"));
    // The subject has a letter outside ASCII, so the header carries it encoded in Base64. The test
    // encodes the expected text the same way instead of decoding the message.
    EXPECT_TRUE(m[0].dados.contains("Subject: =?UTF-8?B?" +
                                    QStringLiteral("Envio de Conhecimento Transporte Eletrônico CT-e: 601").toUtf8().toBase64() + "?="));
    // After a send the mail's steps stay quiet: one empty line per address.
    EXPECT_FALSE(linhas().contains("Enviando email...")) << linhas().toStdString();
    EXPECT_FALSE(linhas().contains("Destinatário")) << linhas().toStdString();
    EXPECT_FALSE((progresso + errors).join('\n').contains(kSenhaSmtp));
}

// The taker by its role: each role's own entity is the one mailed.
TEST_F(EmailCTe, TheRecipientIsThePartyTheTakersRoleNames)
{
    const struct {
        int papel;
        QStringList para;
    } casos[] = {{0, {"fretes@remetente.example"}},
                 {1, {"expedicao@expedidor.example"}},
                 {2, {"doca@recebedor.example"}},
                 {3, {"recebimento@destino.example", "fiscal@destino.example"}},
                 {4, {"contas@tomador.example"}}};
    // Sent once, then mailed again for each role. The role is changed in the table between the
    // clicks, so the recipient must be read anew at each one.
    envia({kRodo});
    ASSERT_EQ(estado(kRodo).situacao, "A") << linhas().toStdString();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.papel);
        exec("UPDATE NORVA_FIS.CTE SET TOMADOR_PAPEL = :1 WHERE ID_CTE = :2", {data::Value(c.papel), data::Value(kRodo)});
        // The server keeps every mail, including the one of the send, so each case looks only at
        // those added after this count.
        const size_t antes = smtp->mensagens().size();
        dialogs.Clear();
        dialogs.Answer(ui::mrYes);   // "Deseja reenviar o email da CTe?"
        manager({kRodo}, {kRodo}, [&] { form->btnReenvia->Click(); });
        EXPECT_EQ(dialogs.Texts().join('|'), "Deseja reenviar o email da CTe?");
        QStringList para;
        const auto m = smtp->mensagens();
        for (size_t i = antes; i < m.size(); ++i) para << m[i].para;
        EXPECT_EQ(para, c.para) << linhas().toStdString();
    }
}

TEST_F(EmailCTe, TheResendRefusesCTeNotAuthorisedAndNamesEachAddressOrTheMissingOne)
{
    dialogs.Clear();
    manager({kRodo, kAereo}, {kRodo, kAereo}, [&] { form->btnReenvia->Click(); });
    EXPECT_EQ(dialogs.Texts().join('|'),
              "Para a(s) cte(s) 601,602 selecionada(s) não é permitido envio de email! Somente é permitido enviar e-mail de "
              "CTes Autorizadas ou Canceladas! ");
    EXPECT_TRUE(smtp->mensagens().empty());
    envia({kRodo});
    ASSERT_EQ(estado(kRodo).situacao, "A") << linhas().toStdString();
    ASSERT_EQ(smtp->mensagens().size(), 1u);
    dialogs.Clear();
    dialogs.Answer(ui::mrYes);
    manager({kRodo}, {kRodo}, [&] { form->btnReenvia->Click(); });
    // One mail from the send and one from the resend. This total is the base for the two refusals
    // below, which must leave it at 2.
    EXPECT_EQ(smtp->mensagens().size(), 2u);
    // A resend tells its steps one by one, unlike the mail after a send, which stays quiet.
    EXPECT_EQ(progresso.mid(0, 5).join('|'),
              QStringList({"Configurando envio de email...", "Carregando parâmetros...", "Enviando email...",
                           "Recuperando retorno...", "! CTe: 601 ! Destinatário :FRIGORIFICO CLIENTE SA"})
                  .join('|'))
        << linhas().toStdString();
    EXPECT_EQ(cor("! CTe: 601 ! Destinatário :FRIGORIFICO CLIENTE SA"), "#008000");
    // A taker without a billing address: the red line, nothing sent.
    exec("DELETE FROM NORVA_VEN.ENTIDADE_EMAIL WHERE ID_ENTIDADE = 4810");
    dialogs.Answer(ui::mrYes);
    manager({kRodo}, {kRodo}, [&] { form->btnReenvia->Click(); });
    EXPECT_EQ(smtp->mensagens().size(), 2u);
    const QString sem = "Não existe email cadastrado para destinatário: FRIGORIFICO CLIENTE SA, cte :601";
    EXPECT_TRUE(progresso.contains(sem)) << linhas().toStdString();
    EXPECT_EQ(cor(sem), "#ff0000");
    // A server refusing the login: a red line naming the CT-e, never the password.
    endereco(4810, "FA", "fretes@remetente.example");
    // The password is changed in the company's parameters and not at the server, so the login
    // fails although the address is there again.
    exec("UPDATE NORVA_NFE.PARAMETROS SET SENHA_EMAIL = 'errada' WHERE CODIGO_EMPRESA = 1");
    dialogs.Answer(ui::mrYes);
    manager({kRodo}, {kRodo}, [&] { form->btnReenvia->Click(); });
    EXPECT_EQ(smtp->mensagens().size(), 2u);
    bool vermelha = false;
    // The wording after the CT-e's number comes from the failure and is not fixed here; the test
    // asks only for a line with this start, and for it to be red.
    for (const QString& l : progresso)
        if (l.startsWith("CTe: 601 : ")) vermelha = cor(l) == "#ff0000";
    EXPECT_TRUE(vermelha) << linhas().toStdString();
}

// ---- the tick handlers ----

// The buttons after the user ticks or unticks a CT-e in the list, by the kind of the last one
// ticked: an electronic CT-e opens every action, a paper "CT" only printing, nothing ticked none;
// one issued outside the system may always be cancelled.
// A cancellation the query reports ("R") takes the CT-e out of the books through the
// cancellation package; one the manager sent itself ("N") has done so already.
TEST_F(EnvioCTe, OnlyACancellationTheQueryReportsRunsTheCancellationPackage)
{
    std::vector<std::pair<double, QString>> chamadas;
    // Takes the place of the package's procedure and just records the call. The id is the first
    // argument and the new situation the third.
    conn->routines().add("NORVA_FIS.PKG_CTE.CANCELAR_CTE", [&](data::RoutineCall& c) {
        chamadas.emplace_back(c.arg(0).toDouble(), c.arg(2).toString());
    });
    for (const char* tipo : {"R", "N", "X"}) {
        SCOPED_TRACE(tipo);
        chamadas.clear();
        exec("UPDATE NORVA_FIS.CTE SET SITUACAO = 'A' WHERE ID_CTE = :1", {data::Value(erp::kCTeRodoviario)});
        form->setarSituacaoCTeCancelado(erp::chaveCTeDemo(*conn, erp::kCTeRodoviario - 4000), QLatin1String(tipo),
                                        QStringLiteral("12/12/2026 10:00:00"), QString(), erp::kCTeRodoviario);
        // The situation becomes C for all three kinds. As the recorded procedure changes nothing,
        // it is the method itself that wrote it.
        EXPECT_EQ(estado(erp::kCTeRodoviario).situacao, "C");
        if (QLatin1String(tipo) == QLatin1String("R")) {
            // Asserted before the first element is read, since the list is empty when the call was
            // not made.
            ASSERT_EQ(chamadas.size(), 1u);
            EXPECT_EQ(chamadas[0].first, erp::kCTeRodoviario);
            EXPECT_EQ(chamadas[0].second, "C");
        } else {
            EXPECT_TRUE(chamadas.empty());
        }
    }
}

TEST_F(EnvioCTe, TickingACTeSetsTheButtonsByItsKind)
{
    // The state of the buttons in the order in which both the table and the reading below fill it,
    // by position.
    struct Botoes {
        bool envia, resolve, cancela, imprime, preview, reenvia, exporta, documentos, termoVisivel;
    };
    const struct {
        const char* especie;
        int foraSistema;
        bool marca;
        Botoes esperado;
    } casos[] = {
        {"CTe", 0, true, {true, true, true, true, true, true, true, true, true}},
        {"CT", 0, true, {false, false, false, true, true, false, false, false, false}},
        {"CT", 1, true, {false, false, true, true, true, false, false, false, false}},
        {"NFS", 0, true, {false, false, false, false, false, false, false, false, true}},
        {"CTe", 0, false, {false, false, false, false, false, false, false, false, true}},
        {"CTe", 1, false, {false, false, false, false, false, false, false, false, true}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.especie) + " fora " + std::to_string(c.foraSistema) + (c.marca ? " ticked" : " unticked"));
        exec("UPDATE NORVA_FIS.CTE SET ESPECIE = :1, DOCUMENTO_EMITIDO_FORA_SISTEMA = :2 WHERE ID_CTE = :3",
             {data::Value(QString::fromLatin1(c.especie)), data::Value(c.foraSistema), data::Value(kAereo)});
        Botoes b{};
        manager({kRodo, kAereo}, {}, [&] {
            // Every button the opposite of what is expected, so that each one must be set.
            for (QWidget* w : {static_cast<QWidget*>(form->btnEnvia), static_cast<QWidget*>(form->btnResolve),
                               static_cast<QWidget*>(form->btnCancela), static_cast<QWidget*>(form->btnImprime),
                               static_cast<QWidget*>(form->btnPreview), static_cast<QWidget*>(form->btnReenvia),
                               static_cast<QWidget*>(form->btnExporta), static_cast<QWidget*>(form->btnDocumentos)})
                w->setEnabled(true);
            form->btnTermoCompromisso->setVisible(true);
            // Unticking needs a tick to take off. The buttons are turned on again in between, so
            // that the result is the work of the untick and not what the tick left.
            if (!c.marca) {
                // Ticked first, then the tick taken off again.
                clica(*form->cxGridDBTCTeAvulso, form->Q_Cte, kAereo, true);
                for (QWidget* w : {static_cast<QWidget*>(form->btnEnvia), static_cast<QWidget*>(form->btnImprime)})
                    w->setEnabled(true);
            }
            clica(*form->cxGridDBTCTeAvulso, form->Q_Cte, kAereo, c.marca);
            // The last value asks whether the button was hidden itself, since being on screen
            // would depend on the windows around it too. The others are read while the form is
            // still shown.
            b = {form->btnEnvia->isEnabled(), form->btnResolve->isEnabled(), form->btnCancela->isEnabled(),
                 form->btnImprime->isEnabled(), form->btnPreview->isEnabled(), form->btnReenvia->isEnabled(),
                 form->btnExporta->isEnabled(), form->btnDocumentos->isEnabled(), !form->btnTermoCompromisso->isHidden()};
        });
        const Botoes& e = c.esperado;
        EXPECT_EQ(b.envia, e.envia);
        EXPECT_EQ(b.resolve, e.resolve);
        EXPECT_EQ(b.cancela, e.cancela);
        EXPECT_EQ(b.imprime, e.imprime);
        EXPECT_EQ(b.preview, e.preview);
        EXPECT_EQ(b.reenvia, e.reenvia);
        EXPECT_EQ(b.exporta, e.exporta);
        EXPECT_EQ(b.documentos, e.documentos);
        EXPECT_EQ(b.termoVisivel, e.termoVisivel);
    }
}

// The kind is the last ticked CT-e's, and the ticks the form puts back after an action are not
// the user's: they leave the buttons as the action did.
TEST_F(EnvioCTe, TheTickThatCountsIsTheUsersAndTheListsTicksStayAsTheyAre)
{
    exec("UPDATE NORVA_FIS.CTE SET ESPECIE = 'CT' WHERE ID_CTE = :1", {data::Value(kAereo)});
    // Each flag starts at the opposite of what is expected, so a callback that did not run cannot
    // pass for a good result.
    bool enviaDepois = true, imprime = false, rodoMarcado = false, aereoMarcado = false;
    manager({kRodo, kAereo}, {}, [&] {
        clica(*form->cxGridDBTCTeAvulso, form->Q_Cte, kAereo, true);
        enviaDepois = form->btnEnvia->isEnabled();
        imprime = form->btnImprime->isEnabled();
        data::Query& q = form->Q_Cte;
        // Walks the whole list after the tick: the handler may go through the records itself, and
        // neither a lost tick nor an extra one may remain.
        for (q.First(); !q.Eof(); q.Next()) {
            const bool sel = q.FieldByName("SEL").AsInteger() == 1;
            if (q.FieldByName("ID_CTE").AsInteger() == kRodo) rodoMarcado = sel;
            if (q.FieldByName("ID_CTE").AsInteger() == kAereo) aereoMarcado = sel;
        }
    });
    EXPECT_FALSE(enviaDepois);
    EXPECT_TRUE(imprime);
    EXPECT_FALSE(rodoMarcado);
    EXPECT_TRUE(aereoMarcado);
    // Only the ticked CT-e stands under key 1.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM NORVA.CLAUSULA_IN WHERE CHAVE = 1").toDouble(), 1);
    // Together with the count above this shows that the table behind the selection follows the
    // user's tick: one row, and it is the paper CT-e.
    EXPECT_EQ(scalar("SELECT NUMERO FROM NORVA.CLAUSULA_IN WHERE CHAVE = 1").toDouble(), kAereo);
}

}  // namespace
