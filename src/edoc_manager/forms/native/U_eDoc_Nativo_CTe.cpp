// "Envia" and "Resolve" for the CT-e family: the CT-e tab, the checks before an action, each
// ticked CT-e built as TX2, converted, signed and sent on its own to the authority's
// synchronous reception, the reply interpreted as the NF-e's are and applied; a CT-e left in
// processing resolved by the protocol query, never by sending it again.

#include "U_eDoc_Nativo.h"

#include "platform/data/Errors.h"


namespace edoc_manager {

namespace {

using edoc_control::TRetornoManager;

void aviso(const QString& texto) { ui::MessageDlg(texto, ui::MsgDlgType::Warning, ui::mbOK); }

// The cteProc the component wrote for the key, as lines; empty when there is none.
QStringList xmlTomador(const fiscal::TspdCTe& cte, const QString& chave)
{
    return TF_eDoc_Nativo::arquivoXmlDFe(cte.DiretorioXmlTomadorServico(), chave, QStringLiteral("-cte"));
}

}  // namespace

// ---- the tab ----

void TF_eDoc_Nativo::gerenciarCTe()
{
    if (!abrirEntradaCTe()) return;
    VerificaVencimentoCertificado(QStringLiteral("cte"));
    const double empresa = Q_Cte.FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat();
    vPermiteContigenciaFSDA = permiteContingenciaFSDA(empresa);
    carregarModosCTe();
    consultarStatusCTe();
    comboModo->SetItemIndex(0);
    GroupBoxMotivoContingencia->setVisible(spdCTe_.ModoOperacao() != fiscal::TModoOperacao::moNormal);
    ambiente(spdCTe_);
    ShowModal();
}

void TF_eDoc_Nativo::retornaFormaEmissaoCTe(TFormaEmissao& modo)
{
    const int i = comboModo->ItemIndex();
    if (i < 0) return;
    // The entry's own text: a refused entry carries a suffix after it.
    const QString texto = comboModo->itemText(i).section(QLatin1Char(' '), 0, 0);
    if (i == 0) {
        modo.codigo = 1;
        modo.descricao = QStringLiteral("Normal");
    } else if (i == 1) {
        modo.codigo = 5;
        modo.descricao = QStringLiteral("FS-DA");
    } else if (texto == QLatin1String("SVC-RS")) {
        modo.codigo = 7;
        modo.descricao = texto;
    } else if (texto == QLatin1String("SVC-SP")) {
        modo.codigo = 8;
        modo.descricao = texto;
    } else if (texto == QLatin1String("EPEC")) {
        modo.codigo = 4;
        modo.descricao = texto;
    } else if (texto == QLatin1String("NFF")) {
        modo.codigo = 3;
        modo.descricao = texto;
    }
}

// ---- the checks ----




// ---- the send ----

void TF_eDoc_Nativo::gerenciarEnvioCTe(data::Query& query)
{
    if (!validarSelecaoCTe(QStringLiteral("E"))) return;
    try {
        RichProgresso->Clear();
        TRetornoManager retorno;
        enviarCTe(query, retorno);
        exibirLog(QString(), ui::clBlack);
        averbarSeguroCTe(query);
    } catch (const data::Abort&) {
        reselecionarCTe(query);
        throw;
    } catch (const std::exception& e) {
        reselecionarCTe(query);
        exibirLog(QString::fromUtf8(e.what()), ui::clRed);
    }
}

void TF_eDoc_Nativo::enviarCTe(data::Query& query, TRetornoManager& retorno)
{
    QStringList lote, xml;
    try {
        // The rows as the grid shows them; one not ticked is not in the query.
        for (double numeroGrade : numerosNaGradeCTe()) {
            if (!query.Locate(QStringLiteral("NUMERO_DOCUMENTO"), {data::Value(numeroGrade)})) continue;
            const QString numero = query.FieldByName(QStringLiteral("NUMERO_DOCUMENTO")).AsString();
            lote.clear();
            lote << QStringLiteral("Formato=tx2");
            TCTe cte;
            cte.id_cte = query.FieldByName(QStringLiteral("ID_CTE")).AsInteger();
            cte.chave_acesso = query.FieldByName(QStringLiteral("CHAVE_ACESSO")).AsString();
            const QString chaveLinha = cte.chave_acesso;
            // A CT-e its checks refuse stays in typing and is not sent; the next one goes on.
            if (!validarTagsCTe(cte.id_cte, chaveLinha)) continue;
            setarFormaEmissaoCTe(cte);
            setarSituacaoCTeProcessamento(cte.id_cte);
            // What the layout refuses never leaves: the CT-e goes back to typing with the reason.
            QString texto;
            try {
                montarTx2CTe(cte);
                if (cte.CTe) lote << *cte.CTe;
                texto = spdCTe().AssinarCT(spdCTe().GerarXMLporTX2(lote.join(QLatin1Char('\n'))));
            } catch (const data::Abort&) {
                throw;
            } catch (const std::exception& e) {
                setarSituacaoCTeDigitacao(cte.id_cte);
                exibirLog(QStringLiteral("CTe ") + numero + QStringLiteral(" não enviado: ") + QString::fromUtf8(e.what()), ui::clRed);
                exibirLog(QString(), ui::clBlack);
                continue;
            }
            // The key as the emission form left it, not as the grid read it.
            const QString chaveEnviada = cte.chave_acesso;
            exibirLog(QStringLiteral("CTe ") + numero + QStringLiteral(" enviado a SEFAZ."), ui::clBlack);
            exibirLog(QStringLiteral("CTe ") + numero + QStringLiteral(" aguardando retorno da SEFAZ"), ui::clBlack);
            const QString resposta = spdCTe().EnviarCTSincrono(texto);
            validaException(resposta);
            TRetornoManager envio = edoc_control::LeRetornoEnvio(resposta);
            if (envio.chaveAcesso.isEmpty()) envio.chaveAcesso = chaveEnviada;

            TRetornoManager interpretado;
            try {
                if (envio.chaveAcesso == chaveEnviada) {
                    xml = xmlTomador(spdCTe(), envio.chaveAcesso);
                    gravarXmlCTe(xml, cte.id_cte);
                }
                TFormaEmissao modo;
                modo.descricao = QStringLiteral("Normal");
                retornaFormaEmissaoCTe(modo);
                interpretarRetornoNFe(cte.id_cte, envio, interpretado, modo.descricao);
                aplicarSituacaoCTe(interpretado, false);
                exibirRetornoCTe(interpretado);
                exibirLog(QString(), ui::clBlack);
            } catch (const data::Abort&) {
                throw;
            } catch (const std::exception& e) {
                exibirLog(QStringLiteral("CTe ") + numero + QStringLiteral(": ") + QString::fromUtf8(e.what()), ui::clRed);
                continue;
            }
            retorno = interpretado;
        }
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        throw data::DataError(QString::fromUtf8(e.what()));
    }
    // The ticked CT-e read again (key 1 is still theirs): those now authorised are mailed.
    query.Close();
    query.Open();
    verificaSelecaoReenviarEmailCTe(query, true);
    gerenciaReenvioEmailsCte(query, true);
}

// ---- the resolve ----

void TF_eDoc_Nativo::resolverCTeSelecionados(data::Query& query)
{
    RichProgresso->Clear();
    TFormaEmissao modo;
    retornaFormaEmissaoCTe(modo);
    if (modo.codigo != 1) {
        aviso(QStringLiteral("Atenção! Somente é possível utilizar o Resolve no modo Normal!"));
        return;
    }
    try {
        if (!validarSelecaoCTe(QStringLiteral("R"))) return;
        for (query.First(); !query.Eof(); query.Next()) {
            resolverDocumentoDFe(TAbaRetorno::CTe, query.FieldByName(QStringLiteral("ID_CTE")).AsInteger(),
                                 query.FieldByName(QStringLiteral("CHAVE_ACESSO")).AsString());
            exibirLog(QString(), ui::clBlack);
        }
        averbarSeguroCTe(query);
    } catch (const data::Abort&) {
        reselecionarCTe(query);
        throw;
    } catch (const std::exception& e) {
        reselecionarCTe(query);
        exibirLog(QString::fromUtf8(e.what()), ui::clRed);
    }
}

void TF_eDoc_Nativo::consultarCTe(const QString& chave, TRetornoManager& retorno, int id_cte)
{
    converterRetornoNFe(lerConsultaDFe(spdCTe().ConsultarCT(chave), chave), retorno, id_cte);
}

void TF_eDoc_Nativo::reselecionarCTe(data::DataSet& query)
{
    // The ticks put back are not the user's: the buttons stay as the action leaves them.
    vRemarcandoCTe = true;
    try {
        reselecionarDocumentos(query, QStringLiteral("ID_CTE"), false);
    } catch (...) {
        vRemarcandoCTe = false;
        throw;
    }
    vRemarcandoCTe = false;
}

void TF_eDoc_Nativo::exibirRetornoCTe(const TRetornoManager& retorno)
{
    exibirResultadoDFe(QStringLiteral("CTe"), retorno, QStringLiteral("FS-DA"));
}


void TF_eDoc_Nativo::setarFormaEmissaoCTe(TCTe& cte)
{
    TFormaEmissao modo;
    modo.descricao = QStringLiteral("Normal");
    retornaFormaEmissaoCTe(modo);
    gravarFormaEmissaoCTe(cte.id_cte, modo);
    cte.descricaoFormaEmissao = modo.descricao;
}

bool TF_eDoc_Nativo::validarSelecaoCTe(const QString& operacao)
{
    TFormaEmissao modo;
    retornaFormaEmissaoCTe(modo);
    return verificaSelecaoCTe(operacao, modo);
}

}  // namespace edoc_manager
