// The cancellation of the authorised NF-e: the demo's tax authority on loopback registers the
// event, the manager's "Cancela" asks for the justification and shows its progress, and the note
// is cancelled in the database with the event's protocol.

#include "walk/AutoridadeDemo.h"
#include "walk/Walks.h"

#include "erp/Erp.h"
#include "fakes/sefaz/FakeSefazEventos.h"

#include <QTextEdit>

#include <cstdio>
#include <memory>

namespace host::walk {

namespace {

using platform::data::Value;

// The note the walk cancels: the newest own authorised NF-e of company 1 with its XML, as its
// invoice on the list shows it.
struct Alvo {
    // Both stay 0 until alvo fills them. id is the ID_NOTA_FISCAL key of the later queries;
    // notaEntrada is the number by which the invoice is picked from the list.
    double id = 0, notaEntrada = 0;
    // protocolo serves twice: first the authorisation's protocol, given to the authority, then the
    // cancellation event's, compared with the database at the end.
    QString chave, protocolo;
    QDate desde;
};

// Picks the highest ID_NOTA_FISCAL that meets the conditions, then reads the rest by that id. The
// join leaves out notes without a NOTA_ENTRADA row, which could not be chosen from the invoice
// list.
Alvo alvo(platform::data::Connection& conn)
{
    Alvo a;
    a.id = erp::scalar(conn, "SELECT N.ID_NOTA_FISCAL FROM NORVA_NFE.NOTA_FISCAL N JOIN NORVA_MAT.NOTA_ENTRADA NE "
                             "ON NE.ID_NOTA_FISCAL = N.ID_NOTA_FISCAL WHERE N.EMITENTE = 0 AND N.SITUACAO = 'A' "
                             "AND N.CODIGO_EMPRESA = 1 AND N.ARQUIVO_NFE IS NOT NULL "
                             "ORDER BY N.ID_NOTA_FISCAL DESC")
               .toDouble();
    const std::vector<Value> id{Value(a.id)};
    a.notaEntrada = erp::scalar(conn, "SELECT NOTA_ENTRADA FROM NORVA_MAT.NOTA_ENTRADA WHERE ID_NOTA_FISCAL = :1", id).toDouble();
    a.chave = erp::scalar(conn, "SELECT CHAVE_ACESSO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", id).toString();
    a.protocolo = erp::scalar(conn, "SELECT NUMERO_PROTOCOLO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", id).toString();
    // The entry date counts, or the issue date where it is null, and the earliest if several rows
    // share the note. One day is taken off: 10 March gives 9 March as the start of the list.
    a.desde = erp::scalar(conn, "SELECT MIN(NVL(DATA_ENTRADA, DATA_EMISSAO)) FROM NORVA_MAT.NOTA_ENTRADA WHERE ID_NOTA_FISCAL = :1", id)
                  .toDate().toQDate().addDays(-1);
    return a;
}

// Gives an empty text when the box is missing, so a caller's search for a message just fails.
QString progresso(QWidget* m)
{
    auto* box = child<QTextEdit>(m, "RichProgresso");
    return box ? box->toPlainText() : QString();
}

}  // namespace

// The steps share nota through a shared pointer captured by value, as the first step fills it and
// the later ones read it. conn is held by reference and must outlive the steps.
void cancelWalk(Context& c)
{
    Walk& walk = c.walk;
    platform::data::Connection& conn = c.conn;
    // The same shared authority serves the correction letter's walk, whose event query also looks
    // for this cancellation, so it is not stopped here.
    auto autoridade = AutoridadeDemo::partilhada();
    auto nota = std::make_shared<Alvo>();
    walk.then("start the demo's tax authority for the cancellation", [autoridade, nota, &conn, dir = c.demoDir] {
        *nota = alvo(conn);
        // An NF-e access key has 44 digits; an empty or cut key ends the step before the authority
        // is started.
        if (nota->id == 0 || nota->chave.size() != 44) {
            std::printf("No authorised NF-e with its XML to cancel.\n");
            return false;
        }
        std::printf("Cancelling NF-e %s\n", qPrintable(nota->chave));
        if (!autoridade->inicia(conn, dir)) return false;
        // The authority is told the note's key and authorisation protocol before the manager sends
        // any event about it.
        fakes::FakeSefazEventos::Nota autorizada;
        autorizada.nProt = nota->protocolo;
        autoridade->sefaz.eventos().setNota(nota->chave, autorizada);
        return true;
    });
    walk.then("list the invoices from the authorised NF-e's date", [nota] {
        typeInto(Context::list(), "VelmarDateTimeEdit1", nota->desde.toString("ddMMyyyy"));
        click(Context::list(), "b_executa");
        return true;
    });
    // The number is read when the predicate runs; a copy taken here would still be 0.
    c.chooseInvoice("choose the invoice of the authorised NF-e", [nota](double n) { return n == nota->notaEntrada; });
    walk.then("press the e-document button (Ctrl+E)", [] {
        QWidget* l = Context::list();
        later([l] { press(l, Qt::Key_E, Qt::ControlModifier); });
        return l != nullptr;
    });
    // Kept as a function, so each step looks the manager up afresh and no step holds a widget that
    // may have closed.
    auto manager = &Context::manager;
    walk.then("the manager shows; press \"Cancela\" and confirm", [manager, &walk] {
        QWidget* m = manager();
        if (!m) return false;
        // The answer to the confirmation is arranged before the click that raises it.
        walk.yesToNext();
        later([m] { click(m, "btnCancela"); });
        return true;
    });
    walk.then("the cancellation dialog asks for the justification", [] {
        QWidget* d = window("F_eDocNFeCancelamento");
        if (!d) return false;
        // Fifteen characters is the least the NF-e layout allows for a cancellation's
        // justification, so the text cannot be shortened.
        typeInto(d, "MemoJustificativaCancelamento", QStringLiteral("Erro no pedido."), true);   // 15 characters
        return true;
    });
    c.shot("cancel-justification");
    walk.then("confirm the justification (OK)", [] {
        QWidget* d = window("F_eDocNFeCancelamento");
        if (!d) return false;
        later([d] { click(d, "B_Sair"); });
        return true;
    });
    walk.then("the progress box shows the cancellation registered", [manager] {
        QWidget* m = manager();
        // The progress is read only once the justification dialog is gone and the manager is still
        // there.
        if (!m || window("F_eDocNFeCancelamento")) return false;
        const QString p = progresso(m);
        if (!p.contains(QStringLiteral("Cancelamento de NF-e homologado"))) return false;
        std::printf("Progress: %s\n", qPrintable(QString(p).replace('\n', QStringLiteral(" | "))));
        return true;
    });
    c.shot("cancel-progress");
    walk.then("close the manager (Esc)", [manager] {
        later([manager] {
            if (QWidget* m = manager()) press(m, Qt::Key_Escape);
        });
        return true;
    });
    walk.then("back on the list; the authority registered the cancellation", [manager, autoridade, nota] {
        if (manager() != nullptr || window("F_NotasEntrada") == nullptr) return false;
        // Cleared first, so that the authorisation's protocol cannot pass for the cancellation's.
        // If no event of type 110111 is found it stays empty and the step returns false.
        nota->protocolo.clear();
        for (const auto& e : autoridade->sefaz.eventos().registrados(nota->chave))
            if (e.tpEvento == QLatin1String("110111")) nota->protocolo = e.nProt;
        return !nota->protocolo.isEmpty();
    });
    c.check([&conn, nota] {
        const std::vector<Value> id{Value(nota->id)};
        const QString situacao = erp::scalar(conn, "SELECT SITUACAO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", id).toString();
        const QString protocolo =
            erp::scalar(conn, "SELECT NUMERO_PROTOCOLO_CANCELAMENTO FROM NORVA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", id).toString();
        // The emptiness test matters: with no event registered and no protocol stored, two empty
        // texts would compare equal.
        const bool ok = situacao == QLatin1String("C") && !nota->protocolo.isEmpty() && protocolo == nota->protocolo;
        if (!ok)
            std::printf("Cancelled NF-e: situation %s, protocol %s, the authority's %s\n", qPrintable(situacao),
                        qPrintable(protocolo), qPrintable(nota->protocolo));
        return ok;
    });
}

}  // namespace host::walk
