// "Envia" on an NF-e in typing against the demo's tax authority on loopback: the note is
// built, converted, signed, sent and polled, and the progress box ends in its authorisation;
// afterwards the note is authorised with its protocol and XML (the later walks' authorised
// NF-e).

#include "walk/Walks.h"

#include "walk/AutoridadeDemo.h"

#include "erp/Erp.h"
#include "erp/seed/SeedTx2.h"
#include "fakes/sefaz/FakeSefaz.h"

#include <QDir>
#include <QTableView>
#include <QTextEdit>

#include <cstdio>
#include <memory>

namespace host::walk {

namespace {

constexpr int kNota = 996001;      // the NF-e the walk sends, number 11001
constexpr int kNumero = kNota - 985000;


// The walk's own note: a plain sale in typing, reached from an incoming invoice of its number.
bool semeiaNota(platform::data::Connection& conn)
{
    if (erp::scalar(conn, "SELECT COUNT(*) FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1",
                    {platform::data::Value(kNota)}).toDouble() == 0)
        erp::seedTx2VendaSimples(conn, kNota);
    else  // a demo database walked before: the note is typed again
        erp::exec(conn, "UPDATE NORVA_NFE.NOTA_FISCAL SET SITUACAO = 'D', FORMA_EMISSAO = 1, NUMERO_PROTOCOLO = NULL, "
                        "DATA_AUTORIZACAO = NULL, NUMERO_RECIBO = NULL, ARQUIVO_NFE = NULL WHERE ID_NOTA_FISCAL = :1",
                  {platform::data::Value(kNota)});
    if (erp::scalar(conn, "SELECT COUNT(*) FROM NORVA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                    {platform::data::Value(kNota)}).toDouble() == 0)
        erp::exec(conn,
              "INSERT INTO NORVA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, NOTA_ENTRADA, SERIE, ESPECIE, "
              "DATA_EMISSAO, DATA_ENTRADA, DATA_LIVRO, SITUACAO, ORIGEM, SEQUENCIAL_CATEGORIA_ENTRADA, CODIGO_FORNECEDOR, "
              "CODIGO_CLIENTE, ID_NOTA_FISCAL, ID_MODELO_DOCUMENTO_EFD, UF, CODIGO_INDICE, TOTAL_PRODUTOS, VALOR_TOTAL) "
              "SELECT :1, 1, :2, '1', 'NFE', TRUNC(SYSDATE) - 1, TRUNC(SYSDATE) - 1, TRUNC(SYSDATE) - 1, SITUACAO, ORIGEM, "
              "SEQUENCIAL_CATEGORIA_ENTRADA, CODIGO_FORNECEDOR, CODIGO_CLIENTE, :1, ID_MODELO_DOCUMENTO_EFD, UF, CODIGO_INDICE, 240, 240 "
              "FROM NORVA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = (SELECT MIN(NE.SEQUENCIAL_NOTA_ENTRADA) "
              "FROM NORVA_MAT.NOTA_ENTRADA NE JOIN NORVA_NFE.NOTA_FISCAL N ON N.ID_NOTA_FISCAL = NE.ID_NOTA_FISCAL "
              "WHERE N.EMITENTE = 0 AND NE.CODIGO_EMPRESA = 1)",
              {platform::data::Value(kNota), platform::data::Value(kNumero)});
    // The invoice names the NF-e's recipient and bears its date, as the manager, the DANFE and
    // the correction letter show them.
    erp::exec(conn,
              "UPDATE NORVA_MAT.NOTA_ENTRADA SET "
              "DATA_EMISSAO = (SELECT TRUNC(F.DATA_EMISSAO) FROM NORVA_NFE.NOTA_FISCAL F WHERE F.ID_NOTA_FISCAL = :1), "
              "DATA_ENTRADA = (SELECT TRUNC(F.DATA_SAIDA_ENTRADA) FROM NORVA_NFE.NOTA_FISCAL F WHERE F.ID_NOTA_FISCAL = :1), "
              "CODIGO_CLIENTE = NVL((SELECT MIN(C.CODIGO_CLIENTE) FROM NORVA_FIN.CLIENTE C, NORVA_NFE.NOTA_FISCAL F "
              "WHERE F.ID_NOTA_FISCAL = :1 AND (C.ID_ENTIDADE = F.ID_ENTIDADE_DEST OR C.RAZAO_SOCIAL = F.NOME_DEST)), CODIGO_CLIENTE) "
              "WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
              {platform::data::Value(kNota)});
    return erp::scalar(conn, "SELECT COUNT(*) FROM NORVA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :1",
                       {platform::data::Value(kNota)}).toDouble() > 0;
}

// The send's authorisation line, once the send is over: its last line is then the
// authorisation itself or the line of a step not built yet, which the send writes last; or,
// the steps after it being done, the action buttons are on again.
QString autorizacao(QWidget* manager)
{
    auto* box = child<QTextEdit>(manager, "RichProgresso");
    if (!box) return {};
    QWidget* envia = child<QWidget>(manager, "btnEnvia");
    const bool terminou = envia && envia->isEnabled();
    QStringList linhas = box->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    while (!linhas.isEmpty() && linhas.last().trimmed().isEmpty()) linhas.removeLast();
    if (linhas.isEmpty()) return {};
    const QString autorizado = QStringLiteral("Autorizado o uso da NF-e");
    const QString naoFeita = QStringLiteral("etapa ainda não disponível neste módulo, não executada.");
    if (!terminou && !linhas.last().contains(autorizado) && !linhas.last().endsWith(naoFeita)) return {};
    for (const QString& l : linhas)
        if (l.contains(autorizado)) return l;
    return {};
}

}  // namespace

void sendWalk(Context& c)
{
    Walk& walk = c.walk;
    platform::data::Connection& conn = c.conn;
    auto autoridade = std::make_shared<AutoridadeDemo>();
    walk.then("an NF-e in typing, and the demo's authority on loopback for sending", [autoridade, &conn, dir = c.demoDir] {
        if (!semeiaNota(conn) || !autoridade->inicia(conn, dir)) {
            std::printf("The send walk could not prepare its note or the demo's tax authority.\n");
            return false;
        }
        return true;
    });
    // From yesterday on: the walk's invoice among the few first rows the list fetches.
    c.listFrom(QDate::currentDate().addDays(-1));
    c.chooseInvoice("choose the invoice of the NF-e in typing", [](double n) { return n == kNumero; });
    walk.then("press the e-document button (Ctrl+E)", [] {
        QWidget* l = Context::list();
        later([l] { press(l, Qt::Key_E, Qt::ControlModifier); });
        return l != nullptr;
    });
    auto manager = &Context::manager;
    walk.then("the manager shows the note; press \"Envia\"", [manager] {
        QWidget* m = manager();
        if (!m) return false;
        later([manager] {
            if (QWidget* m2 = manager()) click(m2, "btnEnvia");
        });
        return true;
    });
    walk.then("the progress box ends in the authorisation", [manager] {
        QWidget* m = manager();
        const QString linha = m ? autorizacao(m) : QString();
        if (linha.isEmpty()) return false;
        std::printf("Send: %s\n", qPrintable(linha));
        return true;
    });
    c.shot("send-authorised");
    walk.then("close the manager (Esc)", [manager] {
        later([manager] {
            if (QWidget* m = manager()) press(m, Qt::Key_Escape);
        });
        return true;
    });
    walk.then("back on the list; the authority stopped", [manager, autoridade] {
        if (manager() != nullptr || window("F_NotasEntrada") == nullptr) return false;
        std::printf("Requests the demo's tax authority answered for the send: %zu\n",
                    autoridade->sefaz.requisicoes().size());
        autoridade->termina();
        return true;
    });
    walk.then("the list's row of the NF-e names its recipient and date", [&conn] {
        auto* grid = child<QTableView>(Context::list(), "DBGrid1");
        if (!grid || !grid->model()) return false;
        const QAbstractItemModel* m = grid->model();
        int documento = -1, nome = -1, emissao = -1;
        for (int col = 0; col < m->columnCount(); ++col) {
            const QString t = m->headerData(col, Qt::Horizontal).toString();
            if (t == QLatin1String("Documento")) documento = col;
            if (t == QStringLiteral("Razão Social")) nome = col;
            if (t == QStringLiteral("Emissão")) emissao = col;
        }
        if (documento < 0 || nome < 0 || emissao < 0) return false;
        const auto texto = [&conn](const char* expr) {
            return erp::scalar(conn, std::string("SELECT ") + expr + " FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1",
                               {platform::data::Value(kNota)}).toString();
        };
        const QString destinatario = texto("NOME_DEST"), dia = texto("TO_CHAR(DATA_EMISSAO, 'DD/MM/YYYY')");
        for (int r = 0; r < m->rowCount(); ++r) {
            if (m->index(r, documento).data().toString().remove('.').toInt() != kNumero) continue;
            const QString naLista = m->index(r, nome).data().toString(), diaNaLista = m->index(r, emissao).data().toString();
            std::printf("NF-e %d on the list: %s, %s; the NF-e: %s, %s\n", kNumero, qPrintable(naLista), qPrintable(diaNaLista),
                        qPrintable(destinatario), qPrintable(dia));
            return naLista == destinatario && diaNaLista.startsWith(dia);
        }
        return false;
    });
    c.check([&conn] {
        const auto texto = [&conn](const char* coluna) {
            return erp::scalar(conn, std::string("SELECT ") + coluna + " FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1",
                               {platform::data::Value(kNota)})
                .toString();
        };
        // The cancellation walk cancels this very note later on: its authorisation stays.
        const QString situacao = texto("SITUACAO");
        const bool ok = (situacao == QLatin1String("A") || situacao == QLatin1String("C")) && texto("NUMERO_PROTOCOLO").size() == 15 &&
                        texto("ARQUIVO_NFE").contains(QLatin1String("<nfeProc"));
        if (!ok)
            std::printf("The sent NF-e: situation %s, protocol %s, XML %lld characters\n", qPrintable(texto("SITUACAO")),
                        qPrintable(texto("NUMERO_PROTOCOLO")), static_cast<long long>(texto("ARQUIVO_NFE").size()));
        return ok;
    });
}

}  // namespace host::walk
