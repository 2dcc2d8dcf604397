// The document-manager server as the server form's transport: the session and entry hooks
// and the documents' verbs over its HTTP client (IdHTTP1). Only the server's own exception
// reply is an answer; a failure to reach it leaves the document's fate unknown.

#include "U_eDoc.h"
#include "U_eDoc_Nativo.h"

#include "edoc_control/ClienteManager.h"
#include "platform/data/Errors.h"

namespace edoc_manager {

class TTransporteManager : public TTransporteEdoc {
public:
    explicit TTransporteManager(TF_eDoc& f) : f_(f) {}

    QString nome() const override { return QStringLiteral("manager"); }
    // The server keeps the logo and the report templates.
    void parametrosAbertos(data::Query&) override {}

    void abaAtivada(ui::TabSheet*) override { f_.habilitaAbaAtiva(); }

    // The server form's NF-e list does not tell NFC-e apart.
    void notaAberta(data::Query&) override {}
    void iniciarSessao(const QVariant& cnpj) override { f_.setarParametrosEDoc(cnpj); }
    void modosEntradaNFe() override
    {
        f_.modosNFe();
        f_.VerificaVencimentoCertificado(QStringLiteral("nfe"));
    }
    // The server's mode list is read when the form shows.
    void entradaEncerrada() override {}
    bool verificaCertificadoImportada() const override { return false; }
    void prepararAoMostrar() override
    {
        f_.pnlAlerta->hide();
        f_.pnlAlerta->setEnabled(false);
        f_.carregarPreferenciasUsuario();
    }
    // The server's mode, for a received note too; whether the company may use FS-DA; the
    // EPEC watch in that mode.
    void aoMostrar(bool importada) override
    {
        data::Query* ativo = f_.obterDatasetAtivo();
        f_.vPermiteContigenciaFSDA =
            TF_eDoc_Nativo::permiteContingenciaFSDA(ativo ? ativo->FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat() : 0);
        f_.carregarModoManager();
        if (importada) return;
        f_.HabilitarControleContingenciaEPEC(true);
        f_.TrataIndicadoresContingencia(f_.obterFormaEmissao());
    }

    edoc_control::TRetornoManager consultarNFe(const QString& chave, int id) override
    {
        edoc_control::TRetornoManager r;
        f_.consultarNFe(chave, r, id);
        return r;
    }

    TResolucaoNFe resolverNFe(const QString& chave, int id, const edoc_control::TRetornoManager&) override
    {
        TResolucaoNFe resolucao;
        try {
            f_.IdHTTP1.validaException(
                f_.IdHTTP1.post(QStringLiteral("/ManagerAPIWeb/nfe/resolve"), TF_eDoc::campoFormulario("chaveNota", chave)));
        } catch (const data::Abort&) {
            throw;
        } catch (const edoc_control::EManagerException& e) {
            // The server's own answer; a paused service settled nothing.
            resolucao.motivo = QString::fromUtf8(e.what());
            resolucao.estado = resolucao.motivo.toUpper().contains(QLatin1String("PARALISADO"))
                                   ? TResolucaoNFe::Estado::Indefinida
                                   : TResolucaoNFe::Estado::Recusada;
            return resolucao;
        } catch (const std::exception& e) {
            // No answer of the server's (time-out, lost connection, an HTTP error).
            resolucao.motivo = QString::fromUtf8(e.what());
            resolucao.estado = TResolucaoNFe::Estado::Indefinida;
            return resolucao;
        }
        f_.interpretarRetornoNFe(id, chave, QString(), QString(), true, resolucao.retorno);
        return resolucao;
    }

    void descartarNFe(const QString& chave) override { f_.descartarNFe(chave, QString()); }

    bool resolveNaForma(int forma) const override { return forma == 1 || forma == 3; }

private:
    TF_eDoc& f_;
};


std::unique_ptr<TTransporteEdoc> CriarTransporteManager(TF_eDoc& form)
{
    return std::make_unique<TTransporteManager>(form);
}

}  // namespace edoc_manager
