// "Inutiliza" of the in-process manager: the voiding dialog over the NF-e component and the
// fake tax authority for a company outside the server, the document server for NFS-e and
// for a company in mode "M", the checks before anything is sent and the rows it keeps.

#include "EnvioNFeFixture.h"

#include "edoc_control/U_Inutilizacao_eDoc.h"
#include "fakes/manager/FakeManagerServer.h"

#include "platform/ui/Dialogs.h"

#include <QRegularExpression>

namespace {

namespace data = platform::data;
namespace ui = platform::ui;
using edoc_control::TF_Inutilizacao_eDoc;
using fakes::manager::FakeManagerServer;
using fakes::manager::Resposta;

// Each test hands its entries to inutiliza, which drives the manager and the dialog. The outcome
// is then read back through linhas and coluna from the database, and through historico, which is
// copied out of the dialog because its query can no longer be reached once it has closed.
class Inutilizacao : public edoctest::EnvioNFeFixture {
protected:
    Inutilizacao()
    {
        // The session's company, as the login leaves it.
        erp::setSessionValue(*conn, "EMPRESA", data::Value(1.0));
        // Append mode keeps the lines already in the file. The added line gives the voiding
        // service the address of the fake authority, and it is flushed when f is destroyed at the
        // end of the constructor.
        QFile f(host.filePath("servidores.txt"));
        EXPECT_TRUE(f.open(QIODevice::Append));
        f.write(("ws MS 2 NfeInutilizacao " + sefaz.urlInutilizacao() + "\n").toUtf8());
    }
    // An entry written with only its four texts keeps operacao at 1.
    struct Entrada {
        QString serie, inicial, final, motivo;
        int operacao = 1;   // the choice shown when typing begins
    };
    // Opens the manager on the page given, presses "Inutiliza" and, in the dialog, types the
    // entry and presses "&Inutilizar" (answering Yes) once per entry.
    void inutiliza(const std::vector<Entrada>& entradas, ui::TabSheet* pagina = nullptr)
    {
        // The dialog's handler has to be registered before the button is clicked, because it runs
        // while that click is still showing the dialog. With a null pagina the manager stays on
        // the page it opened with.
        manager({996001}, [&] {
            if (pagina) {
                pagina->SetTabVisible(true);
                form->PageControl1->SetActivePage(pagina);
            }
            dialogs.OnModal("F_Inutilizacao_eDoc", [&](ui::Form& fm) {
                dialogo = static_cast<TF_Inutilizacao_eDoc*>(&fm);
                for (const Entrada& e : entradas) {
                    dialogo->cmbOperacao->SetItemIndex(e.operacao);
                    dialogo->edtSerie->SetText(e.serie);
                    // The choice is flipped between 0 and 1 once the series is typed, so a row
                    // holding the final choice would fail the tests. With operacao 1 the dialog
                    // ends on 0, yet INDICADOR_OPERACAO must be 1.
                    dialogo->cmbOperacao->SetItemIndex(1 - e.operacao);   // a later change does not count
                    dialogo->edtFaixaInicial->SetText(e.inicial);
                    dialogo->edtFaixaFinal->SetText(e.final);
                    dialogo->edtMotivo->SetText(e.motivo);
                    // One Yes is queued for each press, since the confirmation comes up before the
                    // fields are checked, even for an entry that is then refused.
                    dialogs.Answer(ui::mrYes);
                    dialogo->B_Grava->Click();
                    // Overwritten at each press, so after several entries it holds the count seen
                    // after the last one.
                    historico = int(dialogo->Q_Inutilizacoes.RecordCount());
                }
                // The pointer is only good while the handler runs, so it is cleared before the
                // dialog goes away.
                dialogo = nullptr;
            });
            form->btnInutiliza->Click();
        });
    }
    int linhas() { return int(number("SELECT COUNT(*) FROM NORVA_MAT.INUTILIZACAO_NFE")); }
    // Reads the row with the highest ID, the newest one. The name is joined into the SQL text
    // because a column cannot be a bound parameter, so pass only literal column names.
    QString coluna(const char* c)
    {
        return scalar("SELECT " + std::string(c) + " FROM NORVA_MAT.INUTILIZACAO_NFE ORDER BY ID_INUTILIZACAO_NFE DESC")
            .toString();
    }
    // The reason has 27 characters, well over the minimum, so a test using this entry varies only
    // the range.
    static Entrada valida(const QString& ini, const QString& fin)
    {
        return {QStringLiteral("1"), ini, fin, QStringLiteral("Numeracao pulada na emissao")};
    }

    TF_Inutilizacao_eDoc* dialogo = nullptr;
    // -1 means no entry has been pressed yet, which keeps that case apart from an empty history,
    // 0.
    int historico = -1;
};

TEST_F(Inutilizacao, AGrantedRangeIsStoredWithItsProtocolAndTheAuthoritysSignedReply)
{
    inutiliza({valida("50", "52")});
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    // Asserted rather than expected, because the next line indexes the first element. The protocol
    // comes from the authority's own record, so the stored row is compared with what was really
    // granted.
    ASSERT_EQ(sefaz.inutilizadas().size(), 1u);
    const QString nProt = sefaz.inutilizadas()[0].nProt;
    EXPECT_TRUE(dialogs.Texts().contains("102 - Inutilizacao de numero homologado")) << dialogs.Texts().join('|').toStdString();
    ASSERT_EQ(linhas(), 1);
    EXPECT_EQ(coluna("NUMERO_PROTOCOLO"), nProt);
    EXPECT_EQ(coluna("SERIE"), "1");
    EXPECT_EQ(coluna("NUMERO_INICIAL"), "50");
    EXPECT_EQ(coluna("NUMERO_FINAL"), "52");
    EXPECT_EQ(coluna("CODIGO_EMPRESA"), "1");
    EXPECT_EQ(coluna("INDICADOR_OPERACAO"), "1");
    EXPECT_TRUE(coluna("XML").contains("<retInutNFe")) << coluna("XML").toStdString();
    EXPECT_TRUE(coluna("XML").contains("<nProt>" + nProt + "</nProt>"));
    // The history shows it at once.
    EXPECT_EQ(historico, 1);
}

// The note is authorised first, so that the authority knows its number. The range runs from one
// below to one above it: for number 1000 it would be 999 to 1001, with the used number inside and
// not at a bound.
TEST_F(Inutilizacao, ARangeHoldingAnAuthorisedNumberIsRefusedAndNothingIsStored)
{
    manager({996001}, [&] { form->btnEnvia->Click(); });
    ASSERT_EQ(estado(996001).situacao, "A") << errors.join('\n').toStdString();
    const QString numero =
        scalar("SELECT NUMERO_DOCUMENTO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 996001").toString();
    // Drops the texts left by the sending, so the check sees only what the voiding showed.
    dialogs.Clear();
    inutiliza({valida(QString::number(numero.toInt() - 1), QString::number(numero.toInt() + 1))});
    EXPECT_TRUE(dialogs.Texts().contains("241 - Rejeicao: Um numero da faixa ja foi utilizado"))
        << dialogs.Texts().join('|').toStdString();
    EXPECT_EQ(linhas(), 0);
    EXPECT_TRUE(sefaz.inutilizadas().empty());
}

TEST_F(Inutilizacao, BadEntriesAreRefusedWithTheirMessageBeforeAnythingIsSent)
{
    // Each case breaks a single rule. The last reason has 14 characters, one short of the 15 that
    // the next test shows to be accepted.
    const struct {
        Entrada e;
        const char* mensagem;
    } casos[] = {
        {{"1", "", "5", "Numeracao pulada na emissao"}, "O Campo faixa inicial deve ser preenchido!"},
        {{"1", "5", "", "Numeracao pulada na emissao"}, "O Campo faixa final deve ser preenchido!"},
        {{"", "5", "6", "Numeracao pulada na emissao"}, "O Campo Série deve ser preenchido!"},
        {{"1", "6", "5", "Numeracao pulada na emissao"}, "O campo faixa inicial não pode ser maior que o campo faixa final!"},
        {{"1", "5", "6", "Motivo curto..", 1}, "O Campo motivo deve ser preenchido e ter mais de 15 caracteres!"},
    };
    std::vector<Entrada> entradas;
    for (const auto& c : casos) entradas.push_back(c.e);
    inutiliza(entradas);
    QStringList esperado;
    // Five entries give ten texts, the question and then the refusal for each. Comparing the whole
    // list also proves the order and that no other message appeared.
    for (const auto& c : casos) esperado << "Deseja realmente Inutilizar essa faixa de numeração?" << QString::fromUtf8(c.mensagem);
    EXPECT_EQ(dialogs.Texts(), esperado);
    EXPECT_EQ(pedidos("Inutilizacao"), 0);
    EXPECT_EQ(linhas(), 0);
}

TEST_F(Inutilizacao, FifteenCharactersAndOneNumberAreEnoughAndTheOperationIsTheOneShownFirst)
{
    // Both limits at once: equal bounds pass, as only an initial number above the final one is
    // refused, and the reason has exactly 15 characters. Operation 0 is the opposite of the
    // default, so a fixed 1 in the row would be caught.
    Entrada e = valida("7", "7");
    e.motivo = QStringLiteral("Quinze letras.!");
    e.operacao = 0;
    inutiliza({e});
    ASSERT_EQ(linhas(), 1) << dialogs.Texts().join('|').toStdString();
    EXPECT_EQ(coluna("INDICADOR_OPERACAO"), "0");
    EXPECT_EQ(coluna("MOTIVO"), "Quinze letras.!");
}

TEST_F(Inutilizacao, TheCteTripAndMdfePagesOpenNoDialog)
{
    // This handler only records that the dialog opened. The flag must still be false after both
    // clicks.
    bool aberto = false;
    dialogs.OnModal("F_Inutilizacao_eDoc", [&](ui::Form&) { aberto = true; });
    manager({996001}, [&] {
        form->TabSheetMDFe->SetTabVisible(true);
        form->PageControl1->SetActivePage(form->TabSheetMDFe);
        form->btnInutiliza->Click();
        form->TabSheetMDFe->SetTabVisible(false);
        form->TabSheetCTe->SetTabVisible(true);
        form->btnInutiliza->Click();
    });
    EXPECT_FALSE(aberto);
    ASSERT_EQ(dialogs.Texts().size(), 2) << dialogs.Texts().join('|').toStdString();
    EXPECT_EQ(dialogs.Texts()[0], "Falta Desenvolver!");
    EXPECT_TRUE(dialogs.Texts()[1].startsWith("A partir de 24/04/2023"));
}

// Adds a fake document server and points company 1's parameters at it. The authority of the base
// fixture stays in place, so a test can prove that a request went to one and not to the other.
class InutilizacaoServidor : public Inutilizacao {
protected:
    // cnpj() can be called while servidor is still being built because it uses only the base
    // fixture, which is already complete. The group, user and password given here must match those
    // written to the parameters below.
    InutilizacaoServidor() : servidor({cnpj(), "GRUPO 1", "norva", "s3nha-do-servidor"})
    {
        exec("UPDATE NORVA_NFE.PARAMETROS SET EDOC_HOST = 'http://127.0.0.1', EDOC_PORTA = :1, EDOC_GRUPO = 'GRUPO 1', "
             "EDOC_USUARIO = 'norva', EDOC_SENHA = 's3nha-do-servidor' WHERE CODIGO_EMPRESA = 1",
             {data::Value(servidor.porta())});
        // Series 9 becomes the NFS-e series, which the history on the NFS-e page is filtered by.
        exec("UPDATE NORVA_VEN.PARAMETROS SET SERIE_NFSE = '9' WHERE CODIGO_EMPRESA = 1");
    }
    QString cnpj()
    {
        // Keeps the digits only, so "12.345/0001" becomes "123450001", the form in which the
        // request carries it.
        return scalar("SELECT CGC FROM NORVA_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1").toString().remove(QRegularExpression("[^0-9]"));
    }
    FakeManagerServer servidor;
};

TEST_F(InutilizacaoServidor, AnNfseRangeAlwaysGoesToTheServerAndItsHistoryListsOnlyTheNfseSeries)
{
    // A row of series 1 that the NFS-e history must leave out. Its ID 0 keeps it behind the new
    // row when coluna reads the newest.
    exec("INSERT INTO NORVA_MAT.INUTILIZACAO_NFE (ID_INUTILIZACAO_NFE, SERIE, NUMERO_INICIAL, NUMERO_FINAL, MOTIVO, "
         "CODIGO_EMPRESA, NUMERO_PROTOCOLO) VALUES (0, '1', 1, 2, 'Uma faixa de NF-e anterior', 1, '1')");
    // The reply's first field is the protocol. The other two are shown to the user joined by a
    // space, as "102 Inutilizacao homologada".
    servidor.proxima("POST", "/ManagerAPIWeb/nfse/inutiliza", Resposta{200, "135240000000777|102|Inutilizacao homologada"});
    inutiliza({{"9", "3", "4", "Numeracao pulada na emissao"}}, form->TabSheetNFSe);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(pedidos("Inutilizacao"), 0);
    const auto reqs = servidor.requisicoes();
    ASSERT_FALSE(reqs.empty());
    const auto& r = reqs.back();
    EXPECT_EQ(r.caminho, "/ManagerAPIWeb/nfse/inutiliza");
    EXPECT_EQ(r.campo("Serie"), "9");
    EXPECT_EQ(r.campo("NFIni"), "3");
    EXPECT_EQ(r.campo("NFFin"), "4");
    EXPECT_EQ(r.campo("CNPJ"), cnpj());
    EXPECT_EQ(r.campo("Justificativa"), "Numeracao pulada na emissao");
    EXPECT_TRUE(dialogs.Texts().contains("102 Inutilizacao homologada")) << dialogs.Texts().join('|').toStdString();
    EXPECT_EQ(coluna("NUMERO_PROTOCOLO"), "135240000000777");
    EXPECT_EQ(TF_Inutilizacao_eDoc::protocolo(), "135240000000777");
    // Only the NFS-e series' row, not the NF-e one.
    EXPECT_EQ(historico, 1);
}

TEST_F(InutilizacaoServidor, ACompanyInModeMVoidsThroughTheServerAndARejectionStoresNothing)
{
    exec("UPDATE NORVA_NFE.PARAMETROS SET MENSAGEIRO = 'M' WHERE CODIGO_EMPRESA = 1");
    // The first reply also carries 102, so that code alone must not count as a grant. The accepted
    // case stays last because it stores 20 to 21, and a stored range is not sent again.
    const struct {
        const char* resposta;
        bool aceita;
        const char* texto;
    } casos[] = {
        {"0,Servidor,rejeicao: um numero da faixa ja foi utilizado |102|", false, "rejeicao: um numero da faixa"},
        {"EXCEPTION,EManager,Falha interna", false, "Falha interna"},
        {"135240000000778|102|Inutilizacao homologada", true, ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.resposta);
        dialogs.Clear();
        servidor.proxima("POST", "/ManagerAPIWeb/nfe/inutiliza", Resposta{200, c.resposta});
        const int antes = linhas();
        inutiliza({valida("20", "21")});
        EXPECT_EQ(linhas(), antes + (c.aceita ? 1 : 0));
        if (!c.aceita) {
            // Text 0 is the confirmation and text 1 the error. value() gives an empty string when
            // there is no second text, so the checks fail without an index out of range.
            const QString erro = dialogs.Texts().value(1);
            EXPECT_TRUE(erro.startsWith("Problemas ao inutilizar faixa de numeração!\r")) << erro.toStdString();
            EXPECT_TRUE(erro.contains(QString::fromUtf8(c.texto))) << erro.toStdString();
        }
    }
    EXPECT_EQ(pedidos("Inutilizacao"), 0);
    EXPECT_EQ(servidor.requisicoes().back().caminho, "/ManagerAPIWeb/nfe/inutiliza");
}

TEST_F(InutilizacaoServidor, AReplyWithoutProtocolStoresNothingAndSaysWhy)
{
    exec("UPDATE NORVA_NFE.PARAMETROS SET MENSAGEIRO = 'M' WHERE CODIGO_EMPRESA = 1");
    // The code says granted but the first field, the protocol, is empty, and that must be enough
    // to keep the row out.
    servidor.proxima("POST", "/ManagerAPIWeb/nfe/inutiliza", Resposta{200, "|102|Inutilizacao homologada"});
    inutiliza({valida("30", "31")});
    EXPECT_EQ(linhas(), 0);
    const QString erro = dialogs.Texts().value(1);
    EXPECT_TRUE(erro.startsWith("Problemas ao inutilizar faixa de numeração!\r")) << dialogs.Texts().join('|').toStdString();
    EXPECT_TRUE(erro.contains("protocolo")) << erro.toStdString();
}

TEST_F(InutilizacaoServidor, ARangeOverlappingOneAlreadyVoidedIsNeverSentAgain)
{
    exec("UPDATE NORVA_NFE.PARAMETROS SET MENSAGEIRO = 'M' WHERE CODIGO_EMPRESA = 1");
    // Counts only the voiding requests, so other calls to the server cannot disturb the
    // comparison.
    const auto enviadas = [&] {
        int n = 0;
        for (const auto& r : servidor.requisicoes()) n += r.caminho == "/ManagerAPIWeb/nfe/inutiliza" ? 1 : 0;
        return n;
    };
    // No reply is queued, so the fake answers by itself, and the protocol it gives is the one
    // quoted by the refusals below.
    inutiliza({valida("20101", "20103")});
    ASSERT_EQ(linhas(), 1);
    // Against the stored 20101 to 20103: the same range, one sharing only 20101, and one inside it
    // are held back. 20104 lies just past the end, and series 2 has its own numbering, so both are
    // sent.
    const struct {
        Entrada entrada;
        bool enviada;
    } casos[] = {
        {valida("20101", "20103"), false},
        {valida("20100", "20101"), false},
        {valida("20102", "20102"), false},
        {valida("20104", "20104"), true},
        {{"2", "20101", "20103", "Numeracao pulada na emissao"}, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE((c.entrada.serie + " " + c.entrada.inicial + "-" + c.entrada.final).toStdString());
        dialogs.Clear();
        // Counts are compared with those before the entry because the rows pile up across the
        // cases, from one to three by the end.
        const int antes = enviadas(), linhasAntes = linhas();
        inutiliza({c.entrada});
        EXPECT_EQ(enviadas(), antes + (c.enviada ? 1 : 0));
        EXPECT_EQ(linhas(), linhasAntes + (c.enviada ? 1 : 0));
        // The refusal names the stored range and not the typed one: typing 20102 alone still
        // answers with 20101 a 20103.
        if (!c.enviada)
            EXPECT_TRUE(dialogs.Texts().join('|').contains(
                "A faixa 20101 a 20103 da série 1 já foi inutilizada (protocolo 135240000008888)"))
                << dialogs.Texts().join('|').toStdString();
    }
    // The history lists the range once.
    EXPECT_EQ(int(number("SELECT COUNT(*) FROM NORVA_MAT.INUTILIZACAO_NFE WHERE NUMERO_INICIAL = 20101 AND SERIE = '1'")), 1);
}

}  // namespace
