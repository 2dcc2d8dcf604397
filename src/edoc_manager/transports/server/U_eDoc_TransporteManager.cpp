// The document-manager server as the server form's transport: the session and entry hooks
// and the documents' verbs over its HTTP client (IdHTTP1). Only the server's own exception
// reply is an answer; a failure to reach it leaves the document's fate unknown.

#include "U_eDoc.h"
#include "U_eDoc_Nativo.h"

#include "edoc_control/ClienteManager.h"
#include "platform/data/Errors.h"
#include "platform/net/HttpClient.h"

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

    edoc_control::TRetornoManager consultar(TAbaRetorno familia, const QString& chave, int id) override
    {
        edoc_control::TRetornoManager r;
        switch (familia) {
        case TAbaRetorno::CTe: f_.consultarCTe(chave, r, id); break;
        case TAbaRetorno::MDFe: r = f_.consultarMDFe(chave, id); break;
        default: f_.consultarNFe(chave, r, id); break;
        }
        return r;
    }

    TResolucaoDocumento resolver(TAbaRetorno familia, const QString& chave, int id, const edoc_control::TRetornoManager&) override
    {
        TResolucaoDocumento resolucao;
        try {
            const QString resposta =
                f_.IdHTTP1.post(QStringLiteral("/ManagerAPIWeb/") + caminho(familia) + QStringLiteral("/resolve"),
                                TF_eDoc::campoFormulario("chaveNota", chave));
            resolucao.resposta = resposta;
            // The authority's service is paused: nothing was settled.
            if (const QString pausa = paralisacao(resposta); !pausa.isEmpty()) {
                resolucao.motivo = pausa;
                resolucao.estado = TResolucaoDocumento::Estado::Indefinida;
                return resolucao;
            }
            f_.IdHTTP1.validaException(resposta);
        } catch (const data::Abort&) {
            throw;
        } catch (const edoc_control::EManagerException& e) {
            // The server's own answer; a paused service settled nothing.
            resolucao.motivo = QString::fromUtf8(e.what());
            resolucao.estado = resolucao.motivo.toUpper().contains(QLatin1String("PARALISADO"))
                                   ? TResolucaoDocumento::Estado::Indefinida
                                   : TResolucaoDocumento::Estado::Recusada;
            return resolucao;
        } catch (const std::exception& e) {
            // No answer of the server's (time-out, lost connection, an HTTP error).
            resolucao.motivo = QString::fromUtf8(e.what());
            resolucao.estado = TResolucaoDocumento::Estado::Indefinida;
            return resolucao;
        }
        // The resolve's own reply is not read: the document is asked again.
        f_.interpretarRetornoNFe(id, chave, QString(), QString(), true, resolucao.retorno);
        return resolucao;
    }

    void descartar(TAbaRetorno familia, const QString& chave) override
    {
        switch (familia) {
        case TAbaRetorno::CTe: f_.descartarCTe(chave, 0); break;
        case TAbaRetorno::MDFe: f_.descartarMDFe(chave); break;
        default: f_.descartarNFe(chave, QString()); break;
        }
    }

    QString xmlAutorizado(TAbaRetorno familia, const edoc_control::TRetornoManager& r) override
    {
        if (!r.xmlDestinatario.trimmed().isEmpty()) return r.xmlDestinatario;
        const QString chave = QString::fromLatin1(platform::net::percentEncode(r.chaveAcesso));
        QString xml;
        try {
            xml = f_.IdHTTP1.get(familia == TAbaRetorno::MDFe
                                     ? QStringLiteral("/ManagerAPIWeb/mdfe/consulta?limite=1&Campos=xml&Visao=TspdMDFe&Filtro=chave=") + chave
                                     : QStringLiteral("/ManagerAPIWeb/") + caminho(familia) + QStringLiteral("/xml?ChaveNota=") + chave);
        } catch (const data::Abort&) {
            throw;
        } catch (const std::exception&) {
            return {};
        }
        // An error text is no document.
        return f_.IdHTTP1.validaExceptionSemRetornarExcecao(xml) ? QString() : xml;
    }

    QString xmlCancelamento(TAbaRetorno familia, const edoc_control::TRetornoManager& r) override
    {
        QString xml;
        switch (familia) {
        case TAbaRetorno::CTe: f_.retornaXmlCancelamentoCTe(r.chaveAcesso, xml); break;
        case TAbaRetorno::MDFe: f_.retornaXmlCancelamentoMDFe(r.chaveAcesso, xml); break;
        default: f_.retornaXmlCancelamentoNFe(r.chaveAcesso, xml); break;
        }
        return xml;
    }

    bool resolveNaForma(int forma) const override { return forma == 1 || forma == 3; }

    QString pdfDocumento(TAbaRetorno familia, data::DataSet& linha) override
    {
        const QString chave = linha.FieldByName(QStringLiteral("CHAVE_ACESSO")).AsString().trimmed();
        return f_.baixarPdfDocumento(
            f_.requisicaoPdf(familia == TAbaRetorno::MDFe ? TF_eDoc::TipoAba::MDFe : TF_eDoc::TipoAba::CTe, chave), chave);
    }

    // ==== sending, cancelling and closing ====
    void verificaEnvioLoteNFe() override
    {
        if (f_.consultarNumeracaoAutomatica(QStringLiteral("NFE")))
            throw data::DataError(QStringLiteral("Atenção! Operação não permitida!\r    O ducumento NF-e está com numeração\r"
                                                 "      automática ativa no ManagerEdoc."));
    }

    // The server checks the texts itself.
    QString recusaNotaLoteNFe(const TNotaLoteNFe&) override { return {}; }

    // The TX2 texts after the lot's number, in one post. Whatever fails once it is posted
    // (the server's own refusal included) leaves the lot's fate to the resolve.
    TEnvioLoteNFe enviarLoteNFe(double numero, const std::vector<TNotaLoteNFe>& notas) override
    {
        QStringList lote{QStringLiteral("NumLote=") + QString::number(numero, 'f', 0), QStringLiteral("Formato=tx2")};
        for (const TNotaLoteNFe& n : notas) lote << n.tx2;
        TEnvioLoteNFe envio;
        if (const auto falha = falhaDe([&] { envio.resposta = f_.postarLote(lote); })) {
            envio.estado = TEnvioLoteNFe::Estado::Indefinido;
            envio.motivo = *falha;
        }
        return envio;
    }

    // The lot asked once by its number: a line per note the server lists. Raises on failure.
    TRespostaLoteNFe consultarLoteNFe(double numero, const TEnvioLoteNFe&, const std::vector<TNotaLoteNFe>& notas) override
    {
        TRespostaLoteNFe resposta;
        for (const QString& linha : edoc_control::linhasRetornoManager(f_.consultarLote(numero))) {
            const QString chave = linha.section(f_.delimitador(), 1, 1);
            if (chave.isEmpty()) continue;
            for (const TNotaLoteNFe& n : notas) {
                if (n.chave != chave) continue;
                resposta.notas.push_back({n.id, chave, {}, linha, false});
                break;
            }
        }
        return resposta;
    }

    edoc_control::TRetornoManager retornoNotaLoteNFe(const TRespostaLoteNFe::Nota& nota, const QString& modo) override
    {
        edoc_control::TRetornoManager r;
        f_.interpretarRetornoNFe(nota.id, nota.chave, nota.linha, modo, false, r);
        return r;
    }
    // Posted with the issuer's CNPJ and group; the server's word on the note afterwards
    // decides. Only the server's own error answer is a definite failure.
    TCancelamentoDocumento cancelarNFe(const TPedidoCancelamentoNFe& p) override
    {
        TCancelamentoDocumento c;
        QByteArray corpo = TF_eDoc::campoFormulario("ChaveNota", p.chave) + '&' + TF_eDoc::campoFormulario("Justificativa", p.justificativa);
        for (const auto& [nome, coluna] : {std::pair{"CNPJ", "CNPJ"}, std::pair{"Grupo", "EDOC_GRUPO"}}) {
            const QString valor =
                f_.Q_Parametros.Active() ? f_.Q_Parametros.FieldByName(QString::fromLatin1(coluna)).AsString().trimmed() : QString();
            if (!valor.isEmpty()) corpo += '&' + TF_eDoc::campoFormulario(nome, valor);
        }
        QString resposta;
        if (const auto falha = falhaDe([&] { resposta = f_.IdHTTP1.post(QStringLiteral("/ManagerAPIWeb/nfe/cancela"), corpo); }))
            return TCancelamentoDocumento::sem(TCancelamentoDocumento::Estado::Indefinida, *falha);
        if (const auto falha = falhaDe([&] { f_.IdHTTP1.validaException(resposta); }))
            return TCancelamentoDocumento::sem(TCancelamentoDocumento::Estado::Falhou, *falha);
        c.codigo = resposta.section(f_.delimitador(), 1, 1).trimmed();
        c.mensagem = resposta.section(f_.delimitador(), 2).trimmed();
        edoc_control::TRetornoManager r;
        if (const auto falha = falhaDe([&] { f_.consultarNFe(p.chave, r, p.id); }))
            return TCancelamentoDocumento::sem(TCancelamentoDocumento::Estado::Indefinida, *falha);
        if (r.situacao != QLatin1String("C")) return c;
        c.estado = TCancelamentoDocumento::Estado::Cancelada;
        c.protocolo = r.protocoloCancelamento;
        c.data = r.dataCancelamento;
        f_.retornaXmlCancelamentoNFe(p.chave, c.xml);
        return c;
    }
    // Posted with the CT-e's issuer and the company's group; the reply "<protocol>|<code>|<words>".
    // A registered cancellation brings its date and event from the server.
    TCancelamentoDocumento cancelarCTe(const TPedidoCancelamentoCTe& p) override
    {
        TCancelamentoDocumento c;
        const QString grupo =
            f_.Q_Parametros.Active() ? f_.Q_Parametros.FieldByName(QStringLiteral("EDOC_GRUPO")).AsString().trimmed() : QString();
        const QByteArray corpo = TF_eDoc::campoFormulario("ChaveNota", p.chave) + '&' +
                                 TF_eDoc::campoFormulario("Justificativa", p.justificativa) + '&' +
                                 TF_eDoc::campoFormulario("fuso", p.fuso.trimmed()) + '&' + TF_eDoc::campoFormulario("CNPJ", p.cnpj) +
                                 '&' + TF_eDoc::campoFormulario("Grupo", grupo);
        QString resposta;
        if (const auto falha = falhaDe([&] { resposta = f_.IdHTTP1.post(QStringLiteral("/ManagerAPIWeb/cte/cancela"), corpo); }))
            return TCancelamentoDocumento::sem(TCancelamentoDocumento::Estado::Indefinida, *falha);
        if (const auto falha = falhaDe([&] { f_.IdHTTP1.validaException(resposta); }))
            return TCancelamentoDocumento::sem(TCancelamentoDocumento::Estado::Falhou, *falha);
        const QString d = f_.delimitador();
        if (!resposta.contains(d)) {
            c.mensagem = resposta.trimmed();
            return c;
        }
        c.protocolo = resposta.section(d, 0, 0);
        c.codigo = resposta.section(d, 1, 1).trimmed();
        c.mensagem = resposta.section(d, 2).trimmed();
        if (c.codigo != QLatin1String("101") && c.codigo != QLatin1String("135")) return c;
        c.estado = TCancelamentoDocumento::Estado::Cancelada;
        try {
            edoc_control::TRetornoManager r;
            f_.consultarCTe(p.chave, r, p.id);
            c.data = r.dataCancelamento;
        } catch (const data::Abort&) {
            throw;
        } catch (const std::exception&) {
            // The date the booking gave stands.
        }
        f_.retornaXmlCancelamentoCTe(p.chave, c.xml);
        return c;
    }
    // POST mdfe/encerra, each value encoded once (a "+" of the time zone reaches the server as
    // sent); the reply "<protocol>|<code>|<words>".
    TRespostaEvento encerrarMDFe(const TPedidoEncerramentoMDFe& p) override
    {
        const QByteArray corpo = TF_eDoc::campoFormulario("ChaveNota", p.chave) + '&' +
                                 TF_eDoc::campoFormulario("DHEvento", p.dataHoraEvento) + '&' +
                                 TF_eDoc::campoFormulario("NumProtocolo", p.protocolo) + '&' +
                                 TF_eDoc::campoFormulario("SequenciaEvento", QStringLiteral("1")) + '&' +
                                 TF_eDoc::campoFormulario("DataEncerramento", p.dataEncerramento) + '&' +
                                 TF_eDoc::campoFormulario("CodUfEncerramento", p.uf) + '&' +
                                 TF_eDoc::campoFormulario("CodMunicipioEncerramento", p.municipio);
        const QString resposta = f_.IdHTTP1.post(QStringLiteral("/ManagerAPIWeb/mdfe/encerra"), corpo);
        f_.IdHTTP1.validaException(resposta);
        const QStringList c = resposta.trimmed().split(f_.delimitador());
        bool numero = false;
        c.value(1).trimmed().toInt(&numero);
        if (c.size() < 3 || !numero) return {QString(), resposta.trimmed(), QString()};
        return {c.value(1).trimmed(), c.value(2).trimmed(), c.value(0).trimmed()};
    }
    // ==== end of sending, cancelling and closing ====

private:
    static QString caminho(TAbaRetorno familia)
    {
        switch (familia) {
        case TAbaRetorno::CTe: return QStringLiteral("cte");
        case TAbaRetorno::MDFe: return QStringLiteral("mdfe");
        case TAbaRetorno::NFCe: return QStringLiteral("nfce");
        case TAbaRetorno::NFSe: return QStringLiteral("nfse");
        default: return QStringLiteral("nfe");
        }
    }
    // The authority's paused service as the server tells it outside its error form.
    static QString paralisacao(const QString& resposta)
    {
        if (!resposta.toUpper().contains(QLatin1String("PARALISADO"))) return {};
        if (resposta.contains(QLatin1String("108"))) return QStringLiteral("SEFAZ: Serviço paralizado Momentaneamente");
        if (resposta.contains(QLatin1String("109"))) return QStringLiteral("SEFAZ: Serviço paralizado sem Previsão");
        return {};
    }

    TF_eDoc& f_;
};


std::unique_ptr<TTransporteEdoc> CriarTransporteManager(TF_eDoc& form)
{
    return std::make_unique<TTransporteManager>(form);
}

}  // namespace edoc_manager
