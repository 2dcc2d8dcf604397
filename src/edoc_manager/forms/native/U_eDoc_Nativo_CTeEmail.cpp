// The e-mail of CT-e (the XML and the DACTE to the billing addresses of the party that takes
// the service), after a send and from "Reenvia Email", the export of their stored XML ("Exporta
// XML"), and the CT-e grids' tick handlers that set the action buttons by the kind of the last
// ticked CT-e.
//
// As the NF-e's, a CT-e left without its mail after a send (no address, the server refusing)
// gets its red line even though the send's own mail lines stay quiet: the taker was not told.

#include "U_eDoc_Nativo_Email.h"

#include "framework/U_NORVA.h"
#include "platform/data/Errors.h"

#include <QRegularExpression>

namespace edoc_manager {

namespace {

constexpr int kChaveSelecionadas = 1;

void aviso(const QString& texto) { ui::MessageDlg(texto, ui::MsgDlgType::Warning, ui::mbOK); }

QString campo(data::DataSet& q, const char* nome) { return q.FieldByName(QString::fromLatin1(nome)).AsString(); }

}  // namespace

// ---- the tick handlers ----

void TF_eDoc_Nativo::ligarMarcacaoCTe()
{
    const auto ligar = [this](data::DataSource& ds, void (TF_eDoc_Nativo::*handler)(QObject*), QObject* grade) {
        ds.OnDataChange = [this, handler, grade](data::DataSource&, data::Field* f) {
            if (f && !vRemarcandoCTe && f->FieldName().compare(QLatin1String("SEL"), Qt::CaseInsensitive) == 0)
                (this->*handler)(grade);
        };
    };
    // Only the tick column of the two lists takes the user's edits.
    for (ui::GridTableView* g : {cxGridDBTCTeAvulso, cxGridDBTViagem}) {
        g->Table().SetReadOnly(false);
        for (ui::GridColumn& c : g->Columns()) c.ReadOnly = c.FieldName.compare(QLatin1String("SEL"), Qt::CaseInsensitive) != 0;
        g->ColumnsChanged();
    }
    // "Todos", "Nenhum" and "Inverter" tick the rows themselves: not a tick of the user's in the list.
    for (ui::SpeedButton* b : {b_SelecionarTodos, b_DesmarcarTodos, b_InverterSelecao}) {
        b->OnClick = [this, antes = b->OnClick](QObject* s) {
            struct Volta {
                bool& v;
                ~Volta() { v = false; }
            } volta{vRemarcandoCTe};
            vRemarcandoCTe = true;
            if (antes) antes(s);
        };
    }
    ligar(DS_Cte, &TF_eDoc_Nativo::cxGridDBTCTeAvulsoSelPropertiesEditValueChanged, cxGridDBTCTeAvulso);
    ligar(DS_Viagem, &TF_eDoc_Nativo::cxGridDBTViagemSelPropertiesEditValueChanged, cxGridDBTViagem);
}

void TF_eDoc_Nativo::cxGridDBTCTeAvulsoSelPropertiesEditValueChanged(QObject*) { habilitarBotoesCTeMarcado(Q_Cte); }

void TF_eDoc_Nativo::cxGridDBTViagemSelPropertiesEditValueChanged(QObject*) { habilitarBotoesCTeMarcado(Q_Viagem); }

void TF_eDoc_Nativo::habilitarBotoesCTeMarcado(data::Query& lista)
{
    // The list is in the middle of the tick's edit: its rows are read where they stand, the
    // edited one from its buffer, without moving it.
    U_NORVA::LimpaClausulaIn(kChaveSelecionadas);
    const data::Field* sel = lista.FindField(QStringLiteral("SEL"));
    const data::Field* id = lista.FindField(QStringLiteral("ID_CTE"));
    if (lista.Active() && sel && id) {
        const int linhas = lista.RecordCount();
        for (int r = 0; r < linhas; ++r)
            if (lista.RowValue(r, sel->Index()).toString() == QLatin1String("1"))
                U_NORVA::InsereClausulaIn(kChaveSelecionadas, lista.RowValue(r, id->Index()).toDouble());
    }
    Q_CTeSelecionado.Close();
    Q_CTeSelecionado.Open();
    Q_CTeSelecionado.Last();
    const bool algum = !Q_CTeSelecionado.IsEmpty();
    const QString especie = algum ? campo(Q_CTeSelecionado, "ESPECIE").trimmed() : QString();
    if (especie == QLatin1String("CTe")) {
        habilitarBotoes(true, true);
    } else if (especie == QLatin1String("CT")) {
        // A CT-e typed as a paper document: it is only printed.
        btnImprime->setEnabled(true);
        btnPreview->setEnabled(true);
        for (QWidget* b : std::initializer_list<QWidget*>{btnEnvia, btnResolve, btnCancela, btnEncerra, btnReenvia, btnExporta,
                                                          btnInutiliza, btnDocumentos, BtnCertificados})
            b->setEnabled(false);
        btnTermoCompromisso->setVisible(false);
    } else {
        habilitarBotoes(false, false);
    }
    // One issued outside the system may still be cancelled here, whatever its kind.
    if (algum && Q_CTeSelecionado.FieldByName(QStringLiteral("DOCUMENTO_EMITIDO_FORA_SISTEMA")).AsInteger() == 1)
        btnCancela->setEnabled(true);
}

// ---- e-mail ----

QStringList TF_eDoc_Nativo::ctesNaoAutorizadasNemCanceladas(data::DataSet& query)
{
    QStringList recusadas;
    for (query.First(); !query.Eof(); query.Next()) {
        const QString s = campo(query, "SITUACAO");
        if (s != QLatin1String("A") && s != QLatin1String("C")) recusadas << campo(query, "NUMERO_DOCUMENTO");
    }
    return recusadas;
}

void TF_eDoc_Nativo::verificaSelecaoExportaXMLCTe(data::DataSet& query)
{
    verificaSelecaoExportacao(ctesNaoAutorizadasNemCanceladas(query), query.IsEmpty(),
                              QStringLiteral("A(s) CTe(s) %1 selecionada(s) não podem ser exportadas! Somente é permitido exportar "
                                             "XML de CTes Autorizadas ou Canceladas! "),
                              QStringLiteral("Atenção! Selecione uma CTe para prosseguir! "));
}

void TF_eDoc_Nativo::exportarXmlCTe(const QString& nome, const QString& pasta, const QString& xml)
{
    if (!Q_Parametros.Active()) {
        Q_Parametros.Close();
        Q_Parametros.Open();
    }
    exportarXmlGuardado(nome, pasta, xml);
}

void TF_eDoc_Nativo::verificaSelecaoReenviarEmailCTe(data::DataSet& query, bool enviandoAposAutorizacao)
{
    if (enviandoAposAutorizacao) return;
    const QStringList recusadas = ctesNaoAutorizadasNemCanceladas(query);
    if (!recusadas.isEmpty()) {
        aviso(QStringLiteral("Para a(s) cte(s) ") + recusadas.join(QLatin1Char(',')) +
              QStringLiteral(" selecionada(s) não é permitido envio de email! Somente é permitido enviar e-mail de CTes "
                             "Autorizadas ou Canceladas! "));
        throw data::Abort();
    }
    if (query.IsEmpty()) {
        aviso(QStringLiteral("Atenção! Selecione uma CTe para prosseguir! "));
        throw data::Abort();
    }
}

void TF_eDoc_Nativo::gerenciaReenvioEmailsCte(data::DataSet& query, bool pEnviandoAposAutorizacao)
{
    struct Linha {
        QString chave, numero, nome, xml;
        int empresa;
        double entidade;
    };
    // Read first: the mail's own queries must not move the selection under the walk.
    std::vector<Linha> linhas;
    for (query.First(); !query.Eof(); query.Next()) {
        if (pEnviandoAposAutorizacao && campo(query, "SITUACAO") != QLatin1String("A")) continue;
        linhas.push_back({campo(query, "CHAVE_ACESSO").trimmed(), campo(query, "NUMERO_DOCUMENTO"), campo(query, "NOME_EMAIL"),
                          campo(query, "ARQUIVO_CTE"), query.FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsInteger(),
                          query.FieldByName(QStringLiteral("ID_ENTIDADE_EMAIL")).AsFloat()});
    }
    static const QRegularExpression quebra(QStringLiteral("\r?\n"));
    for (const Linha& l : linhas)
        enviarEmailCTe(l.chave, !pEnviandoAposAutorizacao, l.xml.split(quebra), l.empresa, l.nome, l.numero, l.entidade);
}

void TF_eDoc_Nativo::enviarEmailCTe(const QString& chave, bool progresso, const QStringList& xml, int codigo_empresa,
                                    const QString& nome, const QString& numero, double id_entidade)
{
    TEmailDocumento e;
    e.assunto = QStringLiteral("Envio de Conhecimento Transporte Eletrônico CT-e: ") + numero;
    e.mensagem = QStringLiteral("Segue em anexo o XML e o PDF do Conhecimento Transporte Eletrônico");
    e.semEndereco = QStringLiteral("Não existe email cadastrado para destinatário: ") + nome + QStringLiteral(", cte :") + numero;
    e.enviado = QStringLiteral("! CTe: ") + numero + QStringLiteral(" ! Destinatário :") + nome;
    e.prefixoFalha = QStringLiteral("CTe: ") + numero + QStringLiteral(" : ");
    e.linhaPorEndereco = true;
    e.exportar = [this](const QString& conteudo, const QString& pdf) { spdCTe_.ExportarDACTEParaPDF(conteudo, QString(), 1, pdf); };
    e.configuracao = [this]() -> fiscal::TspdNFe::TEmailSettings& { return spdCTe_.EmailSettings; };
    e.enviar = [this](const QString& arquivoXml, const QString& arquivoPdf) {
        spdCTe_.EnviarConhecimentoTomadorAnexos(arquivoXml, arquivoPdf);
    };
    enviarEmailDocumento(*this, chave, progresso, xml, codigo_empresa, id_entidade, e);
}

}  // namespace edoc_manager
