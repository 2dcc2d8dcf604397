// NORVA.PKG_ERRO: the wording users see for a database error text.
//   MENSAGEM_ERRO(text)  the text of the application error the message carries
//                        ("ORA-20xxx: text", up to the next ORA line), else the message
//   MENSAGEM_PKG(text)   the same text when the message carries an application error,
//                        else null

#include "erp/Erp.h"

#include <QRegularExpression>
#include <QString>

namespace erp {
namespace {

// The text of the first application error (ORA-20000 to ORA-20999) in a message.
QString applicationError(const QString& message)
{
    static const QRegularExpression re("ORA-20\\d{3}:\\s*(.*?)(?=\\s*ORA-\\d{5}|$)",
                                       QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = re.match(message);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

void install(Connection& conn)
{
    conn.routines().add("NORVA.PKG_ERRO.MENSAGEM_ERRO", [](platform::data::RoutineCall& c) {
        const QString message = c.arg(0).toString();
        const QString text = applicationError(message);
        c.result = Value(text.isEmpty() ? message : text);
    });
    conn.routines().add("NORVA.PKG_ERRO.MENSAGEM_PKG", [](platform::data::RoutineCall& c) {
        c.result = Value(applicationError(c.arg(0).toString()));
    });
}

const PackageRegistrar reg("NORVA.PKG_ERRO", &install);

}  // namespace
}  // namespace erp
