#pragma once
// What the e-mail of a note and of a CT-e share (U_eDoc_Nativo_Email.cpp): the document's XML
// and its PDF written to the module's private folder, the recipient's billing ("FA") addresses
// read with the company's mail server, and one mail per address.

#include "U_eDoc_Nativo.h"

#include <functional>

namespace edoc_manager {

struct TEmailDocumento {
    QString assunto, mensagem;
    QString semEndereco;          // the red line of a recipient without an address
    QString enviado;              // the green line after each address, with progress on
    QString prefixoFalha;         // before a failure's text in its red line
    bool linhaPorEndereco = false;   // with progress off, an empty line per address still
    // Writes the PDF of the XML text; the mail with both files as attachments.
    std::function<void(const QString& xml, const QString& pdf)> exportar;
    // The component's mail settings, filled for each address.
    std::function<fiscal::TspdNFe::TEmailSettings&()> configuracao;
    std::function<void(const QString& xml, const QString& pdf)> enviar;
};

// The first failure (the PDF, the server) ends the walk: the buttons on and its red line.
void enviarEmailDocumento(TF_eDoc_Nativo& form, const QString& chave, bool progresso, const QStringList& xml,
                          int codigo_empresa, double id_entidade, const TEmailDocumento& e);

}  // namespace edoc_manager
