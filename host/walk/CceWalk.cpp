// The correction letters of the authorised NF-e, from the invoice list: the list of its letters
// and, later, the NF-e's event query.

#include "walk/Walks.h"

#include "erp/Erp.h"

#include <cstdio>
#include <memory>

namespace host::walk {

namespace {

// The invoice of the authorised NF-e: the newest own NF-e of company 1 in 'A' with its XML
// stored.
double numeroDaNota(platform::data::Connection& conn, double* idNota = nullptr)
{
    const platform::data::Value id = erp::scalar(conn,
        "SELECT MAX(ID_NOTA_FISCAL) FROM NORVA_NFE.NOTA_FISCAL WHERE EMITENTE = 0 AND SITUACAO = 'A' "
        "AND CODIGO_EMPRESA = 1 AND ARQUIVO_NFE IS NOT NULL");
    if (id.isNull()) return -1;
    if (idNota) *idNota = id.toDouble();
    return erp::scalar(conn, "SELECT MAX(NOTA_ENTRADA) FROM NORVA_MAT.NOTA_ENTRADA WHERE CODIGO_EMPRESA = 1 "
                             "AND ID_NOTA_FISCAL = :1", {id}).toDouble();
}

void escolheNota(Context& c)
{
    c.listFrom(QDate::currentDate().addDays(-365));
    platform::data::Connection& conn = c.conn;
    c.chooseInvoice("choose the invoice of the authorised NF-e", [&conn](double n) { return n == numeroDaNota(conn); });
}

}  // namespace

void cceWalk(Context& c)
{
    Walk& walk = c.walk;
    escolheNota(c);
    auto lista = [] { return window("F_CartaCorrecaoEletronicaComponente"); };
    walk.then("press \"Carta Correção\"", [] {
        later([] { click(Context::list(), "btnCartaCorrecao"); });
        return true;
    });
    walk.then("the correction-letter list of the NF-e shows", [lista] { return lista() != nullptr; });
    c.shot("cce-list");
    walk.then("close the list (Sair)", [lista] {
        later([lista] { click(lista(), "B_Sair"); });
        return true;
    });
    walk.then("back on the invoice list", [lista] { return lista() == nullptr && Context::list(); });
}

void eventsWalk(Context& c)
{
    Walk& walk = c.walk;
    escolheNota(c);
    auto consulta = [] { return window("F_Consultar_Eventos_NFe"); };
    walk.then("press \"Eventos\"", [] {
        later([] { click(Context::list(), "btnEventos"); });
        return true;
    });
    walk.then("the event query of the NF-e shows", [consulta] { return consulta() != nullptr; });
    c.shot("events");
    walk.then("close the event query (Sair)", [consulta] {
        later([consulta] { click(consulta(), "B_Visualiza"); });
        return true;
    });
    walk.then("back on the invoice list", [consulta] { return consulta() == nullptr && Context::list(); });
}

}  // namespace host::walk
