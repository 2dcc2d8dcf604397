// The document-server form's CT-e entry: the CT-e tab logged in for the issuer of the first
// CT-e, with the issuer's certificate checked and the CT-e modes of the server offered.

#include "edoc_manager/U_eDoc.h"

#include <QRegularExpression>

namespace edoc_manager {

void TF_eDoc::iniciarSessaoEmitente(data::Query& lista, const char* coluna)
{
    // The server knows the issuer by the digits of its CNPJ.
    data::Field* f = lista.IsEmpty() ? nullptr : lista.FindField(QString::fromLatin1(coluna));
    QString emitente = f ? f->AsString() : QString();
    emitente.remove(QRegularExpression(QStringLiteral("\\D")));
    setarParametrosEDoc(emitente.isEmpty() ? QVariant() : QVariant(emitente));
}

void TF_eDoc::gerenciarCTe()
{
    if (!abrirEntradaCTe()) return;
    iniciarSessaoEmitente(Q_Cte, "CNPJ");
    VerificaVencimentoCertificado(QStringLiteral("cte"));
    carregarModosCTe();
    ShowModal();
}

}  // namespace edoc_manager
