// The CT-e side's mode at the document-manager server, which both managers read through the
// one client of the server.

#include "edoc_manager/U_eDoc_Gerenciador.h"

#include "platform/ui/Dialogs.h"

#include "framework/U_NORVA.h"

namespace edoc_manager {

// Reads the operating mode out of the server's reply by text search, and prepares the form's CT-e
// tab for the issuer of the first listed document. A reply without the contingency marker returns
// at once and leaves the mode controls as they were. The tab entry has to return true before the
// caller starts the issuer's server session, because that session takes the CNPJ from the current
// CT-e row.
QString TF_eDoc_Gerenciador::retornaModoCTe()
{
    const QString r = IdHTTP1.get(QStringLiteral("/ManagerAPIWeb/cte/modo?getconfig"));
    IdHTTP1.validaException(r);
    if (!r.toUpper().contains(QLatin1String("MODOOPERACAO=FSDA"))) return QStringLiteral("NORMAL");
    QString limpo = U_NORVA::SubstituiTexto(r.toUpper(), QStringLiteral("|"), QStringLiteral(" "));
    limpo = U_NORVA::SubstituiTexto(limpo, QStringLiteral("#$"), QStringLiteral(" "));
    // The key is nine characters long, so in AMBIENTE=2 the character at a + 9 is the 2.
    const qsizetype a = limpo.indexOf(QLatin1String("AMBIENTE="));
    lblAmbiente->setText(a >= 0 && limpo.mid(a + 9, 1) == QLatin1String("2") ? QStringLiteral("Homologação")
                                                                            : QStringLiteral("Produção"));
    comboModo->SetItemIndex(1);
    GroupBoxMotivoContingencia->setVisible(true);
    return QStringLiteral("CONTINGENCIA");
}


bool TF_eDoc_Gerenciador::abrirEntradaCTe()
{
    for (ui::TabSheet* t : {TabSheetMDFe, TabSheetNFSe, TabSheetOrdemCompra, TabSheetRomaneio, TabSheetNFe, TabSheetViagem,
                            TabSheetDFe})
        t->SetTabVisible(false);
    TabSheetCTe->SetTabVisible(true);
    PageControl1->SetActivePage(TabSheetCTe);
    for (QWidget* w : std::initializer_list<QWidget*>{btnExportaRomaneioExcel, BtnCertificados, btnTermoCompromisso, btnComprovante})
        w->hide();
    btnDocumentos->show();
    LblDanfeDacte->setText(QStringLiteral("DACTE"));

    Q_Cte.Close();
    Q_Cte.Open();
    if (Q_Cte.IsEmpty()) {
        ui::MessageDlg(QStringLiteral("Nenhum documento eletrônico (Próprio) a ser gerenciado"), ui::MsgDlgType::Warning, ui::mbOK);
        return false;
    }
    // The first row's company decides the parameters and the contingency reasons; the reasons are
    // read from Q_Parametros, so the parameters are opened before them.
    Q_Cte.First();
    const double empresa = Q_Cte.FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat();
    abrirParametrosEmpresa(empresa);
    carregarMotivosContingencia(Q_Parametros.FieldByName(QStringLiteral("EDOC_MOTIVOS_CONTINGENCIA")).AsString());
    return true;
}

}  // namespace edoc_manager
