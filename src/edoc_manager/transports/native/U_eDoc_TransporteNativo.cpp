// The in-process form's transport: the fiscal components inside the process give the modes,
// the environment and the service status, and carry the documents to the authority (the
// document verbs: the component's own answer is the reply).

#include "U_eDoc_Nativo.h"

#include "platform/ui/Dialogs.h"

#include <QDir>

namespace edoc_manager {

class TTransporteNativo : public TTransporteEdoc {
public:
    explicit TTransporteNativo(TF_eDoc_Nativo& f) : f_(f) {}

    QString nome() const override { return QStringLiteral("nativo"); }

    void parametrosAbertos(data::Query& q) override
    {
        f_.Caminho_Logo = q.FieldByName(QStringLiteral("ARQUIVO_LOGO")).AsString();
        f_.Caminho_RTM = q.FieldByName(QStringLiteral("ARQUIVO_RTM")).AsString();
        if (f_.Caminho_RTM.isEmpty())
            f_.Caminho_RTM = QDir(f_.spdNFe_.DiretorioTemplates).filePath(QStringLiteral("Danfe/retrato.rtm"));
    }

    void abaAtivada(ui::TabSheet* aba) override
    {
        if (aba == f_.TabSheetViagem) {
            f_.carregarModosCTe();
            f_.comboModo->SetItemIndex(0);
            f_.GroupBoxMotivoContingencia->setVisible(f_.spdCTe_.ModoOperacao() != fiscal::TModoOperacao::moNormal);
        } else if (aba == f_.TabSheetRomaneio) {
            f_.modosNFe();
        } else if (aba == f_.TabSheetMDFe) {
            f_.carregarMotivosContingencia(f_.Q_Parametros.FieldByName(QStringLiteral("EDOC_MOTIVOS_CONTINGENCIA")).AsString());
            f_.carregarModosMDFe();
            f_.comboModo->SetItemIndex(0);
            f_.GroupBoxMotivoContingencia->setVisible(f_.spdMDFe_.ModoOperacao() != fiscal::TModoOperacao::moNormal);
        }
    }

    void notaAberta(data::Query& nfe) override
    {
        // An NFC-e has a component of its company.
        f_.FIs_NFCe = !nfe.IsEmpty() && nfe.FieldByName(QStringLiteral("IS_NFCE")).AsInteger() == 1;
        if (f_.FIs_NFCe)
            f_.spdNFCe = edoc_control::CriarComponenteNFCe(nfe.FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsInteger());
    }

    // The server parameters of the coupon paths; the fiscal components need no session.
    void iniciarSessao(const QVariant&) override { f_.carregarParametrosManager(); }

    void modosEntradaNFe() override
    {
        f_.VerificaVencimentoCertificado(QStringLiteral("nfe"));
        if (f_.FIs_NFCe) {
            f_.carregarModoNormal();
            f_.comboModo->SetItemIndex(0);
            f_.consultarStatusNFCe();
            f_.GroupBoxMotivoContingencia->hide();
            f_.ambiente(*f_.spdNFCe);
        } else {
            f_.modosNFe();
            f_.consultarStatusNFe();
        }
    }

    void entradaEncerrada() override { f_.modosNFe(); }

    bool verificaCertificadoImportada() const override { return true; }

    void prepararAoMostrar() override
    {
        f_.pnlAlerta->hide();
        f_.pnlAlerta->setEnabled(false);
        f_.carregarPreferencias();
    }

    void aoMostrar(bool importada) override
    {
        if (!importada) f_.indicadoresAoMostrar();
    }

    edoc_control::TRetornoManager consultar(TAbaRetorno familia, const QString& chave, int id) override
    {
        edoc_control::TRetornoManager r;
        switch (familia) {
        case TAbaRetorno::CTe: f_.consultarCTe(chave, r, id); break;
        case TAbaRetorno::MDFe: f_.consultarMDFe(chave, r, id); break;
        default: f_.consultarNFe(chave, r, id); break;
        }
        return r;
    }

    // The component asked the authority itself: its consultation is the resolve (a CT-e's or
    // MDF-e's own code read as its protocol).
    TResolucaoDocumento resolver(TAbaRetorno familia, const QString&, int id, const edoc_control::TRetornoManager& consulta) override
    {
        TResolucaoDocumento resolucao;
        resolucao.retorno = consulta;
        if (familia == TAbaRetorno::CTe || familia == TAbaRetorno::MDFe) {
            edoc_control::TRetornoManager protocolo = consulta;
            protocolo.situacao = consulta.codigoRetorno;
            protocolo.descricaoSituacao = consulta.descricaoRetorno;
            f_.interpretarRetornoNFe(id, protocolo, resolucao.retorno, QString());
        }
        return resolucao;
    }

    // Nothing waits outside the process to be given up.
    void descartar(TAbaRetorno, const QString&) override {}

    // The file the component wrote for the key.
    QString xmlAutorizado(TAbaRetorno familia, const edoc_control::TRetornoManager& r) override
    {
        const QStringList linhas =
            familia == TAbaRetorno::MDFe
                ? TF_eDoc_Nativo::arquivoXmlDFe(f_.spdMDFe().DiretorioXmlDestinatario(), r.chaveAcesso, QStringLiteral("-mdfe"))
                : TF_eDoc_Nativo::arquivoXmlDFe(f_.spdCTe().DiretorioXmlTomadorServico(), r.chaveAcesso, QStringLiteral("-cte"));
        return linhas.join(QStringLiteral("\r\n"));
    }

    // The consultation's own.
    QString xmlCancelamento(TAbaRetorno, const edoc_control::TRetornoManager& r) override { return r.xmlDestinatario; }

    // Exported by the component from the stored XML.
    QString pdfDocumento(TAbaRetorno familia, data::DataSet& linha) override
    {
        return familia == TAbaRetorno::MDFe ? f_.pdfDamdfe(linha) : f_.pdfDacte(linha);
    }

    // SCAN is no normal mode either, though the selector gives it the normal code.
    bool resolveNaForma(int forma) const override { return forma == 1; }

private:
    TF_eDoc_Nativo& f_;
};

std::unique_ptr<TTransporteEdoc> CriarTransporteNativo(TF_eDoc_Nativo& form)
{
    return std::make_unique<TTransporteNativo>(form);
}

}  // namespace edoc_manager
