// The document-server form's MD-Fe entry, closing and cancellation against the fake document
// server: each request as the server receives it, the closing and the cancellation applied
// only as the server answers, and the refusals that leave the manifest authorised.

#include "ServidorManagerFixture.h"

#include "erp/packages/pkg_rpl.h"
#include "erp/seed/SeedMDFe.h"

using namespace edoctest;
using namespace edoc_manager;

namespace {

// The tests act on kRodo. kContratante sits in the same grid without being ticked, so several
// tests check that its status did not move.
constexpr int kRodo = erp::kMDFeRodoviario, kContratante = erp::kMDFeContratante;

// Fixture for the closing, cancellation and resend tests. The constructor puts both manifests in
// 'A' in the database and loads matching documents into the fake server. A test then goes through
// encerra, cancela or naAba, which open the tab, tick rows, press a button and copy the progress
// box into the fixture. The outcome is read from three places: the row through coluna, the
// recorded requests through pedidos or ordem, and the text in progresso.
class MDFeServidor : public ServidorManager {
protected:
    MDFeServidor()
    {
        for (int id : {kRodo, kContratante}) autorizado(id);
    }
    // Reads one column of one manifest as text. The column name is joined into the SQL because a
    // bind can carry only a value, so pass literals here. The tests treat a column that was set to
    // NULL as an empty string.
    QString coluna(int id, const char* c)
    {
        return scalar("SELECT " + std::string(c) + " FROM NORVA_FIS.MDFE WHERE ID_MDFE = :1", {data::Value(id)}).toString();
    }
    // Builds a protocol that differs per manifest by appending the id without padding: id 7 gives
    // 950240000007. The same value goes into the row and into the server's document, so the two
    // agree until a test changes one of them.
    QString protocolo(int id) { return QStringLiteral("95024000000%1").arg(id); }
    // Authorised in the database and at the server.
    void autorizado(int id)
    {
        // Clears what an earlier closing or cancellation wrote, so a loop can reuse the same row
        // and the checks for an empty protocol mean something. The justification and the user
        // columns are not reset, so a value in them may come from an earlier case.
        exec("UPDATE NORVA_FIS.MDFE SET SITUACAO_MDFE = 'A', NUMERO_PROTOCOLO = :1, DATA_ENCERRAMENTO = NULL, "
             "NUMERO_PROTOCOLO_ENCERRAMENTO = NULL, NUMERO_PROTOCOLO_CANCELAMENTO = NULL WHERE ID_MDFE = :2",
             {data::Value(protocolo(id)), data::Value(id)});
        // The fake server's document is one line of fields joined by '|', and position matters.
        // Counting from 0: protocol at 0, access key at 1, status code at 2, its message at 3, the
        // status word at 4, the authorisation date at 8 and the manifest number at 9. Key and
        // number are read from the row so that they match what the form sends.
        servidor.documento(coluna(id, "CHAVE_ACESSO"),
                           QStringList{protocolo(id), coluna(id, "CHAVE_ACESSO"), "100", "Autorizado o uso do MDF-e", "AUTORIZADA",
                                       "N", "", "", "10/12/2026 10:05:00", coluna(id, "NUMERO_MDFE"), "1", "", "", ""}
                               .join('|'));
    }
    // The MD-Fe tab with `ids` ticked; `acao` presses the button.
    void naAba(const std::vector<int>& ids, const std::function<void(TF_eDoc&)>& acao)
    {
        // List 16 is cleared before it is filled because loops call naAba once per case. Both
        // manifests go in whatever `ids` holds, so an unticked row is present in the grid and can
        // show that an action reached only the ticked ones.
        U_NORVA::LimpaClausulaIn(16);
        for (int id : {kRodo, kContratante}) U_NORVA::InsereClausulaIn(16, double(id));
        naTela([](edoc_control::IImplementsEdoc& g) { g.gerenciarMDFe(); },
               [&](TF_eDoc& f) {
                   // The checks in this callback run on each use of naAba, so tests about sending
                   // or resolving also cover the state of the tab's buttons and modes.
                   EXPECT_TRUE(f.btnEncerra->isVisibleTo(&f));
                   EXPECT_EQ(f.comboModo->Items(), (QStringList{"Normal", "Contingência"}));
                   marca(f.Q_MDFe, "ID_MDFE", ids);
                   // Opening the form and ticking rows comes first, then the record is wiped.
                   // Request counts and the "first request" checks through ordem() depend on this:
                   // they must see only what `acao` caused.
                   servidor.limpaRequisicoes();
                   ui::run([&] { acao(f); });
                   // Copied while the form is in reach, since `f` is available only inside this
                   // callback and the tests check the text after naAba has returned. Each call
                   // replaces the text of the one before.
                   progresso = f.RichProgresso->Lines();
                   progressoHtml = f.RichProgresso->toHtml();
                   // Checked after the action whatever its outcome: a refusal or a failed request
                   // must also leave the cancel button usable.
                   EXPECT_TRUE(f.btnCancela->isEnabled());
               });
    }
    void encerra(const std::vector<int>& ids)
    {
        naAba(ids, [&](TF_eDoc& f) {
            // The answer is queued before the click, because the question comes up while the click
            // is still being handled and nothing could answer it afterwards.
            dialogs.Answer(ui::mrYes);   // "Deseja realmente Encerrar esta(s) MDFe(s)?"
            f.btnEncerra->Click();
        });
    }
    void cancela(const std::vector<int>& ids, const QString& justificativa)
    {
        naAba(ids, [&](TF_eDoc& f) {
            dialogs.Answer(ui::mrYes);   // "Deseja realmente Cancelar esta(s) MDFe(s)?"
            // The handler must be registered before the cancellation starts, as the dialog opens
            // inside that call. It types the justification and then leaves through B_Sair; the
            // text typed here is what the tests expect in the request and in the row.
            dialogs.OnModal("F_eDocCancelamento", [&](ui::Form& d) {
                auto& dialogo = static_cast<edoc_control::TF_eDocCancelamento&>(d);
                dialogo.MemoJustificativaCancelamento->setPlainText(justificativa);
                dialogo.B_Sair->Click();
            });
            f.btnCancelaClick(f.btnCancela);
        });
    }

    // Filled by naAba: the progress box as plain lines, and the same box as HTML for the colour
    // check.
    QStringList progresso;
    QString progressoHtml;
    // Whether the paragraph that holds `texto` is drawn in red.
    bool vermelho(const QString& texto) const
    {
        const qsizetype at = progressoHtml.indexOf(texto);
        // Missing text also gives false, so "not red" proves nothing by itself. Check that the
        // line is present first, as the closing test does. The search runs on the HTML source, so
        // text with characters that HTML escapes, such as '&', would not be found.
        if (at < 0) return false;
        // Looks back from the text to the nearest paragraph start and examines only the markup
        // between them. With <p><span style="color:#ff0000">text the slice holds the colour and
        // the result is true; red in an earlier paragraph does not count.
        const qsizetype p = progressoHtml.lastIndexOf(QStringLiteral("<p"), at);
        return progressoHtml.mid(p, at - p).contains(QStringLiteral("#ff0000"));
    }
};

}  // namespace

// Follows one closing from end to end: the fields of the single request, the columns written after
// the server's answer, the wording in the progress box, and the session cookie on the requests.
TEST_F(MDFeServidor, AClosedManifestIsMarkedOnlyOnceTheServerReportsItClosed)
{
    encerra({kRodo});
    const auto feitos = pedidos("mdfe/encerra");
    // Must be an ASSERT: front() on an empty list is undefined, so the test has to stop here if no
    // request went out.
    ASSERT_EQ(feitos.size(), 1u) << progresso.join('\n').toStdString();
    const auto& p = feitos.front();
    EXPECT_EQ(p.campo("ChaveNota"), coluna(kRodo, "CHAVE_ACESSO"));
    EXPECT_EQ(p.campo("NumProtocolo"), protocolo(kRodo));
    EXPECT_EQ(p.campo("SequenciaEvento"), "1");
    EXPECT_EQ(p.campo("DataEncerramento"), U_NORVA::RetornaDataServidor().toString("yyyy-MM-dd"));
    EXPECT_EQ(p.campo("CodUfEncerramento"), "50");
    // Goes through qint64 because QString::number on a double keeps six significant digits:
    // 1234567 would become 1.23457e+06 and never equal the digits sent.
    EXPECT_EQ(p.campo("CodMunicipioEncerramento"),
              QString::number(qint64(scalar("SELECT EMITENTE_MUNICIPIO_CODIGO FROM NORVA_FIS.MDFE WHERE ID_MDFE = :1",
                                            {data::Value(kRodo)}).toDouble())));
    EXPECT_EQ(coluna(kRodo, "SITUACAO_MDFE"), "E");
    // Only the leading digits are compared, as the rest of the closing protocol comes from the
    // server's reply.
    EXPECT_EQ(coluna(kRodo, "NUMERO_PROTOCOLO_ENCERRAMENTO").left(5), "95024");
    EXPECT_FALSE(coluna(kRodo, "DATA_ENCERRAMENTO").isEmpty());
    EXPECT_FALSE(coluna(kRodo, "USUARIO_ENCERRAMENTO").isEmpty());
    EXPECT_EQ(coluna(kContratante, "SITUACAO_MDFE"), "A");
    EXPECT_TRUE(progresso.contains("MDFe: 401 : Resultado: 132  Encerramento de MDF-e homologado")) << progresso.join('\n').toStdString();
    // The server's answer to the event reads as a result, not as its raw line, and not in red.
    const QString evento = QStringLiteral("Evento: 135  Evento registrado e vinculado a MDF-e - Protocolo: 95024");
    // filter() matches substrings, so this demands exactly one line with the event result. It also
    // guards the colour check below, which would pass on missing text.
    ASSERT_EQ(progresso.filter(evento).size(), 1) << progresso.join('\n').toStdString();
    EXPECT_FALSE(vermelho(evento)) << progressoHtml.toStdString();
    // The server separates its fields with '|', so a line holding that character would mean a raw
    // reply reached the user.
    EXPECT_TRUE(progresso.filter(QStringLiteral("|")).isEmpty()) << progresso.join('\n').toStdString();
    for (const auto& q : servidor.requisicoes()) EXPECT_EQ(q.cookie, cookie()) << q.alvo.toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// Three ways a closing can fail: the server rejects the event, the server answers with an
// exception, or the form refuses before sending anything. In each the status stays as it was and
// no closing protocol is stored; what differs is where the user is told.
TEST_F(MDFeServidor, ARefusedOrFailedClosingLeavesTheManifestAuthorised)
{
    // In the first case only the row's protocol is changed, so it no longer matches the one in the
    // server's document and the server itself rejects the event. The second replaces the server's
    // reply. The third changes the status so that the form refuses and no request is expected.
    const struct {
        const char* caso;
        std::function<void()> prepara;
        std::size_t pedidos;   // close requests
        bool caixaErro;        // "Ocorreu um erro durante o Encerramento da MDFe."
        // Null means the refusal appears in a message dialog and not in the progress box; the loop
        // then looks for the dialog text instead.
        const char* linha;     // in the progress box
    } casos[] = {
        {"the server holds another protocol",
         [&] { exec("UPDATE NORVA_FIS.MDFE SET NUMERO_PROTOCOLO = '950249999999999' WHERE ID_MDFE = :1", {data::Value(kRodo)}); },
         1, false, "Evento: 222  Rejeicao: Protocolo de autorizacao difere"},
        {"an exception reply",
         [&] { servidor.proxima("POST", "/ManagerAPIWeb/mdfe/encerra", Resposta{200, "Exception|EspdManException|Sem conexao com a SEFAZ"}); },
         1, true, "Sem conexao com a SEFAZ"},
        {"not authorised", [&] { exec("UPDATE NORVA_FIS.MDFE SET SITUACAO_MDFE = 'D' WHERE ID_MDFE = :1", {data::Value(kRodo)}); }, 0,
         false, nullptr},
    };
    for (const auto& c : casos) {
        // Undoes the changed protocol or status of the case before. The order matters: reset the
        // row, clear scripted replies and old dialogs, and only then run prepara, or its queued
        // reply would be wiped.
        autorizado(kRodo);
        servidor.limpaRoteiro();
        dialogs.Clear();
        c.prepara();
        // Read after prepara, so for the unauthorised case the status that must survive is 'D',
        // not 'A'.
        const QString antes = coluna(kRodo, "SITUACAO_MDFE");
        encerra({kRodo});
        EXPECT_EQ(pedidos("mdfe/encerra").size(), c.pedidos) << c.caso;
        EXPECT_EQ(coluna(kRodo, "SITUACAO_MDFE"), antes) << c.caso;
        EXPECT_TRUE(coluna(kRodo, "NUMERO_PROTOCOLO_ENCERRAMENTO").isEmpty()) << c.caso;
        // Compares in both directions: the error box must appear for the exception reply and must
        // be absent for the other two cases.
        EXPECT_EQ(!dialogs.Texts().filter("Ocorreu um erro durante o Encerramento da MDFe.").isEmpty(), c.caixaErro) << c.caso;
        if (c.linha) {
            EXPECT_FALSE(progresso.filter(QString::fromUtf8(c.linha)).isEmpty()) << c.caso << progresso.join('\n').toStdString();
            EXPECT_TRUE(vermelho(QString::fromUtf8(c.linha))) << c.caso;
        } else {
            EXPECT_FALSE(dialogs.Texts().filter("Somente é permitido encerrar uma MDFe").isEmpty()) << c.caso;
        }
    }
}

TEST_F(MDFeServidor, ACancellationIsKeptOnlyWithTheServersCode135)
{
    // Holds '&', '=', a comma and spaces on purpose. Sent unescaped in a form body, '&' and '='
    // would split the field, and the server would receive only part of the justification.
    const QString justificativa = QStringLiteral("Carga & rota=erradas, refeito");
    // The reply has the form protocol|code|message, and the code decides. The 101 case carries
    // both a protocol and a message that sounds like success, yet the manifest must stay 'A'. The
    // "cancelled" case scripts nothing and gets the fake server's own reply.
    const struct {
        const char* caso;
        std::function<void()> prepara;
        const char* situacao;   // afterwards
        const char* linha;      // in the progress box
    } casos[] = {
        {"cancelled", [] {}, "C", "Evento registrado e vinculado a MDF-e"},
        {"refused with 101", [&] { servidor.proxima("POST", "/ManagerAPIWeb/mdfe/cancela", Resposta{200, "1352400|101|Cancelamento homologado fora de prazo"}); },
         "A", "Cancelamento homologado fora de prazo"},
        {"rejected", [&] { servidor.proxima("POST", "/ManagerAPIWeb/mdfe/cancela", Resposta{200, "|539|Rejeicao: MDF-e nao autorizado"}); },
         "A", "Rejeicao: MDF-e nao autorizado"},
        {"an exception reply", [&] { servidor.proxima("POST", "/ManagerAPIWeb/mdfe/cancela", Resposta{200, "EXCEPTION|EspdManException|Sem conexao"}); },
         "A", "Sem conexao"},
    };
    for (const auto& c : casos) {
        // Brings the row back to 'A' without a cancellation protocol. Otherwise the refusals that
        // follow the successful first case would start from 'C' with a protocol already stored.
        autorizado(kRodo);
        servidor.limpaRoteiro();
        c.prepara();
        cancela({kRodo}, justificativa);
        EXPECT_EQ(coluna(kRodo, "SITUACAO_MDFE"), c.situacao) << c.caso << progresso.join('\n').toStdString();
        // The MD-Fe status is refreshed before the cancellation goes out.
        EXPECT_EQ(ordem().value(0), "GET mdfe/status") << c.caso;
        EXPECT_FALSE(progresso.filter(QString::fromUtf8(c.linha)).isEmpty()) << c.caso << progresso.join('\n').toStdString();
        const auto feitos = pedidos("mdfe/cancela");
        // One request even when the server refuses: a refusal must not trigger a second attempt.
        // The ASSERT also protects front() below.
        ASSERT_EQ(feitos.size(), 1u) << c.caso;
        EXPECT_EQ(feitos.front().campo("ChaveNota"), coluna(kRodo, "CHAVE_ACESSO")) << c.caso;
        // The justification whole, and the event time with its offset as the database gave it.
        EXPECT_EQ(feitos.front().campo("Justificativa"), justificativa) << c.caso;
        // Accepts, for instance, 2026-12-10T10:05:00-03:00. A time without an offset, with a
        // trailing Z or with fractions of a second fails.
        EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}[+-]\\d{2}:\\d{2}$")
                        .match(feitos.front().campo("DHEvento")).hasMatch())
            << feitos.front().campo("DHEvento").toStdString();
        if (std::string(c.situacao) == "C") {
            EXPECT_EQ(coluna(kRodo, "NUMERO_PROTOCOLO_CANCELAMENTO").left(5), "13524") << c.caso;
            EXPECT_EQ(coluna(kRodo, "JUSTIFICATIVA_CANCELAMENTO"), justificativa) << c.caso;
        } else {
            EXPECT_TRUE(coluna(kRodo, "NUMERO_PROTOCOLO_CANCELAMENTO").isEmpty()) << c.caso;
        }
        EXPECT_EQ(coluna(kContratante, "SITUACAO_MDFE"), "A") << c.caso;
    }
}

// ---- the send and the resolution through the server ----

namespace {

// Fixture for sending and resolving. The base constructor runs first and authorises both
// manifests, then this one returns the rows to typing. Only the rows change: the fake server still
// holds the authorised documents until a test replaces them with servidor.documento.
class EnvioMDFeServidor : public MDFeServidor {
protected:
    EnvioMDFeServidor()
    {
        for (int id : {kRodo, kContratante}) digitacao(id);
    }
    void digitacao(int id)
    {
        // Protocol and stored XML are cleared so that a later value in either must have been
        // written by the action under test. XML_CANCELAMENTO is left alone; a test that depends on
        // it sets it itself.
        exec("UPDATE NORVA_FIS.MDFE SET SITUACAO_MDFE = 'D', NUMERO_PROTOCOLO = NULL, ARQUIVO_MDFE = NULL, FORMA_EMISSAO = 1 "
             "WHERE ID_MDFE = :1",
             {data::Value(id)});
    }
    // The server's consult line of the manifest (fourteen fields).
    QString linha(int id, const char* palavra, const char* cstat, const char* motivo)
    {
        // Only AUTORIZADA gets a protocol; with any other word the line carries none. Within this
        // function the local name hides the inherited autorizado(int).
        const bool autorizado = std::string(palavra) == "AUTORIZADA";
        return QStringList{autorizado ? protocolo(id) : QString(), coluna(id, "CHAVE_ACESSO"), cstat, motivo, palavra, "N", "", "",
                           autorizado ? "10/12/2026 10:05:00" : "", coluna(id, "NUMERO_MDFE"), "1", "", "", ""}
            .join('|');
    }
    // Counts log rows that start with `inicio`. The text becomes a LIKE pattern with '%' added, so
    // a '%' or '_' inside it would act as a wildcard.
    int logs(const char* inicio)
    {
        return int(number("SELECT COUNT(*) FROM NORVA.LOG_NORVA WHERE FORM = 'F_eDoc' AND ACTION = 'insert' AND OBSERVACAO LIKE :1",
                          {data::Value(QString::fromUtf8(inicio) + "%")}));
    }
};

}  // namespace

// The send and its outcome are separate steps: the lot goes out once, then the form consults the
// manifest by its key, applies the status word it finds, and asks for the XML in a further
// consultation. Each case varies only the document the server holds.
TEST_F(EnvioMDFeServidor, TheLotGoesOnceAndEachManifestIsReadBackByItsKey)
{
    const struct {
        const char* caso;
        const char* palavra;
        const char* cstat;
        const char* motivo;
        const char* situacao;   // afterwards
        bool xml;               // ARQUIVO_MDFE stored
    } casos[] = {
        {"authorised", "AUTORIZADA", "100", "Autorizado o uso do MDF-e", "A", true},
        {"denied", "DENEGADA", "301", "Uso Denegado", "G", true},
        {"rejected after a send stays for the resolution", "REJEITADA", "611", "Rejeicao: Existe MDF-e nao encerrado", "P", true},
    };
    for (const auto& c : casos) {
        digitacao(kRodo);
        // Replaces the authorised document left by the base fixture. This line, not the reply to
        // the send, decides the status the case ends with.
        servidor.documento(coluna(kRodo, "CHAVE_ACESSO"), linha(kRodo, c.palavra, c.cstat, c.motivo));
        // Earlier cases leave their rows in the log, so counts are taken beforehand and compared
        // as plus one below.
        const int retornos = logs("Retorno MDFE - "), consultasLog = logs("Consulta MDFE - ");
        naAba({kRodo}, [](TF_eDoc& f) { f.btnEnvia->Click(); });
        EXPECT_EQ(coluna(kRodo, "SITUACAO_MDFE"), c.situacao) << c.caso << progresso.join('\n').toStdString();
        EXPECT_EQ(coluna(kContratante, "SITUACAO_MDFE"), "D") << c.caso;
        EXPECT_EQ(coluna(kRodo, "ARQUIVO_MDFE").startsWith("<mdfeProc"), c.xml) << c.caso;
        EXPECT_EQ(ordem().value(0), "GET mdfe/status") << c.caso;
        const auto envios = pedidos("mdfe/envia");
        ASSERT_EQ(envios.size(), 1u) << c.caso;
        // The CRLF alternative stands first so that a CRLF counts as one break; with \n or \r
        // tried first it would produce an extra empty line.
        const QStringList l = envios.front().campo("arquivo").split(QRegularExpression("\r\n|\n|\r"));
        EXPECT_EQ(l.first(), "Formato=tx2") << c.caso;
        // One match means that the lot holds just the ticked manifest, although two are in the
        // grid.
        EXPECT_EQ(l.filter(QRegularExpression("^ID_3=MDFe", QRegularExpression::CaseInsensitiveOption)).size(), 1) << c.caso;
        // mid(7) drops "idLote=", which is seven characters long. If the line is missing, value(0)
        // gives an empty string and the check below fails instead of reading out of range.
        const QString lote = l.filter(QRegularExpression("^idLote=")).value(0).mid(7);
        EXPECT_FALSE(lote.isEmpty()) << c.caso;
        // The reply's key asked with the send's fields; the XML asked once applied.
        const auto consultas = pedidos("mdfe/consulta");
        // At least two, because only the first pair is fixed in order: the status consultation,
        // then the XML. Both are indexed below, hence the ASSERT.
        ASSERT_GE(consultas.size(), 2u) << c.caso;
        EXPECT_EQ(consultas[0].parametro("Filtro"), "chave=" + coluna(kRodo, "CHAVE_ACESSO")) << c.caso;
        EXPECT_TRUE(consultas[0].parametro("Campos").endsWith(",dtEncerramento,nprotenc,nlote")) << c.caso;
        EXPECT_EQ(consultas[1].parametro("Campos"), "xml") << c.caso;
        EXPECT_EQ(consultas[1].parametro("Visao"), "TspdMDFe") << c.caso;
        EXPECT_EQ(logs("Retorno MDFE - "), retornos + 1) << c.caso;
        EXPECT_EQ(logs("Consulta MDFE - "), consultasLog + 1) << c.caso;
        EXPECT_TRUE(progresso.contains(QStringLiteral("MDFe: %1 : Resultado: %2  %3").arg(coluna(kRodo, "NUMERO_MDFE"), c.cstat, c.motivo)))
            << c.caso << progresso.join('\n').toStdString();
        EXPECT_TRUE(errors.isEmpty()) << c.caso << errors.join('\n').toStdString();
    }
}

// The cases do not end alike. When the server numbers MD-Fe itself the manifest stays in typing,
// 'D'. When the reply to the send is an exception or has no key, it ends in 'P', to be settled by
// a resolution. In none of them is there a consultation, a stored XML or a result line.
TEST_F(EnvioMDFeServidor, ASendTheServerRefusesOrNumbersItselfChangesNoManifest)
{
    const struct {
        const char* caso;
        QByteArray metodo, caminho;
        Resposta resposta;
        const char* situacao;
        const char* linha;
    } casos[] = {
        {"the server numbers MD-Fe itself", "GET", "/ManagerAPIWeb/mdfe/modo", Resposta{200, "Modo=Normal\r\nNumeroAutomatico=1"}, "D",
         "automática ativa no ManagerEdoc."},
        {"the lot is refused", "POST", "/ManagerAPIWeb/mdfe/envia", Resposta{200, "EXCEPTION|EspdManException|Sem conexao com a SEFAZ"},
         "P", "Sem conexao com a SEFAZ"},
        {"a reply without a key", "POST", "/ManagerAPIWeb/mdfe/envia", Resposta{200, "Lote recebido"}, "P", nullptr},
    };
    for (const auto& c : casos) {
        digitacao(kRodo);
        servidor.limpaRoteiro();
        naAba({kRodo}, [&](TF_eDoc& f) {
            // Set once the tab is open, so the altered reply applies to the send and not to
            // requests made while the form was opening.
            servidor.sempre(c.metodo, c.caminho, c.resposta);
            f.btnEnvia->Click();
        });
        EXPECT_EQ(coluna(kRodo, "SITUACAO_MDFE"), c.situacao) << c.caso << progresso.join('\n').toStdString();
        EXPECT_TRUE(coluna(kRodo, "ARQUIVO_MDFE").isEmpty()) << c.caso;
        EXPECT_TRUE(pedidos("mdfe/consulta").empty()) << c.caso;
        EXPECT_TRUE(progresso.filter("Resultado:").isEmpty()) << c.caso;
        if (c.linha) EXPECT_FALSE(progresso.filter(QString::fromUtf8(c.linha)).isEmpty()) << c.caso << progresso.join('\n').toStdString();
    }
}

// Starts each case from 'P' and varies what the server reports and how it answers the resolve. An
// outcome that is known is applied; a rejection or a refused resolve returns the manifest to 'D'
// and discards it at the server; an unknown outcome keeps 'P' and discards nothing, since the
// manifest may already be authorised.
TEST_F(EnvioMDFeServidor, AResolutionAppliesWhatTheServerReportsAndDiscardsARejection)
{
    const struct {
        const char* caso;
        const char* palavra;
        std::function<void()> prepara;
        const char* situacao;
        std::size_t resolves, descartes;
        const char* registro;   // the log row of the server's resolve reply holds this (null: no row)
    } casos[] = {
        {"still on its way: resolved and authorised", "ENVIADA", [] {}, "A", 1, 0, ""},
        {"rejected: back in typing and discarded", "REJEITADA", [] {}, "D", 0, 1, nullptr},
        // A manifest the authority already closed is closed here too, never authorised again.
        {"closed at the authority: closed, not authorised", "ENCERRADA", [] {}, "E", 0, 0, nullptr},
        {"the resolve is refused", "ENVIADA",
         [&] { servidor.proxima("POST", "/ManagerAPIWeb/mdfe/resolve", Resposta{200, "EXCEPTION|EspdManException|Falha ao resolver"}); }, "D",
         1, 1, "EXCEPTION|EspdManException|Falha ao resolver"},
        // The outcome is unknown: the manifest may be authorised already and waits, never typed again.
        {"the connection drops on the resolve", "ENVIADA",
         [&] { servidor.proxima("POST", "/ManagerAPIWeb/mdfe/resolve", Resposta{200, "", "text/html", 0, true}); }, "P", 1, 0,
         nullptr},
        {"the server fails on the resolve", "ENVIADA",
         [&] { servidor.proxima("POST", "/ManagerAPIWeb/mdfe/resolve", Resposta{500, "Internal Server Error"}); }, "P", 1, 0,
         nullptr},
        {"the authority's service is paused", "ENVIADA",
         [&] {
             // Same prefix and exception class as the refused resolve above; only the message
             // differs. That text alone separates waiting in 'P' from going back to 'D' with a
             // discard.
             servidor.proxima("POST", "/ManagerAPIWeb/mdfe/resolve",
                              Resposta{200, "EXCEPTION|EspdManException|Servico Paralisado Momentaneamente"});
         },
         "P", 1, 0, "Servico Paralisado Momentaneamente"},
    };
    for (const auto& c : casos) {
        digitacao(kRodo);
        // digitacao leaves 'D', while a resolution is about a manifest in processing, so the
        // status is moved on here.
        exec("UPDATE NORVA_FIS.MDFE SET SITUACAO_MDFE = 'P' WHERE ID_MDFE = :1", {data::Value(kRodo)});
        servidor.limpaRoteiro();
        // The code follows the first letter of the word: REJEITADA gets 611, while ENVIADA and
        // ENCERRADA get 103. A new case whose word starts with 'R' would get 611 too.
        servidor.documento(coluna(kRodo, "CHAVE_ACESSO"), linha(kRodo, c.palavra, c.palavra[0] == 'R' ? "611" : "103", "Situacao do MDF-e"));
        c.prepara();
        // Emptied so that the rows gathered below belong to this case only.
        exec("DELETE FROM NORVA.LOG_NORVA");
        naAba({kRodo}, [](TF_eDoc& f) { f.btnResolve->Click(); });
        // The reply as it came, under the manifest's own number.
        const QString registros =
            scalar("SELECT GROUP_CONCAT(OBSERVACAO, '~') FROM NORVA.LOG_NORVA WHERE FORM = 'F_eDoc' AND ACTION = 'insert' "
                   "AND OBSERVACAO LIKE 'Resolve MDFE - %'")
                .toString();
        // The rows were joined with '~', so the absence of that character shows there was just
        // one. This relies on scripted replies that contain no '~' themselves.
        if (c.registro) {
            EXPECT_TRUE(registros.startsWith(QStringLiteral("Resolve MDFE - ") + coluna(kRodo, "NUMERO_MDFE") + " - ") &&
                        registros.contains(QString::fromUtf8(c.registro)) && !registros.contains('~'))
                << c.caso << " " << registros.toStdString();
        } else {
            EXPECT_TRUE(registros.isEmpty()) << c.caso << " " << registros.toStdString();
        }
        EXPECT_EQ(coluna(kRodo, "SITUACAO_MDFE"), c.situacao) << c.caso << progresso.join('\n').toStdString();
        EXPECT_EQ(ordem().value(0), "GET mdfe/status") << c.caso;
        EXPECT_EQ(pedidos("mdfe/resolve").size(), c.resolves) << c.caso;
        EXPECT_EQ(pedidos("mdfe/descarta").size(), c.descartes) << c.caso;
        for (const auto& p : pedidos("mdfe/descarta")) EXPECT_EQ(p.campo("chaveNota"), coluna(kRodo, "CHAVE_ACESSO")) << c.caso;
        // digitacao cleared the protocol and the ENVIADA line carries none, so a value here was
        // written during the resolution.
        if (std::string(c.situacao) == "A") EXPECT_FALSE(coluna(kRodo, "NUMERO_PROTOCOLO").isEmpty()) << c.caso;
        if (std::string(c.situacao) == "P")
            EXPECT_FALSE(progresso.filter("continua em processamento: utilize o Resolve novamente.").isEmpty())
                << c.caso << progresso.join('\n').toStdString();
    }
}

// The status and the XML come from separate requests, and the second may fail after the first
// succeeded. The status must still be applied, while the stored XML is replaced only by a real
// document. One case returns such a document, to show that replacement does happen.
TEST_F(EnvioMDFeServidor, AFailedOrEmptyXmlFetchOnTheResolveNeverReplacesTheStoredXml)
{
    const QString guardado = QStringLiteral("<mdfeProc>guardado</mdfeProc>");
    const QString cancelamentoGuardado = QStringLiteral("<procCancMDFe>guardado</procCancMDFe>");
    const QString novo = QStringLiteral("<mdfeProc>novo</mdfeProc>");
    const struct {
        const char* caso;
        const char* palavra;   // the server's word for the manifest
        Resposta xml;          // its answer to the XML asked after the consultation
        const char* situacao;
        QString arquivo, cancelamento;   // ARQUIVO_MDFE and XML_CANCELAMENTO afterwards
    } casos[] = {
        {"authorised, the XML answered with an exception", "AUTORIZADA", Resposta{200, "EXCEPTION|EspdManException|XML nao encontrado"},
         "A", guardado, cancelamentoGuardado},
        {"authorised, the XML answered empty", "AUTORIZADA", Resposta{200, ""}, "A", guardado, cancelamentoGuardado},
        {"authorised, the XML answered with blank lines", "AUTORIZADA", Resposta{200, "\r\n  \r\n"}, "A", guardado,
         cancelamentoGuardado},
        {"authorised, the XML failing", "AUTORIZADA", Resposta{500, "Internal Server Error"}, "A", guardado, cancelamentoGuardado},
        {"authorised, the connection drops on the XML", "AUTORIZADA", Resposta{200, {}, "text/html", 0, true}, "A", guardado,
         cancelamentoGuardado},
        {"authorised, a document answered", "AUTORIZADA", Resposta{200, novo.toUtf8()}, "A", novo, cancelamentoGuardado},
        {"cancelled, the cancellation XML answered with an exception", "CANCELADA",
         Resposta{200, "EXCEPTION|EspdManException|XML nao encontrado"}, "C", guardado, cancelamentoGuardado},
        {"cancelled, the cancellation XML failing", "CANCELADA", Resposta{500, "Internal Server Error"}, "C", guardado,
         cancelamentoGuardado},
    };
    for (const auto& c : casos) {
        digitacao(kRodo);
        // Both XML columns start with known text, so a case shows an overwrite as well as a column
        // being emptied.
        exec("UPDATE NORVA_FIS.MDFE SET SITUACAO_MDFE = 'P', ARQUIVO_MDFE = :1, XML_CANCELAMENTO = :2 WHERE ID_MDFE = :3",
             {data::Value(guardado), data::Value(cancelamentoGuardado), data::Value(kRodo)});
        const bool cancelada = c.palavra[0] == 'C';
        QStringList campos = linha(kRodo, c.palavra, cancelada ? "101" : "100", "Situacao do MDF-e").split('|');
        if (cancelada) campos[8] = QStringLiteral("05/03/2024 15:00:00");
        const QString l = campos.join('|');
        servidor.limpaRoteiro();
        servidor.documento(coluna(kRodo, "CHAVE_ACESSO"), l);
        naAba({kRodo}, [&](TF_eDoc& f) {
            // The consultation by key, then the XML (or the cancellation XML) by key.
            servidor.proxima("GET", "/ManagerAPIWeb/mdfe/consulta", Resposta{200, l.toUtf8()});
            // Both replies are queued for the same path and are used in the order queued: the
            // first answers the consultation, this one the XML request. Swapped, the consultation
            // would receive the XML. They are queued with the tab already open so that its opening
            // cannot use them up.
            servidor.proxima("GET", "/ManagerAPIWeb/mdfe/consulta", c.xml);
            f.btnResolve->Click();
        });
        EXPECT_EQ(coluna(kRodo, "SITUACAO_MDFE"), c.situacao) << c.caso << progresso.join('\n').toStdString();
        // Only the case answered with a document expects new text here; the cancellation XML below
        // keeps its stored value in all of them.
        EXPECT_EQ(coluna(kRodo, "ARQUIVO_MDFE"), c.arquivo) << c.caso;
        EXPECT_EQ(coluna(kRodo, "XML_CANCELAMENTO"), c.cancelamento) << c.caso;
        // Exactly two: the consultation and one attempt at the XML. A failed fetch is not
        // repeated, and both queued replies were used.
        EXPECT_EQ(pedidos("mdfe/consulta").size(), 2u) << c.caso;
    }
}

// A manifest the server reports cancelled (cancelled elsewhere, or its reply lost) is recorded
// from the consultation: its cancellation date and the cancellation XML asked by its key, in the
// replication mode, switched off again when the write fails.
TEST_F(EnvioMDFeServidor, AManifestTheServerReportsCancelledIsRecordedWithItsDateAndXml)
{
    // Prepares the same starting point for both halves of the test: the row in 'P' with its
    // protocol, and a server document reporting the cancellation. In that line the cancellation
    // date is at index 7, the authorisation date at 8 and the cancellation protocol at 11.
    const auto cancelada = [&] {
        exec("UPDATE NORVA_FIS.MDFE SET SITUACAO_MDFE = 'P', NUMERO_PROTOCOLO = :1 WHERE ID_MDFE = :2",
             {data::Value(protocolo(kRodo)), data::Value(kRodo)});
        servidor.limpaRoteiro();
        servidor.documento(coluna(kRodo, "CHAVE_ACESSO"),
                           QStringList{protocolo(kRodo), coluna(kRodo, "CHAVE_ACESSO"), "101", "Cancelamento de MDF-e homologado",
                                       "CANCELADA", "N", "", "05/03/2024 15:00:00", "10/12/2026 10:05:00", coluna(kRodo, "NUMERO_MDFE"),
                                       "1", "135240000000077", "", ""}
                               .join('|'));
    };
    cancelada();
    // The list of replication calls keeps growing, so its length is noted and only the calls added
    // afterwards are compared.
    const std::size_t antes = erp::chamadasReplicacao(*conn).size();
    naAba({kRodo}, [](TF_eDoc& f) { f.btnResolve->Click(); });
    EXPECT_EQ(coluna(kRodo, "SITUACAO_MDFE"), "C") << progresso.join('\n').toStdString();
    // Formatted by the database so that the comparison does not depend on how a date value is
    // turned into text. It must be the cancellation date, not the authorisation date in the next
    // field.
    EXPECT_EQ(scalar("SELECT TO_CHAR(DATA_CANCELAMENTO, 'DD/MM/YYYY HH24:MI:SS') FROM NORVA_FIS.MDFE WHERE ID_MDFE = :1",
                     {data::Value(kRodo)}).toString(),
              "05/03/2024 15:00:00");
    const QString xml = coluna(kRodo, "XML_CANCELAMENTO");
    EXPECT_TRUE(xml.startsWith("<procCancMDFe")) << xml.toStdString();
    EXPECT_TRUE(xml.endsWith("</procCancMDFe>")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("<chMDFe>" + coluna(kRodo, "CHAVE_ACESSO") + "</chMDFe>")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("<nProt>135240000000077</nProt>")) << xml.toStdString();
    EXPECT_FALSE(coluna(kRodo, "USUARIO_CANCELAMENTO").isEmpty());
    EXPECT_TRUE(pedidos("mdfe/descarta").empty());
    // The mode must be switched on once and off once, in that order. Left on, it would still apply
    // to later work on the same connection.
    std::vector<std::string> chamadas = erp::chamadasReplicacao(*conn);
    EXPECT_EQ(std::vector<std::string>(chamadas.begin() + std::ptrdiff_t(antes), chamadas.end()),
              (std::vector<std::string>{"enable", "disable"}));
    EXPECT_EQ(coluna(kContratante, "SITUACAO_MDFE"), "D");

    // The write fails: the replication mode is off again and the manifest waits for a resolution.
    cancelada();
    // Makes the write of the cancellation fail in the database itself. The column stays gone for
    // the rest of the test, so this half comes last and reads only the status.
    exec("ALTER TABLE NORVA_FIS.MDFE DROP COLUMN XML_CANCELAMENTO");
    const std::size_t depois = erp::chamadasReplicacao(*conn).size();
    naAba({kRodo}, [](TF_eDoc& f) { f.btnResolve->Click(); });
    chamadas = erp::chamadasReplicacao(*conn);
    EXPECT_EQ(std::vector<std::string>(chamadas.begin() + std::ptrdiff_t(depois), chamadas.end()),
              (std::vector<std::string>{"enable", "disable"}));
    // The recorded calls show that the mode was switched off; this checks the state the connection
    // is really left in.
    EXPECT_FALSE(erp::modoReplicacao(*conn));
    EXPECT_FALSE(progresso.filter("Problemas ao setar a MDFe Cancelado").isEmpty()) << progresso.join('\n').toStdString();
    // The status must not become 'C' when the XML could not be written with it: still 'P', the
    // manifest can be resolved again.
    EXPECT_EQ(coluna(kRodo, "SITUACAO_MDFE"), "P");
}

// The resend asks the server for one e-mail per billing address of the manifest's parties,
// the addressee of a line with neither CT-e nor note among them.
TEST_F(MDFeServidor, TheResendMailsTheAddresseeOfALineWithNeitherCTeNorNote)
{
    // Adds a billing address ('FA') for an entity. The id is the highest one plus one, and NVL
    // makes it 1 when the table is empty.
    const auto endereco = [&](int entidade, const char* email) {
        exec("INSERT INTO NORVA_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) "
             "VALUES ((SELECT NVL(MAX(ID_ENTIDADE_EMAIL), 0) + 1 FROM NORVA_VEN.ENTIDADE_EMAIL), :1, 'FA', :2)",
             {data::Value(entidade), data::Value(QString::fromLatin1(email))});
    };
    // Adds a document line that names an addressee but no CT-e or note. Its addressee is the one
    // the resend has to reach.
    exec("INSERT INTO NORVA_FIS.MDFE_DOCUMENTO (ID_MDFE_DOCUMENTO, ID_MDFE, MODELO_TIPO, ID_ENTIDADE_DESTINATARIO) "
         "VALUES (58019, :1, 3, 5896)",
         {data::Value(kRodo)});
    endereco(5896, "papel@destino.example");
    // The counter-example: a line that already exists gets an addressee with a billing address
    // too, but this one must not be mailed through its line.
    exec("UPDATE NORVA_FIS.MDFE_DOCUMENTO SET ID_ENTIDADE_DESTINATARIO = 5895 WHERE ID_MDFE_DOCUMENTO = 58012");
    endereco(5895, "linha-da-nota@destino.example");
    naAba({kRodo}, [&](TF_eDoc& f) {
        dialogs.Answer(ui::mrYes);   // "Deseja reenviar o email da MDFe?"
        f.btnReenvia->Click();
    });
    QStringList para;
    // Collects the recipients over all requests, since each address gets a request of its own, and
    // checks that each one names the ticked manifest.
    for (const auto& r : servidor.requisicoes())
        if (r.metodo == "POST" && r.caminho == "/ManagerAPIWeb/mdfe/email") {
            EXPECT_EQ(r.campo("ChaveNota"), coluna(kRodo, "CHAVE_ACESSO"));
            para << r.campo("EmailDestinatario");
        }
    // Tests for membership, not for the whole list, because other parties of the manifest may have
    // billing addresses as well.
    EXPECT_TRUE(para.contains("papel@destino.example")) << para.join(',').toStdString() << progresso.join('\n').toStdString();
    EXPECT_FALSE(para.contains("linha-da-nota@destino.example")) << para.join(',').toStdString();
    EXPECT_TRUE(progresso.contains(QStringLiteral("E-mail enviado! MDFe: ") + coluna(kRodo, "NUMERO_MDFE") +
                                   QStringLiteral(" ! Destinatário :papel@destino.example")))
        << progresso.join('\n').toStdString();
}
