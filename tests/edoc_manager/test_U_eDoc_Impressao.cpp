// The document-server manager's printing, preview, XML export and e-mail through the fake
// server: the PDFs the server points at are fetched into the temporary folder and merged in
// the selection's order, a download the server botches writes nothing, the printer of the
// user's preference travels with the print requests, and each billing address of a note's
// recipient gets its own e-mail request.

#include "ServidorFormFixture.h"
#include "support/ArquivosAbertos.h"

#include "erp/seed/SeedExpedicao.h"
#include "erp/seed/SeedManager.h"
#include "framework/U_Preview.h"
#include "platform/files/PastaTrabalho.h"
#include "platform/report/ReportViewer.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSettings>

using namespace servidortest;

namespace {

// Fixture for the server form's output paths. It gives each test a temporary folder of its own and
// two ways to a form: company 1 through the inherited server, and company 3 through `servidor3`,
// which naRomaneio creates. What a test checks afterwards comes from the servers' request logs,
// the files under `raiz`, the files recorded in `abertos` and the dialogs' texts.
class ImpressaoServidor : public ServidorForm {
protected:
    // The old TMPDIR is read in the initialiser list, before the body overwrites it; reading it
    // later would save the test's own folder and the destructor would restore the wrong value.
    ImpressaoServidor() : antes(qgetenv("TMPDIR"))
    {
        // The temporary folder of this test only: what lands there, and nowhere else, is seen.
        qputenv("TMPDIR", raiz.filePath("tmp").toLocal8Bit());
        // Setting the variable does not create the folder, so it is made here, before a form can
        // write to it.
        QDir().mkpath(raiz.filePath("tmp"));
        // Both options start switched off, whatever the seed holds; the tests that need the
        // cancelled stamp or PDF printing turn them on themselves.
        exec("UPDATE NORVA_NFE.PARAMETROS SET IMPRIME_DOCUMENTO_PDF = 0, NFE_TARJA_CANCELADA = 0 WHERE CODIGO_EMPRESA = 1");
    }
    ~ImpressaoServidor() override
    {
        // qgetenv gives an empty array both for an unset variable and for one set to nothing, so
        // an empty value is put back as unset. This body runs before `raiz` is destroyed, so
        // TMPDIR stops pointing at the folder before the folder is removed.
        if (antes.isEmpty()) qunsetenv("TMPDIR");
        else qputenv("TMPDIR", antes);
    }
    // Two authorised notes of company 1 in the selection's order, each known to the server.
    std::vector<int> autorizadas(int n)
    {
        // Returns at most `n` ids, and fewer when the seed has fewer matching notes, so callers
        // assert the size before they index the result.
        std::vector<int> ids;
        data::Query q(QStringLiteral("Data_Base"));
        // The ORDER BY is the same as in naRomaneio, so "first" and "second" mean the same in both
        // helpers.
        q.SQL.Add("SELECT ID_NOTA_FISCAL FROM NORVA_NFE.NOTA_FISCAL WHERE SITUACAO = 'A' AND EMITENTE = 0 "
                  "AND CODIGO_EMPRESA = 1 AND LENGTH(CHAVE_ACESSO) = 44 ORDER BY DATA_CRIACAO, SERIE, ESPECIE, NUMERO_DOCUMENTO");
        q.Open();
        for (; !q.Eof() && int(ids.size()) < n; q.Next()) ids.push_back(q.FieldByName("ID_NOTA_FISCAL").AsInteger());
        // Each note is registered under its access key with status 100, so the server's record
        // agrees with the 'A' in the database.
        for (int id : ids) servidor.documento(chave(id), linhaServidor(id, "100", "Autorizado o uso da NF-e", "AUTORIZADA"));
        return ids;
    }
    // Company 3's romaneio with both its notes authorised, through a server of its own login;
    // `acao` runs with every note ticked. The notes in the selection's order.
    std::vector<int> naRomaneio(const std::function<void(TF_eDoc&)>& acao)
    {
        QString cnpj3 = scalar("SELECT CGC FROM NORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 3").toString();
        // The login is built from the digits alone, so any punctuation kept in the company's CGC
        // column is dropped before the fake server is given it.
        cnpj3.remove(QRegularExpression(QStringLiteral("[^0-9]")));
        // Each call replaces the server, and the parameters below then take the new port. A test
        // that calls this helper twice therefore starts the second run with a new request log and
        // none of the answers or files set on the first server.
        servidor3 = std::make_unique<FakeManagerServer>(fakes::manager::Login{cnpj3, "DEMO", "norva", senha});
        exec("UPDATE NORVA_NFE.PARAMETROS SET EDOC_HOST = 'http://127.0.0.1', EDOC_PORTA = :1, EDOC_GRUPO = 'DEMO', "
             "EDOC_USUARIO = 'norva', EDOC_SENHA = :2, EDOC_DELIMITADOR = '|', IMPRIME_DOCUMENTO_PDF = 0 "
             "WHERE CODIGO_EMPRESA = 3",
             {data::Value(servidor3->porta()), data::Value(senha)});
        exec("UPDATE NORVA_VEN.PARAMETROS SET UTILIZA_NFE = 1 WHERE CODIGO_EMPRESA = 3");
        // Authorises every note of the romaneio, including the two whose seeded names say typing
        // and processing; without this the print and export tests would meet notes in other
        // situations.
        exec("UPDATE NORVA_NFE.NOTA_FISCAL SET SITUACAO = 'A', FORMA_EMISSAO = 1 WHERE SEQUENCIAL_ROMANEIO = :1",
             {data::Value(erp::kManagerRomaneio)});
        std::vector<int> ids;
        data::Query q(QStringLiteral("Data_Base"));
        // The ids are read back through a query rather than returned as constants, because which
        // of the two comes first depends on the sort columns. Callers compare against ids[0] and
        // ids[1].
        q.SQL.Add("SELECT ID_NOTA_FISCAL FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL IN (:1, :2)"
                  " ORDER BY DATA_CRIACAO, SERIE, ESPECIE, NUMERO_DOCUMENTO");
        q.ParamByName("1").SetAsInteger(erp::kManagerNotaDigitacao);
        q.ParamByName("2").SetAsInteger(erp::kManagerNotaProcessamento);
        q.Open();
        for (; !q.Eof(); q.Next()) ids.push_back(q.FieldByName("ID_NOTA_FISCAL").AsInteger());
        for (int id : ids) servidor3->documento(chave(id), linhaServidor(id, "100", "Autorizado o uso da NF-e", "AUTORIZADA"));
        // The list under key 14 is emptied first, so the form opens on this romaneio alone and not
        // also on one left by an earlier call.
        U_NORVA::LimpaClausulaIn(14);
        U_NORVA::InsereClausulaIn(14, double(erp::kManagerRomaneio));
        std::shared_ptr<edoc_control::IImplementsEdoc> g = edoc_control::CriarGerenciadorEdoc(0, 3);
        auto* form = dynamic_cast<TF_eDoc*>(g.get());
        if (!form) {
            // ASSERT_NE cannot be used here, since it returns without a value and this method
            // returns a vector; the failure is recorded by hand and the method leaves before the
            // null form is used.
            ADD_FAILURE() << "no server form for company 3";
            return ids;
        }
        bool mostrado = false;
        // The handler is registered before gerenciarRomaneio, which runs it while the form is
        // open. `mostrado` proves that it ran; otherwise the expectations inside `acao` would be
        // skipped without a failure.
        dialogs.OnModal("F_eDoc", [&](ui::Form&) {
            mostrado = true;
            data::Query& r = form->Q_Romaneio;
            for (r.First(); !r.Eof(); r.Next()) {
                r.Edit();
                r.FieldByName("SEL").SetAsInteger(1);
                r.Post();
            }
            // Cleared after the form has opened and the notes are ticked, so the counts of
            // pedidos3 cover only what `acao` caused.
            servidor3->limpaRequisicoes();
            acao(*form);
        });
        g->gerenciarRomaneio();
        EXPECT_TRUE(mostrado);
        return ids;
    }
    // Counts requests whose method and whole path match, the path being given without its
    // "/ManagerAPIWeb/" prefix. naRomaneio must have run first, because `servidor3` is null until
    // then.
    int pedidos3(const QByteArray& metodo, const QByteArray& caminho)
    {
        int n = 0;
        for (const auto& r : servidor3->requisicoes()) n += r.metodo == metodo && r.caminho == "/ManagerAPIWeb/" + caminho;
        return n;
    }

    // Every file under the test's folder (the temporary folder and its parent).
    QStringList arquivos() const
    {
        // Hidden files and subfolders are included, so a partial download left under another name
        // would show as well. The sort makes two listings comparable with a plain ==, whatever
        // order the iterator visits them in.
        QStringList out;
        for (QDirIterator it(raiz.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
            out << QDir(raiz.path()).relativeFilePath(it.next());
        out.sort();
        return out;
    }
    QString temporario() const { return raiz.filePath("tmp"); }
    // The note cancelled in normal emission, as a cancellation leaves it.
    int cancelar(int id)
    {
        // Returns the id it was given, so a call can wrap the choice of the note, as in
        // cancelar(nfe("A")).
        exec("UPDATE NORVA_NFE.NOTA_FISCAL SET SITUACAO = 'C', FORMA_EMISSAO = 1 WHERE ID_NOTA_FISCAL = :1", {data::Value(id)});
        return id;
    }

    // Constructed before the constructor's body changes TMPDIR, so this folder is made under the
    // original temporary path and the test's "tmp" folder then sits inside it.
    QTemporaryDir raiz;
    QByteArray antes;
    std::unique_ptr<FakeManagerServer> servidor3;
    ArquivosAbertos abertos;
};

// The page sizes of a PDF, in the order its pages are written.
QList<QByteArray> paginas(const QString& arquivo)
{
    // Scans the raw file for MediaBox entries instead of parsing the PDF; Latin-1 maps each byte
    // to one character, so binary parts do not upset the search. "/MediaBox [0 0 595 842]" gives
    // "595x842". Boxes with a non-zero origin or fractional sizes are not matched, and a file that
    // cannot be opened gives an empty list, which fails a comparison with expected pages.
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QList<QByteArray> out;
    const QRegularExpression caixa(QStringLiteral("/MediaBox\\s*\\[\\s*0\\s+0\\s+(\\d+)\\s+(\\d+)\\s*\\]"));
    for (auto it = caixa.globalMatch(QString::fromLatin1(f.readAll())); it.hasNext();) {
        const auto m = it.next();
        out << (m.captured(1) + 'x' + m.captured(2)).toLatin1();
    }
    return out;
}

}  // namespace

// Serves two PDFs that differ in page orientation, previews both notes at once and reads the page
// sizes of the single file that was opened, so the merge order shows without reading any page
// text.
TEST_F(ImpressaoServidor, ThePreviewMergesTheDownloadedPdfsInTheSelectionsOrder)
{
    QString visto;
    const std::vector<int> ids = naRomaneio([&](TF_eDoc& f) {
        // The second note's DANFE lies on its side: the merged file tells which page came first.
        servidor3->arquivo(chave(erp::kManagerNotaDigitacao) + ".pdf", fakes::manager::pdfSimples({"DANFE", "primeira"}));
        // Swapping the two numbers turns the page on its side and keeps the byte length, so
        // offsets inside the generated PDF still point where they did.
        servidor3->arquivo(chave(erp::kManagerNotaProcessamento) + ".pdf",
                           fakes::manager::pdfSimples({"DANFE", "segunda"}).replace("595 842", "842 595"));
        f.btnPreview->Click();
        visto = tudoQueAparece(f);
    });
    ASSERT_EQ(ids.size(), 2u);
    // One opened file for two notes: had the PDFs been opened separately, this would be 2. The
    // assertion also guards the front() below.
    ASSERT_EQ(abertos.arquivos.size(), 1) << visto.toStdString();
    const QString aberto = abertos.arquivos.front();
    // A file of its own in the module's private folder, never in the shared temporary one.
    EXPECT_EQ(QFileInfo(aberto).absolutePath(), platform::files::PastaTrabalho());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Danfe\\d{14}-[A-Za-z0-9]{6}\\.pdf$")).match(QFileInfo(aberto).fileName()).hasMatch())
        << aberto.toStdString();
    EXPECT_TRUE(QDir(temporario()).entryList({QStringLiteral("*.pdf")}, QDir::Files).isEmpty());
    // The expected sizes follow the order the query gave. If ids[0] is the typing note, its
    // upright page comes first: 595x842, then 842x595; otherwise the pair is reversed.
    const QByteArray primeira = ids[0] == erp::kManagerNotaDigitacao ? "595x842" : "842x595";
    const QByteArray segunda = ids[0] == erp::kManagerNotaDigitacao ? "842x595" : "595x842";
    EXPECT_EQ(paginas(aberto), (QList<QByteArray>{primeira, segunda}));
    // Each DANFE was asked with its key, as a PDF, and fetched from the server.
    QStringList chaves;
    // The log keeps the order of arrival, so comparing the list of keys checks both that each note
    // was asked for once and that the requests followed the selection.
    for (const auto& r : servidor3->requisicoes())
        if (r.caminho == "/ManagerAPIWeb/nfe/imprime" && r.parametro("url") == "1" && r.parametro("ModoImpressao") == "PDF")
            chaves << r.parametro("ChaveNota");
    EXPECT_EQ(chaves, (QStringList{chave(ids[0]), chave(ids[1])}));
    for (int id : ids) {
        EXPECT_EQ(pedidos3("GET", "arquivos/" + chave(id).toLatin1() + ".pdf"), 1);
        // The single downloads stay in the working folder under their keys, beside the merged
        // file, after the preview has ended.
        EXPECT_TRUE(QFile::exists(platform::files::ArquivoTrabalho(chave(id) + ".pdf")));
    }
    EXPECT_TRUE(visto.contains("Donwload realizado com sucesso, abrindo arquivo ...")) << visto.toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// Each case makes the print route answer with a different file address, then checks the red
// message, whether the file was requested, and that no file appeared. Bad addresses must be
// refused before a download; a bad answer is refused after it, but before anything is written.
TEST_F(ImpressaoServidor, ADownloadTheServerBotchesWritesNothingAndIsSaidInRed)
{
    const std::vector<int> ids = autorizadas(1);
    ASSERT_EQ(ids.size(), 1u);
    const QString base = servidor.url() + "/ManagerAPIWeb/arquivos/";
    servidor.arquivo("pagina.pdf", "<html><body>Sessao expirada</body></html>");
    // The file exists on the server outside the expected folder, so the refusal of the "evil.pdf"
    // addresses has to come from the form's check of the address and not from a missing file.
    servidor.arquivo("../evil.pdf", fakes::manager::pdfSimples({"DANFE"}));
    // `mensagem` is only the part of the red line that identifies the reason. `baixa` tells the
    // two kinds of failure apart: a 404 or a non-PDF body is known only after asking, while
    // "..%2Fevil.pdf", which decodes to "../evil.pdf", is refused without a request.
    const struct {
        const char* caso;
        QString endereco;
        const char* mensagem;
        bool baixa;   // the file was asked for
    } casos[] = {
        {"404", base + "nao-existe.pdf", "HTTP 404", true},
        {"not a PDF", base + "pagina.pdf", "não devolveu um arquivo PDF", true},
        {"encoded folder part", base + "..%2Fevil.pdf", "nome inválido", false},
        {"dot-dot segment", base + "../evil.pdf", "nome inválido", false},
        {"backslash", base + "..%5Cevil.pdf", "nome inválido", false},
        {"another server", "http://127.0.0.2:1/ManagerAPIWeb/arquivos/x.pdf", "não pertence ao servidor", false},
    };
    // Taken once, before the first case, so a file left by one case would also fail those after
    // it.
    const QStringList antesDoCaso = arquivos();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        servidor.sempre("GET", "/ManagerAPIWeb/nfe/imprime", Resposta{200, c.endereco.toUtf8()});
        noServidor(ids, [&](TF_eDoc& f) {
            f.RichProgresso->Clear();
            f.btnPreview->Click();
            EXPECT_TRUE(corDaLinha(*f.RichProgresso, QString::fromUtf8(c.mensagem)) == QColor(Qt::red))
                << f.RichProgresso->Lines().join('\n').toStdString();
            EXPECT_FALSE(f.RichProgresso->Lines().join('\n').contains("Donwload realizado com sucesso"));
            // The button must be usable again after a failure, or the user could not retry without
            // reopening the form.
            EXPECT_TRUE(f.btnPreview->isEnabled());
        });
        // Each comparison adds 0 or 1. The expected counts are per case, so they depend on
        // noServidor starting each round with an empty request log.
        int pedidosArquivo = 0;
        for (const auto& r : servidor.requisicoes()) pedidosArquivo += r.caminho.contains("/arquivos/");
        EXPECT_EQ(pedidosArquivo, c.baixa ? 1 : 0);
        EXPECT_EQ(arquivos(), antesDoCaso);
        EXPECT_TRUE(abertos.arquivos.isEmpty());
    }
}

// Prints the same note with the preference off, with the first list entry and with the second, and
// reads the printer's name from the request. Only index 1 sends a name, "Expedicao Sul"; the other
// two cases send the parameter empty.
TEST_F(ImpressaoServidor, ThePrintRequestNamesThePreferredPrinterOnlyWhenOneIsChosen)
{
    const std::vector<int> ids = autorizadas(1);
    ASSERT_EQ(ids.size(), 1u);
    exec("UPDATE NORVA_NFE.PARAMETROS SET IMPRESSORAS_EDOC = 'Balcao;Expedicao Sul' WHERE CODIGO_EMPRESA = 1");
    const struct {
        bool usa;
        int indice;
        const char* impressora;
    } casos[] = {{false, -1, ""}, {true, 0, ""}, {true, 1, "Expedicao Sul"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.indice);
        // A marker that differs from every expected value, so a missing request is not mistaken
        // for one that carried an empty printer name.
        QString enviada = QStringLiteral("(nenhum pedido)");
        QByteArray alvo;
        noServidor(ids, [&](TF_eDoc& f) {
            f.CheckUtilizaImpressaoEdoc->SetChecked(c.usa);
            if (c.usa) f.ComboBoxImpressoras->SetItemIndex(c.indice);
            f.btnImprime->Click();
            for (const auto& r : servidor.requisicoes())
                if (r.caminho == "/ManagerAPIWeb/nfe/imprime") {
                    enviada = r.parametro("Impressora");
                    // The raw target is kept beside the decoded parameter, because only there can
                    // one see that "Impressora=" is present when empty and that the space travels
                    // as %20.
                    alvo = r.alvo;
                    EXPECT_EQ(r.parametro("ModoImpressao"), "Impressora");
                    EXPECT_EQ(r.parametro("ChaveNota"), chave(ids[0]));
                }
            EXPECT_TRUE(dialogs.Texts().contains("Documentos impressos na impressora padrão!"))
                << dialogs.Texts().join('\n').toStdString();
        });
        EXPECT_EQ(enviada, QString::fromUtf8(c.impressora));
        EXPECT_TRUE(alvo.contains("Impressora=")) << alvo.toStdString();
        // The name travels encoded.
        if (c.indice == 1) EXPECT_TRUE(alvo.contains("Impressora=Expedicao%20Sul")) << alvo.toStdString();
    }
}

// In printer mode a note the server refuses to print is no print: its refusal in red with the
// server's words, an error box naming it, and the success box only for what was printed.
TEST_F(ImpressaoServidor, APrintTheServerRefusesIsAnErrorInRedAndNotCountedPrinted)
{
    // The server reports this refusal with status 200 and a body of three fields split by "|", so
    // the status alone would pass for a success. The last field is the text expected in the red
    // line.
    const Resposta recusa{200, "EXCEPTION|EspdManPrinterException|Impressora nao encontrada no servidor"};
    const auto caixaRecusa = [](const QString& numero) {
        return "Os Documentos " + numero + " não foram impressos! Verifique a mensagem em vermelho no campo Progresso!";
    };
    const auto vermelha = [](TF_eDoc& f, const QString& numero) {
        return corDaLinha(*f.RichProgresso, "Documento " + numero + " não impresso: Impressora nao encontrada no servidor") ==
               ui::toQColor(ui::clRed);
    };
    // The only note refused: no success box.
    const std::vector<int> ids = autorizadas(1);
    ASSERT_EQ(ids.size(), 1u);
    QStringList caixas;
    bool red = false;
    noServidor(ids, [&](TF_eDoc& f) {
        // Only the next request gets the refusal. That is what lets the romaneio part below refuse
        // the first note and still have the second one printed.
        servidor.proxima("GET", "/ManagerAPIWeb/nfe/imprime", recusa);
        dialogs.Clear();
        f.btnImprime->Click();
        caixas = dialogs.Texts();
        red = vermelha(f, coluna(ids[0], "NUMERO_DOCUMENTO"));
    });
    EXPECT_TRUE(red);
    // Comparing all the boxes joined, rather than searching for one, also proves that no success
    // box came with the refusal.
    EXPECT_EQ(caixas.join('|').toStdString(), caixaRecusa(coluna(ids[0], "NUMERO_DOCUMENTO")).toStdString());
    EXPECT_EQ(pedidos("GET", "nfe/imprime"), 1);

    // The first of a romaneio's two notes refused: the second is printed and said so.
    red = false;
    QString primeira;
    const std::vector<int> notas = naRomaneio([&](TF_eDoc& f) {
        servidor3->proxima("GET", "/ManagerAPIWeb/nfe/imprime", recusa);
        dialogs.Clear();
        f.btnImprime->Click();
        caixas = dialogs.Texts();
        // The cursor is put back on the first row before the number is read, since its position
        // after the print is not known here. The later comparison with notas[0] confirms that this
        // is the note the refusal hit.
        f.selecionarNFe()->First();
        primeira = f.selecionarNFe()->FieldByName("NUMERO_DOCUMENTO").AsString();
        red = vermelha(f, primeira);
    });
    ASSERT_EQ(notas.size(), 2u);
    EXPECT_EQ(primeira, coluna(notas[0], "NUMERO_DOCUMENTO"));
    EXPECT_TRUE(red);
    // One box carries both sentences, split by a line break. Two separate boxes would be joined
    // with "|" and fail this comparison.
    EXPECT_EQ(caixas.join('|').toStdString(),
              (caixaRecusa(primeira) + "\nOS outros Documentos Selecionados foram impressos!").toStdString());
    EXPECT_EQ(pedidos3("GET", "nfe/imprime"), 2);
}

// Exports twice into the same folder: first both notes succeed and give one file per access key,
// then the first request is refused and the run must end there, with no file and no second
// request.
TEST_F(ImpressaoServidor, TheXmlOfEachNoteIsWrittenByItsKeyAndAServerErrorStopsTheRun)
{
    QTemporaryDir pasta;
    QString log;
    const std::vector<int> ids = naRomaneio([&](TF_eDoc& f) {
        // The answers are queued before the click, because the dialogs open while the click is
        // still running: the confirmation first, then the folder.
        dialogs.Answer(ui::mrYes);
        dialogs.AnswerText(pasta.path());
        f.btnExporta->Click();
        log = f.RichProgresso->Lines().join('\n');
    });
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_TRUE(log.contains("Xml gerado com Sucesso no caminho: " + pasta.path())) << log.toStdString();
    QStringList escritos = QDir(pasta.path()).entryList(QDir::Files);
    // Both lists are sorted because the folder lists by name while the ids follow the selection's
    // order.
    escritos.sort();
    QStringList esperados{chave(ids[0]) + ".xml", chave(ids[1]) + ".xml"};
    esperados.sort();
    EXPECT_EQ(escritos, esperados);
    // The folder is emptied so that the later check for no files speaks of the refused run and not
    // of this one.
    for (const QString& e : escritos) QFile::remove(QDir(pasta.path()).filePath(e));

    // The first note's XML refused by the server: the error box, and the second is not asked.
    naRomaneio([&](TF_eDoc& f) {
        servidor3->proxima("GET", "/ManagerAPIWeb/nfe/xml",
                           Resposta{200, "EXCEPTION|EspdManNFeHandleNotFoundException|Nota nao encontrada"});
        dialogs.Answer(ui::mrYes);
        dialogs.AnswerText(pasta.path());
        f.btnExporta->Click();
        EXPECT_FALSE(f.RichProgresso->Lines().join('\n').contains("Xml gerado com Sucesso"));
        // With two notes ticked, a count of 1 shows that the loop ended at the refusal; going on
        // to the second note would give 2.
        EXPECT_EQ(pedidos3("GET", "nfe/xml"), 1);
    });
    EXPECT_TRUE(QDir(pasta.path()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(dialogs.Texts().join('\n').contains("Problemas ao exportar XML!")) << dialogs.Texts().join('\n').toStdString();
}

// Gives the recipient two addresses of type 'FA' and one of type 'CO', resends the e-mail and
// collects the addressee of each request. The second half tries a note in typing, which must be
// refused without contacting the server.
TEST_F(ImpressaoServidor, EachBillingAddressOfTheRecipientGetsItsOwnEmailRequest)
{
    const std::vector<int> ids = autorizadas(1);
    ASSERT_EQ(ids.size(), 1u);
    const double entidade = number("SELECT ID_ENTIDADE_DEST FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1",
                                   {data::Value(ids[0])});
    ASSERT_GT(entidade, 0);
    // The seeded addresses are removed first, so the requests can be matched against exactly the
    // rows inserted here.
    exec("DELETE FROM NORVA_VEN.ENTIDADE_EMAIL WHERE ID_ENTIDADE = :1", {data::Value(entidade)});
    int proximo = 990001;
    // The "&" in the second address is deliberate: sent unencoded, it would split the form field
    // and the server would read a shortened address.
    for (const char* e : {"fiscal@cliente.com.br", "compras&vendas@cliente.com.br"})
        exec("INSERT INTO NORVA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) VALUES (:1, :2, 'FA', :3)",
             {data::Value(proximo++), data::Value(entidade), data::Value(e)});
    // An address of another type, which must not appear among the addressees.
    exec("INSERT INTO NORVA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) VALUES (:1, :2, 'CO', :3)",
         {data::Value(proximo++), data::Value(entidade), data::Value("cobranca@cliente.com.br")});
    const QString numero = coluna(ids[0], "NUMERO_DOCUMENTO");
    QString log;
    noServidor(ids, [&](TF_eDoc& f) {
        dialogs.Answer(ui::mrYes);
        f.btnReenvia->Click();
        log = f.RichProgresso->Lines().join('\n');
    });
    QStringList destinatarios;
    for (const auto& r : servidor.requisicoes()) {
        if (r.caminho != "/ManagerAPIWeb/nfe/email") continue;
        destinatarios << r.campo("EmailDestinatario");
        EXPECT_EQ(r.campo("ChaveNota"), chave(ids[0]));
        EXPECT_EQ(r.campo("Assunto"), "NOTA FISCAL ELETRÔNICA : " + numero);
        EXPECT_EQ(r.campo("AnexaPDF"), "1");
        // One encoded text: no field separator of its own, its line ends encoded.
        EXPECT_FALSE(r.corpo.contains('=')) << r.corpo.toStdString();
        EXPECT_TRUE(r.corpo.contains("%0D%0A")) << r.corpo.toStdString();
    }
    destinatarios.sort();
    EXPECT_EQ(destinatarios, (QStringList{"compras&vendas@cliente.com.br", "fiscal@cliente.com.br"}));
    // The server's "OK," is taken off the green line.
    EXPECT_TRUE(log.contains("E-mail enviado! Nota: " + numero + " ! Destinatário :")) << log.toStdString();
    EXPECT_FALSE(log.contains("OK,"));

    // A note in typing: refused, nothing asked of the server.
    const int digitacao = nfe("D");
    noServidor({digitacao}, [&](TF_eDoc& f) { f.btnReenvia->Click(); });
    // Zero although two e-mails were sent earlier in this test, so the count relies on noServidor
    // clearing the request log.
    EXPECT_EQ(pedidos("POST", "nfe/email"), 0);
    EXPECT_TRUE(dialogs.Texts().join('\n').contains("Para a(s) nota(s) " + coluna(digitacao, "NUMERO_DOCUMENTO") +
                                                    " selecionada(s) não é permitido envio de email!"))
        << dialogs.Texts().join('\n').toStdString();
}

// Opens the form three times: the first chooses a printer, the second must find the choice and
// then switches it off, the third must find it off. The database is the link between them, since
// each opening builds a new form.
TEST_F(ImpressaoServidor, ThePrinterPreferenceIsFoundAgainOnReopeningAndSwitchedOffEmpty)
{
    const int id = nfe("A");
    // The blank entry in the middle must be dropped from the list, which leaves "Expedicao" at
    // index 1 instead of 2.
    exec("UPDATE NORVA_NFE.PARAMETROS SET IMPRESSORAS_EDOC = 'Balcao; ;Expedicao' WHERE CODIGO_EMPRESA = 1");
    exec("DELETE FROM NORVA.USUARIO_PREFERENCIAS");
    const auto abre = [&](const std::function<void(TF_eDoc&)>& acao) {
        std::shared_ptr<edoc_control::IImplementsEdoc> g = edoc_control::CriarGerenciadorEdoc(0, 1);
        auto* form = dynamic_cast<TF_eDoc*>(g.get());
        ASSERT_NE(form, nullptr);
        dialogs.OnModal("F_eDoc", [&](ui::Form&) {
            acao(*form);
            form->Close();
        });
        g->gerenciarNFe(id);
    };
    abre([](TF_eDoc& f) {
        f.CheckUtilizaImpressaoEdoc->SetChecked(true);
        f.ComboBoxImpressoras->SetItemIndex(1);
        // The handler is called directly because setting the index from code is not the same as a
        // user closing the list.
        f.ComboBoxImpressorasCloseUp(f.ComboBoxImpressoras);
    });
    abre([](TF_eDoc& f) {
        EXPECT_TRUE(f.CheckUtilizaImpressaoEdoc->Checked());
        // isVisibleTo asks whether the box would show when the form does, so the result does not
        // depend on the form really being on screen.
        EXPECT_TRUE(f.ComboBoxImpressoras->isVisibleTo(&f));
        EXPECT_EQ(f.ComboBoxImpressoras->Items(), (QStringList{"Balcao", "Expedicao"}));
        EXPECT_EQ(f.ComboBoxImpressoras->Text(), "Expedicao");
        EXPECT_EQ(f.retornaImpressoraEdoc(), "Expedicao");
        f.CheckUtilizaImpressaoEdoc->SetChecked(false);
    });
    // A single row after two changes shows that the preference was updated in place; the next
    // check shows that switching it off also emptied the printer.
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA.USUARIO_PREFERENCIAS"), 1);
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA.USUARIO_PREFERENCIAS WHERE UTILIZA_IMPRESSAO_EDOC = 0 AND IMPRESSORA IS NULL"), 1);
    abre([](TF_eDoc& f) {
        EXPECT_FALSE(f.CheckUtilizaImpressaoEdoc->Checked());
        EXPECT_FALSE(f.ComboBoxImpressoras->isVisibleTo(&f));
        EXPECT_EQ(f.retornaImpressoraEdoc(), "");
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// The notes the server cannot render are shown from the database: a note in typing as the
// conference copy, a cancelled one only with the company's stamp, then titled "Cancelado";
// none of them is asked of the server.
TEST_F(ImpressaoServidor, NotesNotAuthorisedArePreviewedAsConferenceCopiesFromTheDatabase)
{
    const int digitacao = nfe("D");
    const int cancelada = cancelar(nfe("A"));
    ASSERT_GT(digitacao, 0);
    ASSERT_GT(cancelada, 0);
    exec("UPDATE NORVA_NFE.NOTA_FISCAL SET FORMA_EMISSAO = 1 WHERE ID_NOTA_FISCAL = :1", {data::Value(digitacao)});
    const QString recusa = QStringLiteral("ATENÇÃO! Somente é permitido visualizar uma nota que não esteja cancelada!");
    const struct {
        const char* caso;
        int nota, tarja;
        bool mostrado;
        QStringList titulos;
    } casos[] = {{"typing", digitacao, 0, true, {"Documento", "para", "Conferência"}},
                 {"cancelled, no stamp", cancelada, 0, false, {}},
                 {"cancelled, stamp", cancelada, 1, true, {"Documento", " ", "Cancelado"}}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        exec("UPDATE NORVA_NFE.PARAMETROS SET NFE_TARJA_CANCELADA = :1 WHERE CODIGO_EMPRESA = 1", {data::Value(c.tarja)});
        dialogs.Clear();
        QStringList titulos, textos;
        // Starts as true so that the later EXPECT_FALSE fails if the preview never opened and the
        // handler never stored a value.
        bool botoesDurante = true;
        noServidor({c.nota}, [&](TF_eDoc& f) {
            // The preview is a second modal opened from inside the first, so its handler is set
            // here. For the refused case it does not run, and `titulos` stays empty as the table
            // expects.
            dialogs.OnModal("F_Preview", [&](ui::Form& p) {
                titulos = {f.ppLabel75->Text, f.ppLabel76->Text, f.ppLabel77->Text};
                botoesDurante = f.btnPreview->isEnabled();
                // The cast to a reference throws if the modal is of another type, while a viewer
                // without a document is tolerated and leaves `textos` empty for the checks below
                // to report.
                if (const auto* doc = dynamic_cast<framework::TF_Preview&>(p).ppViewer1->document())
                    for (const auto& pagina : doc->pages) textos << pagina.texts();
            });
            f.btnPreview->Click();
            EXPECT_TRUE(f.btnPreview->isEnabled());
        });
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        // The pair of counts proves that key 5 holds this note and nothing else, so the list of
        // the previous case was cleared. It holds even for the case without the stamp, where the
        // note is listed but not shown.
        EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA.CLAUSULA_IN WHERE CHAVE = 5"), 1);
        EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA.CLAUSULA_IN WHERE CHAVE = 5 AND NUMERO = :1", {data::Value(c.nota)}), 1);
        EXPECT_EQ(pedidos("GET", "nfe/imprime"), 0);
        EXPECT_TRUE(abertos.arquivos.isEmpty());
        // The refusal must appear exactly when nothing was shown, so one comparison covers both
        // directions.
        EXPECT_EQ(dialogs.Texts().contains(recusa), !c.mostrado) << dialogs.Texts().join('\n').toStdString();
        EXPECT_EQ(titulos, c.titulos);
        if (!c.mostrado) continue;
        EXPECT_FALSE(botoesDurante);
        EXPECT_TRUE(textos.contains("SEM VALOR FISCAL")) << textos.join('|').toStdString();
        EXPECT_TRUE(textos.contains(coluna(c.nota, "NUMERO_DOCUMENTO"))) << textos.join('|').toStdString();
    }
}

// A cancelled note printed with the stamp option: the database copy titled "Cancelado" goes to
// the printer, nothing is asked of the server for it, and it counts as printed; without the
// option it is listed as not printed.
TEST_F(ImpressaoServidor, ACancelledNoteIsPrintedWithTheCancelledStampOnlyWithTheOption)
{
    const int cancelada = cancelar(nfe("A"));
    ASSERT_GT(cancelada, 0);
    const QString numero = coluna(cancelada, "NUMERO_DOCUMENTO");
    // All four combinations are run to show that the stamp option alone decides the outcome and
    // that the PDF option does not change it.
    for (int pdf : {0, 1})
        for (int tarja : {0, 1}) {
            SCOPED_TRACE(std::to_string(pdf) + "/" + std::to_string(tarja));
            exec("UPDATE NORVA_NFE.PARAMETROS SET NFE_TARJA_CANCELADA = :1, IMPRIME_DOCUMENTO_PDF = :2 WHERE CODIGO_EMPRESA = 1",
                 {data::Value(tarja), data::Value(pdf)});
            dialogs.Clear();
            QStringList titulos;
            int linhasConferencia = -1;
            noServidor({cancelada}, [&](TF_eDoc& f) {
                // Marker titles: if they are still there after the click, the conference copy was
                // not prepared, which is what the case without the stamp expects.
                f.tituloConferencia("x", "y", "z");
                f.btnImprime->Click();
                titulos = {f.ppLabel75->Text, f.ppLabel76->Text, f.ppLabel77->Text};
                linhasConferencia = f.Q_DanfeConferencia.Active() ? f.Q_DanfeConferencia.RecordCount() : 0;
                EXPECT_TRUE(f.btnImprime->isEnabled());
            });
            EXPECT_EQ(pedidos("GET", "nfe/imprime"), 0);
            // `tarja` doubles as the expected number of rows: 1 when the copy is printed, 0 when
            // it is not. The third round, PDF on and stamp off, follows one that listed the note,
            // so it also shows that the old row was removed.
            EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA.CLAUSULA_IN WHERE CHAVE = 5 AND NUMERO = :1", {data::Value(cancelada)}),
                      tarja);
            if (tarja == 1) {
                EXPECT_TRUE(dialogs.Texts().contains("Documentos impressos na impressora padrão!"))
                    << dialogs.Texts().join('\n').toStdString();
                EXPECT_EQ(titulos, (QStringList{"Documento", " ", "Cancelado"}));
                EXPECT_GT(linhasConferencia, 0);
            } else {
                EXPECT_TRUE(dialogs.Texts().join('\n').contains("Os Documentos " + numero + " não serão impressos"))
                    << dialogs.Texts().join('\n').toStdString();
                EXPECT_EQ(titulos, (QStringList{"x", "y", "z"}));
            }
        }
}

// CT-e not authorised: the automatic ones under key 5 in the DACTE conference report, the
// manual one under key 25 in its own; none is asked of the server.
TEST_F(ImpressaoServidor, CteNotAuthorisedArePreviewedFromTheDatabaseUnderTheirKeys)
{
    // Key 15 holds the CT-e the form lists: 1 and 3 are expected to go to key 5, and 4 to key 25.
    exec("INSERT INTO NORVA.CLAUSULA_IN (CHAVE, NUMERO) SELECT 15, ID_CTE FROM NORVA_FIS.CTE WHERE ID_CTE IN (1, 3, 4)");
    // Gives CT-e 3 a sender's name that is easy to find, so the texts of the two reports can be
    // told apart.
    exec("UPDATE NORVA_FIS.CTE SET REMETENTE_RAZAO_SOCIAL = 'REMETENTE DO 103' WHERE ID_CTE = 3");
    QStringList relatorios;
    noServidor({nfe("A")}, [&](TF_eDoc& f) {
        dialogs.OnModal("F_Preview", [&](ui::Form& p) {
            QStringList t;
            if (const auto* doc = dynamic_cast<framework::TF_Preview&>(p).ppViewer1->document())
                for (const auto& pagina : doc->pages) t << pagina.texts();
            // One string is stored for each preview, in the order they open, so the index tells
            // the automatic report (0) from the manual one (1).
            relatorios << t.join('|');
        });
        // Reopened so that the query reads the rows put under key 15, before everything on the tab
        // is selected.
        f.Q_Cte.Close();
        f.Q_Cte.Open();
        f.TabSheetCTe->SetTabVisible(true);
        f.PageControl1->SetActivePage(f.TabSheetCTe);
        f.b_SelecionarTodos->click();
        f.btnPreview->Click();
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA.CLAUSULA_IN WHERE CHAVE = 5 AND NUMERO IN (1, 3)"), 2);
    EXPECT_EQ(number("SELECT COUNT(*) FROM NORVA.CLAUSULA_IN WHERE CHAVE = 25 AND NUMERO = 4"), 1);
    EXPECT_EQ(pedidos("GET", "cte/imprime"), 0);
    // Stops here unless there are exactly two reports, because the checks below index both.
    ASSERT_EQ(relatorios.size(), 2);
    EXPECT_TRUE(relatorios[0].contains("REMETENTE DO 103")) << relatorios[0].toStdString();
    EXPECT_TRUE(relatorios[0].contains("DACTE - SEM VALOR FISCAL"));
    // Each report is also checked for the absence of the other's mark, so a report that ignored
    // its key and printed every CT-e would fail.
    EXPECT_FALSE(relatorios[0].contains("104"));
    EXPECT_TRUE(relatorios[1].contains("104")) << relatorios[1].toStdString();
    EXPECT_FALSE(relatorios[1].contains("REMETENTE DO 103"));
}

// "Reenvia Email" with the romaneio tab shown: after the server's e-mails, the customer's
// expedition file is queued with the file attached for each invoice address, as on the
// in-process form; a customer who does not ask for it gets none.
TEST_F(ImpressaoServidor, TheEmailResendWithTheRomaneioTabQueuesTheExpeditionFile)
{
    // The join counts attachments and not just notifications, so an e-mail queued without its file
    // adds nothing. It is a lambda because the count is taken anew for each case.
    const auto anexos = [&] {
        return int(number("SELECT COUNT(*) FROM NORVA.NOTIFICACAO N JOIN NORVA.NOTIFICACAO_ANEXO A ON A.ID_NOTIFICACAO = "
                          "N.ID_NOTIFICACAO WHERE N.ID_PROCESSO_NOTIFICACAO = 7"));
    };
    exec("UPDATE NORVA_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL = :1", {data::Value(erp::kExpedicaoNota)});
    const struct {
        int pede;
        int esperados;
    } casos[] = {{1, 2}, {0, 0}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.pede);
        // Attachments go before the notifications they refer to, and both are emptied so that the
        // second case does not count the rows of the first.
        exec("DELETE FROM NORVA.NOTIFICACAO_ANEXO");
        exec("DELETE FROM NORVA.NOTIFICACAO");
        exec("UPDATE NORVA_FIN.CLIENTE SET ENVIAR_ARQUIVO_EXPEDICAO_EMAIL = :1 WHERE CODIGO_CLIENTE = :2",
             {data::Value(c.pede), data::Value(erp::kExpedicaoCliente)});
        QString log;
        noServidor({erp::kExpedicaoNota}, [&](TF_eDoc& f) {
            f.TabSheetRomaneio->SetTabVisible(true);
            // Two answers are queued in the order the questions come: yes to the first and no to
            // the second.
            dialogs.Answer(ui::mrYes);
            dialogs.Answer(ui::mrNo);
            f.btnReenvia->Click();
            log = f.RichProgresso->Lines().join('\n');
        });
        EXPECT_FALSE(log.contains("não disponível")) << log.toStdString();
        EXPECT_EQ(anexos(), c.esperados) << log.toStdString() << dialogs.Texts().join('\n').toStdString();
    }
}

// Before the NF-e preview the server is told whether the DANFE shows the taxable unit: when a
// selected note has an item whose unit differs from its taxable unit, or on the installation
// the module's setting names.
TEST_F(ImpressaoServidor, TheTaxableUnitOptionFollowsTheItemsAndTheInstallationSetting)
{
    const std::vector<int> ids = autorizadas(1);
    ASSERT_EQ(ids.size(), 1u);
    // The installation's name, as the ERP keeps it.
    exec("DELETE FROM NORVA.PARAMETERS");
    exec("INSERT INTO NORVA.PARAMETERS (NAME) VALUES ('norvaprod')");
    const QString base = QStringLiteral("norvaprod");
    // The option is "1" for either reason alone. The last case uses a longer name that begins with
    // the real one, "norvaprod-outra", so a comparison by prefix would wrongly give "1".
    const struct {
        const char* caso;
        const char* tributavel;   // null: the item's own unit
        QString instalacao;
        const char* esperado;
    } casos[] = {{"same unit", nullptr, {}, "0"},
                 {"another taxable unit", "CX", {}, "1"},
                 {"same unit, this installation", nullptr, base, "1"},
                 {"same unit, another installation", nullptr, base + "-outra", "0"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // A null pointer means that the items get their own unit as the taxable one, which also
        // undoes the "CX" left by the case before.
        if (c.tributavel)
            exec("UPDATE NORVA_NFE.ITEM_NOTA SET UNIDADE_TRIBUTAVEL = :1 WHERE ID_NOTA_FISCAL = :2",
                 {data::Value(c.tributavel), data::Value(ids[0])});
        else
            exec("UPDATE NORVA_NFE.ITEM_NOTA SET UNIDADE_TRIBUTAVEL = UNIDADE_MEDIDA WHERE ID_NOTA_FISCAL = :1", {data::Value(ids[0])});
        QSettings ini(QDir(host.path()).filePath("eDocManager.ini"), QSettings::IniFormat);
        ini.setValue("Impressao/InstalacaoUnidadeTributada", c.instalacao);
        // Written to disk before the form is used, because the form reads the file through a
        // settings object of its own.
        ini.sync();
        QStringList valores;
        noServidor(ids, [&](TF_eDoc& f) {
            f.btnPreview->Click();
            for (const auto& r : servidor.requisicoes())
                if (r.caminho == "/ManagerAPIWeb/nfe/modo") valores << r.parametro("ImprimirUnidadeTributada");
        });
        // Comparing the whole list also checks that a preview sends this option exactly once.
        EXPECT_EQ(valores, QStringList{QString::fromLatin1(c.esperado)});
    }
}
