#include "printing/U_Rel_Nota_Avulsa_Certificado_Sanitario.h"

#include "printing/U_Rel_Nota_Avulsa_Certificado_Rotinas.h"

#include "framework/U_NORVA.h"

#include "platform/data/Query.h"
#include "platform/report/ReportError.h"
#include "platform/ui/Control.h"
#include "platform/ui/Dialogs.h"

#include <QLocale>
#include <QPrinterInfo>

namespace printing {

namespace data = platform::data;
namespace ui = platform::ui;
namespace report = platform::report;

namespace {

QString numeroFormatado(double v, int casas)
{
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(v, 'f', casas);
}

}  // namespace

TF_Rel_Nota_Avulsa_Certificado_Inspecao::TF_Rel_Nota_Avulsa_Certificado_Inspecao(QObject* owner, data::DataSet& selecao,
                                                                                 Log log, const QString& impressora)
    : Form(owner, QStringLiteral("F_Rel_Nota_Avulsa_Certificado_Inspecao")), selecao_(selecao), log_(std::move(log))
{
    SetCaption(QStringLiteral("Parâmetros de Impressão do Certificado / Guia"));
    SetBorderStyle(ui::BorderStyle::Dialog);
    Position = ui::FormPosition::ScreenCenter;
    SetClientSize(400, 178);
    rgDocumento = new ui::RadioGroup(this, QStringLiteral("rgDocumento"), QStringLiteral("Documento"));
    rgDocumento->SetItems({QStringLiteral("Certificado de Inspeção Sanitária"), QStringLiteral("Guia de Trânsito")});
    rgDocumento->SetItemIndex(Certificado);
    ui::setBounds(rgDocumento, 8, 8, 384, 72);
    lblImpressora = new ui::Label(this, QStringLiteral("lblImpressora"), QStringLiteral("Impressora"));
    ui::setBounds(lblImpressora, 8, 90, 384, 16);
    cmbImpressora = new ui::ComboBox(this, QStringLiteral("cmbImpressora"));
    QStringList impressoras = QPrinterInfo::availablePrinterNames();
    if (!impressoras.contains(impressora) && !impressora.isEmpty()) impressoras.prepend(impressora);
    cmbImpressora->SetItems(impressoras);
    const QString escolhida = impressora.isEmpty() ? QPrinterInfo::defaultPrinterName() : impressora;
    cmbImpressora->SetItemIndex(int(impressoras.indexOf(escolhida)));
    ui::setBounds(cmbImpressora, 8, 108, 384, 24);
    btnImprimir = new ui::Button(this, QStringLiteral("btnImprimir"), QStringLiteral("Imprimir"));
    ui::setBounds(btnImprimir, 232, 144, 76, 26);
    btnFechar = new ui::Button(this, QStringLiteral("btnFechar"), QStringLiteral("Fechar"));
    ui::setBounds(btnFechar, 316, 144, 76, 26);
    btnImprimir->OnClick = [this](QObject* s) { btnImprimirClick(s); };
    btnFechar->OnClick = [this](QObject*) { SetModalResult(ui::mrCancel); };
}

QString TF_Rel_Nota_Avulsa_Certificado_Inspecao::rotinaConfigurada() const
{
    const bool guia = rgDocumento->ItemIndex() == Guia;
    return U_NORVA::RetornaConfiguracao(guia ? QStringLiteral("imprime_guia_transito") : QStringLiteral("imprime_certificado_inspecao"))
        .toString()
        .trimmed();
}

bool TF_Rel_Nota_Avulsa_Certificado_Inspecao::montaDocumento()
{
    const bool guia = rgDocumento->ItemIndex() == Guia;
    const QString rotina = rotinaConfigurada();
    RDprint.Clear();
    if (guia) AplicaGeometriaGuia(rotina, RDprint, [] { return 0; });
    else AplicaGeometriaCertificado(rotina, RDprint);
    const RotinaImpressaoCertificado* r = rotina.isEmpty() ? nullptr : ProcuraRotinaImpressao(rotina);
    if (!r) {
        ui::MessageDlg(guia ? QStringLiteral("Não foi possível executar a impressão da(s) guia(s) de transito!")
                            : QStringLiteral("Não foi possível executar a impressão do(s) certificado(s) sanitário!"),
                       ui::MsgDlgType::Error, ui::mbOK);
        return false;
    }
    (*r)(*this);
    return true;
}

void TF_Rel_Nota_Avulsa_Certificado_Inspecao::imprimeDocumentoPadrao(bool guia)
{
    if (!selecao_.Active() || selecao_.Eof())
        throw report::ReportError(QStringLiteral("Nenhuma nota selecionada para a impressão do certificado."));
    const double id = selecao_.FieldByName(QStringLiteral("ID_NOTA_FISCAL")).AsFloat();

    data::Query nota(QStringLiteral("Data_Base"));
    nota.SQL.Add("SELECT N.NUMERO_DOCUMENTO, N.SERIE, N.DATA_EMISSAO, N.CHAVE_ACESSO, N.NOME_DEST, N.CNPJ_CPF_DEST,");
    nota.SQL.Add("       E.RAZAO_SOCIAL, E.CGC, E.INSCRICAO_ESTADUAL, C.DESCRICAO CIDADE, E.UF");
    nota.SQL.Add("  FROM NORVA_NFE.NOTA_FISCAL N");
    nota.SQL.Add("  JOIN NORVA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = N.CODIGO_EMPRESA");
    nota.SQL.Add("  LEFT JOIN NORVA_FIN.CIDADE C ON C.ID_CIDADE = E.ID_CIDADE");
    nota.SQL.Add(" WHERE N.ID_NOTA_FISCAL = :id");
    nota.ParamByName(QStringLiteral("id")).SetAsFloat(id);
    nota.Open();
    if (nota.IsEmpty()) throw report::ReportError(QStringLiteral("Nota fiscal não encontrada."));
    auto campo = [&](const char* nome) { return nota.FieldByName(QString::fromLatin1(nome)).AsString(); };

    data::Query itens(QStringLiteral("Data_Base"));
    itens.SQL.Add("SELECT I.CODIGO_PRODUTO, I.DESCRICAO, I.UNIDADE_MEDIDA, I.QUANTIDADE FROM NORVA_NFE.ITEM_NOTA I");
    itens.SQL.Add(" WHERE I.ID_NOTA_FISCAL = :id ORDER BY I.NUMERO_ITEM");
    itens.ParamByName(QStringLiteral("id")).SetAsFloat(id);
    itens.Open();

    RDprint.Clear();
    RDprint.Lines = 66;
    RDprint.Columns = 80;
    RDprint.Title = guia ? QStringLiteral("Guia de Trânsito ") : QStringLiteral("Certificado de Inspeção ");
    RDprint.Title += campo("NUMERO_DOCUMENTO");

    // The page head repeats on every page the items run onto.
    int linha = 0;
    auto cabecalho = [&] {
        RDprint.Write(1, 1, campo("RAZAO_SOCIAL"), report::TextStyle::Bold);
        RDprint.Write(2, 1, QStringLiteral("CNPJ: ") + campo("CGC") + QStringLiteral("   I.E.: ") + campo("INSCRICAO_ESTADUAL"));
        RDprint.Write(3, 1, campo("CIDADE") + QStringLiteral(" - ") + campo("UF"));
        RDprint.Write(5, 1,
                      guia ? QStringLiteral("GUIA DE TRÂNSITO") : QStringLiteral("CERTIFICADO DE INSPEÇÃO SANITÁRIA"),
                      report::TextStyle::Bold | report::TextStyle::Expanded);
        RDprint.Write(7, 1, QStringLiteral("Nota Fiscal: ") + campo("NUMERO_DOCUMENTO") + QStringLiteral("   Série: ") +
                                campo("SERIE") + QStringLiteral("   Emissão: ") +
                                nota.FieldByName(QStringLiteral("DATA_EMISSAO")).AsDate().toString(QStringLiteral("dd/MM/yyyy")));
        RDprint.Write(8, 1, QStringLiteral("Chave de acesso: ") + campo("CHAVE_ACESSO"));
        RDprint.Write(10, 1, QStringLiteral("Destinatário: ") + campo("NOME_DEST"));
        RDprint.Write(11, 1, QStringLiteral("CNPJ/CPF: ") + campo("CNPJ_CPF_DEST"));
        RDprint.Write(13, 1, QStringLiteral("Código"), report::TextStyle::Bold);
        RDprint.Write(13, 16, QStringLiteral("Descrição"), report::TextStyle::Bold);
        RDprint.Write(13, 58, QStringLiteral("Un"), report::TextStyle::Bold);
        RDprint.Write(13, 64, QStringLiteral("Quantidade"), report::TextStyle::Bold);
        linha = 14;
    };
    cabecalho();
    double total = 0;
    for (itens.First(); !itens.Eof(); itens.Next()) {
        if (linha > RDprint.Lines - 6) {
            RDprint.NewPage();
            cabecalho();
        }
        const double quantidade = itens.FieldByName(QStringLiteral("QUANTIDADE")).AsFloat();
        total += quantidade;
        const QString q = numeroFormatado(quantidade, 3);
        RDprint.Write(linha, 1, itens.FieldByName(QStringLiteral("CODIGO_PRODUTO")).AsString().left(14));
        RDprint.Write(linha, 16, itens.FieldByName(QStringLiteral("DESCRICAO")).AsString().left(41));
        RDprint.Write(linha, 58, itens.FieldByName(QStringLiteral("UNIDADE_MEDIDA")).AsString().left(5));
        RDprint.Write(linha, 80 - int(q.size()) + 1, q);
        ++linha;
    }
    const QString t = numeroFormatado(total, 3);
    RDprint.Write(linha + 1, 50, QStringLiteral("Total:"), report::TextStyle::Bold);
    RDprint.Write(linha + 1, 80 - int(t.size()) + 1, t, report::TextStyle::Bold);
    RDprint.Write(RDprint.Lines - 2, 41, QStringLiteral("________________________________________"));
    RDprint.Write(RDprint.Lines - 1, 41, QStringLiteral("Responsável"));
}

void TF_Rel_Nota_Avulsa_Certificado_Inspecao::btnImprimirClick(QObject*)
{
    const QString numero = selecao_.Active() && !selecao_.Eof()
                               ? selecao_.FieldByName(QStringLiteral("NUMERO_DOCUMENTO")).AsString()
                               : QString();
    const QString documento = rgDocumento->ItemIndex() == Guia ? QStringLiteral("Guia de trânsito")
                                                               : QStringLiteral("Certificado de inspeção");
    if (cmbImpressora->Text().isEmpty())
        throw report::ReportError(QStringLiteral("Selecione a impressora para a impressão do certificado."));
    if (log_) log_(QStringLiteral("Imprimindo ") + documento.toLower() + QStringLiteral(" da nota ") + numero + " ...", ui::clBlack);
    try {
        if (!montaDocumento()) {
            if (log_) log_(documento + QStringLiteral(" da nota ") + numero + QStringLiteral(" não impresso: rotina de impressão \"") +
                               rotinaConfigurada() + QStringLiteral("\" não encontrada."), ui::clRed);
            return;
        }
        RDprint.SendToQueue(cmbImpressora->Text(), 1, ProgramaImpressao);
    } catch (const std::exception& e) {
        if (log_) log_(documento + QStringLiteral(" da nota ") + numero + QStringLiteral(" não impresso: ") +
                           QString::fromUtf8(e.what()), ui::clRed);
        throw;
    }
    if (log_) log_(documento + QStringLiteral(" da nota ") + numero + QStringLiteral(" impresso."), ui::clGreen);
    SetModalResult(ui::mrOk);
}

}  // namespace printing
