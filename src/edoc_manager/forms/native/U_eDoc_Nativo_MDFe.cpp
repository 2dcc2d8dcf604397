// "Envia" and "Resolve" for the MDF-e tab: the checks before an action, each ticked MDF-e built
// as TX2, converted, signed and sent on its own to the authority's synchronous reception in one
// batch number, the reply interpreted as the NF-e's are and applied; an MDF-e left in processing
// is resolved by the situation query, never by sending it again.

#include "U_eDoc_Nativo.h"

#include "platform/data/Database.h"
#include "platform/data/Errors.h"
#include "platform/fiscal/ChaveAcesso.h"

#include <QRegularExpression>


namespace edoc_manager {

namespace {

using edoc_control::TRetornoManager;

void aviso(const QString& texto) { ui::MessageDlg(texto, ui::MsgDlgType::Warning, ui::mbOK); }

// The mdfeProc the component wrote for the key, as lines; empty when there is none.
QStringList xmlDestinatarioMDFe(const fiscal::TspdMDFe& mdfe, const QString& chave)
{
    return TF_eDoc_Nativo::arquivoXmlDFe(mdfe.DiretorioXmlDestinatario(), chave, QStringLiteral("-mdfe"));
}

}  // namespace

// ---- the tab ----

void TF_eDoc_Nativo::gerenciarMDFe()
{
    if (!abrirEntradaMDFe()) return;
    VerificaVencimentoCertificado(QStringLiteral("mdfe"));
    carregarModosMDFe();
    comboModo->SetItemIndex(0);
    try {
        atualizarStatusMDFe();
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        exibirLog(QString::fromUtf8(e.what()), ui::clRed);
    }
    GroupBoxMotivoContingencia->setVisible(spdMDFe_.ModoOperacao() != fiscal::TModoOperacao::moNormal);
    ambiente(spdMDFe_);
    ShowModal();
}

// ---- the checks ----


void TF_eDoc_Nativo::gravarFormaEmissaoMDFe(TMDFe& mdfe)
{
    const TFormaEmissao forma = formaEmissaoMDFe();
    TF_eDoc_Gerenciador::gravarFormaEmissaoMDFe(mdfe.id_mdfe, forma);
    mdfe.descricaoFormaEmissao = forma.descricao;
}

bool TF_eDoc_Nativo::validarSelecaoMDFe(const QString& operacao) { return verificaSelecaoMDFe(operacao, formaEmissaoMDFe()); }

// ---- the send ----

void TF_eDoc_Nativo::enviarMDFe(data::Query& selecao)
{
    if (!notasRomaneioProntasMDFe(selecao)) return;
    if (!validarSelecaoMDFe(QStringLiteral("E"))) return;
    try {
        RichProgresso->Clear();
        enviarLoteMDFe(selecao);
        exibirLog(QString(), ui::clBlack);
        reselecionarMDFe(selecao);
    } catch (const data::Abort&) {
        reselecionarMDFe(selecao);
        throw;
    } catch (const std::exception& e) {
        reselecionarMDFe(selecao);
        exibirLog(QString::fromUtf8(e.what()), ui::clRed);
    }
}


void TF_eDoc_Nativo::enviarLoteMDFe(data::Query& selecao)
{
    exibirLog(QStringLiteral("Montando lote de envio MDFe..."), ui::clBlack);
    // One batch number for every MDF-e of this send; each still goes on its own.
    const double lote = U_NORVA::ProximoValorSequencia(QStringLiteral("norva_fis.sq_mdfe_numero_lote"));
    std::vector<double> numeros;
    for (Q_MDFe.First(); !Q_MDFe.Eof(); Q_MDFe.Next())
        numeros.push_back(Q_MDFe.FieldByName(QStringLiteral("NUMERO_MDFE")).AsFloat());
    for (double numeroGrade : numeros) {
        if (!selecao.Locate(QStringLiteral("NUMERO_MDFE"), {data::Value(numeroGrade)})) continue;
        const QString numero = selecao.FieldByName(QStringLiteral("NUMERO_MDFE")).AsString();
        QStringList texto{QStringLiteral("Formato=tx2")};
        TMDFe mdfe;
        mdfe.id_mdfe = selecao.FieldByName(QStringLiteral("ID_MDFE")).AsInteger();
        // Refused before anything changes: the manifest stays as it was.
        if (const QString recusa = documentosRecusadosMDFe(mdfe.id_mdfe); !recusa.isEmpty()) {
            exibirLog(QStringLiteral("MDFe ") + numero + QStringLiteral(" não enviado."), ui::clRed);
            for (const QString& linha : recusa.split(QLatin1Char('\n'))) exibirLog(linha, ui::clRed);
            exibirLog(QString(), ui::clBlack);
            continue;
        }
        gravarFormaEmissaoMDFe(mdfe);
        setarSituacaoMDFeProcessamento(mdfe.id_mdfe);
        montarTx2MDFe(mdfe, lote);
        // The key as the emission form left it, not as the selection read it.
        const QString chaveLinha = mdfe.chave_acesso;
        if (mdfe.MDFe) texto << *mdfe.MDFe;
        exibirLog(QStringLiteral("MDFe ") + numero + QStringLiteral(" adicionado ao lote."), ui::clBlack);
        exibirLog(QStringLiteral("Enviando Lote...aguardando retorno da SEFAZ"), ui::clBlack);
        QString xml = spdMDFe_.ConverterTx2ParaXml(texto.join(QLatin1Char('\n')));
        xml = spdMDFe_.AssinarMDFe(xml);
        const QString resposta = spdMDFe_.EnviarMDFeSincrono(xml);
        validaException(resposta);
        TRetornoManager envio = edoc_control::LeRetornoEnvio(resposta);
        if (envio.chaveAcesso.isEmpty()) envio.chaveAcesso = chaveLinha;
        const QStringList arquivo = xmlDestinatarioMDFe(spdMDFe_, chaveLinha);
        if (!arquivo.isEmpty()) {
            gravarXmlMDFe(arquivo, mdfe.id_mdfe);
            envio.XML = std::make_shared<QStringList>(arquivo);
        }
        TRetornoManager resultado;
        interpretarRetornoNFe(mdfe.id_mdfe, envio, resultado, mdfe.descricaoFormaEmissao);
        resultado.numero_documento = numero;
        aplicarSituacaoMDFe(resultado, false);
        exibirRetornoMDFe(resultado);
    }
    // The newly authorised ones get their e-mail; the selection is read again for their state.
    gerenciaReenvioEmailsMDFe(*selecionarMDFe(), true);
}

// ---- the resolve ----

void TF_eDoc_Nativo::resolverMDFe(data::Query& selecao)
{
    RichProgresso->Clear();
    if (formaEmissaoMDFe().codigo == 2) {
        aviso(QStringLiteral("Atenção! Somente é possível utilizar o Resolve no modo Normal!"));
        return;
    }
    if (!validarSelecaoMDFe(QStringLiteral("R"))) return;
    for (selecao.First(); !selecao.Eof(); selecao.Next()) {
        resolverDocumentoDFe(TAbaRetorno::MDFe, selecao.FieldByName(QStringLiteral("ID_MDFE")).AsInteger(),
                             selecao.FieldByName(QStringLiteral("CHAVE_ACESSO")).AsString());
        exibirLog(QString(), ui::clBlack);
    }
    reselecionarMDFe(selecao);
}

void TF_eDoc_Nativo::consultarMDFe(const QString& chave, TRetornoManager& retorno, int id_mdfe)
{
    converterRetornoNFe(lerConsultaDFe(spdMDFe_.ConsultarMDFe(chave), chave), retorno, id_mdfe);
}

void TF_eDoc_Nativo::reselecionarMDFe(data::DataSet& processados)
{
    reselecionarDocumentos(processados, QStringLiteral("ID_MDFE"), true);
}

void TF_eDoc_Nativo::exibirRetornoMDFe(const TRetornoManager& retorno)
{
    exibirResultadoDFe(QStringLiteral("MDFe"), retorno, QStringLiteral("CONTINGENCIA"));
}

}  // namespace edoc_manager
