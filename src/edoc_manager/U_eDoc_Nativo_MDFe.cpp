// "Envia" and "Resolve" for the MDF-e tab: the checks before an action, each ticked MDF-e built
// as TX2, converted, signed and sent on its own to the authority's synchronous reception in one
// batch number, the reply interpreted as the NF-e's are and applied; an MDF-e left in processing
// is resolved by the situation query, never by sending it again.

#include "edoc_manager/U_eDoc_Nativo.h"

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
    // The "-mdfe" suffix selects the MDF-e's own file for that key in the component's recipient
    // folder. Both the send and the resolve look the document up here, so they file the same XML.
    return TF_eDoc_Nativo::arquivoXmlDFe(mdfe.DiretorioXmlDestinatario(), chave, QStringLiteral("-mdfe"));
}

}  // namespace

// ---- the tab ----

void TF_eDoc_Nativo::gerenciarMDFe()
{
    // When the entry step refuses, the method leaves before the certificate check and before the
    // window is shown.
    if (!abrirEntradaMDFe()) return;
    VerificaVencimentoCertificado(QStringLiteral("mdfe"));
    carregarModosMDFe();
    // The first mode can be chosen only after carregarModosMDFe has filled the combo.
    comboModo->SetItemIndex(0);
    // A failed status query is only written to the log and the window still opens, so the user can
    // work with the list. An Abort is passed on instead, and then ShowModal is not reached.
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

bool TF_eDoc_Nativo::validarSelecaoMDFe(const QString& operacao)
{
    // "E" asks for the checks of a send; any other value gets those of a resolve. The caller goes
    // on only when the result is true, and the user has already been told why when it is false.
    const bool envio = operacao == QLatin1String("E");
    if (!Q_MDFeSelecionado.Active() || Q_MDFeSelecionado.IsEmpty()) {
        aviso(QStringLiteral("Atenção! Selecione um MDFe para prosseguir! "));
        return false;
    }
    // The ids come from CLAUSULA_IN under CHAVE = 1, not from the dataset, so the ticked MDF-e
    // must already be there when this runs. The query looks for offenders: a single row in another
    // situation refuses the whole selection.
    data::Query q(QStringLiteral("Data_Base"));
    q.SQL.Add("SELECT M.ID_MDFE FROM NORVA_FIS.MDFE M");
    q.SQL.Add(" WHERE M.ID_MDFE IN (SELECT CI.NUMERO FROM NORVA.CLAUSULA_IN CI WHERE CI.CHAVE = 1)");
    // Without the NVL a null situation would compare as unknown and slip through; as a blank it
    // differs from both 'D' and 'P' and is refused.
    q.SQL.Add("   AND NVL(M.SITUACAO_MDFE, ' ') <> :situacao");
    q.ParamByName(QStringLiteral("situacao")).SetAsString(envio ? QStringLiteral("D") : QStringLiteral("P"));
    q.Open();
    if (!q.IsEmpty()) {
        aviso(envio ? QStringLiteral("Atenção! Somente é permitido enviar MDFe em Digitação!\rUtilize o botão resolver caso "
                                     "tenha MDFe em Processamento.")
                    : QStringLiteral("Atenção! Somente é permitido resolver MDFe em Processamento!\rUtilize o botão enviar "
                                     "caso tenha MDFe em Digitação."));
        return false;
    }
    // Emission form 2 is contingency, and its reason is later stored with the MDF-e by
    // gravarFormaEmissaoMDFe, so a blank one is stopped here.
    if (envio && formaEmissaoMDFe().codigo == 2 && obterMotivoContingencia().trimmed().isEmpty()) {
        aviso(QStringLiteral("Atenção! Informe o motivo da Contingência para prosseguir! "));
        return false;
    }
    return true;
}

// ---- the send ----

void TF_eDoc_Nativo::enviarMDFe(data::Query& selecao)
{
    // A note of the first MDF-e's romaneio that is not ready stops everything before anything is written.
    if (selecao.Active() && !selecao.IsEmpty()) {
        selecao.First();
        data::Query q(QStringLiteral("Data_Base"));
        q.SQL.Add("SELECT F.ID_NOTA_FISCAL FROM NORVA_FIS.MDFE M");
        q.SQL.Add("  JOIN NORVA_NFE.NOTA_FISCAL F ON F.SEQUENCIAL_ROMANEIO = M.SEQUENCIAL_ROMANEIO");
        q.SQL.Add("  JOIN NORVA_MAT.NOTA_SAIDA N ON N.ID_NOTA_FISCAL = F.ID_NOTA_FISCAL");
        q.SQL.Add(" WHERE M.ID_MDFE = :id_mdfe");
        q.SQL.Add("   AND F.SITUACAO NOT IN ('A', 'T', 'C')");
        // A note still in 'D' is accepted only when issued in contingency. With 'D' and form 2 the
        // row is dropped and the send goes on; with 'D' and a null form, NVL gives 1, the row is
        // returned and the send stops.
        q.SQL.Add("   AND NOT (F.SITUACAO = 'D' AND NVL(F.FORMA_EMISSAO, 1) = 2)");
        q.ParamByName(QStringLiteral("id_mdfe")).SetAsFloat(selecao.FieldByName(QStringLiteral("ID_MDFE")).AsFloat());
        q.Open();
        if (!q.IsEmpty()) {
            aviso(QStringLiteral("Atenção! Não foi possível transmitir MDFe: Documento ") +
                  selecao.FieldByName(QStringLiteral("NUMERO_MDFE")).AsString() + QStringLiteral("\r") +
                  QStringLiteral("Possui nota(s) em que a situação não está Autorizada, Cancelada ou Contingência."));
            return;
        }
    }
    if (!validarSelecaoMDFe(QStringLiteral("E"))) return;
    try {
        RichProgresso->Clear();
        enviarLoteMDFe(selecao);
        exibirLog(QString(), ui::clBlack);
        // The selection is read again on every way out of the batch, failures included, because
        // MDF-e handled before the error have already changed in the database.
        reselecionarMDFe(selecao);
    } catch (const data::Abort&) {
        reselecionarMDFe(selecao);
        throw;
    } catch (const std::exception& e) {
        reselecionarMDFe(selecao);
        exibirLog(QString::fromUtf8(e.what()), ui::clRed);
    }
}

// Stores the emission form chosen on screen, together with the key, date and reason that depend on
// it. It must run before montarTx2MDFe, so that the document is built from the key as rewritten
// here.
void TF_eDoc_Nativo::gravarFormaEmissaoMDFe(TMDFe& mdfe)
{
    const TFormaEmissao forma = formaEmissaoMDFe();
    const bool contingencia = forma.codigo == 2;
    try {
        // The key carries the emission form (its 35th digit) and its check digit follows it: a
        // manifest sent in contingency has a key of its own, and a normal one again after it.
        data::Query atual(QStringLiteral("Data_Base"));
        atual.SQL.Add("SELECT CHAVE_ACESSO FROM NORVA_FIS.MDFE WHERE ID_MDFE = :id_mdfe");
        atual.ParamByName(QStringLiteral("id_mdfe")).SetAsInteger(mdfe.id_mdfe);
        atual.Open();
        const QString atualChave = atual.IsEmpty() ? QString() : atual.FieldByName(QStringLiteral("CHAVE_ACESSO")).AsString().trimmed();
        // A key that is not 44 digits is left for the builder to refuse.
        QString chave;
        static const QRegularExpression digitos(QStringLiteral("^[0-9]{44}$"));
        if (digitos.match(atualChave).hasMatch()) {
            // Only the emission type is replaced; the other parts of the key stay. Going from
            // normal to contingency turns the 35th digit from 1 to 2, and MontarChaveAcesso then
            // works out the 44th again.
            fiscal::TPartesChave partes = fiscal::PartesDaChave(atualChave);
            partes.tpEmis = QString::number(forma.codigo);
            chave = fiscal::MontarChaveAcesso(partes);
        }
        data::Query q(QStringLiteral("Data_Base"));
        // The block commits by itself, so the new form and key remain stored even if the build or
        // the transmission fails afterwards.
        q.SQL.Add(" begin");
        q.SQL.Add(" update norva_fis.mdfe ");
        q.SQL.Add("    set forma_emissao = :forma_emissao ");
        // A null :chave means the stored key was not 44 digits: NVL then keeps the key and the
        // CASE keeps its digit, so the two columns never part.
        q.SQL.Add("       ,chave_acesso = NVL(:chave, chave_acesso) ");
        q.SQL.Add("       ,chave_acesso_digito = CASE WHEN :chave IS NULL THEN chave_acesso_digito ");
        q.SQL.Add("                                   ELSE TO_NUMBER(SUBSTR(:chave, 44, 1)) END ");
        q.SQL.Add(contingencia ? "       ,contingencia_data = SYSDATE " : "       ,contingencia_data = NULL ");
        q.SQL.Add("       ,contingencia_justificativa = :justificativa ");
        q.SQL.Add("  where id_mdfe = :id_mdfe; ");
        q.SQL.Add(" commit;");
        q.SQL.Add(" end;");
        q.ParamByName(QStringLiteral("forma_emissao")).SetAsInteger(forma.codigo);
        data::Param& c = q.ParamByName(QStringLiteral("chave"));
        if (chave.isEmpty()) c.Clear();
        else c.SetAsString(chave);
        data::Param& j = q.ParamByName(QStringLiteral("justificativa"));
        if (contingencia) j.SetAsString(obterMotivoContingencia().trimmed());
        else j.Clear();
        q.ParamByName(QStringLiteral("id_mdfe")).SetAsInteger(mdfe.id_mdfe);
        q.ExecSQL();
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        throw data::DataError(QStringLiteral("Problemas ao setar a forma de Emissão do MDFe! ") + QString::fromUtf8(e.what()));
    }
    // Set only once the update has succeeded; enviarLoteMDFe hands it to interpretarRetornoNFe.
    mdfe.descricaoFormaEmissao = forma.descricao;
}

// Takes each MDF-e through the whole cycle before starting the next. There is no catch here, so an
// exception ends the batch: those already answered keep their result and the remaining ones are
// not sent.
void TF_eDoc_Nativo::enviarLoteMDFe(data::Query& selecao)
{
    exibirLog(QStringLiteral("Montando lote de envio MDFe..."), ui::clBlack);
    // One batch number for every MDF-e of this send; each still goes on its own.
    const double lote = U_NORVA::ProximoValorSequencia(QStringLiteral("norva_fis.sq_mdfe_numero_lote"));
    // The numbers are gathered first so that the sending follows the order of the grid without
    // depending on its cursor while the steps below run.
    std::vector<double> numeros;
    for (Q_MDFe.First(); !Q_MDFe.Eof(); Q_MDFe.Next())
        numeros.push_back(Q_MDFe.FieldByName(QStringLiteral("NUMERO_MDFE")).AsFloat());
    for (double numeroGrade : numeros) {
        // Grid rows that are not in the selection are skipped. A successful Locate also places
        // selecao on the row that the next reads use.
        if (!selecao.Locate(QStringLiteral("NUMERO_MDFE"), {data::Value(numeroGrade)})) continue;
        const QString numero = selecao.FieldByName(QStringLiteral("NUMERO_MDFE")).AsString();
        QStringList texto{QStringLiteral("Formato=tx2")};
        TMDFe mdfe;
        mdfe.id_mdfe = selecao.FieldByName(QStringLiteral("ID_MDFE")).AsInteger();
        gravarFormaEmissaoMDFe(mdfe);
        // Marked before the transmission, so that an interruption after the authority has received
        // the document leaves it to the resolve, which queries by key instead of sending again.
        setarSituacaoMDFeProcessamento(mdfe.id_mdfe);
        montarTx2MDFe(mdfe, lote);
        // The key as the emission form left it, not as the selection read it.
        const QString chaveLinha = mdfe.chave_acesso;
        if (mdfe.MDFe) texto << *mdfe.MDFe;
        exibirLog(QStringLiteral("MDFe ") + numero + QStringLiteral(" adicionado ao lote."), ui::clBlack);
        exibirLog(QStringLiteral("Enviando Lote...aguardando retorno da SEFAZ"), ui::clBlack);
        QString xml = spdMDFe_.ConverterTx2ParaXml(texto.join(QLatin1Char('\n')));
        // The signature covers the converted XML, so nothing may alter the text between this step
        // and the send.
        xml = spdMDFe_.AssinarMDFe(xml);
        const QString resposta = spdMDFe_.EnviarMDFeSincrono(xml);
        validaException(resposta);
        TRetornoManager envio = edoc_control::LeRetornoEnvio(resposta);
        // A reply without a key takes the one just sent, so the result can still be tied to its
        // MDF-e.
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
    // The chosen emission form is tested before the selection, so in contingency no query is made
    // at all.
    if (formaEmissaoMDFe().codigo == 2) {
        aviso(QStringLiteral("Atenção! Somente é possível utilizar o Resolve no modo Normal!"));
        return;
    }
    if (!validarSelecaoMDFe(QStringLiteral("R"))) return;
    for (selecao.First(); !selecao.Eof(); selecao.Next()) {
        // An ordinary failure is logged inside resolverMDFeUnico and the loop moves on to the next
        // MDF-e; only an Abort leaves the loop.
        resolverMDFeUnico(selecao.FieldByName(QStringLiteral("ID_MDFE")).AsInteger(),
                          selecao.FieldByName(QStringLiteral("CHAVE_ACESSO")).AsString());
        exibirLog(QString(), ui::clBlack);
    }
    reselecionarMDFe(selecao);
}

void TF_eDoc_Nativo::resolverMDFeUnico(int id_mdfe, const QString& chave)
{
    try {
        exibirLog(QStringLiteral("Consultando MDFe ..."), ui::clBlack);
        TRetornoManager resultado;
        consultarMDFe(chave, resultado, id_mdfe);
        // The pending case is settled before the situation is tested and applied, since both steps
        // below work on the result as it stands after this call.
        reinterpretarPendente(id_mdfe, resultado, QStringLiteral("MDFe"));
        exibirLog(QStringLiteral("Processando retorno..."), ui::clBlack);
        // An authorised MDF-e keeps the mdfeProc the query filed, as after a send.
        if (resultado.situacao == QLatin1String("A"))
            gravarXmlMDFe(xmlDestinatarioMDFe(spdMDFe_, resultado.chaveAcesso), id_mdfe);
        aplicarSituacaoMDFe(resultado, true);
        exibirRetornoMDFe(resultado);
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        exibirLog(QString::fromUtf8(e.what()), ui::clRed);
    }
}

void TF_eDoc_Nativo::consultarMDFe(const QString& chave, TRetornoManager& retorno, int id_mdfe)
{
    // The query reply is read with the key that was asked for and then goes through the NF-e's
    // conversion, so both document types yield the same kind of result.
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
