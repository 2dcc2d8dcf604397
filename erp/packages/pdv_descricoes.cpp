// NORVA_PDV descriptions of the point-of-sale coupons and the document-manager server:
//   DESCRICAO_SITUACAO(situacao)   the wording of a coupon's situation letter; the words the
//                                  server answers with ("REGISTRADA", "ENVIADA"...) as they are
//   SO_NUMERO(texto)               the digits of a text ("12.345.678/0001-95" gives "12345678000195")

#include "erp/Erp.h"

#include <map>
#include <string>

namespace erp {
namespace {

using platform::data::RoutineCall;

const std::map<std::string, const char*> kSituacoes = {
    {"A", "AUTORIZADA"}, {"B", "NÃO TRANSMITIDA"}, {"C", "CANCELADA"}, {"D", "DIGITADA"},
    {"G", "DENEGADA"},   {"P", "EM PROCESSAMENTO"}};

void install(Connection& conn)
{
    conn.routines().add("NORVA_PDV.DESCRICAO_SITUACAO", [](RoutineCall& c) {
        const QString s = c.arg(0).toString().trimmed().toUpper();
        const auto it = kSituacoes.find(s.toStdString());
        c.result = it == kSituacoes.end() ? (s.isEmpty() ? Value() : Value(s)) : Value(it->second);
    });
    conn.routines().add("NORVA_PDV.SO_NUMERO", [](RoutineCall& c) {
        QString digitos;
        for (const QChar ch : c.arg(0).toString())
            if (ch.isDigit()) digitos += ch;
        c.result = digitos.isEmpty() ? Value() : Value(digitos);
    });
}

const PackageRegistrar reg("NORVA_PDV.DESCRICOES", &install);

}  // namespace
}  // namespace erp
