// "Documentos" and the boleto hand-over after a send: the notes' receivables are handed to
// the boleto form (NORVA.CLAUSULA_IN key 7 the notes, 8 their outgoing notes charged by trade
// bill, 9 those charged by boleto) once every species and account pair of them is certified.
// An account that registers its boletos with the outside registration service (remittance
// "PM", "PA", "PG") has them registered there, printed by the service and stored instead.
// The companion documents of CT-e and MDF-e are not part of this hand-over.

#include "U_eDoc_Gerenciador.h"

#include "edoc_control/U_ControleTipoDocumento.h"
#include "printing/U_eDocImpressaoDocumentos.h"
#include "framework/U_Preview.h"
#include "printing/U_PlugBoleto.h"

#include <QDir>
#include <QRegularExpression>
#include <QSettings>
#include <QThread>

#include "platform/data/Database.h"
#include "platform/data/Errors.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"

namespace edoc_manager {

namespace {

constexpr int kChaveNotas = 7;
constexpr int kChaveDuplicatas = 8;
constexpr int kChaveBoletos = 9;

// What the boleto form sees of an open manager.
class GerenciadorBoletos : public printing::IGerenciadorBoleto {
public:
    TF_eDoc_Gerenciador* form = nullptr;
    bool Showing() const override { return form && form->isVisible(); }
    bool PaginaNFeSelecionada() const override { return pagina(form ? form->TabSheetNFe : nullptr); }
    bool PaginaNFSeSelecionada() const override { return pagina(form ? form->TabSheetNFSe : nullptr); }
    void exibirLog(const QString& texto, ui::Color cor) override
    {
        if (form) form->exibirLog(texto, cor);
    }

private:
    bool pagina(ui::TabSheet* t) const { return t && t->TabVisible() && form->PageControl1->ActivePage() == t; }
};

GerenciadorBoletos& gerenciadorBoletos(bool servidor)
{
    static GerenciadorBoletos nativo, doServidor;
    return servidor ? doServidor : nativo;
}

// The boleto form of one action, freed however the action ends.
class FormBoletos {
public:
    FormBoletos(double empresa, int enviaApenasSeNaoExistir)
        : form_(ui::CreateForm<printing::TF_eDocImpressaoBoleto>(nullptr))
    {
        printing::F_eDocImpressaoBoleto = form_;
        form_->Empresa = empresa;
        form_->setEnviaBoletoApenasSeNaoExistir(enviaApenasSeNaoExistir);
    }
    ~FormBoletos()
    {
        U_NORVA::FechaConsultas(*form_);
        printing::F_eDocImpressaoBoleto = nullptr;
        form_->Free();
    }
    printing::TF_eDocImpressaoBoleto* operator->() const { return form_; }

private:
    printing::TF_eDocImpressaoBoleto* form_;
};

// The FROM and WHERE of the receivable titles of the notes under key 7, each with the current
// account C that `conta` names.
void tituloDasNotas(data::Query& q, const QString& conta)
{
    q.SQL.Add(QStringLiteral("  FROM NORVA_MAT.NOTA_SAIDA NS"));
    q.SQL.Add(QStringLiteral("  JOIN NORVA_FIN.RELACIONAMENTO_TITULO_RECEBER RT ON RT.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA"));
    q.SQL.Add(QStringLiteral("  JOIN NORVA_FIN.TITULO_RECEBER T ON T.SEQUENCIAL_TITULO_RECEBER = RT.SEQUENCIAL_TITULO_RECEBER"));
    q.SQL.Add(QStringLiteral("  LEFT JOIN NORVA_FIN.BANCO B ON B.CODIGO_BANCO = T.CODIGO_BANCO"));
    q.SQL.Add(QStringLiteral("  LEFT JOIN NORVA_FIN.CONTA_CORRENTE C ON C.SEQUENCIAL_CONTA_CORRENTE = ") + conta);
    q.SQL.Add(QStringLiteral(" WHERE NS.ID_NOTA_FISCAL IN (SELECT NUMERO FROM NORVA.CLAUSULA_IN WHERE CHAVE = 7)"));
}

void limpaChaves(std::initializer_list<int> chaves)
{
    for (int c : chaves) U_NORVA::LimpaClausulaIn(c);
}

// The client-specific trade-bill layouts accepted beside the standard one, upper-cased:
// eDocManager.ini [Documentos] LayoutsDuplicata, names separated by commas or semicolons (a
// quoted value reads as one text, an unquoted one as a list: both are split here).
QStringList layoutsDuplicataAceitos()
{
    const QSettings s(QDir(edoc_control::PastaProgramaHospedeiro()).filePath(QStringLiteral("eDocManager.ini")),
                      QSettings::IniFormat);
    static const QRegularExpression separador(QStringLiteral("[,;]"));
    const QString lista = s.value(QStringLiteral("Documentos/LayoutsDuplicata")).toStringList().join(QLatin1Char(','));
    QStringList nomes;
    for (const QString& n : lista.split(separador))
        if (!n.trimmed().isEmpty()) nomes << n.trimmed().toUpper();
    return nomes;
}

bool registroNoServico(const QString& tipo)
{
    return tipo == QLatin1String("PM") || tipo == QLatin1String("PA") || tipo == QLatin1String("PG");
}

// The titles of the notes under key 9 registered with the outside service, printed by it and
// stored; the first one's stored PDF is then previewed.
void registraBoletosNoServico(TF_eDoc_Gerenciador& gerenciador, double empresa)
{
    data::Query titulos, observacao, impressao;
    const auto abre = [&titulos] {
        titulos.Close();
        titulos.SQL.SetText(printing::textoTitulosRegistro());
        titulos.ParamByName(QStringLiteral("OPCAO_VALOR")).SetAsInteger(0);
        titulos.ParamByName(QStringLiteral("DATA_BASE")).SetAsDateTime(QDate::currentDate().startOfDay());
        titulos.Open();
    };
    abre();
    if (titulos.IsEmpty()) return;
    // Every title still without a number gets one: a run stopped halfway left the first
    // titles numbered and the rest not.
    const auto semNumero = [&titulos] {
        const QString numero = titulos.FieldByName(QStringLiteral("NUMERO_TITULO_BANCO")).AsString().trimmed();
        return numero.isEmpty() || numero == QLatin1String(".");
    };
    bool numerar = false;
    for (titulos.First(); !titulos.Eof() && !numerar; titulos.Next()) numerar = semNumero();
    if (numerar) {
        data::Database* db = titulos.database();
        for (titulos.First(); !titulos.Eof(); titulos.Next()) {
            if (!semNumero()) continue;
            const bool propria = db && !db->InTransaction();
            try {
                if (propria) db->StartTransaction();
                data::Query g;
                g.SQL.Add(QStringLiteral("begin"));
                g.SQL.Add(QStringLiteral("  norva_fin.pkg_titulo_receber.geranossonumero(p_sequencial_titulo_receber => "
                                         ":p_sequencial_titulo_receber);"));
                g.SQL.Add(QStringLiteral("end;"));
                g.ParamByName(QStringLiteral("p_sequencial_titulo_receber"))
                    .SetAsFloat(titulos.FieldByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).AsFloat());
                g.ExecSQL();
                if (propria) db->Commit();
            } catch (const std::exception&) {
                // A title left without a number is refused by the service on its own line.
                if (propria && db->InTransaction()) db->Rollback();
            }
        }
        abre();
    }
    printing::preparaObservacaoRegistro(observacao, titulos);
    printing::preparaImpressaoRegistro(impressao, titulos);
    gerenciador.exibirLog(QStringLiteral("Incluindo Boletos no PlugBoleto. Por Favor, Aguarde..."), ui::clBlack);
    // The service answers one title at a time: the hourglass until the first PDF is open.
    ui::WaitCursor espera(ui::Cursor::HourGlass);
    // The client writes its own lines into the progress box; they raise no country-5860 box.
    printing::IncluiBoletos(titulos, observacao,
                            [&gerenciador](const QString& t, ui::Color c) { gerenciador.adicionaLinhaProgresso(t, c); });
    QThread::msleep(printing::PausaInclusaoPlugBoleto());
    impressao.Close();
    impressao.Open();
    if (impressao.IsEmpty()) return;
    printing::ImprimeBoletos(impressao, QStringLiteral("GESTAO_VENDAS"), QStringLiteral("E-DOC"), QString());
    // The first title that got its boleto is opened (a refused first title has none).
    FormBoletos boletos(empresa, 0);
    for (impressao.First(); !impressao.Eof(); impressao.Next())
        if (boletos->ImprimeBoletoGerado(impressao.FieldByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).AsFloat(), true)) break;
}

}  // namespace

void RegistraGerenciadorBoletos(TF_eDoc_Gerenciador* gerenciador, bool servidor)
{
    gerenciadorBoletos(servidor).form = gerenciador;
    (servidor ? printing::GerenciadorServidor : printing::GerenciadorNativo) = gerenciador ? &gerenciadorBoletos(servidor) : nullptr;
}

void RetiraGerenciadorBoletos(TF_eDoc_Gerenciador* gerenciador)
{
    for (bool servidor : {false, true})
        if (gerenciadorBoletos(servidor).form == gerenciador) RegistraGerenciadorBoletos(nullptr, servidor);
}

QString TF_eDoc_Gerenciador::tipoRemessaBoleto(data::DataSet& notas)
{
    U_NORVA::LimpaClausulaIn(kChaveNotas);
    for (notas.First(); !notas.Eof(); notas.Next())
        U_NORVA::InsereClausulaIn(kChaveNotas, notas.FieldByName(QStringLiteral("ID_NOTA_FISCAL")).AsFloat());
    data::Query q;
    q.SQL.Add(QStringLiteral("SELECT CASE WHEN C.ID_CONTA_PLUGBOLETO IS NOT NULL THEN 'PG' ELSE C.TIPO_REMESSA END TIPO_REMESSA"));
    tituloDasNotas(q, QStringLiteral("NVL(T.SEQUENCIAL_CONTA_CORRENTE, B.SEQUENCIAL_CONTA_CORRENTE)"));
    q.SQL.Add(QStringLiteral(" ORDER BY NS.SEQUENCIAL_NOTA_SAIDA, T.SEQUENCIAL_TITULO_RECEBER"));
    q.Open();
    const QString tipo = q.IsEmpty() ? QString() : q.FieldByName(QStringLiteral("TIPO_REMESSA")).AsString().trimmed();
    return tipo.isEmpty() ? QStringLiteral("SM") : tipo;
}

bool TF_eDoc_Gerenciador::verificarConfiguracaoBoletos()
{
    data::Query q;
    q.SQL.Add(QStringLiteral("SELECT T.ID_ESPECIE_COBRANCA, C.SEQUENCIAL_CONTA_CORRENTE, MAX(T.SUPPLIER_CODIGO_AUTORIZACAO) "
                             "SUPPLIER_CODIGO_AUTORIZACAO,"));
    q.SQL.Add(QStringLiteral("       MAX(C.NUMERO_CONTA || '-' || C.DIGITO) CONTA"));
    tituloDasNotas(q, QStringLiteral("NVL(T.SEQ_CONTA_CORRESPONDENTE, NVL(T.SEQUENCIAL_CONTA_CORRENTE, B.SEQUENCIAL_CONTA_CORRENTE))"));
    q.SQL.Add(QStringLiteral(" GROUP BY T.ID_ESPECIE_COBRANCA, C.SEQUENCIAL_CONTA_CORRENTE"));
    q.SQL.Add(QStringLiteral(" ORDER BY T.ID_ESPECIE_COBRANCA, C.SEQUENCIAL_CONTA_CORRENTE"));
    q.Open();
    if (q.IsEmpty()) return false;
    for (q.First(); !q.Eof(); q.Next()) {
        if (!q.FieldByName(QStringLiteral("SUPPLIER_CODIGO_AUTORIZACAO")).AsString().trimmed().isEmpty()) continue;
        if (!U_NORVA::VerificaHomologacaoBoleto(q.FieldByName(QStringLiteral("CONTA")).AsString(), true,
                                                q.FieldByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE")).AsFloat(),
                                                q.FieldByName(QStringLiteral("ID_ESPECIE_COBRANCA")).AsFloat()))
            return false;
    }
    return true;
}

bool TF_eDoc_Gerenciador::titulosBaixados()
{
    data::Query q;
    q.SQL.Add(QStringLiteral("SELECT COUNT(1) QTDE FROM NORVA_FIN.TITULO_RECEBER T"));
    q.SQL.Add(QStringLiteral("  JOIN NORVA_FIN.RELACIONAMENTO_TITULO_RECEBER RT ON RT.SEQUENCIAL_TITULO_RECEBER = T.SEQUENCIAL_TITULO_RECEBER"));
    q.SQL.Add(QStringLiteral(" WHERE T.DATA_BAIXA IS NULL"));
    q.SQL.Add(QStringLiteral("   AND RT.SEQUENCIAL_NOTA_SAIDA IN (SELECT NUMERO FROM NORVA.CLAUSULA_IN WHERE CHAVE = 9)"));
    q.Open();
    return q.FieldByName(QStringLiteral("QTDE")).AsInteger() == 0;
}

// The outgoing notes of the key-7 notes; marks which lists got notes.
static void abreDocumentosFinanceiros(data::Query& q, bool duplicatas, bool& haBoletos, bool& haDuplicatas)
{
    if (q.SQL.Text().isEmpty()) {
        q.SQL.Add(QStringLiteral("SELECT NS.CODIGO_EMPRESA, NF.SEQUENCIAL_ROMANEIO, NS.SEQUENCIAL_NOTA_SAIDA, R.DISTRIBUIR,"));
        q.SQL.Add(QStringLiteral("       (SELECT COUNT(1) FROM NORVA_MAT.NOTA_SAIDA RN"));
        q.SQL.Add(QStringLiteral("          JOIN NORVA_VEN.PEDIDO RP ON RP.SEQUENCIAL_PEDIDO = RN.SEQUENCIAL_PEDIDO"));
        q.SQL.Add(QStringLiteral("         WHERE RN.SEQUENCIAL_ROMANEIO = NF.SEQUENCIAL_ROMANEIO"));
        q.SQL.Add(QStringLiteral("           AND NVL(RP.REPRESENTANTE_PROPRIO, 0) = 1) MARCHANT,"));
        q.SQL.Add(QStringLiteral("       CASE WHEN NVL(EP.TIPO, EN.TIPO) = 'CA' THEN 'S' ELSE 'N' END DUPLICATA"));
        q.SQL.Add(QStringLiteral("  FROM NORVA_MAT.NOTA_SAIDA NS"));
        q.SQL.Add(QStringLiteral("  JOIN NORVA_NFE.NOTA_FISCAL NF ON NF.ID_NOTA_FISCAL = NS.ID_NOTA_FISCAL"));
        q.SQL.Add(QStringLiteral("  LEFT JOIN NORVA_VEN.ROMANEIO R ON R.SEQUENCIAL_ROMANEIO = NF.SEQUENCIAL_ROMANEIO"));
        q.SQL.Add(QStringLiteral("  LEFT JOIN NORVA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO"));
        q.SQL.Add(QStringLiteral("  LEFT JOIN NORVA_FIN.ESPECIE_COBRANCA EP ON EP.ID_ESPECIE_COBRANCA = P.ID_ESPECIE_COBRANCA"));
        q.SQL.Add(QStringLiteral("  LEFT JOIN NORVA_FIN.ESPECIE_COBRANCA EN ON EN.ID_ESPECIE_COBRANCA = NS.ID_ESPECIE_COBRANCA"));
        q.SQL.Add(QStringLiteral(" WHERE NS.ID_NOTA_FISCAL IN (SELECT NUMERO FROM NORVA.CLAUSULA_IN WHERE CHAVE = 7)"));
        q.SQL.Add(QStringLiteral(" ORDER BY NS.SEQUENCIAL_NOTA_SAIDA DESC"));
    }
    q.Close();
    q.Open();
    haBoletos = haDuplicatas = false;
    for (q.First(); !q.Eof(); q.Next()) {
        const double nota = q.FieldByName(QStringLiteral("SEQUENCIAL_NOTA_SAIDA")).AsFloat();
        if (q.FieldByName(QStringLiteral("DUPLICATA")).AsString() != QLatin1String("S")) {
            U_NORVA::InsereClausulaIn(kChaveBoletos, nota);
            haBoletos = true;
        } else if (duplicatas) {
            U_NORVA::InsereClausulaIn(kChaveDuplicatas, nota);
            haDuplicatas = true;
        }
    }
    q.First();
}

void TF_eDoc_Gerenciador::btnDocumentosClick(QObject*)
{
    if (tipoAba() == TipoAba::CTe || tipoAba() == TipoAba::MDFe) {
        documentosCTe();
        return;
    }
    data::Query& notas = *selecionarNFe();
    const QString tipo = tipoRemessaBoleto(notas);
    if (registroNoServico(tipo)) {
        // The same controls as the module's own boletos hold: the printing bar's in country 5860.
        habilitaControlesDocumentos(false);
        try {
            U_NORVA::LimpaClausulaIn(kChaveBoletos);
            bool haBoletos = false, haDuplicatas = false;
            abreDocumentosFinanceiros(Q_Documentos_Financeiros, false, haBoletos, haDuplicatas);
            if (haBoletos)
                registraBoletosNoServico(*this, Q_Documentos_Financeiros.FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat());
        } catch (...) {
            limpaChaves({kChaveNotas, kChaveBoletos, 12});
            habilitaControlesDocumentos(true);
            throw;
        }
        limpaChaves({kChaveNotas, kChaveBoletos, 12});
        habilitaControlesDocumentos(true);
        return;
    }
    if (tipo != QLatin1String("SM")) return;

    // The action's controls are off while it runs, on again however it ends.
    struct Religa {
        TF_eDoc_Gerenciador& f;
        ~Religa() { f.habilitaControlesDocumentos(true); }
    } religa{*this};
    habilitaControlesDocumentos(false);
    {
        // The keys are emptied and the boleto form freed before the reports that follow.
        struct Limpa {
            ~Limpa() { limpaChaves({kChaveNotas, kChaveDuplicatas, kChaveBoletos}); }
        } limpa;
        limpaChaves({kChaveDuplicatas, kChaveBoletos});
        bool haBoletos = false, haDuplicatas = false;
        abreDocumentosFinanceiros(Q_Documentos_Financeiros, true, haBoletos, haDuplicatas);
        FormBoletos boletos(Q_Documentos_Financeiros.FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat(), 0);
        if (haDuplicatas) {
            const QString layout = U_NORVA::RetornaConfiguracao(QStringLiteral("imprime_duplicata")).toString().trimmed().toUpper();
            if (!layout.isEmpty() && layout != QLatin1String("PADRAO") && layoutsDuplicataAceitos().contains(layout)) {
                // A client's own layout is a print routine of its module; this module carries none,
                // so the trade bills are reported not printed and the boletos still follow.
                ui::MessageDlg(QStringLiteral("Não foi possível executar a impressão da(s) duplicata(s)!"), ui::MsgDlgType::Error,
                               ui::mbOK);
            } else if (!layout.isEmpty() && layout != QLatin1String("PADRAO")) {
                ui::MessageDlg(QStringLiteral("Layout de Duplicata (") + layout +
                                   QStringLiteral(") não homologado para o eDoc! Verifique os parametros de configuração do "
                                                  "sistema."),
                               ui::MsgDlgType::Warning, ui::mbOK);
                throw data::Abort();
            }
            if (layout == QLatin1String("PADRAO")) {
                data::Query& duplicatas = boletos->Q_Duplicata;
                duplicatas.Close();
                duplicatas.Open();
                if (!duplicatas.IsEmpty()) {
                    boletos->ppRpDuplicata.Device = platform::report::Report::DeviceType::Screen;
                    framework::VisualizaRelatorio(boletos->ppRpDuplicata);
                }
                duplicatas.Close();
            }
        }
        data::Query& autorizadas = *selecionarNFe();
        autorizadas.First();
        verificaSelecaoAutorizada(autorizadas);
        if (haBoletos) {
            if (titulosBaixados())
                ui::MessageDlg(QStringLiteral("Os Títulos a Receber estão baixados! Para reimprimir os boletos precisa ser feito "
                                              "direto no programa de Títulos a Receber."),
                               ui::MsgDlgType::Warning, ui::mbOK);
            else if (verificarConfiguracaoBoletos())
                boletos->GerenciarGeracaoBoleto(printing::TOperacaoBoleto::opVisualizar, true, false);
        }
        // The check leaves the selection on its last note: its return vouchers come next.
        autorizadas.Last();
        previewVoucherDevolucao(autorizadas.FieldByName(QStringLiteral("ID_NOTA_FISCAL")).AsFloat());
    }
    // The stub list and the pallet voucher are courtesies: their failures are left out.
    try {
        previewCanhotosPendentes(*selecionarNFe());
    } catch (const data::Abort&) {
        throw;
    } catch (const std::exception&) {
    }
    selecionarNFe()->Last();
    previewValePallet();
}

void TF_eDoc_Gerenciador::enviarBoletosAposEnvio(data::Query& notas)
{
    notas.Close();
    notas.Open();
    const QString tipo = tipoRemessaBoleto(notas);
    if (tipo != QLatin1String("SM") && !registroNoServico(tipo)) return;
    notas.First();
    QString linha;
    if (!notas.IsEmpty()) {
        data::Query q;
        q.SQL.Add(QStringLiteral("SELECT NORVA_NFE.PKG_NOTA_FISCAL.LINHA_DIGITAVEL_NOTA(:ID_NOTA_FISCAL) LINHA_DIGITAVEL FROM DUAL"));
        q.ParamByName(QStringLiteral("ID_NOTA_FISCAL")).SetAsFloat(notas.FieldByName(QStringLiteral("ID_NOTA_FISCAL")).AsFloat());
        q.Open();
        linha = q.FieldByName(QStringLiteral("LINHA_DIGITAVEL")).AsString().trimmed();
    }
    enviarBoletos(notas, linha.isEmpty() ? printing::TOperacaoBoleto::opEnviar : printing::TOperacaoBoleto::opReenviar);
}

void TF_eDoc_Gerenciador::enviarBoletos(data::Query& notas, printing::TOperacaoBoleto operacao)
{
    try {
        const QString tipo = tipoRemessaBoleto(notas);
        const bool semServico = tipo == QLatin1String("SM");
        U_NORVA::LimpaClausulaIn(kChaveNotas);
        for (notas.First(); !notas.Eof(); notas.Next())
            if (notas.FieldByName(QStringLiteral("SITUACAO")).AsString().startsWith(QLatin1Char('A')))
                U_NORVA::InsereClausulaIn(kChaveNotas, notas.FieldByName(QStringLiteral("ID_NOTA_FISCAL")).AsFloat());
        U_NORVA::LimpaClausulaIn(kChaveBoletos);
        bool haBoletos = false, haDuplicatas = false;
        abreDocumentosFinanceiros(Q_Documentos_Financeiros, false, haBoletos, haDuplicatas);
        if (haBoletos && registroNoServico(tipo)) {
            try {
                registraBoletosNoServico(*this, Q_Documentos_Financeiros.FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat());
            } catch (...) {
                limpaChaves({kChaveNotas, kChaveBoletos, 12});
                throw;
            }
            limpaChaves({kChaveNotas, kChaveBoletos, 12});
            return;
        }
        if (!haBoletos || !semServico) {
            limpaChaves({kChaveNotas, kChaveBoletos});
            return;
        }
        try {
            FormBoletos boletos(Q_Documentos_Financeiros.FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat(), 1);
            exibirLog(QString(), ui::clBlack);
            if (verificarConfiguracaoBoletos()) {
                exibirLog(QStringLiteral("Iniciando geração e envio dos Boletos..."), ui::clBlack);
                if (boletos->GerenciarGeracaoBoleto(operacao, true, false))
                    exibirLog(QStringLiteral("Geração dos Boletos Concluída..."), ui::clGreen);
                else
                    exibirLog(QStringLiteral("Falha no Envio dos Boletos!"), ui::clRed);
            }
        } catch (...) {
            limpaChaves({kChaveNotas, kChaveBoletos});
            throw;
        }
        limpaChaves({kChaveNotas, kChaveBoletos});
    } catch (const data::Abort&) {
        exibirLog(QStringLiteral("Operation aborted"), ui::clRed);
    } catch (const std::exception& e) {
        exibirLog(QString::fromUtf8(e.what()), ui::clRed);
    }
}

}  // namespace edoc_manager
