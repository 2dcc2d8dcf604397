// NFS-e through the document-manager server on both manager forms: the RPS lot, the resolve,
// the discard, the e-mail re-send, the cancellation and the XML export, each request as the
// fake server receives it and each reply as the database keeps it.

#include "ServidorManagerFixture.h"
#include "PastaBoletos.h"

#include "edoc_control/U_eDocSetaChaveNFSe.h"
#include "edoc_control/RetornoManager.h"
#include "erp/seed/SeedNFSe.h"
#include "erp/packages/pkg_rpl.h"
#include "support/ArquivosAbertos.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryFile>

#include <gtest/gtest.h>
#include <QFileInfo>

namespace {

using namespace edoctest;
using edoc_manager::TF_eDoc;
using edoc_manager::TF_eDoc_Nativo;
using servidortest::corDaLinha;
using fakes::manager::Requisicao;

// The ids travel to the server as idIntegracao, and the receivables are numbered from them (id *
// 10 + 1, and so on). Several SQL texts and expectations below spell 997101 and 997102 out, so a
// new value here has to be carried into those as well.
constexpr int kNFSe1 = 997101, kNFSe2 = 997102;
// Key under which the note ids are put into the IN-clause table; gerenciarNFSe gets just this key
// and finds the notes through it.
constexpr int kChaveEntrada = 31;

// Starts each test with notes 501 and 502 in typing and the key dialog answered. Tests open the
// form through naAbaNFSe, act on it there, then compare the requests the fake server recorded with
// the columns left in the database.
class NFSeServidor : public ServidorManager {
protected:
    // Runs before a form exists, so the ini and the notes are in place when a test opens the
    // entry.
    NFSeServidor()
    {
        QSettings s(QDir(host.path()).filePath(QStringLiteral("eDocManager.ini")), QSettings::IniFormat);
        // The resolve and the discard take their city names from separate settings. The two
        // spellings differ from each other and from cidade(), so an assertion on NomeCidade shows
        // which source a request used.
        s.setValue(QStringLiteral("NFSe/NomeCidadeResolve"), QStringLiteral("campinas-sp"));
        s.setValue(QStringLiteral("NFSe/NomeCidadeDescarte"), QStringLiteral("Campinas"));
        s.sync();
        // Arguments are the note id, its number and its state: 997101 becomes NFS-e 501, still in
        // typing.
        erp::seedNFSe(*conn, kNFSe1, 501, "D");
        erp::seedNFSe(*conn, kNFSe2, 502, "D");
        ModalChave();
    }
    // The key dialog answers "Sair"; the numbers it was opened with are kept.
    void ModalChave()
    {
        // One entry is added per opening, so the list's size counts the key dialogs. Tests that
        // call dialogs.Clear() register this handler again afterwards.
        dialogs.OnModal("F_eDocSetaChaveNFSe", [this](ui::Form& d) {
            // The cast is unchecked and relies on the dialog name above belonging to this class.
            numerosChave << static_cast<edoc_control::TF_eDocSetaChaveNFSe&>(d).edNFSe->Text();
        });
    }
    // The NFS-e entry on `ids`, with only `marcadas` ticked; `acao` runs while the form shows.
    void naAbaNFSe(const std::vector<int>& ids, const std::vector<int>& marcadas, const std::function<void(TF_eDoc&)>& acao)
    {
        // A test may open the entry several times, once per case; without this the ids of the
        // previous opening would still stand under the key.
        U_NORVA::LimpaClausulaIn(kChaveEntrada);
        for (int id : ids) U_NORVA::InsereClausulaIn(kChaveEntrada, double(id));
        naTela([](edoc_control::IImplementsEdoc& g) { g.gerenciarNFSe(kChaveEntrada); },
               [&](TF_eDoc& f) {
                   // Ticking comes before the action because the buttons work on the ticked rows:
                   // a note listed in ids but absent from marcadas is shown and left alone.
                   marca(f.Q_NFSe, "ID_NOTA_FISCAL", marcadas);
                   // Opening the form already talks to the server, for instance about the
                   // certificate's expiry. Dropping those requests here means later counts cover
                   // just what acao caused.
                   servidor.limpaRequisicoes();
                   acao(f);
               });
    }
    // The letters used throughout: D in typing, P in processing, A authorised, C cancelled.
    QString situacao(int id) { return coluna(id, "SITUACAO"); }
    // Company 1's city, as the server names it.
    QString cidade()
    {
        // Upper case is the form the lot, the e-mail and the cancellation send, so their
        // assertions compare with this value directly.
        return scalar("SELECT UPPER(C.DESCRICAO) FROM NORVA_FIS.EMPRESA E JOIN NORVA_FIN.CIDADE C ON C.ID_CIDADE = E.ID_CIDADE "
                      "WHERE E.CODIGO_EMPRESA = 1")
            .toString();
    }
    void todosOsPedidosComLogin()
    {
        // Looks at the requests recorded since the last limpaRequisicoes and passes when there are
        // none, so callers also check the number of requests.
        for (const auto& r : servidor.requisicoes())
            EXPECT_EQ(r.cookie, cookie()) << r.alvo.toStdString();
    }
    QStringList numerosChave;
};

// ---- the lot ----

TEST_F(NFSeServidor, TheLotIsPostedOnceAndEachLineIsResolvedConsultedAndApplied)
{
    // Each row scripts one way the server can behave and gives the outcome for note 501. The lot
    // is posted once in all of them; what varies is whether a resolve and a key dialog follow.
    const struct {
        const char* caso;
        // Called after the common reset in the loop, so a row states just its departure from the
        // authorised case.
        std::function<void()> prepara;
        const char* situacao1;   // the note 501 afterwards
        int resolves, chaves;    // resolve requests, key dialogs
        // A fragment of the line is enough. nullptr means the text is not known beforehand, and
        // the last line is checked for red instead; verde is then not consulted.
        const char* linha;       // a progress line
        bool verde;
    } casos[] = {
        {"authorised", [] {}, "A", 2, 2, "NFS-e: 501 : NFS-e autorizada", true},
        {"pending at the city: discarded and back in typing",
         [&] { servidor.resultadoResolveNFSe("PENDENTE", ""); }, "D", 2, 2, "NFS-e: 501 :", false},
        {"already on the server: consulted by number and series, no resolve",
         [&] {
             // Registered by integration id, number, series and city status. With both notes known
             // to the server, the consultation alone settles them and the resolve count stays 0.
             servidor.rpsNFSe(QString::number(kNFSe1), "501", "A1", "AUTORIZADA");
             servidor.rpsNFSe(QString::number(kNFSe2), "502", "A1", "AUTORIZADA");
         },
         "A", 0, 0, "NFS-e: 501 :", true},
        {"an exception reply", [&] { servidor.proxima("POST", "/ManagerAPIWeb/nfse/envia", Resposta{200, "EXCEPTION|EspdManNFSeException|Servico municipal fora do ar"}); },
         "P", 0, 0, "EspdManNFSeException Servico municipal fora do ar", false},
        {"the server drops the reply", [&] { servidor.proxima("POST", "/ManagerAPIWeb/nfse/envia", Resposta{200, "", "text/html", 0, true}); },
         "P", 0, 0, nullptr, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // The previous row leaves the notes in its own final state, possibly with a protocol; both
        // must be back in typing to be sent again.
        exec("UPDATE NORVA_NFE.NOTA_FISCAL SET SITUACAO = 'D', NUMERO_PROTOCOLO = NULL WHERE ID_NOTA_FISCAL IN (997101, 997102)");
        // The order matters: scripted replies are dropped, the normal resolve result is set, the
        // server's notes are forgotten, and prepara comes last so that its settings are not
        // overwritten. The pending row, for example, replaces AUTORIZADA with PENDENTE.
        servidor.limpaRoteiro();
        servidor.resultadoResolveNFSe("AUTORIZADA", "NFS-e autorizada");
        numerosChave.clear();
        servidor.limpaNFSe();
        c.prepara();
        naAbaNFSe({kNFSe1, kNFSe2}, {kNFSe1, kNFSe2}, [&](TF_eDoc& f) {
            ui::run([&] { f.btnEnviaClick(f.btnEnvia); });
            const QStringList linhas = f.RichProgresso->Lines();
            // Expected even in the rows where the server fails, because the RPS joins the lot
            // before anything is posted.
            EXPECT_TRUE(linhas.contains("NFSe 501 adicionada ao lote.")) << linhas.join('\n').toStdString();
            if (c.linha) {
                EXPECT_FALSE(linhas.filter(QString::fromUtf8(c.linha)).isEmpty()) << linhas.join('\n').toStdString();
                EXPECT_EQ(corDaLinha(*f.RichProgresso, QString::fromUtf8(c.linha)), ui::toQColor(c.verde ? ui::clGreen : ui::clRed));
            } else {
                // The transport's failure is the last line, in red.
                ASSERT_FALSE(linhas.isEmpty());
                // The form must still be showing when a colour is read, which is why these checks
                // sit inside the action.
                EXPECT_EQ(corDaLinha(*f.RichProgresso, linhas.last()), ui::toQColor(ui::clRed)) << linhas.join('\n').toStdString();
            }
            // A failed send must give the button back too, or the user could not try again.
            EXPECT_TRUE(f.btnEnvia->isEnabled());
        });
        EXPECT_EQ(situacao(kNFSe1), c.situacao1);
        EXPECT_EQ(pedidos("POST", "nfse/envia"), 1);
        EXPECT_EQ(pedidos("POST", "nfse/resolve"), c.resolves);
        // With two notes resolved there are two dialogs, and both show 502, the last note of the
        // lot, rather than the note being resolved.
        EXPECT_EQ(numerosChave.size(), c.chaves);
        // The key dialog shows the number of the lot's last note.
        for (const QString& n : numerosChave) EXPECT_EQ(n, "502");
        todosOsPedidosComLogin();
        for (const Requisicao& r : pedidos("nfse/envia")) {
            const QString arquivo = r.campo("arquivo");
            // Pins the lot's heading, its CRLF line ends and that the first RPS follows the
            // heading at once.
            EXPECT_TRUE(arquivo.startsWith("formato=tx2\r\npadrao=TecnoNFSe\r\nnomecidade=" + cidade() + "\r\nINCLUIRRPS\r\n"))
                << arquivo.left(120).toStdString();
            // The line breaks on both sides make this a whole-line match, so a longer id beginning
            // with the same digits would not pass.
            EXPECT_TRUE(arquivo.contains("\r\nidIntegracao=997101\r\n"));
            EXPECT_TRUE(arquivo.contains("\r\nNumeroRps=501\r\n"));
            // Two closings in a single request show that both notes went in the same lot.
            EXPECT_EQ(arquivo.count("SALVARRPS"), 2);
        }
        for (const Requisicao& r : pedidos("nfse/resolve")) {
            EXPECT_EQ(r.campo("NomeCidade"), "campinas-sp");
            EXPECT_FALSE(r.campo("Handle").isEmpty());
        }
        // Wrapped in std::string because comparing two const char* would compare addresses, not
        // letters.
        if (std::string(c.situacao1) == "D") {
            // Discarded by its handle under the discard's city name.
            ASSERT_EQ(pedidos("nfse/descarta").size(), 2u);
            EXPECT_EQ(pedidos("nfse/descarta")[0].campo("NomeCidade"), "Campinas");
            // An empty status means the server no longer knows the RPS, so the discard really
            // reached it.
            EXPECT_TRUE(servidor.situacaoNFSe(QString::number(kNFSe1)).isEmpty());
        }
        // The fake server builds the protocol from the integration id: 997101 gives NFSE997101.
        if (std::string(c.situacao1) == "A") EXPECT_EQ(coluna(kNFSe1, "NUMERO_PROTOCOLO"), "NFSE997101");
        // Selects the row in which the notes were on the server beforehand: authorised without a
        // resolve.
        if (c.resolves == 0 && std::string(c.situacao1) == "A") {
            // The consultation of the RPS the server had: its CNPJ, number and series.
            QStringList filtros;
            // Notes are consulted one by one, so all the filters are gathered and note 501's is
            // looked for among them.
            for (const Requisicao& r : pedidos("nfse/consulta")) filtros << r.parametro("Filtro");
            EXPECT_TRUE(filtros.contains("cnpj=" + cnpj() + " and nrps=501 and serie=A1")) << filtros.join('\n').toStdString();
        }
    }
}

// ---- the boletos after the send ----

// The NFS-e's receivables by Bradesco's boleto, whose account is certified; the stored and merged
// PDFs in a folder of the test's own.
class NFSeBoletos : public NFSeServidor {
protected:
    // The base constructor has already created note 502, so the update below reaches the
    // receivables of both notes.
    NFSeBoletos()
    {
        // The last argument asks for two receivables, numbered 9971041 and 9971042.
        erp::seedNFSe(*conn, kNFSe4, 504, "D", 2);
        // Receivables are reached through the table that links them to the outgoing note; bank,
        // collection kind and approval are set together so that they qualify for a boleto.
        exec("UPDATE NORVA_FIN.TITULO_RECEBER SET CODIGO_BANCO = 237, ID_ESPECIE_COBRANCA = 1, SITUACAO_APROVACAO = 'A' "
             "WHERE SEQUENCIAL_TITULO_RECEBER IN (SELECT SEQUENCIAL_TITULO_RECEBER FROM NORVA_FIN.RELACIONAMENTO_TITULO_RECEBER "
             "WHERE SEQUENCIAL_NOTA_SAIDA IN (:1, :2))",
             {data::Value(kNFSe4), data::Value(kNFSe2)});
    }
    // Counts rows instead of testing for one, so a boleto stored twice for the same receivable
    // also fails the test.
    int boletos(int titulo)
    {
        return int(number("SELECT COUNT(*) FROM NORVA_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER = :1",
                          {data::Value(titulo)}));
    }
    static constexpr int kNFSe4 = 997104;
    PastaBoletos pasta;
    // Its list of files is how the test finds the merged PDF after the run.
    ArquivosAbertos abertos;
};

// Mixes an accepted and a rejected note in one send, so that boletos must follow each note's own
// result and not the result of the run as a whole.
TEST_F(NFSeBoletos, TheAuthorisedRpsGetsItsReceivablesBoletosAndTheRejectedOneNone)
{
    // 502 the server has already, rejected by the city; 504 goes through the lot and is authorised.
    servidor.rpsNFSe(QString::number(kNFSe2), "502", "A1", "REJEITADA");
    // Copied out of the action because the order of the lines is examined after the form has
    // closed.
    QStringList linhas;
    naAbaNFSe({kNFSe2, kNFSe4}, {kNFSe2, kNFSe4}, [&](TF_eDoc& f) {
        ui::run([&] { f.btnEnviaClick(f.btnEnvia); });
        linhas = f.RichProgresso->Lines();
        EXPECT_EQ(corDaLinha(*f.RichProgresso, "Geração dos Boletos Concluída..."), ui::toQColor(ui::clGreen))
            << linhas.join('\n').toStdString();
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    ASSERT_EQ(situacao(kNFSe4), "A") << linhas.join('\n').toStdString();
    EXPECT_NE(situacao(kNFSe2), "A");
    // The city's answers come first, then the boletos.
    const auto indice = [&](const QString& t) {
        // Gives the position of the first line holding the text, or -1 if there is none.
        for (int i = 0; i < linhas.size(); ++i)
            if (linhas[i].contains(t)) return i;
        return -1;
    };
    // Must come before the comparison below: a missing line gives -1, which would count as earlier
    // than the boletos' heading.
    EXPECT_GE(indice("NFS-e: 504"), 0) << linhas.join('\n').toStdString();
    EXPECT_LT(indice("NFS-e: 504"), indice("Iniciando geração e envio dos Boletos..."));
    // Each receivable of the authorised RPS has its boleto stored, as a PDF; the rejected one's has none.
    for (int titulo : {kNFSe4 * 10 + 1, kNFSe4 * 10 + 2}) {
        SCOPED_TRACE(titulo);
        EXPECT_EQ(boletos(titulo), 1);
        const QByteArray pdf = scalar("SELECT BOLETO_IMPRESSO FROM NORVA_FIN.TITULO_RECEBER_BOLETO WHERE "
                                      "SEQUENCIAL_TITULO_RECEBER = :1",
                                      {data::Value(titulo)})
                                   .toBytes();
        EXPECT_TRUE(pdf.startsWith("%PDF")) << pdf.left(16).toStdString();
        // The company that issued the RPS is the boleto's beneficiary.
        QTemporaryFile arquivo;
        ASSERT_TRUE(arquivo.open());
        arquivo.write(pdf);
        // The file stays open in this process, so the bytes have to be flushed before another
        // process reads it by name.
        arquivo.flush();
        QProcess texto;
        // The final dash sends the text to standard output. The pdftotext program must be
        // installed where the test runs; if it cannot start, the wait below fails the test.
        texto.start("pdftotext", {"-enc", "UTF-8", arquivo.fileName(), "-"});
        ASSERT_TRUE(texto.waitForFinished(30000));
        const QString empresa = scalar("SELECT RAZAO_SOCIAL FROM NORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1").toString();
        // An empty name would be found in any text, and the check after it would prove nothing.
        ASSERT_FALSE(empresa.isEmpty());
        EXPECT_TRUE(QString::fromUtf8(texto.readAllStandardOutput()).contains(empresa));
        // The receivable itself must also carry the bank's number for the title, not just the
        // stored PDF.
        EXPECT_FALSE(scalar("SELECT NUMERO_TITULO_BANCO FROM NORVA_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = :1",
                            {data::Value(titulo)})
                         .toString()
                         .isEmpty());
    }
    // Receivable 9971021 belongs to the rejected note 502; its bank data were set the same way, so
    // the note's state is what keeps it without a boleto.
    EXPECT_EQ(boletos(kNFSe2 * 10 + 1), 0);
    // The run's boletos merged into one file; the hand-over's lists emptied.
    ASSERT_EQ(abertos.arquivos.size(), 1);
    EXPECT_TRUE(QFileInfo(abertos.arquivos.front()).fileName().startsWith("Boletos-")) << abertos.arquivos.front().toStdString();
    // The run hands its work over under keys 7 and 9; rows left there would be picked up by the
    // next use of those keys.
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA.CLAUSULA_IN WHERE CHAVE IN (7, 9)"), 0);
}

// Calls gerarNFSe directly, without a send, and reads the text it leaves in rps.NFe. The outcome
// depends on two inputs together: the stored preference and the combo's entry.
TEST_F(NFSeServidor, TheRpsTextCarriesThePrinterOnlyWhenTheFormsRuleSaysSo)
{
    const struct {
        const char* caso;
        int preferencia;   // -1: no preference row
        // Entry 0 is the server's default printer and 1 is EXPEDICAO-01, in the order in which the
        // list is filled below.
        int indice;        // the printer combo's entry
        bool linha;
    } casos[] = {
        {"no preference", -1, 1, false},
        {"preference off", 0, 1, false},
        {"on, the server's default printer", 1, 0, false},
        {"on, another printer", 1, 1, true},
        // A value this form never writes keeps the stored printer whatever the combo shows.
        {"another value, the server's default printer", 2, 0, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        naAbaNFSe({kNFSe1}, {kNFSe1}, [&](TF_eDoc& f) {
            data::Query& p = f.Q_UsuarioPreferencias;
            // A closed query stands for a user without preferences.
            if (c.preferencia < 0) {
                p.Close();
            } else {
                // Edit is called just from the browsing state; a dataset already being edited or
                // inserted into takes the values as it is.
                if (p.State() == data::DataSetState::Browse) p.Edit();
                p.FieldByName("UTILIZA_IMPRESSAO_EDOC").SetAsInteger(c.preferencia);
                p.FieldByName("IMPRESSORA").SetAsString("EXPEDICAO-01");
                // The row's user is taken from the query's own parameter, so the posted preference
                // belongs to the user the form looked up.
                p.FieldByName("ID_ENTIDADE").SetAsFloat(p.ParamByName("id_entidade").AsFloat());
                p.Post();
            }
            // The list has to be filled before the index is chosen, since the index refers to its
            // entries.
            f.ComboBoxImpressoras->SetItems({"Padrao", "EXPEDICAO-01"});
            f.ComboBoxImpressoras->SetItemIndex(c.indice);
            edoc_control::TNFe rps;
            rps.id_nota = kNFSe1;
            ui::run([&] { f.gerarNFSe(rps); });
            // An assertion, not an expectation, because the optional is dereferenced next; it
            // leaves the lambda at once if no text was made.
            ASSERT_TRUE(rps.NFe.has_value());
            EXPECT_EQ(rps.NFe->contains("IMPRESSORA=EXPEDICAO-01"), c.linha) << rps.NFe->join('\n').toStdString();
            // The text of a single RPS starts at its own opening; the formato and padrao heading
            // belongs to the lot.
            EXPECT_EQ(rps.NFe->first(), "INCLUIRRPS");
            EXPECT_TRUE(rps.NFe->contains("SALVARRPS"));
        });
    }
}

// Note 501 must produce no receivable block and note 503, with two receivables, must produce two.
TEST_F(NFSeServidor, TheMunicipalLayoutWritesReceivablesOnlyForTwoOrMore)
{
    QSettings s(QDir(host.path()).filePath(QStringLiteral("eDocManager.ini")), QSettings::IniFormat);
    // Written in lower case while cidade() gives capitals, so the layout is chosen just if the
    // comparison ignores case.
    s.setValue(QStringLiteral("NFSe/CidadeMunicipal"), cidade().toLower());
    // s lives until the end of the test, so its destructor would write the value too late for the
    // form.
    s.sync();
    erp::seedNFSe(*conn, 997103, 503, "D", 2);
    for (const auto& [id, faturas] : {std::pair{kNFSe1, 0}, std::pair{997103, 2}}) {
        SCOPED_TRACE(id);
        // The init captures are needed because id and faturas are structured bindings, which C++17
        // does not let a lambda capture by name alone.
        naAbaNFSe({id}, {id}, [&, id = id, faturas = faturas](TF_eDoc& f) {
            edoc_control::TNFe rps;
            rps.id_nota = id;
            ui::run([&] { f.gerarNFSe(rps); });
            ASSERT_TRUE(rps.NFe.has_value());
            const QStringList& t = *rps.NFe;
            EXPECT_EQ(t.count("INCLUIRFATURA"), faturas) << t.join('\n').toStdString();
            EXPECT_EQ(t.count("INCLUIRSERVICO"), 1);
            EXPECT_TRUE(t.contains("Descricao=Frete e armazenagem refrigerada"));
            EXPECT_TRUE(t.contains("idIntegracao=" + QString::number(id)));
            // Receivables are named by note number and position, so 503/2 is the second one of
            // note 503.
            if (faturas) EXPECT_TRUE(t.contains("NumFatura=503/2")) << t.join('\n').toStdString();
            // The lot of this city goes without the general standard.
            EXPECT_FALSE(t.join('\n').contains("padrao="));
        });
    }
}

// ---- the replies ----

TEST(NFSeRetorno, TheLineIsReadByPositionAndTheCityWordsBecomeLetters)
{
    // Status words are read in either case. REGISTRADA depends on the message: without one the
    // note goes back to typing, with "Lote em processamento" it stays in processing. A word with
    // no letter of its own, such as ENVIADA, is passed on unchanged.
    const struct {
        const char* linha;
        const char* situacao;
    } casos[] = {
        {"P1|997101|Autorizada|AUTORIZADA|N||||501|A1|", "A"},
        {"P1|997101|Cancelada|cancelada|N||06/03/2024 09:30:00||501|A1|C1", "C"},
        {"P1|997101||REGISTRADA|N||||501|A1|", "D"},
        {"P1|997101||Pendente|N||||501|A1|", "D"},
        {"P1|997101|Lote em processamento|REGISTRADA|N||||501|A1|", "P"},
        {"P1|997101|Rejeicao|REJEITADA|N||||501|A1|", "D"},
        {"P1|997101||ENVIADA|N||||501|A1|", "ENVIADA"},
    };
    for (const auto& c : casos) {
        // A fresh record per line, so a field the reader failed to fill could not be hidden by the
        // previous line's value.
        U_NORVA::TRetornoManager r;
        edoc_control::lerLinhaRetornoNFSe(QString::fromUtf8(c.linha), QStringLiteral("|"), r);
        EXPECT_EQ(r.situacao, c.situacao) << c.linha;
        EXPECT_EQ(r.chaveAcesso, "997101");
        EXPECT_EQ(r.numero_documento, "501");
        EXPECT_EQ(r.serie_documento, "A1");
    }
    U_NORVA::TRetornoManager r;
    // Different values in the two date fields show their order: the cancellation's date comes
    // before the authorisation's. The line begins with the protocol and ends with the
    // cancellation's protocol.
    edoc_control::lerLinhaRetornoNFSe("P9|7|m|CANCELADA|S|a@b|06/03/2024 09:30:00|05/03/2024 14:07:09|12|B|C9", "|", r);
    EXPECT_EQ(r.protocolo, "P9");
    EXPECT_EQ(r.dataCancelamento, "06/03/2024 09:30:00");
    EXPECT_EQ(r.dataAutorizacao, "05/03/2024 14:07:09");
    EXPECT_EQ(r.protocoloCancelamento, "C9");
}

TEST_F(NFSeServidor, AReplyWhoseIntegrationIdIsNoNumberIsOneRedLineAndNothingIsWritten)
{
    // All three steps of the send get a scripted reply, and ABC stands where the integration id
    // belongs in both the lot's reply and the consultation.
    servidor.proxima("POST", "/ManagerAPIWeb/nfse/envia", Resposta{200, "77|ABC|RPS recebido"});
    servidor.proxima("POST", "/ManagerAPIWeb/nfse/resolve", Resposta{200, "OK"});
    servidor.proxima("GET", "/ManagerAPIWeb/nfse/consulta", Resposta{200, "P1|ABC|Autorizada|AUTORIZADA|N||||501|A1|"});
    naAbaNFSe({kNFSe1}, {kNFSe1}, [&](TF_eDoc& f) {
        ui::run([&] { f.btnEnviaClick(f.btnEnvia); });
        EXPECT_EQ(corDaLinha(*f.RichProgresso, "'ABC' não é um valor inteiro válido"), ui::toQColor(ui::clRed))
            << f.RichProgresso->Lines().join('\n').toStdString();
    });
    // The note was created in typing, so P comes from the send itself; the unreadable reply
    // neither authorises it nor returns it to typing.
    EXPECT_EQ(situacao(kNFSe1), "P");
}

// ---- resolve ----

TEST_F(NFSeServidor, AResolveTriesTheIntegrationIdThenNumberAndSeriesAndOtherwiseBackToTyping)
{
    // Both notes start in processing, so A and D at the end are each a change made by the resolve.
    exec("UPDATE NORVA_NFE.NOTA_FISCAL SET SITUACAO = 'P' WHERE ID_NOTA_FISCAL IN (997101, 997102)");
    // 501 the server has as authorised; 502 it does not know at all.
    servidor.rpsNFSe(QString::number(kNFSe1), "501", "A1", "AUTORIZADA");
    naAbaNFSe({kNFSe1, kNFSe2}, {kNFSe1, kNFSe2}, [&](TF_eDoc& f) {
        ui::run([&] { f.btnResolveClick(f.btnResolve); });
        const QStringList linhas = f.RichProgresso->Lines();
        EXPECT_TRUE(linhas.contains("  NFSe não localizada, envie-a novamente...")) << linhas.join('\n').toStdString();
        EXPECT_EQ(corDaLinha(*f.RichProgresso, "NFS-e: 501"), ui::toQColor(ui::clGreen));
        // The send and resolve reset the status display first.
        EXPECT_EQ(f.lblAmbiente->text(), "Produção");
        EXPECT_EQ(f.lblSefaz->text(), "-");
    });
    EXPECT_EQ(situacao(kNFSe1), "A");
    // Back in typing the note can be sent again, which is what the red-line message asks of the
    // user.
    EXPECT_EQ(situacao(kNFSe2), "D");
    QStringList filtros;
    for (const Requisicao& r : pedidos("nfse/consulta")) filtros << r.parametro("Filtro");
    // Note 501 is found at the first attempt, so it has one filter. Note 502 is tried by
    // integration id, then by CNPJ, number and series, and only then given up.
    EXPECT_EQ(filtros, (QStringList{"idintegracao=997101", "idintegracao=997102",
                                    "cnpj=" + cnpj() + " and nrps=502 and serie=A1"}));
    // The resolve asks and never sends: a note unknown to the server waits for the user.
    EXPECT_EQ(pedidos("POST", "nfse/envia"), 0);
    todosOsPedidosComLogin();
}

// ---- e-mail ----

TEST_F(NFSeServidor, TheEmailGoesOnlyForAuthorisedOrCancelledNotesToEachBillingAddress)
{
    exec("UPDATE NORVA_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL = 997101");
    // The handle is assigned by the fake server and kept to be compared with the one in the e-mail
    // request.
    const QString handle = servidor.rpsNFSe(QString::number(kNFSe1), "501", "A1", "AUTORIZADA");
    // One authorised and one in typing: refused, naming the one in typing.
    naAbaNFSe({kNFSe1, kNFSe2}, {kNFSe1, kNFSe2}, [&](TF_eDoc& f) { ui::run([&] { f.btnReenviaClick(f.btnReenvia); }); });
    EXPECT_FALSE(dialogs.Texts().filter("Para a(s) NFSe(s) 502 selecionada(s) não é permitido envio de email!").isEmpty())
        << dialogs.Texts().join('\n').toStdString();
    // One note in the wrong state stops the whole selection, so the authorised 501 is not mailed
    // either.
    EXPECT_EQ(pedidos("POST", "nfse/email"), 0);

    // Clearing removes the refusal's text and the registered handlers together, so the key
    // dialog's handler goes back in before the confirmation is answered.
    dialogs.Clear();
    ModalChave();
    dialogs.Answer(ui::mrYes);   // "Deseja reenviar o email da NFS-e?"
    // Note 502 is still listed but not ticked, which shows that the state check looks at the
    // ticked notes alone.
    naAbaNFSe({kNFSe1, kNFSe2}, {kNFSe1}, [&](TF_eDoc& f) {
        ui::run([&] { f.btnReenviaClick(f.btnReenvia); });
        EXPECT_EQ(corDaLinha(*f.RichProgresso, "E-mail enviado! Nota: 501 ! Destinatário :MERCADO BOA VISTA LTDA"),
                  ui::toQColor(ui::clGreen))
            << f.RichProgresso->Lines().join('\n').toStdString();
    });
    const auto emails = pedidos("nfse/email");
    ASSERT_EQ(emails.size(), 1u);
    EXPECT_EQ(emails[0].campo("EmailTomador"), "fiscal@mercadoboavista.com.br");
    EXPECT_EQ(emails[0].campo("Handle"), handle);
    EXPECT_EQ(emails[0].campo("CNPJ"), cnpj());
    // The e-mail uses the company's own city, not the resolve or discard names of the ini.
    EXPECT_EQ(emails[0].campo("NomeCidade"), cidade());
    EXPECT_EQ(emails[0].campo("Assunto"), "Envio de Nota de Serviço Eletronica - 501");
    // The whole text is one encoded piece: no "=" or "&" of its own reaches the body.
    EXPECT_FALSE(emails[0].corpo.contains('=')) << emails[0].corpo.toStdString();
    todosOsPedidosComLogin();
}

// ---- cancellation ----

TEST_F(NFSeServidor, ACancellationIsBookedOnlyWhenTheServerReportsTheNfseCancelled)
{
    // The rows separate three outcomes: confirmed, with one booking; refused, with the note still
    // authorised; and unknown, with the note in processing.
    const struct {
        const char* caso;
        std::function<void()> prepara;
        const char* situacao;
        // Rows expected in NOTA_FISCAL_CANCELAMENTO for the note.
        int reservas;
        const char* linha;
        bool vermelha;
        // A refusal in the normal reply format is reported just in the progress box, while an
        // exception reply or a lost answer also raises the error box. State A alone therefore does
        // not tell whether the box appeared.
        bool caixaErro;   // the cancellation's error box
    } casos[] = {
        {"cancelled", [] {}, "C", 1, "Cancelamento de NFSe feito com sucesso!", false, false},
        // A definite refusal: still authorised, and said in red.
        {"refused by the server", [&] { servidor.proxima("POST", "/ManagerAPIWeb/nfse/cancela", Resposta{200, "|539|Rejeicao: prazo de cancelamento expirado"}); },
         "A", 0, "Rejeicao: prazo de cancelamento expirado", true, false},
        {"an exception reply", [&] { servidor.proxima("POST", "/ManagerAPIWeb/nfse/cancela", Resposta{200, "EXCEPTION|EspdManException|Prefeitura indisponivel"}); },
         "A", 0, "Prefeitura indisponivel", true, true},
        // Sent and not answered, or answered and not confirmed: perhaps cancelled, so the note
        // waits in processing for the resolve and nothing is booked yet.
        {"the server drops the reply", [&] { servidor.proxima("POST", "/ManagerAPIWeb/nfse/cancela", Resposta{200, "", "text/html", 0, true}); },
         "P", 0, "A NFe continua em processamento: utilize o Resolve para saber se foi cancelada.", true, true},
        {"the consultation after it fails", [&] { servidor.proxima("GET", "/ManagerAPIWeb/nfse/consulta", Resposta{200, "", "text/html", 0, true}); },
         "P", 0, "A NFe continua em processamento: utilize o Resolve para saber se foi cancelada.", true, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // Bookings of an earlier row would otherwise be counted in this one.
        exec("DELETE FROM NORVA_NFE.NOTA_FISCAL_CANCELAMENTO");
        exec("UPDATE NORVA_NFE.NOTA_FISCAL SET SITUACAO = 'A', NUMERO_PROTOCOLO = 'NFSE997101', "
             "NUMERO_PROTOCOLO_CANCELAMENTO = NULL, DATA_CANCELAMENTO = NULL WHERE ID_NOTA_FISCAL = 997101");
        servidor.limpaRoteiro();
        servidor.limpaNFSe();
        // Must follow limpaNFSe, which would remove it again. The fake server needs the authorised
        // RPS in order to cancel it.
        servidor.rpsNFSe(QString::number(kNFSe1), "501", "A1", "AUTORIZADA");
        naAbaNFSe({kNFSe1}, {kNFSe1}, [&](TF_eDoc& f) {
            dialogs.Clear();
            ModalChave();
            // Scripted once the form is open, so the opening cannot use up a reply meant for the
            // cancellation or its consultation.
            c.prepara();
            dialogs.Answer(ui::mrYes);
            dialogs.OnModal("F_eDocCancelamento", [&](ui::Form& d) {
                auto& dialogo = static_cast<edoc_control::TF_eDocCancelamento&>(d);
                // The justification is typed before the dialog is left, since the cancellation
                // takes it from there.
                dialogo.MemoJustificativaCancelamento->setPlainText("Servico faturado em duplicidade");
                dialogo.B_Sair->Click();
            });
            // The log of replication calls grows over the whole test, so its length is noted and
            // just the calls after it are examined.
            const std::size_t replicacao = erp::chamadasReplicacao(*conn).size();
            ui::run([&] { f.btnCancelaClick(f.btnCancela); });
            const QStringList linhas = f.RichProgresso->Lines();
            if (c.linha) {
                EXPECT_FALSE(linhas.filter(QString::fromUtf8(c.linha)).isEmpty()) << linhas.join('\n').toStdString();
                EXPECT_EQ(corDaLinha(*f.RichProgresso, QString::fromUtf8(c.linha)),
                          ui::toQColor(c.vermelha ? ui::clRed : ui::clGreen));
            }
            const std::vector<std::string> chamadas = erp::chamadasReplicacao(*conn);
            const std::vector<std::string> novas(chamadas.begin() + std::ptrdiff_t(replicacao), chamadas.end());
            // Replication mode is switched on and off again around the booking. With 2 calls
            // logged before and 4 after, the last two must be enable and disable; without a
            // booking there must be no new call.
            const std::vector<std::string> esperadas =
                std::string(c.situacao) == "C" ? std::vector<std::string>{"enable", "disable"} : std::vector<std::string>{};
            EXPECT_EQ(novas, esperadas);
        });
        EXPECT_EQ(situacao(kNFSe1), c.situacao);
        EXPECT_EQ(int(number("SELECT COUNT(*) FROM NORVA_NFE.NOTA_FISCAL_CANCELAMENTO WHERE ID_NOTA_FISCAL = 997101")), c.reservas);
        EXPECT_EQ(!dialogs.Texts().filter("Ocorreu um erro durante o cancelamento da NFe.").isEmpty(), c.caixaErro);
        // The mode must be off at the end of every row, including those that failed.
        EXPECT_FALSE(erp::modoReplicacao(*conn));
        if (std::string(c.situacao) == "C") {
            // Built by the fake server like the authorisation's protocol: CANC followed by the
            // integration id.
            EXPECT_EQ(coluna(kNFSe1, "NUMERO_PROTOCOLO_CANCELAMENTO"), "CANC997101");
            EXPECT_FALSE(coluna(kNFSe1, "DATA_CANCELAMENTO").isEmpty());
        }
        const auto cancela = pedidos("nfse/cancela");
        // Exactly one request, also where the reply was lost: the cancellation is not repeated on
        // its own.
        ASSERT_EQ(cancela.size(), 1u);
        EXPECT_EQ(cancela[0].campo("NomeCidade"), cidade());
        EXPECT_EQ(cancela[0].campo("SerieRPS"), "A1");
        EXPECT_EQ(cancela[0].campo("NumRPS"), "501");
        EXPECT_EQ(cancela[0].campo("IDIntegracao"), "997101");
        EXPECT_EQ(cancela[0].campo("CNPJ"), cnpj());
        EXPECT_EQ(cancela[0].campo("Grupo"), "GRUPO 1");
        todosOsPedidosComLogin();
    }
}

// A cancellation whose reply was lost leaves the note in processing; the resolve that then
// finds it cancelled at the server books the cancellation, once.
TEST_F(NFSeServidor, TheResolveAfterALostCancellationReplyBooksItOnce)
{
    exec("DELETE FROM NORVA_NFE.NOTA_FISCAL_CANCELAMENTO");
    exec("UPDATE NORVA_NFE.NOTA_FISCAL SET SITUACAO = 'A', NUMERO_PROTOCOLO = 'NFSE997101' WHERE ID_NOTA_FISCAL = 997101");
    servidor.rpsNFSe(QString::number(kNFSe1), "501", "A1", "AUTORIZADA");
    naAbaNFSe({kNFSe1}, {kNFSe1}, [&](TF_eDoc& f) {
        dialogs.Answer(ui::mrYes);
        dialogs.OnModal("F_eDocCancelamento", [&](ui::Form& d) {
            auto& dialogo = static_cast<edoc_control::TF_eDocCancelamento&>(d);
            dialogo.MemoJustificativaCancelamento->setPlainText("Servico faturado em duplicidade");
            dialogo.B_Sair->Click();
        });
        // The fourth and fifth values make the server take the request and drop the connection
        // without answering, as in the table of cancellations above.
        servidor.proxima("POST", "/ManagerAPIWeb/nfse/cancela", Resposta{200, "", "text/html", 0, true});
        ui::run([&] { f.btnCancelaClick(f.btnCancela); });
    });
    // The rest of the test needs this state: the resolve must start from a note in processing with
    // nothing booked.
    ASSERT_EQ(situacao(kNFSe1), "P");
    EXPECT_EQ(int(number("SELECT COUNT(*) FROM NORVA_NFE.NOTA_FISCAL_CANCELAMENTO WHERE ID_NOTA_FISCAL = 997101")), 0);
    // The city cancelled it after all.
    servidor.limpaNFSe();
    // The same RPS returns with the city's later status, so the resolve learns of the cancellation
    // from the consultation.
    servidor.rpsNFSe(QString::number(kNFSe1), "501", "A1", "CANCELADA");
    QStringList linhas;
    naAbaNFSe({kNFSe1}, {kNFSe1}, [&](TF_eDoc& f) {
        ui::run([&] { f.btnResolveClick(f.btnResolve); });
        linhas = f.RichProgresso->Lines();
    });
    EXPECT_EQ(situacao(kNFSe1), "C") << linhas.join('\n').toStdString();
    // Exactly one booking: the lost attempt left none, and the resolve adds the single row.
    EXPECT_EQ(int(number("SELECT COUNT(*) FROM NORVA_NFE.NOTA_FISCAL_CANCELAMENTO WHERE ID_NOTA_FISCAL = 997101")), 1);
}

// ---- XML export ----

TEST_F(NFSeServidor, TheXmlExportAsksTheServerAndWritesTheFileByNumber)
{
    exec("UPDATE NORVA_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL = 997101");
    // The stored export number must come out as NInicial in the request below.
    exec("UPDATE NORVA_NFE.PARAMETROS SET NFSE_NUMERO_EXPORTACAO = '77' WHERE CODIGO_EMPRESA = 1");
    QTemporaryDir pasta;
    naAbaNFSe({kNFSe1}, {kNFSe1}, [&](TF_eDoc& f) {
        dialogs.Answer(ui::mrYes);   // "Deseja realmente Exportar o XML?"
        // The answers are consumed by different dialogs: the confirmation takes mrYes and the
        // folder question takes this path.
        dialogs.AnswerText(pasta.path());
        ui::run([&] { f.exportarXmlFacade(); });
        EXPECT_FALSE(f.RichProgresso->Lines().filter("Xml gerado com Sucesso").isEmpty())
            << f.RichProgresso->Lines().join('\n').toStdString() << dialogs.Texts().join('\n').toStdString();
    });
    const auto pedido = pedidos("nfse/exportaxml");
    ASSERT_EQ(pedido.size(), 1u);
    EXPECT_EQ(pedido[0].campo("DtInicial"), "10/12/2026");
    EXPECT_EQ(pedido[0].campo("NInicial"), "77");
    EXPECT_EQ(pedido[0].campo("Tipo"), "EMISSAO");
    EXPECT_EQ(pedido[0].campo("CNPJ"), cnpj());
    // Named after the note's number, 501, and neither its id 997101 nor the export number 77.
    QFile arquivo(QDir(pasta.path()).filePath("501.xml"));
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    // Written in the ANSI code page: the "ç" is one byte.
    EXPECT_TRUE(arquivo.readAll().contains("Servi\xe7os"));
}

// ---- the in-process form ----

TEST_F(NFSeServidor, TheInProcessFormSendsItsNfseThroughTheSameServerPath)
{
    // With this parameter the factory is expected to return the in-process form instead of the one
    // the other tests open.
    exec("UPDATE NORVA_NFE.PARAMETROS SET MENSAGEIRO = 'N' WHERE CODIGO_EMPRESA = 1");
    U_NORVA::LimpaClausulaIn(kChaveEntrada);
    // The key is filled by hand because naAbaNFSe works on a TF_eDoc, and this test needs the
    // other form class.
    U_NORVA::InsereClausulaIn(kChaveEntrada, double(kNFSe1));
    std::shared_ptr<edoc_control::IImplementsEdoc> g = edoc_control::CriarGerenciadorEdoc(0, 1);
    // Gives null if the factory returned another form. The pointer owns nothing, so g has to stay
    // alive while form is used.
    auto* form = dynamic_cast<TF_eDoc_Nativo*>(g.get());
    ASSERT_NE(form, nullptr);
    bool mostrado = false;
    // Registered before the entry is called, because the form is shown modally and the action has
    // to run during that call.
    dialogs.OnModal("F_eDoc_Nativo", [&](ui::Form&) {
        mostrado = true;
        servidor.limpaRequisicoes();
        ui::run([&] { form->btnEnviaClick(form->btnEnvia); });
        EXPECT_EQ(corDaLinha(*form->RichProgresso, "NFS-e: 501 : NFS-e autorizada"), ui::toQColor(ui::clGreen))
            << form->RichProgresso->Lines().join('\n').toStdString();
    });
    g->gerenciarNFSe(kChaveEntrada);
    // Without this check a form that never opened would show up just as confusing failures in the
    // checks below.
    ASSERT_TRUE(mostrado);
    EXPECT_EQ(situacao(kNFSe1), "A");
    EXPECT_EQ(pedidos("POST", "nfse/envia"), 1);
    EXPECT_EQ(pedidos("POST", "nfse/resolve"), 1);
    todosOsPedidosComLogin();
}

}  // namespace

// The NFS-e entry asks the certificate's expiry of the NFS-e, for the city of the company's
// parameters, after the login, and shows its date.
TEST_F(NFSeServidor, TheEntryAsksTheNfseCertificatesExpiryForTheCompanysCity)
{
    // The entry is opened through naTela and not naAbaNFSe, which would drop the very requests
    // made while opening that are examined here.
    servidor.limpaRequisicoes();
    U_NORVA::LimpaClausulaIn(kChaveEntrada);
    U_NORVA::InsereClausulaIn(kChaveEntrada, double(kNFSe1));
    naTela([](edoc_control::IImplementsEdoc& g) { g.gerenciarNFSe(kChaveEntrada); },
           [&](TF_eDoc& f) {
               int pedidos = 0;
               for (const auto& r : servidor.requisicoes()) {
                   // The path serves more than one question, so the request's target must also
                   // name the certificate's expiry.
                   if (!r.caminho.endsWith("/nfse/modo") || !r.alvo.contains("GETVENCIMENTOCERTIFICADO")) continue;
                   ++pedidos;
                   // Checked first because two empty names would be equal in the comparison that
                   // follows.
                   EXPECT_FALSE(r.parametro(QStringLiteral("nomecidade")).isEmpty()) << r.alvo.toStdString();
                   EXPECT_EQ(r.parametro(QStringLiteral("nomecidade")), f.Q_Parametros.FieldByName(QStringLiteral("CIDADE")).AsString());
                   // Carrying the session's cookie shows that the question came after the login.
                   EXPECT_EQ(r.cookie, cookie());
               }
               EXPECT_EQ(pedidos, 1);
               EXPECT_EQ(f.lblInfoDataCertificado->text(), "31/12/2099 23:59:59");
           });
}
