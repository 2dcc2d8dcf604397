// The CT-e side's mode at the document-manager server, which both managers read through the
// one client of the server.

#include "edoc_manager/U_eDoc_Gerenciador.h"

#include "framework/U_NORVA.h"

namespace edoc_manager {

QString TF_eDoc_Gerenciador::retornaModoCTe()
{
    const QString r = IdHTTP1.get(QStringLiteral("/ManagerAPIWeb/cte/modo?getconfig"));
    IdHTTP1.validaException(r);
    if (!r.toUpper().contains(QLatin1String("MODOOPERACAO=FSDA"))) return QStringLiteral("NORMAL");
    QString limpo = U_NORVA::SubstituiTexto(r.toUpper(), QStringLiteral("|"), QStringLiteral(" "));
    limpo = U_NORVA::SubstituiTexto(limpo, QStringLiteral("#$"), QStringLiteral(" "));
    const qsizetype a = limpo.indexOf(QLatin1String("AMBIENTE="));
    lblAmbiente->setText(a >= 0 && limpo.mid(a + 9, 1) == QLatin1String("2") ? QStringLiteral("Homologação")
                                                                            : QStringLiteral("Produção"));
    comboModo->SetItemIndex(1);
    GroupBoxMotivoContingencia->setVisible(true);
    return QStringLiteral("CONTINGENCIA");
}

}  // namespace edoc_manager
