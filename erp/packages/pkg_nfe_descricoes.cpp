// NORVA_NFE descriptions the invoice screens show:
//   DESCRICAO_SITUACAO(situacao, tipo)   the wording of a situation code: tipo 'NF' for the
//                                        codes of an NF-e, 'NE' for those of an incoming note;
//                                        without tipo, an NF-e's
//   DESCRICAO_FORMA_EMISSAO(forma)       the wording of an NF-e emission form
//   DESCRICAO_SITUACAO_TELAS(situacao in out, cor_label out)
//                                        the caption and label colour every screen gives the
//                                        closed ('F'), cancelled ('C') and denied ('R') notes

#include "erp/Erp.h"

#include <map>
#include <string>

namespace erp {
namespace {

using platform::data::RoutineCall;

// Null for a code the table does not know.
Value describe(const std::map<std::string, const char*>& table, const Value& code)
{
    const auto it = table.find(code.toString().trimmed().toUpper().toStdString());
    return it == table.end() ? Value() : Value(it->second);
}

const std::map<std::string, const char*> kNfe = {
    {"D", "DIGITADA"}, {"P", "EM PROCESSAMENTO"}, {"A", "AUTORIZADA"}, {"C", "CANCELADA"}, {"R", "DENEGADA"},
    {"G", "DENEGADA"}};
const std::map<std::string, const char*> kNotaEntrada = {
    {"A", "ABERTA"}, {"D", "DIVERGÊNCIAS"}, {"V", "ADVERTÊNCIAS"},
    {"F", "FECHADA"}, {"C", "CANCELADA"}, {"R", "DENEGADA"}};
const std::map<std::string, const char*> kFormaEmissao = {
    {"1", "NORMAL"}, {"2", "CONTINGÊNCIA FS"}, {"3", "CONTINGÊNCIA SCAN"}, {"4", "CONTINGÊNCIA DPEC"},
    {"5", "CONTINGÊNCIA FS-DA"}, {"6", "CONTINGÊNCIA SVC-AN"}, {"7", "CONTINGÊNCIA SVC-RS"},
    {"9", "CONTINGÊNCIA OFF-LINE NFC-E"}};

struct Tela {
    const char* caption;
    const char* color;
};
const std::map<std::string, Tela> kTelas = {
    {"F", {"Fechadas", "clWindowText"}}, {"C", {"Canceladas", "clRed"}}, {"R", {"Denegadas", "clPurple"}}};

void install(Connection& conn)
{
    conn.routines().add("NORVA_NFE.DESCRICAO_SITUACAO", [](RoutineCall& c) {
        const QString tipo = c.arg(1).toString().trimmed().toUpper();
        c.result = describe(c.argCount() < 2 || tipo == "NF" ? kNfe : kNotaEntrada, c.arg(0));
    });
    conn.routines().add("NORVA_NFE.DESCRICAO_FORMA_EMISSAO", [](RoutineCall& c) {
        // The form arrives as a number; 1.0 and 1 are the same form.
        const Value& f = c.arg(0);
        c.result = f.isNumber() ? describe(kFormaEmissao, Value(std::int64_t(f.toDouble()))) : describe(kFormaEmissao, f);
    });
    conn.routines().add("NORVA_NFE.DESCRICAO_SITUACAO_TELAS", [](RoutineCall& c) {
        const auto it = kTelas.find(c.arg(0).toString().trimmed().toUpper().toStdString());
        c.args.resize(2);
        if (it == kTelas.end()) {
            c.args[1] = Value("clWindowText");
            return;
        }
        c.args[0] = Value(it->second.caption);
        c.args[1] = Value(it->second.color);
    });
}

const PackageRegistrar reg("NORVA_NFE.DESCRICOES", &install);

}  // namespace
}  // namespace erp
