#pragma once
// The meat-traceability sender: for every participating order of a shipped load list, the
// boxes that left are reported to the traceability service as an XML document, stored in
// NORVA_VEN.SAFETRACE (per load list) and NORVA_VEN.SAFETRACE_PEDIDO (per order) and handed to
// the service's library (platform::safetrace::envioXML). A refusal or any failure marks the
// load list pending ('P') and queues an e-mail notification for the configured recipient.
// The service's address and login are the company's settings (NORVA_VEN.PARAMETROS).

#include "platform/ui/Controls.h"

#include <QString>

#include <stdexcept>

namespace integrations {

class ESafeTrace : public std::runtime_error {
public:
    explicit ESafeTrace(const QString& texto) : std::runtime_error(texto.toStdString()) {}
    QString texto() const { return QString::fromStdString(what()); }
};

// Returns when the company does not use the service or every order was sent; raises
// ESafeTrace otherwise. xml is only read (the managers pass an empty text: every order is
// rebuilt); gravarXml stores the rebuilt XML.
void EnviarRomaneioSafeTrace(const QString& xml, bool gravarXml, double sequencialRomaneio, double codigoEmpresa);

// Appends a line to a progress box in that colour, bold unless black, and lets the screen
// catch up.
void ExibirLogRichEdit(platform::ui::ProgressLog* edit, const QString& texto, platform::ui::Color cor);

// The XML of one order's report as it is stored (the "pedido" element after the
// declaration), built from the database; exposed for the tests.
QString GerarXMLPedidoSafeTrace(double sequencialPedido, double codigoEmpresa);

}  // namespace integrations
