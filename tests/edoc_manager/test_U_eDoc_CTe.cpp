// The document-server form's CT-e and trip entries, send, resolution and cancellation against
// the fake document server: the cancel request as the server receives it, the CT-e recorded
// cancelled (in replication mode, switched off again when the write fails) only on the server's
// accepting code, the refusals that leave the CT-e authorised, the trip entry's certificate and
// mode requests, and the one-by-one send in the order the user sorted the grid.

#include "ServidorManagerFixture.h"

#include "erp/packages/pkg_rpl.h"
#include "erp/seed/SeedCTe.h"
#include "erp/seed/SeedViagem.h"

#include <QDate>
#include <QHeaderView>

using namespace edoctest;
using namespace edoc_manager;

namespace {

// Most tests act on kRodo and load kAereo beside it unticked, so an update that touches more than
// the ticked rows shows up as a changed SITUACAO on kAereo.
constexpr int kRodo = erp::kCTeRodoviario, kAereo = erp::kCTeAereo;

// Drives the cancellation through the real form and reads the outcome from three places: the CTE
// row, the requests the fake server received and the text of the progress box. The send,
// resolution and trip tests build on it through the two derived classes.
class CTeServidor : public ServidorManager {
protected:
    // Reads one column of one CT-e as text. The column name is pasted into the SQL because an
    // identifier cannot be bound, so pass literals here; the id is bound. Callers compare with
    // isEmpty() and so count on NULL coming back as an empty string.
    QString coluna(int id, const char* c)
    {
        return scalar("SELECT " + std::string(c) + " FROM NORVA_FIS.CTE WHERE ID_CTE = :1", {data::Value(id)}).toString();
    }
    // Puts the CT-e in the authorised state on both sides, the row and the fake server's document,
    // with the same protocol number. It also clears what an earlier case's cancellation wrote, so
    // each loop turn starts alike. An id of 4001 would give protocol 150240000004001 and document
    // number 1.
    void autorizado(int id)
    {
        exec("UPDATE NORVA_FIS.CTE SET SITUACAO = 'A', NUMERO_PROTOCOLO = :1, NUMERO_PROTOCOLO_CANCELAMENTO = NULL, "
             "DATA_CANCELAMENTO = NULL, XML_CANCELAMENTO = NULL WHERE ID_CTE = :2",
             {data::Value(QStringLiteral("15024000000%1").arg(id)), data::Value(id)});
        // The fields are positional: protocol, access key, status code, reason, situation word,
        // then the rest, with the date ninth and the document number tenth. Empty strings hold
        // their places, and dropping one would shift every field after it.
        servidor.documento(coluna(id, "CHAVE_ACESSO"),
                           QStringList{QStringLiteral("15024000000%1").arg(id), coluna(id, "CHAVE_ACESSO"), "100",
                                       "Autorizado o uso do CT-e", "AUTORIZADA", "N", "", "", "10/12/2026 10:05:00",
                                       QString::number(id - 4000), "1", ""}
                               .join('|'));
    }
    // Runs one whole cancellation as the user would: opens the tab with both CT-e, ticks the given
    // ids, confirms, types the justification and presses the button. The dialog replies are set up
    // before the click because the handler meets the dialogs while it runs. Results are left in
    // progresso, the database and the server's request log.
    void cancela(const std::vector<int>& ids, const QString& justificativa)
    {
        // List 15 holds the CT-e the tab will load and outlives a single form, so it is emptied
        // first; otherwise ids from an earlier run would stay in the selection.
        U_NORVA::LimpaClausulaIn(15);
        for (int id : {kRodo, kAereo}) U_NORVA::InsereClausulaIn(15, double(id));
        naTela([](edoc_control::IImplementsEdoc& g) { g.gerenciarCTe(); },
               [&](TF_eDoc& f) {
                   EXPECT_EQ(f.comboModo->Items(), (QStringList{"Normal", "FS-DA", "SVC-RS", "SVC-SP"}));
                   marca(f.Q_Cte, "ID_CTE", ids);
                   // Cleared after the form has opened, so that the entry's own requests are not
                   // counted with those of the cancellation.
                   servidor.limpaRequisicoes();
                   dialogs.Answer(ui::mrYes);   // "Deseja realmente Cancelar esta(s) CTe(s)?"
                   dialogs.OnModal("F_eDocCancelamento", [&](ui::Form& d) {
                       auto& dialogo = static_cast<edoc_control::TF_eDocCancelamento&>(d);
                       dialogo.MemoJustificativaCancelamento->setPlainText(justificativa);
                       // Leaving through B_Sair still carries the text on: the test finds it in
                       // the posted Justificativa field.
                       dialogo.B_Sair->Click();
                   });
                   ui::run([&] { f.btnCancelaClick(f.btnCancela); });
                   // Copied while the form is at hand, since the assertions run after naTela has
                   // returned.
                   progresso = f.RichProgresso->Lines();
                   // Holds for the refused and failed cases too: whatever the outcome, the button
                   // must be usable again when the handler ends.
                   EXPECT_TRUE(f.btnCancela->isEnabled());
               });
    }
    // Progress box lines of the latest run, replaced by each one. Many assertions also print them
    // on failure, which is the quickest way to see why a case went wrong.
    QStringList progresso;
};

}  // namespace

// Each case resets both CT-e, scripts the server's reply if it needs one, cancels kRodo and checks
// row, dialogs, request and replication calls together. Codes show the rule: the reply with 101
// and a protocol ends in C, while 220 with an empty protocol field leaves A and does not touch the
// replication mode.
TEST_F(CTeServidor, ACancellationIsRecordedOnlyOnTheServersAcceptingCode)
{
    // The ampersand, equals sign, comma and spaces are there to test the form encoding. Posted
    // raw, the field would end at "Frete " and the rest would be read as another field named "
    // valor"; the comparison below needs the whole text back.
    const QString justificativa = QStringLiteral("Frete & valor=errados, refeito");
    // The case that drops XML_CANCELAMENTO has to stay last: autorizado() writes that column, so
    // any case after it would fail while preparing its rows.
    const struct {
        const char* caso;
        std::function<void()> prepara;
        const char* situacao;   // afterwards
        // Not the opposite of a recorded cancellation: in the last case the box appears although
        // SITUACAO ends as C, because the server had already cancelled when the write of the XML
        // failed.
        bool caixaErro;         // "Ocorreu um erro durante o cancelamento da CTe."
        const char* linha;      // in the progress box
        bool gravou;            // the replication-mode block ran
    } casos[] = {
        {"cancelled", [] {}, "C", false, "Evento registrado e vinculado a CT-e", true},
        {"cancelled late, code 101",
         [&] { servidor.proxima("POST", "/ManagerAPIWeb/cte/cancela", Resposta{200, "135240000099|101|Cancelamento homologado"}); }, "C",
         false, "Cancelamento homologado", true},
        {"rejected", [&] { servidor.proxima("POST", "/ManagerAPIWeb/cte/cancela", Resposta{200, "|220|Rejeicao: Prazo de cancelamento superior"}); },
         "A", true, "Rejeicao: Prazo de cancelamento superior", false},
        {"an exception reply",
         [&] { servidor.proxima("POST", "/ManagerAPIWeb/cte/cancela", Resposta{200, "EXCEPTION|EspdManException|Sem conexao com a SEFAZ"}); },
         "A", true, "Sem conexao com a SEFAZ", false},
        {"the recording fails after the server cancelled", [&] { exec("ALTER TABLE NORVA_FIS.CTE DROP COLUMN XML_CANCELAMENTO"); }, "C",
         true, "Problemas ao setar a CTe Cancelado", true},
    };
    for (const auto& c : casos) {
        autorizado(kRodo);
        autorizado(kAereo);
        servidor.limpaRoteiro();
        dialogs.Clear();
        // Has to come after limpaRoteiro(), which would otherwise throw away the reply this case
        // has just scripted.
        c.prepara();
        // The log of replication calls keeps growing on the connection, so its length is taken
        // here and only the entries added after it are judged. With 4 entries before and 6 after,
        // the last two belong to this case.
        const std::size_t antes = erp::chamadasReplicacao(*conn).size();
        cancela({kRodo}, justificativa);
        EXPECT_EQ(coluna(kRodo, "SITUACAO"), c.situacao) << c.caso << progresso.join('\n').toStdString();
        EXPECT_EQ(coluna(kAereo, "SITUACAO"), "A") << c.caso;
        EXPECT_FALSE(progresso.filter(QString::fromUtf8(c.linha)).isEmpty()) << c.caso << progresso.join('\n').toStdString();
        EXPECT_EQ(!dialogs.Texts().filter("Ocorreu um erro durante o cancelamento da CTe.").isEmpty(), c.caixaErro) << c.caso;
        const auto feitos = pedidos("cte/cancela");
        // Fatal on purpose: front() on an empty list is undefined. Exactly one request also shows
        // that a refusal is not followed by a second attempt.
        ASSERT_EQ(feitos.size(), 1u) << c.caso;
        const auto& p = feitos.front();
        EXPECT_EQ(p.campo("ChaveNota"), coluna(kRodo, "CHAVE_ACESSO")) << c.caso;
        EXPECT_EQ(p.campo("Justificativa"), justificativa) << c.caso;
        EXPECT_EQ(p.campo("CNPJ"), cnpj()) << c.caso;
        EXPECT_EQ(p.campo("Grupo"), "GRUPO 1") << c.caso;
        EXPECT_FALSE(p.campo("fuso").isEmpty()) << c.caso;
        // The replication mode is switched off again on every path that switched it on.
        const std::vector<std::string> chamadas = erp::chamadasReplicacao(*conn);
        const std::vector<std::string> novas(chamadas.begin() + std::ptrdiff_t(antes), chamadas.end());
        // Order and count both matter: one enable followed by one disable. A refused cancellation
        // must give an empty list, which means the mode was not switched on at all, not merely
        // that it ended switched off.
        const std::vector<std::string> esperadas = c.gravou ? std::vector<std::string>{"enable", "disable"} : std::vector<std::string>{};
        EXPECT_EQ(novas, esperadas) << c.caso;
        EXPECT_FALSE(erp::modoReplicacao(*conn)) << c.caso;
        // The server's own cancellation (not a scripted reply) has its event to fetch.
        if (std::string(c.caso) == "cancelled") {
            EXPECT_TRUE(coluna(kRodo, "XML_CANCELAMENTO").startsWith("<procEventoCTe")) << c.caso;
            EXPECT_TRUE(coluna(kRodo, "XML_CANCELAMENTO").endsWith("</procEventoCTe>")) << c.caso;
        }
        // Covers the failed recording as well: protocol and date are in the row even when the XML
        // could not be stored.
        if (std::string(c.situacao) == "C") {
            EXPECT_FALSE(coluna(kRodo, "NUMERO_PROTOCOLO_CANCELAMENTO").isEmpty()) << c.caso;
            EXPECT_FALSE(coluna(kRodo, "DATA_CANCELAMENTO").isEmpty()) << c.caso;
        }
        if (std::string(c.situacao) == "A") {
            EXPECT_TRUE(coluna(kRodo, "NUMERO_PROTOCOLO_CANCELAMENTO").isEmpty()) << c.caso;
        }
    }
}

// ---- the send and the resolution through the server ----

namespace {

// Adds the send and the resolution. Every test starts with both CT-e in typing, and naAba() is the
// single path through the CT-e tab; envia() and resolve() only choose the button to press.
class EnvioCTeServidor : public CTeServidor {
protected:
    // This runs before SetUp(), so the base class must already have the database connection open
    // in its own constructor.
    EnvioCTeServidor()
    {
        for (int id : {kRodo, kAereo}) digitacao(id);
    }
    // Returns a CT-e to a closed one in typing with nothing left from a send: no protocol,
    // authorisation date, XML or posted text. Loops call it at the start of each case, so a value
    // found afterwards was written by that case. It leaves XML_CANCELAMENTO alone.
    void digitacao(int id)
    {
        exec("UPDATE NORVA_FIS.CTE SET SITUACAO = 'D', FECHADO = 1, NUMERO_PROTOCOLO = NULL, DATA_AUTORIZACAO = NULL, "
             "ARQUIVO_CTE = NULL, ARQUIVO_TX2 = NULL WHERE ID_CTE = :1",
             {data::Value(id)});
    }
    // The server's consult line of the CT-e: its word, code and reason, and (when authorised) its cteProc.
    QString linha(int id, const char* palavra, const char* cstat, const char* motivo, bool comXml = false)
    {
        const QString chave = coluna(id, "CHAVE_ACESSO");
        // Twelve positional fields, to which the XML is added as the thirteenth. The last two
        // places correspond to the end of the Campos list the form asks for, nprotcanc and
        // xmlcteautorizado.
        QStringList c{QStringLiteral("35024000000%1").arg(id), chave, cstat, motivo, palavra, "N", "", "",
                      "10/12/2026 10:05:00", QString::number(id - 4000), "1", ""};
        // An empty string is appended even without XML, so the line keeps its thirteen fields and
        // ends in "1||". The CDATA wrapper lets the document travel inside the delimited line.
        c << (comXml ? QStringLiteral("<![CDATA[<cteProc versao=\"4.00\"><chave>%1</chave></cteProc>]]>").arg(chave) : QString());
        return c.join('|');
    }
    // The CT-e tab with `ids` ticked; `acao` presses the button.
    void naAba(const std::vector<int>& ids, const std::function<void(TF_eDoc&)>& acao)
    {
        // Both CT-e are loaded whatever `ids` says, so those not ticked are present in the grid
        // and can be seen to stay untouched.
        U_NORVA::LimpaClausulaIn(15);
        for (int id : {kRodo, kAereo}) U_NORVA::InsereClausulaIn(15, double(id));
        naTela([](edoc_control::IImplementsEdoc& g) { g.gerenciarCTe(); },
               [&](TF_eDoc& f) {
                   marca(f.Q_Cte, "ID_CTE", ids);
                   servidor.limpaRequisicoes();
                   // `acao` runs after the form has opened and the request log was cleared. A test
                   // that scripts replies inside it is therefore sure that the entry does not use
                   // them up.
                   ui::run([&] { acao(f); });
                   progresso = f.RichProgresso->Lines();
                   corResultado = servidortest::corDaLinha(*f.RichProgresso, "CTe: ");
                   // Reset to an invalid colour first, so a run that prints nothing cannot pass
                   // with the colour of the run before.
                   corUltima = QColor();
                   // Walks back from the end past blank blocks to the last line with text. The
                   // colour is that of the line's first fragment, which exists because the text is
                   // not empty.
                   for (QTextBlock b = f.RichProgresso->document()->lastBlock(); b.isValid(); b = b.previous())
                       if (!b.text().isEmpty()) {
                           corUltima = b.begin().fragment().charFormat().foreground().color();
                           break;
                       }
                   // Checked after every action, the resolution and the failing sends included: no
                   // path may leave the send button disabled.
                   EXPECT_TRUE(f.btnEnvia->isEnabled());
               });
    }
    void envia(const std::vector<int>& ids)
    {
        naAba(ids, [](TF_eDoc& f) { f.btnEnvia->Click(); });
    }
    void resolve(const std::vector<int>& ids)
    {
        naAba(ids, [](TF_eDoc& f) { f.btnResolve->Click(); });
    }
    // Splits the posted text into lines. CRLF comes first in the pattern so that it counts as one
    // break: "a\r\nb" gives a and b, not a, an empty line and b, which would shift the fixed
    // positions the tests read.
    QStringList linhasArquivo(const fakes::manager::Requisicao& r)
    {
        return r.campo("arquivo").split(QRegularExpression("\r\n|\n|\r"));
    }
    // Colours of the "CTe: " result line and of the last non-empty line, as left by the latest
    // naAba(). They hold nothing meaningful before it has run.
    QColor corResultado, corUltima;
};

}  // namespace

// Sends kRodo alone in a lot once for each word the server can give, then follows the lot number
// from the posted text into the consultation's filter. A rejection is not final here: the CT-e
// goes to P and keeps its stored XML.
TEST_F(EnvioCTeServidor, ALotGoesAsTheServerReadsItAndEachReplyIsApplied)
{
    const struct {
        const char* caso;
        const char* palavra;
        const char* cstat;
        const char* motivo;
        const char* situacao;   // of the CT-e afterwards
        bool xml;               // the cteProc in the reply's line (otherwise asked of the server)
        const char* arquivo;    // how ARQUIVO_CTE begins afterwards
        bool verde;             // its result line green, else red
    } casos[] = {
        {"authorised", "AUTORIZADA", "100", "Autorizado o uso do CT-e", "A", true, "<cteProc versao", true},
        {"denied", "DENEGADA", "301", "Uso Denegado: Irregularidade fiscal do emitente", "G", false, "<cteProc><chave>", false},
        // The server has no XML for it: neither its error text nor anything else replaces the stored one.
        {"rejected after a send stays for the resolution", "REJEITADA", "213", "Rejeicao: CNPJ-Base do Emitente difere do CNPJ-Base do Certificado", "P", false,
         "<guardado/>", false},
    };
    for (const auto& c : casos) {
        digitacao(kRodo);
        // Placed after digitacao(), which empties the column. The marker makes the difference
        // visible between an XML that was replaced, as in the first two cases, and one that was
        // kept, as in the third.
        exec("UPDATE NORVA_FIS.CTE SET ARQUIVO_CTE = '<guardado/>' WHERE ID_CTE = :1", {data::Value(kRodo)});
        servidor.documento(coluna(kRodo, "CHAVE_ACESSO"), linha(kRodo, c.palavra, c.cstat, c.motivo, c.xml));
        envia({kRodo});
        EXPECT_EQ(coluna(kRodo, "SITUACAO"), c.situacao) << c.caso << progresso.join('\n').toStdString();
        EXPECT_EQ(coluna(kAereo, "SITUACAO"), "D") << c.caso;
        EXPECT_TRUE(coluna(kRodo, "ARQUIVO_CTE").startsWith(QString::fromUtf8(c.arquivo))) << c.caso << coluna(kRodo, "ARQUIVO_CTE").toStdString();
        // With the cteProc in the consult line nothing more is asked; without it exactly one fetch
        // follows. In the rejected case that fetch brings no document, and the marker must survive
        // it.
        EXPECT_EQ(pedidos("cte/xml").size(), c.xml ? 0u : 1u) << c.caso;
        // The consult line carries a protocol number in all three cases, yet the row receives it
        // only for the authorised one. A denied CT-e must end without it.
        EXPECT_EQ(coluna(kRodo, "NUMERO_PROTOCOLO").isEmpty(), std::string(c.situacao) != "A") << c.caso;
        // The last two values go in through a single arg() call, which does not scan inserted text
        // again, so a percent sign in a reason could not be taken for a placeholder. The expected
        // text has two spaces between code and reason.
        const QString resultado = QStringLiteral("CTe: %1 : Resultado: %2  %3").arg(kRodo - 4000).arg(c.cstat, QString::fromUtf8(c.motivo));
        EXPECT_TRUE(progresso.contains(resultado)) << c.caso << progresso.join('\n').toStdString();
        EXPECT_EQ(corResultado, ui::toQColor(c.verde ? ui::clGreen : ui::clRed)) << c.caso;
        // The status first, then the numbering, the lot and its consult.
        EXPECT_EQ(ordem().mid(0, 4), (QStringList{"GET cte/status", "GET cte/modo", "POST cte/envia", "GET cte/consulta"}))
            << c.caso << ordem().join(", ").toStdString();
        const auto envios = pedidos("cte/envia");
        ASSERT_EQ(envios.size(), 1u) << c.caso;
        const QStringList l = linhasArquivo(envios.front());
        // Guards the fixed positions read below, since l[1] and l[2] on a shorter list would be
        // out of range.
        ASSERT_GE(l.size(), 6) << c.caso;
        EXPECT_EQ(l.mid(0, 1), QStringList{"incluirenviCTe"}) << c.caso;
        EXPECT_TRUE(l[1].startsWith("idLote=")) << c.caso;
        EXPECT_EQ(l[2], "versao=") << c.caso;
        EXPECT_EQ(l.mid(3, 2), (QStringList{"salvarenviCTe", "Formato=tx2"})) << c.caso;
        // The comparison is with a one-element list, so it fails both when the key is wrong and
        // when a second CT-e has slipped into the lot.
        EXPECT_EQ(l.filter(QRegularExpression("^id_3=CTe")), QStringList{"id_3=CTe" + coluna(kRodo, "CHAVE_ACESSO")}) << c.caso;
        EXPECT_TRUE(l.last().startsWith("emaildestinatario=")) << c.caso;
        // The stored text is the one posted.
        EXPECT_EQ(coluna(kRodo, "ARQUIVO_TX2"), l.mid(5).join("\r\n")) << c.caso;
        const auto consultas = pedidos("cte/consulta");
        ASSERT_FALSE(consultas.empty()) << c.caso;
        // mid(7) cuts off "idLote=", so a posted "idLote=88" must be consulted as "lote=88". Only
        // the first consultation is checked this way; others may follow it.
        EXPECT_EQ(consultas.front().parametro("Filtro"), "lote=" + l[1].mid(7)) << c.caso;
        EXPECT_EQ(consultas.front().parametro("Visao"), "TspdCTe") << c.caso;
        EXPECT_TRUE(consultas.front().parametro("Campos").endsWith(",nprotcanc,xmlcteautorizado")) << c.caso;
        // Every request since the button was pressed must carry the session's cookie, whichever
        // method or path it used.
        for (const auto& q : servidor.requisicoes()) EXPECT_EQ(q.cookie, cookie()) << q.alvo.toStdString();
        EXPECT_TRUE(errors.isEmpty()) << c.caso << errors.join('\n').toStdString();
    }
}

TEST_F(EnvioCTeServidor, AFailedSendIsToldInRedAndNothingIsWrittenAsIfSent)
{
    // The posting is the dividing line. A failure at the status or numbering query leaves the CT-e
    // in D, free to be sent again; once the lot has been posted it is P, even if the connection
    // dropped, because the server may have received it.
    const struct {
        const char* caso;
        QByteArray metodo, caminho;
        Resposta resposta;
        const char* situacao;   // the CT-e afterwards: still in typing when nothing went
        // Where this is empty, contains() is true for any text, so those two cases rest on the
        // colour of the last line alone.
        const char* linha;      // red, in the progress box
    } casos[] = {
        {"the server is down at the status", "GET", "/ManagerAPIWeb/cte/status", Resposta{200, "", "text/html", 0, true}, "D", ""},
        {"the server numbers CT-e itself", "GET", "/ManagerAPIWeb/cte/modo", Resposta{200, "Modo=Normal\r\nNumeroAutomatico=1"}, "D",
         "automática ativa no ManagerEdoc."},
        {"the lot is refused", "POST", "/ManagerAPIWeb/cte/envia", Resposta{200, "EXCEPTION|EspdManException|Sem conexao com a SEFAZ"},
         "P", "Sem conexao com a SEFAZ"},
        {"the connection drops while posting", "POST", "/ManagerAPIWeb/cte/envia", Resposta{200, "", "text/html", 0, true}, "P", ""},
    };
    for (const auto& c : casos) {
        digitacao(kRodo);
        servidor.limpaRoteiro();
        // The server would report this CT-e as authorised if asked. A consultation made after the
        // failure would therefore bring in a protocol and an XML, and the checks below would
        // notice.
        servidor.documento(coluna(kRodo, "CHAVE_ACESSO"), linha(kRodo, "AUTORIZADA", "100", "Autorizado o uso do CT-e", true));
        // After the entry, which asks the server too.
        naAba({kRodo}, [&](TF_eDoc& f) {
            // Answers every matching request rather than just the next one, so a retry would meet
            // the same failure. It stays in force until limpaRoteiro() at the start of the next
            // case.
            servidor.sempre(c.metodo, c.caminho, c.resposta);
            f.btnEnvia->Click();
        });
        EXPECT_EQ(coluna(kRodo, "SITUACAO"), c.situacao) << c.caso << progresso.join('\n').toStdString();
        EXPECT_TRUE(coluna(kRodo, "NUMERO_PROTOCOLO").isEmpty()) << c.caso;
        EXPECT_TRUE(coluna(kRodo, "ARQUIVO_CTE").isEmpty()) << c.caso;
        EXPECT_TRUE(pedidos("cte/consulta").empty()) << c.caso;
        EXPECT_FALSE(progresso.filter("Resultado:").size()) << c.caso;
        // The last line is the failure, in red.
        ASSERT_FALSE(progresso.isEmpty()) << c.caso;
        EXPECT_TRUE(progresso.last().contains(QString::fromUtf8(c.linha))) << c.caso << progresso.join('\n').toStdString();
        EXPECT_EQ(corUltima, ui::toQColor(ui::clRed)) << c.caso;
    }
}

TEST_F(EnvioCTeServidor, TheOneByOneLayoutPostsEachCTeAloneAndAppliesOnlyAnAuthorisation)
{
    // The blanks around 4.00 are deliberate: the setting must select the one-by-one layout with
    // them as well as without, as the trip test below sets it.
    exec("UPDATE NORVA_NFE.PARAMETROS SET VERSAO_CTE_MODAL = ' 4.00 ' WHERE CODIGO_EMPRESA = 1");
    servidor.documento(coluna(kRodo, "CHAVE_ACESSO"), linha(kRodo, "AUTORIZADA", "100", "Autorizado o uso do CT-e", true));
    // Received but not yet decided, code 103. This CT-e has to remain in P after the send, while
    // its neighbour from the same click is applied as authorised.
    servidor.documento(coluna(kAereo, "CHAVE_ACESSO"), linha(kAereo, "ENVIADA", "103", "Lote recebido com sucesso"));
    // The ids are given in reverse. The posts are still expected with kRodo first, so the order
    // comes from the list on screen and not from this vector.
    envia({kAereo, kRodo});
    const auto envios = pedidos("cte/envia");
    // Fatal because the loop below indexes both entries.
    ASSERT_EQ(envios.size(), 2u) << progresso.join('\n').toStdString();
    // In the list's order, each alone: no lot header, one key.
    const QStringList chaves{coluna(kRodo, "CHAVE_ACESSO"), coluna(kAereo, "CHAVE_ACESSO")};
    for (int i = 0; i < 2; ++i) {
        const QStringList l = linhasArquivo(envios[std::size_t(i)]);
        // In the lot layout this line comes fifth, after the lot's header; here it must open the
        // text.
        EXPECT_EQ(l.first(), "Formato=tx2") << i;
        EXPECT_EQ(l.filter(QRegularExpression("^id_3=CTe")), QStringList{"id_3=CTe" + chaves[i]}) << i;
    }
    EXPECT_EQ(coluna(kRodo, "SITUACAO"), "A");
    EXPECT_TRUE(coluna(kRodo, "ARQUIVO_CTE").startsWith("<cteProc"));
    EXPECT_EQ(coluna(kAereo, "SITUACAO"), "P");
    // Each CT-e is asked by its key; no lot is consulted.
    const auto consultas = pedidos("cte/consulta");
    for (const auto& q : consultas) EXPECT_TRUE(q.parametro("Filtro").startsWith("chave=")) << q.alvo.toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(EnvioCTeServidor, AResolutionAppliesWhatTheServerReportsAndSendsARejectionBackToTyping)
{
    // Three outcomes are told apart. A definite no, by rejection or by a failed resolve, is
    // discarded at the server and returns to D. A CT-e the server does not know returns to D with
    // nothing to discard. A pause, a dropped connection or a 503 proves nothing, so it stays in P
    // and is not discarded.
    const struct {
        const char* caso;
        const char* palavra;   // at the server before the resolve
        std::function<void()> prepara;
        const char* situacao;   // of the CT-e afterwards
        // How many requests of each kind must reach the server. A rejected CT-e gives 0 and 1: the
        // consultation already settles it, so no resolve is sent before the discard.
        std::size_t resolves, descartes;
    } casos[] = {
        {"still on its way: resolved and authorised", "ENVIADA", [] {}, "A", 1, 0},
        {"rejected: discarded and back in typing", "REJEITADA", [] {}, "D", 0, 1},
        {"the resolve fails: discarded and back in typing", "ENVIADA",
         [&] { servidor.proxima("POST", "/ManagerAPIWeb/cte/resolve", Resposta{200, "EXCEPTION|EspdManException|Falha ao resolver"}); }, "D",
         1, 1},
        {"the server never knew it: back in typing without a discard", "ENVIADA",
         [&] {
             servidor.proxima("POST", "/ManagerAPIWeb/cte/resolve",
                              Resposta{200, "EXCEPTION|EspdManCTeHandleNotFoundException|CT-e nao encontrado"});
         },
         "D", 1, 0},
        // The outcome is unknown: the CT-e may be authorised already, so it waits for the next Resolve.
        {"the authority's service is paused", "ENVIADA",
         [&] { servidor.proxima("POST", "/ManagerAPIWeb/cte/resolve", Resposta{200, "Servico Paralisado Momentaneamente|108"}); }, "P", 1, 0},
        {"the connection drops on the resolve", "ENVIADA",
         [&] { servidor.proxima("POST", "/ManagerAPIWeb/cte/resolve", Resposta{200, "", "text/html", 0, true}); }, "P", 1, 0},
        {"the server fails on the resolve", "ENVIADA",
         [&] { servidor.proxima("POST", "/ManagerAPIWeb/cte/resolve", Resposta{503, "Service Unavailable"}); }, "P", 1, 0},
        {"a discard the server answers not found counts as done", "REJEITADA",
         [&] {
             servidor.proxima("POST", "/ManagerAPIWeb/cte/descarta",
                              Resposta{200, "EXCEPTION|EspdManException|Documento não foi encontrado"});
         },
         "D", 0, 1},
    };
    for (const auto& c : casos) {
        digitacao(kRodo);
        // Follows digitacao(), which leaves D, since the resolution is for a CT-e already sent and
        // still waiting.
        exec("UPDATE NORVA_FIS.CTE SET SITUACAO = 'P' WHERE ID_CTE = :1", {data::Value(kRodo)});
        servidor.limpaRoteiro();
        // The code is chosen by the word's first letter: REJEITADA gets 539, ENVIADA gets 103. A
        // new word beginning with R would be given the rejection code too.
        servidor.documento(coluna(kRodo, "CHAVE_ACESSO"), linha(kRodo, c.palavra, c.palavra[0] == 'R' ? "539" : "103", "Situacao do CT-e"));
        c.prepara();
        resolve({kRodo});
        EXPECT_EQ(coluna(kRodo, "SITUACAO"), c.situacao) << c.caso << progresso.join('\n').toStdString();
        // The CT-e status is refreshed before the resolution goes out.
        EXPECT_EQ(ordem().value(0), "GET cte/status") << c.caso << ordem().join(", ").toStdString();
        EXPECT_EQ(pedidos("cte/resolve").size(), c.resolves) << c.caso;
        EXPECT_EQ(pedidos("cte/descarta").size(), c.descartes) << c.caso;
        // Left waiting, the reason and the way on are red.
        if (std::string(c.situacao) == "P") {
            EXPECT_FALSE(progresso.filter("continua em processamento: utilize o Resolve novamente.").isEmpty())
                << c.caso << progresso.join('\n').toStdString();
            EXPECT_EQ(corUltima, ui::toQColor(ui::clRed)) << c.caso;
        }
        for (const auto& p : pedidos("cte/resolve")) EXPECT_EQ(p.campo("chaveNota"), coluna(kRodo, "CHAVE_ACESSO")) << c.caso;
        for (const auto& p : pedidos("cte/descarta")) EXPECT_EQ(p.campo("chaveNota"), coluna(kRodo, "CHAVE_ACESSO")) << c.caso;
        // digitacao() emptied both columns, so their content must come from this resolution.
        if (std::string(c.situacao) == "A") {
            EXPECT_FALSE(coluna(kRodo, "NUMERO_PROTOCOLO").isEmpty()) << c.caso;
            EXPECT_FALSE(coluna(kRodo, "ARQUIVO_CTE").isEmpty()) << c.caso;
        }
        EXPECT_TRUE(errors.isEmpty()) << c.caso << errors.join('\n').toStdString();
        EXPECT_EQ(coluna(kAereo, "SITUACAO"), "D") << c.caso;
    }
}

TEST_F(EnvioCTeServidor, AFailedOrEmptyXmlFetchOnTheResolveNeverReplacesTheStoredXml)
{
    // Three distinct texts, so a comparison tells a kept document from a replaced one, and the
    // authorisation XML from the cancellation XML should one be written to the other's column.
    const QString guardado = QStringLiteral("<cteProc>guardado</cteProc>");
    const QString cancelamentoGuardado = QStringLiteral("<procEventoCTe>guardado</procEventoCTe>");
    const QString novo = QStringLiteral("<cteProc>novo</cteProc>");
    // The situation and the XML are judged separately: the server's word is applied in every case,
    // A or C, while ARQUIVO_CTE changes only in the case that answers a real document. Blank lines
    // with status 200 count as no document.
    const struct {
        const char* caso;
        const char* palavra;   // the server's word for the CT-e
        Resposta xml;          // its answer to the XML asked after the consultation
        const char* situacao;
        QString arquivo, cancelamento;   // ARQUIVO_CTE and XML_CANCELAMENTO afterwards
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
        exec("UPDATE NORVA_FIS.CTE SET SITUACAO = 'P', ARQUIVO_CTE = :1, XML_CANCELAMENTO = :2 WHERE ID_CTE = :3",
             {data::Value(guardado), data::Value(cancelamentoGuardado), data::Value(kRodo)});
        const bool cancelada = c.palavra[0] == 'C';
        // Built without the XML, so its last field is empty and the form has to fetch the document
        // separately. That fetch is what the case makes fail.
        const QString l = linha(kRodo, c.palavra, cancelada ? "101" : "100", "Situacao do CT-e");
        servidor.limpaRoteiro();
        servidor.documento(coluna(kRodo, "CHAVE_ACESSO"), l);
        naAba({kRodo}, [&](TF_eDoc& f) {
            if (cancelada) {
                // The consultation by key, then the cancellation XML by key.
                servidor.proxima("GET", "/ManagerAPIWeb/cte/consulta", Resposta{200, l.toUtf8()});
                // Both requests go to the same path and the queued replies are used in order.
                // Without the plain consult line queued first, the failing reply would answer the
                // consultation itself and the CT-e would not be seen as cancelled.
                servidor.proxima("GET", "/ManagerAPIWeb/cte/consulta", c.xml);
            } else {
                // An authorised CT-e has its XML fetched from a path of its own, so the
                // consultation can be left to the server's registered document.
                servidor.proxima("GET", "/ManagerAPIWeb/cte/xml", c.xml);
            }
            f.btnResolve->Click();
        });
        EXPECT_EQ(coluna(kRodo, "SITUACAO"), c.situacao) << c.caso << progresso.join('\n').toStdString();
        EXPECT_EQ(coluna(kRodo, "ARQUIVO_CTE"), c.arquivo) << c.caso;
        EXPECT_EQ(coluna(kRodo, "XML_CANCELAMENTO"), c.cancelamento) << c.caso;
        EXPECT_EQ(pedidos("cte/xml").size(), cancelada ? 0u : 1u) << c.caso;
        // Together with the line above this fixes the route: a cancelled CT-e makes two
        // consultations and no cte/xml request, an authorised one makes one of each.
        EXPECT_EQ(pedidos("cte/consulta").size(), cancelada ? 2u : 1u) << c.caso;
    }
}

// Here the cancellation is learnt from the reply to a send, not asked for by the user. The outcome
// of a failed write differs from that of the cancel button: the CT-e stays in P, where the first
// test expects C.
TEST_F(EnvioCTeServidor, ACancelledReplyWhoseRecordingFailsSwitchesTheReplicationModeOffAgain)
{
    servidor.documento(coluna(kRodo, "CHAVE_ACESSO"), linha(kRodo, "CANCELADA", "101", "Cancelamento de CT-e homologado"));
    // Makes the write of the cancellation fail after the server's answer has been accepted. The
    // other test that drops this column needs it present at its start, so the tests depend on each
    // beginning with a fresh table.
    exec("ALTER TABLE NORVA_FIS.CTE DROP COLUMN XML_CANCELAMENTO");
    const std::size_t antes = erp::chamadasReplicacao(*conn).size();
    envia({kRodo});
    const std::vector<std::string> chamadas = erp::chamadasReplicacao(*conn);
    EXPECT_EQ(std::vector<std::string>(chamadas.begin() + std::ptrdiff_t(antes), chamadas.end()),
              (std::vector<std::string>{"enable", "disable"}));
    EXPECT_FALSE(erp::modoReplicacao(*conn));
    EXPECT_FALSE(progresso.filter("Problemas ao setar a CTe Cancelado").isEmpty()) << progresso.join('\n').toStdString();
    // The CT-e is left for the resolution, not recorded cancelled.
    EXPECT_EQ(coluna(kRodo, "SITUACAO"), "P");
}

// ---- the trip entry and the one-by-one send in the grid's order ----

namespace {

// Opens the same form through the trip entry. It inherits the starting state and the consult
// lines, but goes through naViagem() instead of naAba(), so a test has to clear the request log
// and copy the progress lines itself.
class ViagemServidor : public EnvioCTeServidor {
protected:
    // The trip tab of the demo trip; `acao` runs while the form shows.
    void naViagem(const std::function<void(TF_eDoc&)>& acao)
    {
        // The trip entry reads list 14, whereas the CT-e tab reads list 15. It holds the trip's
        // id, not those of its CT-e.
        U_NORVA::LimpaClausulaIn(14);
        U_NORVA::InsereClausulaIn(14, double(erp::kViagem));
        naTela([](edoc_control::IImplementsEdoc& g) { g.gerenciarViagem(); }, acao);
    }
    // What the server got, as "GET cte/modo?GETVENCIMENTOCERTIFICADO", without the query's values.
    QStringList pedidosFeitos()
    {
        QStringList r;
        for (const auto& q : servidor.requisicoes()) {
            // mid(15) removes "/ManagerAPIWeb/", which is 15 characters long, so the path is taken
            // to start with it. Cutting at the first ampersand then turns "GET
            // cte/modo?GETVENCIMENTOCERTIFICADO&Grupo=..." into the short form compared below.
            QString alvo = QString::fromUtf8(q.metodo + " " + q.alvo.mid(15));
            r << alvo.section(QLatin1Char('&'), 0, 0);
        }
        return r;
    }
};

}  // namespace

TEST_F(ViagemServidor, TheTripEntryLogsInForTheIssuerChecksTheCTeCertificateAndReadsTheServersCTeMode)
{
    const QDate hoje = QDate::currentDate();
    // The dates are built from today because the notice counts the days left. A warning and a red
    // date are separate things: the case without a date has a notice but no red.
    const struct {
        const char* caso;
        QString vencimento;
        const char* aviso;   // lblInfoCertificado
        bool vermelho;       // the date in red
    } casos[] = {
        {"30 days ahead", hoje.addDays(30).toString("dd/MM/yyyy") + " 10:00:00", "Faltam 30 Dia(s) para vencer o Certificado Digital!", true},
        {"expired yesterday", hoje.addDays(-1).toString("dd/MM/yyyy") + " 00:00:01", "O Certificado Digital expirou!", true},
        {"a year ahead", hoje.addDays(365).toString("dd/MM/yyyy") + " 10:00:00", "", false},
        {"no date", QString(), "Data de Validade do Certificado não encontrada!", false},
    };
    for (const auto& c : casos) {
        // Set before the form opens, because the certificate is asked for during the entry.
        servidor.vencimentoCertificado(c.vencimento);
        servidor.limpaRequisicoes();
        dialogs.Clear();
        naViagem([&](TF_eDoc& f) {
            EXPECT_EQ(f.PageControl1->ActivePage(), f.TabSheetViagem) << c.caso;
            EXPECT_FALSE(f.TabSheetCTe->TabVisible()) << c.caso;
            EXPECT_EQ(f.Q_Viagem.RecordCount(), 4) << c.caso;
            EXPECT_EQ(f.LblDanfeDacte->text(), "DACTE") << c.caso;
            // The entry's requests: the CT-e certificate, then (as the form shows) the server's CT-e mode.
            EXPECT_EQ(pedidosFeitos().join(", ").toStdString(), "GET cte/modo?GETVENCIMENTOCERTIFICADO, GET cte/modo?getconfig")
                << c.caso;
            const auto certificado = servidor.requisicoes().front();
            EXPECT_EQ(certificado.parametro("Grupo"), "GRUPO 1") << c.caso;
            EXPECT_EQ(certificado.parametro("CNPJ"), cnpj()) << c.caso;
            for (const auto& q : servidor.requisicoes()) EXPECT_EQ(q.cookie, cookie()) << c.caso << q.alvo.toStdString();
            EXPECT_EQ(f.lblInfoCertificado->text(), QString::fromUtf8(c.aviso)) << c.caso;
            EXPECT_EQ(f.lblInfoDataCertificado->styleSheet().contains("red"), c.vermelho) << c.caso;
            EXPECT_EQ(f.comboModo->Items(), (QStringList{"Normal", "FS-DA", "SVC-RS", "SVC-SP"})) << c.caso;
            EXPECT_EQ(f.comboModo->ItemIndex(), 0) << c.caso;
            EXPECT_FALSE(f.FSemControle) << c.caso;
            // "Atualiza" on the trip tab asks the CT-e status.
            f.btnAtualizaStatusClick(f.btnAtualizaStatus);
            // mid(2) skips the two requests of the entry, leaving what the update button alone
            // caused.
            EXPECT_EQ(pedidosFeitos().mid(2).join(", ").toStdString(), "GET cte/status") << c.caso;
            EXPECT_EQ(f.lblSefaz->text(), "Serviço em operação") << c.caso;
        });
        EXPECT_TRUE(errors.isEmpty()) << c.caso << errors.join('\n').toStdString();
        EXPECT_TRUE(dialogs.Texts().filter("Não foi possível localizar").isEmpty()) << c.caso;
    }
}

TEST_F(ViagemServidor, TheTripEntryShowsTheServersContingencyModeAndAnEmptyTripAsksNothing)
{
    // The user puts the server's CT-e side in FS-DA; the next trip entry shows it.
    naViagem([&](TF_eDoc& f) {
        f.comboModo->SetItemIndex(1);
        // Inside a lambda a failed ASSERT leaves only the lambda, so the checks after naViagem()
        // would still run.
        ASSERT_TRUE(f.alterarModoCTe(QStringLiteral("FS-DA")));
    });
    // The form's "FS-DA" is held by the server without the hyphen. The second entry has to
    // translate it back to item 1 of the combo.
    EXPECT_EQ(servidor.modoFamilia("cte"), "FSDA");
    naViagem([&](TF_eDoc& f) {
        // This is a second opening of the form, so the selection comes from the server's stored
        // mode and not from what was chosen on screen before.
        EXPECT_EQ(f.comboModo->ItemIndex(), 1);
        EXPECT_EQ(f.formaEmissaoCTe().codigo, 5);
        EXPECT_TRUE(f.GroupBoxMotivoContingencia->isVisibleTo(&f));
        EXPECT_EQ(f.lblAmbiente->text(), "Homologação");
    });

    // A trip without CT-e: the warning, no form and nothing asked of the server.
    U_NORVA::LimpaClausulaIn(14);
    servidor.limpaRequisicoes();
    dialogs.Clear();
    bool mostrado = false;
    // The hook runs only if the form is shown, which makes its absence testable through the flag.
    dialogs.OnModal("F_eDoc", [&](ui::Form&) { mostrado = true; });
    std::shared_ptr<edoc_control::IImplementsEdoc> g = edoc_control::CriarGerenciadorEdoc(0, 1);
    // Called directly, without naViagem(), since that would put the trip back in list 14 and
    // supply an action for a form that must not appear.
    g->gerenciarViagem();
    EXPECT_FALSE(mostrado);
    EXPECT_TRUE(dialogs.Texts().contains("Nenhum documento eletrônico a ser gerenciado")) << dialogs.Texts().join('\n').toStdString();
    EXPECT_TRUE(servidor.requisicoes().empty());
}

// Sorts by clicking the header, compares the rows on screen, then sends and compares the keys in
// the order the server received them. Before the sort the vector runs from dearest to cheapest, so
// a send that ignored the grid could not easily pass.
TEST_F(ViagemServidor, TheOneByOneSendFollowsTheTripGridAsTheUserSortedItAndKeepsTheTicks)
{
    exec("UPDATE NORVA_NFE.PARAMETROS SET VERSAO_CTE_MODAL = '4.00' WHERE CODIGO_EMPRESA = 1");
    const std::vector<int> viagem{erp::kCTeCartaCiot, erp::kCTeCarta, erp::kCTeDigitacao};   // values 2500, 1800, 950.5
    for (int id : viagem) {
        // All three are made ready and would be authorised if sent. The missing tick is therefore
        // the only thing that keeps kCTeCarta out.
        digitacao(id);
        servidor.documento(coluna(id, "CHAVE_ACESSO"), linha(id, "AUTORIZADA", "100", "Autorizado o uso do CT-e", true));
    }
    QStringList ordemGrade;
    naViagem([&](TF_eDoc& f) {
        // The user ticks two of the three in typing, then sorts the grid by the service's value.
        marca(f.Q_Viagem, "ID_CTE", {erp::kCTeCartaCiot, erp::kCTeDigitacao});
        ui::GridTableView& grade = *f.cxGridDBTViagem;
        const int valor = grade.Table().Model().VisibleIndexOf(grade.ColumnByField("VALOR_PRESTACAO_SERVICO_TOTAL"));
        ASSERT_GE(valor, 0);
        // Emits the signal a user's click on the header gives, so the grid's own sorting code runs
        // instead of the data being ordered by the test.
        emit grade.Table().horizontalHeader()->sectionClicked(valor);
        // Taken after the click: the exported rows are in the order shown, and the columns are
        // then found by field name because their positions are not fixed.
        const ui::GridExport shown = grade.ExportData();
        int doc = -1, sel = -1;
        for (int i = 0; i < int(shown.Columns.size()); ++i) {
            if (shown.Columns[std::size_t(i)].FieldName == "NUMERO_DOCUMENTO") doc = i;
            if (shown.Columns[std::size_t(i)].FieldName == "SEL") sel = i;
        }
        ASSERT_GE(doc, 0);
        QStringList marcadas;
        for (const QStringList& r : shown.Rows) {
            ordemGrade << r.value(doc);
            // The tick is read from the dataset, not from the grid. Locate moves the current
            // record to the row with that document number, and SEL is read only if it was found,
            // so a missing row cannot report its neighbour's tick.
            if (f.Q_Viagem.Locate("NUMERO_DOCUMENTO", {data::Value(r.value(doc).toDouble())}) &&
                f.Q_Viagem.FieldByName("SEL").AsInteger() == 1)
                marcadas << r.value(doc);
        }
        // Cheapest first, the ticks where the user left them.
        EXPECT_EQ(ordemGrade.join(' ').toStdString(), "714 713 712 711");
        EXPECT_EQ(marcadas.join(' ').toStdString(), "713 711");
        // The log still holds the entry's requests at this point; clearing it leaves those of the
        // send.
        servidor.limpaRequisicoes();
        ui::run([&] { f.btnEnvia->Click(); });
        progresso = f.RichProgresso->Lines();
    });
    // Each CT-e alone, in the grid's order: 713 before 711.
    QStringList chaves;
    for (const auto& envio : pedidos("cte/envia")) {
        const QStringList l = linhasArquivo(envio);
        EXPECT_EQ(l.first(), "Formato=tx2");
        // mid(8) removes "id_3=CTe", 8 characters. If a post carried two CT-e, the join would
        // leave a comma and a second prefix in the text, and the comparison below would fail.
        chaves << l.filter(QRegularExpression("^id_3=CTe")).join(',').mid(8);
    }
    EXPECT_EQ(chaves.join(' ').toStdString(),
              (coluna(erp::kCTeDigitacao, "CHAVE_ACESSO") + ' ' + coluna(erp::kCTeCartaCiot, "CHAVE_ACESSO")).toStdString())
        << progresso.join('\n').toStdString();
    EXPECT_EQ(coluna(erp::kCTeDigitacao, "SITUACAO"), "A");
    EXPECT_EQ(coluna(erp::kCTeCartaCiot, "SITUACAO"), "A");
    // Unticked, so still in typing although it stood between the two sent ones in the sorted grid.
    EXPECT_EQ(coluna(erp::kCTeCarta, "SITUACAO"), "D");
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}
