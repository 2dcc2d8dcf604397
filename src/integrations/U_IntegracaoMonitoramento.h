#pragma once
// Ravex's SOAP trip sender, for companies whose layout_integracao is "R": the load built as a
// Viagem (its deliveries, their invoices and items) and sent with ImportarViagem, a sent trip
// cancelled with CancelarViagem, a text copy kept of each exchange (the password never in
// it), and the outcome recorded on the load row. Plain routines: the e-document managers call
// them from their load lists and write the messages into their own progress box with
// ExibirLogRichEdit (U_IntegracaoSafeTrace.h).

#include "integrations/WSIntegracaoRavex.h"

#include <QString>

class QXmlStreamWriter;

namespace integrations {

enum class TServico { ImportarViagem, CancelarViagem };

// Every expected failure comes back through the code (-1, or the reply's Id) and the message;
// a code greater than 0 is Ravex's acceptance.
// Whether the company's Ravex SOAP monitoring is on and complete; when not, why (empty when
// it is simply not used).
bool MonitoramentoConfigurado(double AEmpresa, QString& AMotivo);
void EnviarViagemMonitoramento(QString& ACopiaEnvio, QString& ACopiaRetorno, int& ACodigo, QString& AMensagem, bool AGravar,
                               double ARomaneio, double AEmpresa);
void CancelarViagemMonitoramento(qint64 AIdViagem, const QString& AIdentificador, const QString& ACnpj, QString& AMensagem,
                                 bool AGravar, int& ACodigo, QString& ACopiaRetorno, double AEmpresa);
void PreencherViagem(ravex::Objeto& AViagem, double ARomaneio);
// The stored copy of a request (login shown, password left empty) or of a reply. When
// `ACaminho` names an existing folder (or a file in one) the copy is also saved there.
void GerarXMLSoapViagem(const ravex::Objeto& AObjeto, const QString& ALogin, const QString& ASenha, QString& ACopia,
                        const QString& ANamespace, bool ARetorno, TServico AServico, const QString& ACaminho);
void SerializarObjetoXMLViagem(QXmlStreamWriter& APai, const ravex::Objeto& AObjeto, TServico AServico, bool ARetorno);
void GravarEnvioMonitoramento(const QString& ACopiaEnvio, const QString& ACopiaRetorno, int ACodigo, double ARomaneio);
void GravarCancelamentoMonitoramento(int ACodigo, double ARomaneio);

// Where the copy of the last request sent is kept: a file of the module's private work folder.
QString ArquivoUltimoEnvioViagem();

}  // namespace integrations
