// The in-process form's transport: the fiscal components inside the process give the modes,
// the environment and the service status, and carry the documents to the authority (the
// document verbs: the component's own answer is the reply).

#include "U_eDoc_Nativo.h"

#include "platform/data/Errors.h"
#include "platform/files/PastaTrabalho.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Dialogs.h"

#include <QDir>

namespace edoc_manager {

namespace {
const char* const MsgNenhumDocumento = "Não foi encontrado nenhum documento eletrônico a ser gerenciado";
}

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
        if (nfe.IsEmpty()) ui::MessageDlg(QString::fromUtf8(MsgNenhumDocumento), ui::MsgDlgType::Warning, ui::mbOK);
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

    // ==== sending, cancelling and closing ====
    void verificaEnvioLoteNFe() override {}

    // The layout's own checks, as the lot will be converted.
    QString recusaNotaLoteNFe(const TNotaLoteNFe& nota) override
    {
        try {
            f_.spdNFe().ConverterLoteParaXml(nota.tx2.join(QLatin1Char('\n')));
        } catch (const fiscal::EFiscal& e) {
            return e.message();
        }
        return {};
    }

    // Converted, signed and sent as one lot; the authority's receipt (or, for a lot of one
    // note answered at once, its protocol) in the reply.
    TEnvioLoteNFe enviarLoteNFe(double numero, const std::vector<TNotaLoteNFe>& notas) override
    {
        QStringList texto;
        for (const TNotaLoteNFe& n : notas) texto << n.tx2;
        TEnvioLoteNFe envio;
        try {
            const QString xml = f_.spdNFe().ConverterLoteParaXml(texto.join(QLatin1Char('\n')));
            const QString assinado = f_.spdNFe().AssinarNota(xml);
            envio.resposta = f_.spdNFe().EnviarNF(QString::number(numero, 'f', 0), assinado);
        } catch (const platform::net::NetError& e) {
            // No connection, or a handshake refused: the authority never had the lot.
            if (e.kind() == platform::net::NetError::Kind::Connect || e.kind() == platform::net::NetError::Kind::Tls)
                return recusado(QString::fromUtf8(e.what()));
            // The lot may have reached the authority and only its answer been lost: sending
            // again would send it twice.
            envio.estado = TEnvioLoteNFe::Estado::Indefinido;
            envio.motivo = QStringLiteral("A resposta da SEFAZ ao lote não chegou (") + QString::fromUtf8(e.what()) +
                           QStringLiteral("). ") + QString::fromUtf8(TF_eDoc_Gerenciador::MsgAguardeResolveLote);
            return envio;
        } catch (const data::Abort&) {
            throw;
        } catch (const std::exception& e) {
            // Refused before or by the authority, no receipt.
            return recusado(QString::fromUtf8(e.what()));
        }
        const edoc_control::TRetornoManager r = edoc_control::LeRetornoEnvio(envio.resposta);
        if (const auto falha = falhaDe([&] { f_.validaException(envio.resposta); })) {
            // An error in place of the authority's reply: what it did with the lot is not known.
            envio.estado = TEnvioLoteNFe::Estado::Indefinido;
            envio.motivo = *falha;
            return envio;
        }
        // 104: the lot of one note answered at once, its protocol in the reply.
        if (r.situacao == QLatin1String("104")) return envio;
        if (r.situacao != QLatin1String("103") || r.recibo.trimmed().isEmpty())
            return recusado(QStringLiteral("Lote não recebido pela SEFAZ: ") + r.situacao + QStringLiteral(" - ") +
                            r.descricaoSituacao);
        envio.recibo = r.recibo;
        return envio;
    }

    // The receipt asked after the first pause and again while the lot is in process; the
    // files the component wrote for the keys are the notes' XML.
    TRespostaLoteNFe consultarLoteNFe(double, const TEnvioLoteNFe& envio, const std::vector<TNotaLoteNFe>& notas) override
    {
        TRespostaLoteNFe resposta;
        const int quantidade = int(notas.size());
        QString falhaXml = f_.spdNFe().UltimoErroXml();
        edoc_control::TRetornoRecibo recibo;
        QString falhaConsulta;
        const auto consulta = [&] {
            if (const auto falha = falhaDe([&] {
                    recibo = edoc_control::LeRetornoRecibo(f_.spdNFe().ConsultarRecibo(envio.recibo), quantidade);
                    falhaConsulta.clear();
                    if (!f_.spdNFe().UltimoErroXml().isEmpty()) falhaXml = f_.spdNFe().UltimoErroXml();
                })) {
                // A failed query leaves the receipt stored for a later one; the last failure is told.
                falhaConsulta = *falha;
            }
        };
        if (envio.recibo.trimmed().isEmpty()) {
            recibo = edoc_control::LeRetornoRecibo(envio.resposta, quantidade);
        } else {
            f_.pausaEnvioNFe(f_.FPausaInicialEnvioMs);
            consulta();
            for (int i = 0; recibo.cStat != QLatin1String("104") && i < f_.FNumeroTentativas; ++i) {
                f_.pausaEnvioNFe(f_.FIntervaloConsultaSefaz);
                consulta();
            }
        }
        if (!falhaXml.isEmpty()) resposta.falhas << falhaXml;
        for (const TNotaLoteNFe& n : notas) {
            const QStringList xml = TF_eDoc_Nativo::xmlDestinatario(f_.spdNFe(), n.chave);
            if (!xml.isEmpty()) resposta.xml.insert(n.id, xml.join(QStringLiteral("\r\n")));
        }
        if (recibo.cStat != QLatin1String("104")) {
            resposta.pendente = true;
            resposta.motivoPendente = recibo.xMotivo;
            if (!falhaConsulta.isEmpty())
                resposta.falhasPendente << QStringLiteral("Consulta do recibo %1: ").arg(envio.recibo) + falhaConsulta
                                        << QString::fromUtf8(TF_eDoc_Gerenciador::MsgAguardeResolveLote);
            return resposta;
        }
        for (const edoc_control::TRetornoManager& protocolo : recibo.protNFe) {
            if (protocolo.chaveAcesso.isEmpty()) continue;
            for (const TNotaLoteNFe& n : notas) {
                if (n.chave != protocolo.chaveAcesso) continue;
                const QString letra = edoc_control::RetornaSituacaoCStat(protocolo.situacao.trimmed().toInt());
                // Authorised or denied without its processed XML written: the resolve finishes it.
                const bool aguarda = !falhaXml.isEmpty() && (letra == QLatin1String("A") || letra == QLatin1String("G")) &&
                                     !resposta.xml.contains(n.id);
                resposta.notas.push_back({n.id, n.chave, protocolo, QString(), aguarda});
                break;
            }
        }
        return resposta;
    }

    edoc_control::TRetornoManager retornoNotaLoteNFe(const TRespostaLoteNFe::Nota& nota, const QString& modo) override
    {
        edoc_control::TRetornoManager r;
        f_.interpretarRetornoNFe(nota.id, nota.protocolo, r, modo);
        return r;
    }
    // The event through the NF-e component (the NFC-e's of the company for a consumer note),
    // then the note asked again; without that answer the event's own reply tells.
    TCancelamentoDocumento cancelarNFe(const TPedidoCancelamentoNFe& p) override
    {
        using Estado = TCancelamentoDocumento::Estado;
        if (p.cupom && !f_.spdNFCe)
            return TCancelamentoDocumento::sem(Estado::Falhou, QStringLiteral("O componente de NFC-e da empresa não foi configurado."));
        QString resposta;
        if (const auto falha = falhaDe([&] {
                resposta = p.cupom ? f_.spdNFCe->CancelarNF(p.chave, p.protocolo, QStringLiteral("1"), p.fuso, 1, p.dataEvento,
                                                            p.justificativa)
                                   : f_.spdNFe_.CancelarNFeEvento(p.chave, p.protocolo, QStringLiteral("1"), p.fuso, 1,
                                                                  p.dataEvento, p.justificativa);
            })) {
            // A consumer note's coupon keeps its booking undone; a note's event may have reached
            // the authority.
            return TCancelamentoDocumento::sem(p.cupom ? Estado::Falhou : Estado::Indefinida, *falha);
        }
        edoc_control::TRetornoManager evento;
        if (const auto falha = falhaDe([&] { evento = edoc_control::LeRetornoCancelamento(resposta); }))
            return TCancelamentoDocumento::sem(Estado::Indefinida, *falha);
        // The reply read as a bare retEvento puts its code and motive in the situation fields.
        if (evento.codigoRetorno.isEmpty()) evento.codigoRetorno = evento.situacao;
        if (evento.descricaoRetorno.isEmpty()) evento.descricaoRetorno = evento.descricaoSituacao;
        const bool registrado = evento.codigoRetorno == QLatin1String("135") || evento.codigoRetorno == QLatin1String("155");

        edoc_control::TRetornoManager estado;
        QString ultima = resposta;
        try {
            ultima = p.cupom ? f_.spdNFCe->ConsultarNF(p.chave) : f_.spdNFe_.ConsultarNF(p.chave);
            f_.converterRetornoNFe(edoc_control::LeRetornoConsulta(ultima), estado, double(p.id));
        } catch (const data::Abort&) {
            throw;
        } catch (const std::exception&) {
            estado = edoc_control::TRetornoManager{};
            // Without the query the event's own reply tells.
            if (ultima.contains(QLatin1String("135"))) {
                const int a = int(ultima.indexOf(QLatin1String("<infEvento")));
                const int b = int(ultima.indexOf(QLatin1String("</infEvento>"), a));
                const QString inf = a < 0 || b < 0 ? QString() : ultima.mid(a, b - a + 12);
                estado.protocoloCancelamento = edoc_control::ExtraiValorTag(inf, QStringLiteral("<nProt"), QStringLiteral("</nProt"));
                estado.situacao = edoc_control::RetornaSituacaoCStat(
                    edoc_control::ExtraiValorTag(inf, QStringLiteral("<cStat"), QStringLiteral("</cStat")).toInt());
                estado.descricaoRetorno = edoc_control::ExtraiValorTag(inf, QStringLiteral("<xMotivo"), QStringLiteral("</xMotivo"));
                estado.dataCancelamento = edoc_control::ConverteDataHoraXML(
                    edoc_control::ExtraiValorTag(inf, QStringLiteral("<dhRegEvento"), QStringLiteral("</dhRegEvento")));
            }
        }
        if (estado.protocoloCancelamento.isEmpty() && registrado) {
            estado.protocoloCancelamento = evento.protocoloCancelamento;
            estado.dataCancelamento = evento.dataCancelamento;
        }
        TCancelamentoDocumento c;
        if (estado.situacao != QLatin1String("C") || estado.protocoloCancelamento.isEmpty()) {
            c.codigo = evento.codigoRetorno;
            c.mensagem = evento.descricaoRetorno;
            return c;
        }
        c.estado = Estado::Cancelada;
        c.protocolo = estado.protocoloCancelamento;
        c.data = estado.dataCancelamento;
        c.mensagem = estado.descricaoRetorno.isEmpty() ? evento.descricaoRetorno : estado.descricaoRetorno;
        // The event as the component filed it.
        const QString pastaXml = p.cupom ? f_.spdNFCe->DiretorioXml : f_.spdNFe_.DiretorioXml;
        if (!pastaXml.isEmpty())
            if (const auto lido = platform::files::LeArquivo(QDir(pastaXml).filePath(p.chave + QStringLiteral("-caneve.xml"))))
                c.xml = QString::fromUtf8(*lido);
        return c;
    }
    // Event 110111 through the CT-e component; the signed event with its registration as the
    // component filed it, else the reply's.
    TCancelamentoDocumento cancelarCTe(const TPedidoCancelamentoCTe& p) override
    {
        TCancelamentoDocumento c;
        QString resposta;
        edoc_control::TRetornoManager r;
        if (const auto falha = falhaDe([&] {
                resposta = f_.spdCTe().CancelarCTEvento(p.chave, p.protocolo, QStringLiteral("1"), p.dataEvento, p.justificativa);
                r = edoc_control::LeRetornoCancelamento(resposta);
            }))
            return TCancelamentoDocumento::sem(TCancelamentoDocumento::Estado::Indefinida, *falha);
        // The CT-e's reply is one infEvento: its code and motive come in the situation fields.
        c.codigo = r.codigoRetorno.isEmpty() ? r.situacao : r.codigoRetorno;
        c.mensagem = r.descricaoRetorno.isEmpty() ? r.descricaoSituacao : r.descricaoRetorno;
        c.protocolo = r.protocoloCancelamento;
        c.data = r.dataCancelamento;
        if (c.codigo != QLatin1String("101") && c.codigo != QLatin1String("135")) return c;
        c.estado = TCancelamentoDocumento::Estado::Cancelada;
        c.xml = r.XML ? r.XML->join(QStringLiteral("\r\n")) : QString();
        if (const auto proc = platform::files::LeArquivo(
                QDir(f_.spdCTe().DiretorioXmlTomadorServico()).filePath(p.chave + QStringLiteral("-caneve.xml"))))
            c.xml = QString::fromUtf8(*proc);
        return c;
    }
    // Event 110112 through the MDF-e component.
    TRespostaEvento encerrarMDFe(const TPedidoEncerramentoMDFe& p) override
    {
        const QString resposta = f_.spdMDFe_.EncerrarMDFe(p.chave, p.protocolo, QString(), edoc_control::fusoHorario(p.fuso),
                                                          p.municipio, p.uf, p.dataEncerramento, 1, p.dataHoraEvento);
        f_.validaException(resposta);
        const edoc_control::TRetornoManager r = edoc_control::LeRetornoCancelamento(resposta);
        if (r.situacao.isEmpty()) return {QString(), resposta.trimmed(), QString()};
        return {r.situacao, r.descricaoSituacao, r.protocoloCancelamento};
    }
    // ==== end of sending, cancelling and closing ====

private:
    static TEnvioLoteNFe recusado(const QString& motivo)
    {
        TEnvioLoteNFe envio;
        envio.estado = TEnvioLoteNFe::Estado::Recusado;
        envio.motivo = motivo;
        return envio;
    }

    TF_eDoc_Nativo& f_;
};

std::unique_ptr<TTransporteEdoc> CriarTransporteNativo(TF_eDoc_Nativo& form)
{
    return std::make_unique<TTransporteNativo>(form);
}

}  // namespace edoc_manager
