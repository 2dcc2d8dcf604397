// "Envia" and "Resolve" for the CT-e family: the CT-e tab, the checks before an action, each
// ticked CT-e built as TX2, converted, signed and sent on its own to the authority's
// synchronous reception, the reply interpreted as the NF-e's are and applied; a CT-e left in
// processing resolved by the protocol query, never by sending it again.

#include "edoc_manager/U_eDoc_Nativo.h"

#include "platform/data/Errors.h"


namespace edoc_manager {

namespace {

using edoc_control::TRetornoManager;

void aviso(const QString& texto) { ui::MessageDlg(texto, ui::MsgDlgType::Warning, ui::mbOK); }

void sql(data::Query& q, const QString& texto)
{
    for (const QString& linha : texto.split(QLatin1Char('\n'))) q.SQL.Add(linha);
}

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
    // The FS-DA permission is that of the company on the entry's current row. It is stored before
    // the modes are loaded, so it is already known when the list is built.
    const double empresa = Q_Cte.FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat();
    vPermiteContigenciaFSDA = permiteContingenciaFSDA(empresa);
    carregarModosCTe();
    consultarStatusCTe();
    comboModo->SetItemIndex(0);
    // The reason box follows the component's operating mode, not the list, which has just been put
    // on its first entry.
    GroupBoxMotivoContingencia->setVisible(spdCTe_.ModoOperacao() != fiscal::TModoOperacao::moNormal);
    ambiente(spdCTe_);
    ShowModal();
}

void TF_eDoc_Nativo::retornaFormaEmissaoCTe(TFormaEmissao& modo)
{
    const int i = comboModo->ItemIndex();
    // With nothing chosen, modo stays as the caller filled it. That is why callers that need a
    // description set "Normal" before calling.
    if (i < 0) return;
    // The entry's own text: a refused entry carries a suffix after it.
    const QString texto = comboModo->itemText(i).section(QLatin1Char(' '), 0, 0);
    // The first two entries are known by position, the others by their first word wherever they
    // stand, so the normal and FS-DA entries must keep places 0 and 1. An entry "SVC-RS" followed
    // by a blank and a suffix is cut to "SVC-RS" and gives code 7. A text that matches nothing
    // leaves modo unchanged.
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

bool TF_eDoc_Nativo::validarSelecaoCTe(const QString& operacao)
{
    const bool envio = operacao == QLatin1String("E");
    // Problems are gathered rather than stopping at the first: each failing check warns and clears
    // ok, and the next one still runs, so the user may see several messages in a row.
    bool ok = true;
    if (!Q_CTeSelecionado.Active() || Q_CTeSelecionado.IsEmpty()) {
        aviso(QStringLiteral("Atenção! Selecione um CTe para prosseguir! "));
        ok = false;
    }

    data::Query q(QStringLiteral("data_base"));
    q.SQL.Add("SELECT C.ID_CTE FROM NORVA_FIS.CTE C");
    // The ticked ids are read from CLAUSULA_IN under key 1, not from the selection query, so that
    // key must still hold this selection when the check runs.
    q.SQL.Add(" WHERE C.ID_CTE IN (SELECT CI.NUMERO FROM NORVA.CLAUSULA_IN CI WHERE CI.CHAVE = 1)");
    // The query lists offenders, so an empty result is the good case. NVL matters: a null status
    // compared directly would be neither equal nor different, and the CT-e would slip through. One
    // that is both in the wrong status and not closed comes back twice, which is harmless because
    // only emptiness is tested.
    q.SQL.Add("   AND NVL(C.SITUACAO, ' ') <> :situacao");
    q.SQL.Add("UNION ALL");
    q.SQL.Add("SELECT C.ID_CTE FROM NORVA_FIS.CTE C");
    q.SQL.Add(" WHERE C.ID_CTE IN (SELECT CI.NUMERO FROM NORVA.CLAUSULA_IN CI WHERE CI.CHAVE = 1)");
    q.SQL.Add("   AND NVL(C.FECHADO, 0) = 0");
    // A send wants "D" and a resolve wants "P", so a CT-e fits one of the two actions at most.
    q.ParamByName(QStringLiteral("situacao")).SetAsString(envio ? QStringLiteral("D") : QStringLiteral("P"));
    q.Open();
    if (!q.IsEmpty()) {
        aviso(envio ? QStringLiteral("Atenção! Somente é permitido enviar CTe fechado e em Digitação!\rUtilize o botão "
                                     "resolver caso tenha CTe em Processamento.")
                    : QStringLiteral("Atenção! Somente é permitido resolver CTe em Processamento!\rUtilize o botão enviar "
                                     "caso tenha CTe em Digitação."));
        ok = false;
    }

    // Opened on a shipping manifest with a trip: the NF-e of each CT-e's trip order must be
    // authorised before the CT-e goes.
    if (v_sequencial_romaneio_viagem > 0) {
        data::Query n(QStringLiteral("data_base"));
        n.SQL.Add("SELECT C.NUMERO_DOCUMENTO CTE, N.NUMERO_DOCUMENTO NFE, N.SITUACAO");
        n.SQL.Add("  FROM NORVA_FIS.CTE C");
        n.SQL.Add("  JOIN NORVA_NFE.NOTA_FISCAL N ON N.ID_NOTA_FISCAL = (");
        // An order may have several outgoing notes; MIN settles on one so that the subquery gives
        // a single id. A CT-e without any such note drops out of the join and is not listed as
        // pending.
        n.SQL.Add("       SELECT MIN(NS.ID_NOTA_FISCAL) FROM NORVA_FIS.CTE_VIAGEM_PEDIDO VP");
        n.SQL.Add("         JOIN NORVA_MAT.NOTA_SAIDA NS ON NS.SEQUENCIAL_PEDIDO = VP.ID_PEDIDO");
        n.SQL.Add("        WHERE VP.ID_CTE = C.ID_CTE)");
        n.SQL.Add(" WHERE C.ID_CTE IN (SELECT CI.NUMERO FROM NORVA.CLAUSULA_IN CI WHERE CI.CHAVE = 1)");
        n.SQL.Add(" ORDER BY C.NUMERO_DOCUMENTO");
        n.Open();
        QStringList pendentes;
        for (n.First(); !n.Eof(); n.Next())
            if (n.FieldByName(QStringLiteral("SITUACAO")).AsString() != QLatin1String("A"))
                pendentes << QStringLiteral("CTe ") + n.FieldByName(QStringLiteral("CTE")).AsString() + QStringLiteral(" - NFe ") +
                                 n.FieldByName(QStringLiteral("NFE")).AsString();
        // The list is built for both actions but holds back only a send. CT-e 10 whose note 55 is
        // not authorised appears as "CTe 10 - NFe 55".
        if (envio && !pendentes.isEmpty()) {
            aviso(QStringLiteral("Atenção! O(s) CTe(s) possuem NFe(s) que ainda não foram Autorizadas!\rVerifique: \r") +
                  pendentes.join(QLatin1Char(',')));
            ok = false;
        }
    }

    if (envio) {
        TFormaEmissao modo;
        retornaFormaEmissaoCTe(modo);
        // The reason is trimmed first, so one made of blanks counts as missing.
        // setarFormaEmissaoCTe later stores this same text on the CT-e.
        if (modo.descricao == QLatin1String("FS-DA") && obterMotivoContingencia().trimmed().isEmpty()) {
            aviso(QStringLiteral("Atenção! Informe o motivo da Contingência para prosseguir! "));
            ok = false;
        }
    }
    return ok;
}

bool TF_eDoc_Nativo::validaUF(const QString& uf)
{
    // An empty state passes: this checks the spelling of a code, not whether one was given.
    if (uf.isEmpty()) return true;
    static const QString ufs = QStringLiteral("SPMGRJRSSCPRESDFMTMSGOTOBASEALPBPEMARNCEPIPAAMAPFNACRRRO");
    // "MG" is found at index 2, which is even, and passes; "PM" is found at index 1, across two
    // codes, and fails. Because indexOf returns the first hit, each code must first occur at its
    // own even place; check this when adding to the list or reordering it.
    const qsizetype at = ufs.indexOf(uf.toUpper());
    // Counted from 1, a code starts at an odd position.
    return at >= 0 && at % 2 == 0;
}

// True means the CT-e may be sent. Faults reported through vermelho clear the result but do not
// stop the checks, so one pass lists them together for the user to correct.
bool TF_eDoc_Nativo::validarTagsCTe(int id_cte, const QString& chave)
{
    bool ok = true;
    const QString erro = QStringLiteral("ERRO TAG CTe ") + chave;
    const auto vermelho = [&](const QString& texto) {
        // The blank line is written before the first fault only, to set this CT-e's block apart
        // from the log above it.
        if (ok) exibirLog(QString(), ui::clRed);
        ok = false;
        exibirLog(erro + texto, ui::clRed);
    };

    data::Query veiculos(QStringLiteral("Data_Base"));
    sql(veiculos, textoTagsCTeVeiculos());
    veiculos.ParamByName(QStringLiteral("id_cte")).SetAsFloat(id_cte);
    veiculos.Open();
    // Written in black and without vermelho: the lack of a vehicle is mentioned but does not by
    // itself keep the CT-e from being sent.
    if (veiculos.IsEmpty())
        exibirLog(QStringLiteral("ERRO CTE: ") + chave + QStringLiteral(". É necessário informar um veículo."), ui::clBlack);
    for (veiculos.First(); !veiculos.Eof(); veiculos.Next()) {
        const QString placa = veiculos.FieldByName(QStringLiteral("placa_334")).AsString();
        // The length of the text is what counts: "123456" passes and "1234567" is refused.
        if (veiculos.FieldByName(QStringLiteral("capKG_336")).AsString().size() > 6)
            vermelho(QStringLiteral(".O campo Capacidade (KG) do Veículo ") + placa + QStringLiteral(" ultrapassou 6 caracteres."));
        if (!validaUF(veiculos.FieldByName(QStringLiteral("uf_342")).AsString()))
            vermelho(QStringLiteral(".O campo UF Placa do Veículo ") + placa + QStringLiteral(" está incorreto."));
        if (!validaUF(veiculos.FieldByName(QStringLiteral("UF_349")).AsString()))
            vermelho(QStringLiteral(".O campo UF do Proprietário do Veículo ") + placa + QStringLiteral(" está incorreto."));
    }

    data::Query tags(QStringLiteral("Data_Base"));
    sql(tags, textoTagsCTe());
    tags.ParamByName(QStringLiteral("id_cte")).SetAsFloat(id_cte);
    tags.ParamByName(QStringLiteral("hashCSRT")).SetAsString(QString());
    tags.Open();
    // Without a tag row there is nothing more to check, and the verdict of the vehicle checks
    // stands.
    if (tags.IsEmpty()) return ok;
    // The authority takes only the 4.00 layout: an older CT-e stays in typing to be moved to it.
    const QString versao = tags.FieldByName(QStringLiteral("versao_2")).AsString().trimmed();
    if (versao != QLatin1String("4.00"))
        vermelho(QStringLiteral(".O CT-e está no leiaute ") + versao +
                 QStringLiteral("; a SEFAZ recebe somente o leiaute 4.00. Altere a versão do CT-e para prosseguir."));
    const QString base = QStringLiteral(".O campo Base de Cálculo ICMS deverá ser preenchido.");
    const QString aliquota = QStringLiteral(".O campo Alíquota ICMS deverá ser preenchido.");
    const QString valor = QStringLiteral(".O campo Valor Imposto ICMS deverá ser preenchido.");
    const auto vazio = [&](const char* campo) { return tags.FieldByName(QString::fromLatin1(campo)).AsString().isEmpty(); };
    // A tax group counts as used when its CST column is not null; just the groups in use have
    // their fields required.
    const auto presente = [&](const char* campo) { return !tags.FieldByName(QString::fromLatin1(campo)).IsNull(); };
    const auto exige = [&](const char* campo, const QString& texto) {
        if (vazio(campo)) vermelho(texto);
    };
    if (presente("cst_609")) {
        exige("vBC_610", base);
        exige("pICMS_611", aliquota);
        exige("vICMS_612", valor);
    }
    if (presente("cst_613")) {
        // A reduction of "0.00" counts as not filled in, since this group exists for a reduced
        // base. For the base, rate and value fields only empty text is refused, so "0.00" passes
        // there.
        if (vazio("pRedBC_614") || tags.FieldByName(QStringLiteral("pRedBC_614")).AsString() == QLatin1String("0.00"))
            vermelho(QStringLiteral(".O campo Alíquota Redução ICMS deverá ser preenchido."));
        exige("vBC_615", base);
        exige("pICMS_616", aliquota);
        exige("vICMS_617", valor);
    }
    if (presente("cst_619")) {
        exige("vBCSTRet_620", base);
        exige("vICMSSTRet_621", valor);
        exige("pICMSSTRet_622", aliquota);
    }
    return ok;
}

// ---- the send ----

void TF_eDoc_Nativo::gerenciarEnvioCTe(data::Query& query)
{
    // Refused selections return before the progress box is cleared, so the previous log stays
    // readable.
    if (!validarSelecaoCTe(QStringLiteral("E"))) return;
    try {
        RichProgresso->Clear();
        TRetornoManager retorno;
        enviarCTe(query, retorno);
        exibirLog(QString(), ui::clBlack);
        // Reached only when enviarCTe comes back without an exception; a failed send goes to the
        // handlers below, which put the ticks back instead.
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
    // The trip tab has its own list, so the sending order comes from whichever grid the user is
    // looking at.
    data::Query& lista = PageControl1->ActivePage() == TabSheetViagem ? Q_Viagem : Q_Cte;
    try {
        // The rows as the grid lists them; one not ticked is not in the query.
        std::vector<double> numeros;
        for (lista.First(); !lista.Eof(); lista.Next())
            numeros.push_back(lista.FieldByName(QStringLiteral("NUMERO_DOCUMENTO")).AsFloat());
        for (double numeroGrade : numeros) {
            // Locate also places the query on the CT-e, and the fields below are read from that
            // row.
            if (!query.Locate(QStringLiteral("NUMERO_DOCUMENTO"), {data::Value(numeroGrade)})) continue;
            const QString numero = query.FieldByName(QStringLiteral("NUMERO_DOCUMENTO")).AsString();
            // The batch is started afresh for every CT-e; otherwise the previous document's lines
            // would be sent again with this one.
            lote.clear();
            lote << QStringLiteral("Formato=tx2");
            TCTe cte;
            cte.id_cte = query.FieldByName(QStringLiteral("ID_CTE")).AsInteger();
            cte.chave_acesso = query.FieldByName(QStringLiteral("CHAVE_ACESSO")).AsString();
            const QString chaveLinha = cte.chave_acesso;
            // A CT-e its checks refuse stays in typing and is not sent; the next one goes on.
            if (!validarTagsCTe(cte.id_cte, chaveLinha)) continue;
            setarFormaEmissaoCTe(cte);
            // Marked as in processing before anything goes out. If the send breaks off, the CT-e
            // stays in "P", which validarSelecaoCTe refuses for a send and accepts for a resolve,
            // so it is queried rather than sent twice.
            setarSituacaoCTeProcessamento(cte.id_cte);
            montarTx2CTe(cte);
            if (cte.CTe) lote << *cte.CTe;
            exibirLog(QStringLiteral("CTe ") + numero + QStringLiteral(" enviado a SEFAZ."), ui::clBlack);
            exibirLog(QStringLiteral("CTe ") + numero + QStringLiteral(" aguardando retorno da SEFAZ"), ui::clBlack);
            QString texto = spdCTe().GerarXMLporTX2(lote.join(QLatin1Char('\n')));
            texto = spdCTe().AssinarCT(texto);
            const QString resposta = spdCTe().EnviarCTSincrono(texto);
            // An exception up to this point leaves the whole loop, so the CT-e after this one are
            // not sent.
            validaException(resposta);
            TRetornoManager envio = edoc_control::LeRetornoEnvio(resposta);
            // A reply that carries no key is taken to be about the CT-e just sent.
            if (envio.chaveAcesso.isEmpty()) envio.chaveAcesso = chaveLinha;

            TRetornoManager interpretado;
            try {
                // The XML is stored only when the reply names this CT-e's key, so another
                // document's file is not saved under this id.
                if (envio.chaveAcesso == chaveLinha) {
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
                // Once the reply has been read, a failure in storing or applying it concerns this
                // CT-e alone: it is logged and the loop goes on. The continue skips the assignment
                // below, so retorno keeps the last reply that was fully handled.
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
    // Just the normal mode, code 1, may be resolved; the others are turned away before the
    // selection is checked.
    if (modo.codigo != 1) {
        aviso(QStringLiteral("Atenção! Somente é possível utilizar o Resolve no modo Normal!"));
        return;
    }
    try {
        if (!validarSelecaoCTe(QStringLiteral("R"))) return;
        for (query.First(); !query.Eof(); query.Next()) {
            TRetornoManager retorno;
            // resolverCTe logs its own errors, so one failing CT-e does not stop the following
            // ones; an Abort does end the loop and puts the ticks back.
            resolverCTe(query.FieldByName(QStringLiteral("ID_CTE")).AsInteger(),
                        query.FieldByName(QStringLiteral("CHAVE_ACESSO")).AsString(), retorno);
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

void TF_eDoc_Nativo::resolverCTe(int id_cte, const QString& chave, TRetornoManager& retorno)
{
    try {
        exibirLog(QStringLiteral("Consultando CTe ..."), ui::clBlack);
        TRetornoManager registro;
        consultarCTe(chave, registro, id_cte);
        // The default text is set only when reinterpretarPendente returns false and the query
        // brought no description, so a message from the authority is not overwritten.
        if (!reinterpretarPendente(id_cte, registro, QStringLiteral("CTe")) && registro.descricaoRetorno.isEmpty())
            registro.descricaoRetorno = QStringLiteral("CTe Resolvido, faça as correções e transmita novamente");
        exibirLog(QStringLiteral("Processando retorno..."), ui::clBlack);
        // An authorised or denied CT-e keeps the cteProc the query filed, as after a send.
        if (registro.situacao == QLatin1String("A") || registro.situacao == QLatin1String("G"))
            gravarXmlCTe(xmlTomador(spdCTe(), registro.chaveAcesso), id_cte);
        aplicarSituacaoCTe(registro, true);
        exibirRetornoCTe(registro);
        // Handed over last: after an error the caller's retorno stays as it was.
        retorno = registro;
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        exibirLog(QString::fromUtf8(e.what()), ui::clRed);
    }
}

void TF_eDoc_Nativo::consultarCTe(const QString& chave, TRetornoManager& retorno, int id_cte)
{
    // The component queries by key, lerConsultaDFe reads the answer for that key, and the NF-e
    // conversion turns it into the same kind of return a send gives, so both can be applied alike.
    converterRetornoNFe(lerConsultaDFe(spdCTe().ConsultarCT(chave), chave), retorno, id_cte);
}

void TF_eDoc_Nativo::reselecionarCTe(data::DataSet& query)
{
    // The ticks put back are not the user's: the buttons stay as the action leaves them.
    vRemarcandoCTe = true;
    try {
        reselecionarDocumentos(query, QStringLiteral("ID_CTE"), false);
    } catch (...) {
        // The flag has to be cleared on this path as well; left set, later ticks by the user would
        // be taken for ticks being put back.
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
    const bool fsda = modo.codigo == 5;
    // The prefix ends in a blank rather than a line break.
    try {
        data::Query q(QStringLiteral("Data_Base"));
        q.SQL.Add(" begin");
        q.SQL.Add(" update norva_fis.cte ");
        q.SQL.Add("    set forma_emissao = :forma_emissao ");
        // Any mode other than FS-DA clears the contingency date, and the reason below, so nothing
        // of an earlier FS-DA attempt stays on the CT-e.
        q.SQL.Add(fsda ? "       ,contingencia_data = SYSDATE " : "       ,contingencia_data = NULL ");
        q.SQL.Add("       ,contingencia_justificativa = :justificativa ");
        q.SQL.Add("  where id_cte = :id_cte; ");
        // The block commits by itself, so the emission form stays recorded even if building or
        // sending the CT-e fails afterwards.
        q.SQL.Add(" commit;");
        q.SQL.Add(" end;");
        q.ParamByName(QStringLiteral("forma_emissao")).SetAsInteger(modo.codigo);
        data::Param& j = q.ParamByName(QStringLiteral("justificativa"));
        if (fsda) j.SetAsString(obterMotivoContingencia().trimmed());
        else j.Clear();
        q.ParamByName(QStringLiteral("id_cte")).SetAsInteger(cte.id_cte);
        q.ExecSQL();
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception& e) {
        throw data::DataError(QStringLiteral("Problemas ao setar a forma de Emissão do CTe! ") + QString::fromUtf8(e.what()));
    }
    // Set after the update has succeeded, so the CT-e in memory does not carry a mode the table
    // refused.
    cte.descricaoFormaEmissao = modo.descricao;
}

}  // namespace edoc_manager
